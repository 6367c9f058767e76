#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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
constexpr const char* kSystemFileReason =
    "It is an interface of the kernel (/proc, /sys), not a file that a result can replace";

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
// the lstat of that path when `exists`. 0, or the errno of a chain that cannot be followed.
int follow_links(const std::string& name, std::string& path, struct stat& info, bool& exists) {
  path = name;
  exists = false;
  for (int hops = 0;; ++hops) {
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) {
      exists = true;
      return 0;
    }
    if (hops == kMaxLinkHops) return ELOOP;
    const std::string target = read_link(path);
    if (target.empty()) return errno;
    path = target.front() == '/' ? target : folder_prefix(path) + target;
  }
}

// Whether `path` lies on a file system of the kernel's own interfaces, whose files look like
// files but are settings and reports: no new file can be made there and none may be replaced.
bool on_kernel_file_system(const std::string& path) {
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return false;  // the later steps report what is wrong
  switch (static_cast<unsigned long>(info.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC: return true;
    default: return false;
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

// Makes the file's contents durable. 0 or an errno; a file that cannot be flushed (EINVAL: a
// device, a file system without it) counts as flushed.
int sync_checked(int fd) {
  for (;;) {
    if (::fsync(fd) == 0) return 0;
    if (errno == EINTR) continue;
    return errno == EINVAL ? 0 : errno;
  }
}

// Closes `fd`; 0 or an errno. On Linux the descriptor is gone even when close is interrupted, so
// EINTR is not retried; the data was already flushed by fsync where that matters.
int close_checked(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

// A hidden name in the folder of `path` that says what made it: ".<name>.zirkona-XXXXXX", the
// name cut to fit one file name.
std::string temporary_name(const std::string& path, std::mt19937_64& random) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr std::string_view kMaker = ".zirkona-";
  const std::string prefix = folder_prefix(path);
  std::string base = path.substr(prefix.size());
  const std::size_t room = kMaxFileNameBytes - 1 - kMaker.size() - 6;  // the dot, the maker, six letters
  if (base.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0u) == 0x80u) --cut;  // whole characters
    base.resize(cut);
  }
  std::string name = prefix + "." + base + std::string(kMaker);
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

std::mt19937_64 seeded_random() {
  // One system call; random_device first asks the processor what it offers, and on a virtual
  // machine each question is a trap.
  std::uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
    std::random_device device;
    seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }
  return std::mt19937_64(seed ^ static_cast<std::uint64_t>(::getpid()));
}

// Creates a new temporary file beside `path`: with the mode that creating `path` itself would
// give (0666 less the umask, applied by the kernel) or, for a replacement, owner-only until the
// old file's mode is copied. -1 with errno set when the folder takes no new file.
int create_temporary(const std::string& path, bool replacing, std::string& temporary) {
  std::mt19937_64 random = seeded_random();
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporary_name(path, random);
    const int fd = open_retrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                                 replacing ? 0600 : 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives a new file the old one's owner and group where the system allows it (else they stay
// ours, as after any rename by this user), each on its own: a user may give the file a group he
// belongs to but not another owner. Then the permission bits, as fchown may clear set-id bits.
// 0 or an errno.
int take_attributes(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  if (old.st_uid != now.st_uid && ::fchown(fd, old.st_uid, static_cast<gid_t>(-1)) != 0 && errno != EPERM) {
    return errno;
  }
  if (old.st_gid != now.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) {
    return errno;
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

FileIdentity identity_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

class FileSource final : public ByteSource {
 public:
  FileSource(int fd, std::string full_path, const struct stat& info)
      : fd_(fd),
        full_path_(std::move(full_path)),
        identity_(identity_of(info)),
        size_(S_ISREG(info.st_mode) ? std::optional<std::uint64_t>(info.st_size) : std::nullopt) {}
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
  std::optional<FileIdentity> identity() const override { return identity_; }
  std::optional<std::uint64_t> size_hint() const override { return size_; }

 private:
  int fd_;
  std::string full_path_;
  FileIdentity identity_;
  std::optional<std::uint64_t> size_;
};

// What the result file's name leads to. `path` is the file that a rename replaces: the end of the
// chain of links that starts at `name`.
struct Target {
  std::string name;
  std::string path;
  ResultTarget::Kind kind = ResultTarget::Kind::Missing;
  struct stat old {};        // of the file the name led to, when kind is File or Indirect
  bool mount_point = false;  // a file mounted over the name: no rename can replace it
  bool replacing() const { return kind == ResultTarget::Kind::File; }
};

// Whether the file `path` is mounted over its name (a bind mount of a file): a rename cannot
// replace it, and a new file made for that would be left to remove.
bool is_mount_point(const std::string& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, 0, &info) != 0)
    return false;  // the rename will tell
  return (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// Removes a temporary file; false when it stays (the only case in which a failed run leaves one).
bool remove_temporary(const std::string& path) {
  for (;;) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    if (errno != EINTR) return false;
  }
}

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
    if (!temporary_.empty() && !named_) remove_temporary(temporary_);
  }
  PosixNewFile(const PosixNewFile&) = delete;
  PosixNewFile& operator=(const PosixNewFile&) = delete;

  // Opens a new file beside `target`; nullptr when the folder takes no new file but the old file
  // itself may still be written.
  static std::unique_ptr<PosixNewFile> create(const Target& target, bool unnamed) {
    if (target.mount_point) return nullptr;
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
    if (const int error = sync_checked(fd_); error != 0) fail(target_.name, error);
  }

  // An unnamed file is linked to the target's name in one step, which fails if the name is taken.
  bool link_as_target() override {
    if (!temporary_.empty()) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      named_ = true;
      return true;
    }
    // Taken by now, or no way to name an unnamed file here: the rename does it.
    if (errno == EEXIST || errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP) return false;
    fail(target_.name, errno);
  }

  bool rename_over() override {
    if (temporary_.empty() && !name_unnamed()) return write_named_instead();
    const int close_error = close_checked(std::exchange(fd_, -1));
    if (close_error != 0) fail(target_.name, close_error);
    if (::rename(temporary_.c_str(), target_.path.c_str()) == 0) {
      named_ = true;
      return true;
    }
    const int rename_error = errno;
    remove_temporary(std::exchange(temporary_, std::string()));
    // A file that is a mount point of its own cannot be renamed over.
    if (target_.replacing() && (rename_error == EBUSY || rename_error == EXDEV)) return false;
    fail(target_.name, rename_error);
  }

  void flush_folder() override {
    if (flushed_by_named_) return;
    const std::string folder = folder_prefix(target_.path);
    const int fd = open_retrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(target_.name, errno);
    const int sync_error = sync_checked(fd);
    const int close_error = close_checked(fd);
    if (sync_error != 0) fail(target_.name, sync_error);
    if (close_error != 0) fail(target_.name, close_error);
  }

 private:
  // Links the unnamed file to a temporary name beside the target. False when the system offers no
  // way to name it there.
  bool name_unnamed() {
    std::mt19937_64 random = seeded_random();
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

  // The unnamed file could not be named: the same bytes through a named temporary file, whose
  // rename flushes its own folder.
  bool write_named_instead() {
    const auto named = create(target_, false);
    if (named == nullptr) return false;
    named->write(written_);
    named->flush();
    if (!named->rename_over()) return false;
    named->flush_folder();
    flushed_by_named_ = true;
    return true;
  }

  const Target& target_;
  int fd_;
  std::string temporary_;  // empty while the file has no name
  std::string written_;
  bool named_ = false;
  bool flushed_by_named_ = false;
};

// The target written through its own name (a stream, or a file no new file can replace).
class PosixInPlaceFile final : public InPlaceFile {
 public:
  PosixInPlaceFile(const Target& target, int fd) : target_(target), fd_(fd) {}
  ~PosixInPlaceFile() override { ::close(fd_); }
  PosixInPlaceFile(const PosixInPlaceFile&) = delete;
  PosixInPlaceFile& operator=(const PosixInPlaceFile&) = delete;

  void write(std::string_view bytes) override {
    if (const int error = write_all(fd_, bytes); error != 0) fail(target_.name, error);
  }
  void cut(std::uint64_t length) override {
    if (stream()) return;
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) fail(target_.name, errno);
    }
  }
  void flush() override {
    if (stream()) return;
    if (const int error = sync_checked(fd_); error != 0) fail(target_.name, error);
  }

 private:
  bool stream() const { return target_.kind == ResultTarget::Kind::Stream; }

  const Target& target_;
  int fd_;
};

class PosixTarget final : public ResultTarget {
 public:
  explicit PosixTarget(Target target) : target_(std::move(target)) {}

  Kind kind() const override { return target_.kind; }
  std::optional<FileIdentity> identity() const override {
    if (target_.kind != Kind::File && target_.kind != Kind::Indirect) return std::nullopt;
    return identity_of(target_.old);
  }
  std::unique_ptr<NewFile> create_beside() override { return PosixNewFile::create(target_, true); }

  // A file by the path a rename would replace; a stream and a descriptor's link by the name.
  std::unique_ptr<InPlaceFile> open_in_place() override {
    const std::string& path = target_.kind == Kind::File ? target_.path : target_.name;
    const int fd = open_retrying(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail(target_.name, errno);
    return std::make_unique<PosixInPlaceFile>(target_, fd);
  }

 private:
  Target target_;
};

}  // namespace

std::unique_ptr<ByteSource> PosixFileSystem::open_input(const std::string& name) {
  const int fd = open_retrying(name.c_str(), O_RDONLY | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  struct stat info {};
  if (fd >= 0) {
    if (::fstat(fd, &info) != 0) {
      error = errno;
    } else if (S_ISDIR(info.st_mode)) {
      error = EISDIR;  // a folder opens for reading here but is no file to read
    }
    if (error != 0) ::close(fd);
  }
  const std::string full_path = absolute_path(current_directory(), name);
  if (error != 0) throw PlatformError(file_open_message(full_path, system_error_text(error)));
  return std::make_unique<FileSource>(fd, full_path, info);
}

std::unique_ptr<ResultTarget> PosixFileSystem::find_target(const std::string& name) {
  using Kind = ResultTarget::Kind;
  if (name.empty()) fail(name, ENOENT);
  // 1. The one look at the name: the chain of links to its end, and what stands there. Whatever
  // happens to the name afterwards, the replace goes by this.
  Target target{name, name};
  bool exists = false;
  if (const int error = follow_links(name, target.path, target.old, exists); error != 0) fail(name, error);
  const struct stat& info = target.old;

  // 2. Nothing at the end of the chain: a new file, unless the kernel reaches a file that the path
  // does not (a descriptor's link under /proc, whose text names no path).
  if (!exists) {
    if (target.path.back() == '/') {
      target.kind = Kind::Folder;
    } else if (::stat(name.c_str(), &target.old) == 0) {
      target.kind = S_ISDIR(info.st_mode)   ? Kind::Folder
                    : S_ISREG(info.st_mode) ? Kind::Indirect
                                            : Kind::Stream;
    } else if (errno != ENOENT) {
      fail(name, errno);
    } else {
      const std::string folder = folder_prefix(target.path);
      target.kind = on_kernel_file_system(folder.empty() ? "." : folder) ? Kind::System : Kind::Missing;
    }
  } else if (S_ISDIR(info.st_mode)) {
    target.kind = Kind::Folder;
  } else if (!S_ISREG(info.st_mode)) {
    target.kind = Kind::Stream;
  } else {
    target.kind = on_kernel_file_system(target.path) ? Kind::System : Kind::File;
    target.mount_point = target.kind == Kind::File && is_mount_point(target.path);
  }

  // 3. The rename would replace even a file that this user may not write: refuse that first.
  if (target.kind == Kind::File || target.kind == Kind::Indirect) {
    const std::string& path = target.kind == Kind::File ? target.path : name;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) fail(name, errno);
  }
  return std::make_unique<PosixTarget>(std::move(target));
}

std::string PosixFileSystem::refusal(const std::string& name, ResultRefusal why) const {
  const std::string full_path = absolute_path(current_directory(), name);
  switch (why) {
    case ResultRefusal::NameTooLong: return file_create_message(full_path, system_error_text(ENAMETOOLONG));
    case ResultRefusal::Folder: return file_create_message(full_path, system_error_text(EISDIR));
    case ResultRefusal::InputFile: return file_create_message(full_path, kInputFileReason);
    case ResultRefusal::System: return file_create_message(full_path, kSystemFileReason);
  }
  return file_create_message(full_path, system_error_text(EINVAL));
}

}  // namespace zirkona
