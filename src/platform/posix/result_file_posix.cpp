#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "platform/posix/posix.h"
#include "base/floating.h"
#include "platform/result_file.h"
#include "base/text_rules.h"

namespace zirkona {
namespace {

constexpr std::size_t kMaxNameCharacters = 259;
constexpr int kMaxLinkHops = 40;  // the kernel's own limit before ELOOP
constexpr std::size_t kMaxFileNameBytes = 255;

[[noreturn]] void fail(const std::string& name, int error) {
  throw PlatformError(
      file_create_message(absolute_path(current_directory(), name), system_error_text(error)));
}

// Characters, not bytes: a UTF-8 continuation byte starts no character.
std::size_t character_count(std::string_view name) {
  std::size_t count = 0;
  for (const char c : name) count += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
  return count;
}

std::string folder_prefix(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The target of the symbolic link `path`, or empty with errno set.
std::string read_link(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// Follows the chain of symbolic links that starts at `name` to its last member, the path that is
// no link (or does not exist). Relative link targets count from the link's own folder. `info` is
// the lstat of that path; false with errno set when the chain cannot be followed.
bool follow_links(const std::string& name, std::string& path, struct stat& info) {
  path = name;
  for (int hops = 0;; ++hops) {
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISLNK(info.st_mode)) return true;
    if (hops == kMaxLinkHops) {
      errno = ELOOP;
      return false;
    }
    const std::string target = read_link(path);
    if (target.empty()) return false;
    path = target.front() == '/' ? target : folder_prefix(path) + target;
  }
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::open(path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Writes everything, across short writes and interruptions. 0 or an errno.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress and no reason: do not spin
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Closes `fd`; 0 or an errno. On Linux the descriptor is gone even when close is interrupted, so
// EINTR is not retried; the data was already flushed by fsync where that matters.
int close_checked(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

// Writes to an existing file or device through the name itself: for what cannot be replaced by a
// rename (a terminal, a pipe, a device) and for a file whose folder forbids new files.
void write_through(const std::string& name, const std::string& path, std::string_view bytes, bool truncate) {
  const int fd = open_retrying(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (truncate ? O_TRUNC : 0));
  if (fd < 0) fail(name, errno);
  const int write_error = write_all(fd, bytes);
  const int close_error = close_checked(fd);
  if (write_error != 0) fail(name, write_error);
  if (close_error != 0) fail(name, close_error);
}

// A hidden name in the folder of `path`: ".<name>.XXXXXX", cut to fit one file name.
std::string temporary_name(const std::string& path, std::mt19937_64& random) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string prefix = folder_prefix(path);
  std::string base = path.substr(prefix.size());
  const std::size_t room = kMaxFileNameBytes - 8;  // the leading dot, the dot and six letters
  if (base.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0u) == 0x80u) --cut;  // whole characters
    base.resize(cut);
  }
  std::string name = prefix + "." + base + ".";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// Creates a new temporary file beside `path`: with the mode that creating `path` itself would
// give (0666 less the umask, applied by the kernel) or, for a replacement, owner-only until the
// old file's mode is copied. -1 with errno set when the folder takes no new file.
int create_temporary(const std::string& path, bool replacing, std::string& temporary) {
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed() ^
                         static_cast<std::uint64_t>(::getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporary_name(path, random);
    const int fd = open_retrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                                 replacing ? 0600 : 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives the new file the old one's owner where the system allows giving a file away (else it
// stays ours, as after any rename by this user) and its permission bits (after the owner: fchown
// may clear set-id bits), then writes `bytes` and makes them durable before the file takes the
// name, so that a crash cannot leave an empty file under it. 0 or an errno.
int fill(int fd, const struct stat* old, std::string_view bytes) {
  if (old != nullptr) {
    if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
      [[maybe_unused]] const int owner_kept = ::fchown(fd, old->st_uid, old->st_gid);
    }
    if (::fchmod(fd, old->st_mode & 07777) != 0) return errno;
  }
  if (const int error = write_all(fd, bytes); error != 0) return error;
  if (::fsync(fd) != 0 && errno != EINVAL) return errno;
  return 0;
}

// Renames the complete `temporary` to `path`.
void rename_into_place(const std::string& name, const std::string& path, const struct stat* old,
                       const std::string& temporary, std::string_view bytes) {
  if (::rename(temporary.c_str(), path.c_str()) == 0) return;
  const int rename_error = errno;
  ::unlink(temporary.c_str());
  // A file that is a mount point of its own cannot be renamed over: it is rewritten in place.
  if (old != nullptr && (rename_error == EBUSY || rename_error == EXDEV)) {
    return write_through(name, path, bytes, true);
  }
  fail(name, rename_error);
}

// Writes `bytes` to an unnamed file in the folder of `path` and names it only once it is
// complete, so that a run killed while writing leaves nothing behind. False when the system
// offers no unnamed files there (or no way to name one); the caller then takes the named way.
bool write_unnamed_and_rename(const std::string& name, const std::string& path, const struct stat* old,
                              std::string_view bytes) {
  const std::string folder = folder_prefix(path);
  const int fd = open_retrying(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                               old != nullptr ? 0600 : 0666);
  if (fd < 0) return false;
  const int error = fill(fd, old, bytes);
  if (error != 0) {
    close_checked(fd);
    fail(name, error);
  }
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::string temporary;
  bool named = false;
  for (int attempt = 0; attempt < 100 && !named; ++attempt) {
    temporary = temporary_name(path, random);
    named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!named && errno != EEXIST) break;
  }
  const int close_error = close_checked(fd);
  if (!named) return false;
  if (close_error != 0) {
    ::unlink(temporary.c_str());
    fail(name, close_error);
  }
  rename_into_place(name, path, old, temporary, bytes);
  return true;
}

// Writes `bytes` to a new temporary file and renames it to `path`, so that `path` holds either
// its old contents or all of the new ones. `old` is the stat of the file replaced, if any.
void write_and_rename(const std::string& name, const std::string& path, const struct stat* old,
                      std::string_view bytes) {
  if (write_unnamed_and_rename(name, path, old, bytes)) return;
  std::string temporary;
  const int fd = create_temporary(path, old != nullptr, temporary);
  if (fd < 0) {
    // A folder that takes no new file may still hold a file that this user may write: written in
    // place then, as creating it directly would.
    if (old != nullptr && errno == EACCES) return write_through(name, path, bytes, true);
    fail(name, errno);
  }
  int error = fill(fd, old, bytes);
  const int close_error = close_checked(fd);
  if (error == 0) error = close_error;
  if (error != 0) {
    ::unlink(temporary.c_str());
    fail(name, error);
  }
  rename_into_place(name, path, old, temporary, bytes);
}

}  // namespace

void replace_file(const std::string& name, std::string_view bytes) {
  if (character_count(name) > kMaxNameCharacters) fail(name, ENAMETOOLONG);
  if (name.empty()) fail(name, ENOENT);

  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) {
    if (errno != ENOENT) fail(name, errno);
    // A new file; a dangling link gets the file it points to, as opening it for writing would.
    std::string path;
    struct stat last {};
    if (!follow_links(name, path, last)) fail(name, errno);
    if (path.back() == '/') fail(name, EISDIR);
    return write_and_rename(name, path, nullptr, bytes);
  }
  if (S_ISDIR(info.st_mode)) fail(name, EISDIR);
  // Terminals, pipes and devices cannot be replaced by a file; they take the bytes as they come.
  if (!S_ISREG(info.st_mode)) return write_through(name, name, bytes, false);

  // The rename would replace even a file that this user may not write: refuse that first.
  if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) fail(name, errno);
  // Through a link the file it points to is replaced, and the link stays. A link that does not
  // lead by path to the same file (a descriptor's link under /proc) is written through instead.
  std::string path;
  struct stat last {};
  if (!follow_links(name, path, last) || last.st_dev != info.st_dev || last.st_ino != info.st_ino) {
    return write_through(name, name, bytes, true);
  }
  write_and_rename(name, path, &info, bytes);
}

}  // namespace zirkona
