#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "base/floating.h"
#include "base/text_rules.h"
#include "platform/posix/posix.h"

namespace zirkona {
namespace {

constexpr int kMaxLinkHops = 40;  // the kernel's own limit before ELOOP
constexpr std::size_t kMaxFileNameBytes = 255;

[[noreturn]] void fail(const std::string& name, int error) {
  throw PlatformError(
      file_create_message(absolute_path(current_directory(), name), system_error_text(error)));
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


// Gives a new file the old one's owner where the system allows giving a file away (else it stays
// ours, as after any rename by this user) and its permission bits (after the owner: fchown may
// clear set-id bits). 0 or an errno.
int take_attributes(int fd, const struct stat& old) {
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    [[maybe_unused]] const int owner_kept = ::fchown(fd, old.st_uid, old.st_gid);
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

class FileSource final : public ByteSource {
 public:
  FileSource(int fd, std::string full_path) : fd_(fd), full_path_(std::move(full_path)) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw PlatformError(file_open_message(full_path_, system_error_text(errno)));
    }
  }

 private:
  int fd_;
  std::string full_path_;
};

// What the result file's name leads to. `path` is the file that a rename replaces: the end of the
// chain of links that starts at `name`.
struct Target {
  std::string name;
  std::string path;
  ResultTarget::Kind kind = ResultTarget::Kind::Missing;
  struct stat old {};  // of the file replaced, when kind is File
  bool replacing() const { return kind == ResultTarget::Kind::File; }
};

// Makes a new file beside the target: unnamed where the system offers that, so that a run killed
// while writing leaves nothing behind, else under a hidden temporary name. -1 with errno set when
// the folder takes no new file.
int create_file_beside(const Target& target, bool unnamed, std::string& temporary) {
  if (!unnamed) return create_temporary(target.path, target.replacing(), temporary);
  const std::string folder = folder_prefix(target.path);
  return open_retrying(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                       target.replacing() ? 0600 : 0666);
}

class PosixNewFile final : public NewFile {
 public:
  PosixNewFile(const Target& target, int fd, std::string temporary)
      : target_(target), fd_(fd), temporary_(std::move(temporary)) {}
  ~PosixNewFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty() && !renamed_) ::unlink(temporary_.c_str());
  }
  PosixNewFile(const PosixNewFile&) = delete;
  PosixNewFile& operator=(const PosixNewFile&) = delete;

  // Opens a new file beside `target`; nullptr when the folder takes no new file but the old file
  // itself may still be written.
  static std::unique_ptr<PosixNewFile> create(const Target& target, bool unnamed) {
    std::string temporary;
    const int fd = create_file_beside(target, unnamed, temporary);
    if (fd < 0) {
      if (unnamed) return create(target, false);
      if (target.replacing() && errno == EACCES) return nullptr;
      fail(target.name, errno);
    }
    auto file = std::make_unique<PosixNewFile>(target, fd, std::move(temporary));
    if (target.replacing()) {
      if (const int error = take_attributes(fd, target.old); error != 0) fail(target.name, error);
    }
    return file;
  }

  void write(std::string_view bytes) override {
    if (const int error = write_all(fd_, bytes); error != 0) fail(target_.name, error);
    written_ += bytes;
  }

  // Durable before the file takes the name, so that a crash cannot leave an empty file under it.
  void flush() override {
    if (::fsync(fd_) != 0 && errno != EINVAL) fail(target_.name, errno);
  }

  bool rename_over() override {
    if (temporary_.empty() && !name_unnamed()) return write_named_instead();
    const int close_error = close_checked(std::exchange(fd_, -1));
    if (close_error != 0) fail(target_.name, close_error);
    if (::rename(temporary_.c_str(), target_.path.c_str()) == 0) {
      renamed_ = true;
      return true;
    }
    const int rename_error = errno;
    ::unlink(std::exchange(temporary_, std::string()).c_str());
    // A file that is a mount point of its own cannot be renamed over.
    if (target_.replacing() && (rename_error == EBUSY || rename_error == EXDEV)) return false;
    fail(target_.name, rename_error);
  }

 private:
  // Links the unnamed file to a temporary name beside the target. False when the system offers no
  // way to name it there.
  bool name_unnamed() {
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temporary = temporary_name(target_.path, random);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary_ = std::move(temporary);
        return true;
      }
      if (errno != EEXIST) break;
    }
    return false;
  }

  // The unnamed file could not be named: the same bytes through a named temporary file.
  bool write_named_instead() {
    const auto named = create(target_, false);
    if (named == nullptr) return false;
    named->write(written_);
    named->flush();
    return named->rename_over();
  }

  const Target& target_;
  int fd_;
  std::string temporary_;  // empty while the file has no name
  std::string written_;
  bool renamed_ = false;
};

class PosixTarget final : public ResultTarget {
 public:
  explicit PosixTarget(Target target) : target_(std::move(target)) {}

  Kind kind() const override { return target_.kind; }
  std::unique_ptr<NewFile> create_beside() override { return PosixNewFile::create(target_, true); }

  // A stream takes the bytes as they come; a file is truncated first, as creating it would.
  void write_in_place(std::string_view bytes) override {
    const bool stream = target_.kind == Kind::Stream;
    const bool by_path = target_.kind == Kind::File;
    write_through(target_.name, by_path ? target_.path : target_.name, bytes, !stream);
  }

 private:
  Target target_;
};

}  // namespace

std::unique_ptr<ByteSource> PosixFileSystem::open_input(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    struct stat info {};
    // A folder opens for reading here but is no file to read.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
    if (error != 0) ::close(fd);
  }
  const std::string full_path = absolute_path(current_directory(), name);
  if (error != 0) throw PlatformError(file_open_message(full_path, system_error_text(error)));
  return std::make_unique<FileSource>(fd, full_path);
}

std::unique_ptr<ResultTarget> PosixFileSystem::find_target(const std::string& name) {
  using Kind = ResultTarget::Kind;
  if (name.empty()) fail(name, ENOENT);
  Target target{name, name};
  if (::stat(name.c_str(), &target.old) != 0) {
    if (errno != ENOENT) fail(name, errno);
    // A new file; a dangling link gets the file it points to, as opening it for writing would.
    struct stat last {};
    if (!follow_links(name, target.path, last)) fail(name, errno);
    target.kind = target.path.back() == '/' ? Kind::Folder : Kind::Missing;
    return std::make_unique<PosixTarget>(std::move(target));
  }
  const struct stat& info = target.old;
  if (S_ISDIR(info.st_mode)) {
    target.kind = Kind::Folder;
  } else if (!S_ISREG(info.st_mode)) {
    target.kind = Kind::Stream;
  } else {
    // The rename would replace even a file that this user may not write: refuse that first.
    if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) fail(name, errno);
    // Through a link the file it points to is replaced, and the link stays. A link that does not
    // lead by path to the same file (a descriptor's link under /proc) is written through instead.
    struct stat last {};
    const bool same = follow_links(name, target.path, last) && last.st_dev == info.st_dev && last.st_ino == info.st_ino;
    target.kind = same ? Kind::File : Kind::Indirect;
  }
  return std::make_unique<PosixTarget>(std::move(target));
}

std::string PosixFileSystem::refusal(const std::string& name, ResultRefusal why) const {
  const int error = why == ResultRefusal::NameTooLong ? ENAMETOOLONG : EISDIR;
  return file_create_message(absolute_path(current_directory(), name), system_error_text(error));
}

}  // namespace zirkona
