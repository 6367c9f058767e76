#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/posix.h"

namespace zirkona {
namespace {

constexpr std::size_t kMaxFileNameBytes = 255;
constexpr unsigned long kConfigFsMagic = 0x62656570;  // not in the kernel's header of magic numbers

// The status of a call that failed with `error`; a failure even when the system gave no number.
Status failure(int error, Status::Kind kind = Status::Kind::Failed) {
  return Status(kind, static_cast<unsigned long>(error != 0 ? error : EIO));
}

// The status of a step that gives 0 or an errno.
Status status_of(int error) { return error == 0 ? Status() : failure(error); }

std::string folder_prefix(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The folder `path` names, the working one for an empty path.
const char* folder_name(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }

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

int cut_to(int fd, std::uint64_t length) {
  while (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return errno;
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

// Letters for temporary names: a splitmix64 sequence from one seed, enough to make names that
// no other run guesses, at a few instructions a name.
class NameLetters {
 public:
  NameLetters() {
    // One system call; random_device first asks the processor what it offers, and on a virtual
    // machine each question is a trap.
    if (::getrandom(&state_, sizeof state_, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof state_)) {
      std::random_device device;
      state_ =
          (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ static_cast<std::uint64_t>(::getpid());
    }
  }

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_ = 0;
};

// A hidden name in the folder of `path` that says what made it: ".<name>.zirkona-XXXXXX", the
// name cut to fit one file name.
std::string temporary_name(const std::string& path, NameLetters& random) {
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
  std::uint64_t bits = random.next();
  for (int i = 0; i < 6; ++i, bits >>= 10) name += kLetters[(bits & 1023u) % (sizeof kLetters - 1)];
  return name;
}

// Removes a temporary file; false when it stays (the only case in which a failed run leaves one).
bool remove_temporary(const std::string& path) {
  for (;;) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    if (errno != EINTR) return false;
  }
}

FileAttributes attributes_of(const struct stat& info) {
  FileAttributes attributes;
  attributes.type = S_ISLNK(info.st_mode)   ? FileAttributes::Type::Link
                    : S_ISDIR(info.st_mode) ? FileAttributes::Type::Folder
                    : S_ISREG(info.st_mode) ? FileAttributes::Type::Regular
                                            : FileAttributes::Type::Other;
  attributes.identity =
      FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  attributes.owner = info.st_uid;
  attributes.group = info.st_gid;
  attributes.mode = info.st_mode & 07777;
  return attributes;
}

class FileSource final : public ReadableFile {
 public:
  FileSource(int fd, const struct stat& info)
      : fd_(fd),
        identity_(attributes_of(info).identity),
        size_(S_ISREG(info.st_mode) ? std::optional<std::uint64_t>(info.st_size) : std::nullopt) {}
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  Status read(char* buffer, std::size_t size, std::size_t& got) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) {
        got = static_cast<std::size_t>(n);
        return Status();
      }
      if (errno != EINTR) return failure(errno);
    }
  }
  std::optional<FileIdentity> identity() const override { return identity_; }
  std::optional<std::uint64_t> size_hint() const override { return size_; }

 private:
  int fd_;
  std::optional<FileIdentity> identity_;
  std::optional<std::uint64_t> size_;
};

// An existing file written through its own name, or through a descriptor of its own that shares
// the offset of one this process was given.
class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixWritableFile(const PosixWritableFile&) = delete;
  PosixWritableFile& operator=(const PosixWritableFile&) = delete;

  Status write(std::string_view bytes) override { return status_of(write_all(fd_, bytes)); }
  Status cut(std::uint64_t length) override { return status_of(cut_to(fd_, length)); }
  Status flush() override { return status_of(sync_checked(fd_)); }
  Status close() override { return status_of(fd_ < 0 ? 0 : close_checked(std::exchange(fd_, -1))); }

 private:
  int fd_;
};

// Copies what the rights of the file `from` hold beyond its owner, group and mode to the open file
// `to`, as `cp --preserve=all` does: its access list, its user attributes and its security context.
// 0 or an errno.
int copy_extended_rights(const std::string& from, int to) {
  std::string names(1024, '\0');
  for (;;) {
    const ssize_t n = ::llistxattr(from.c_str(), names.data(), names.size());
    if (n >= 0) {
      names.resize(static_cast<std::size_t>(n));
      break;
    }
    if (errno == ENOTSUP || errno == ENOSYS) return 0;  // the file system keeps none
    if (errno != ERANGE) return errno;
    names.resize(names.size() * 2);
  }
  std::string value;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    if (name != "system.posix_acl_access" && name != "security.selinux" && !name.starts_with("user."))
      continue;
    ssize_t n = 0;
    for (value.resize(256);; value.resize(value.size() * 2)) {
      n = ::lgetxattr(from.c_str(), name.c_str(), value.data(), value.size());
      if (n >= 0 || errno != ERANGE) break;
    }
    if (n < 0 && errno == ENODATA) continue;  // gone meanwhile
    if (n < 0) return errno;
    if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(n), 0) != 0) return errno;
  }
  return 0;
}

// A new file: unnamed (made with O_TMPFILE) until it is linked to a name, or under a temporary
// name until it is renamed.
class PosixNewFile final : public NewFile {
 public:
  PosixNewFile(int fd, std::string temporary) : fd_(fd), temporary_(std::move(temporary)) {}
  ~PosixNewFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty() && !named_) remove_temporary(temporary_);
  }
  PosixNewFile(const PosixNewFile&) = delete;
  PosixNewFile& operator=(const PosixNewFile&) = delete;

  Status write(std::string_view bytes) override { return status_of(write_all(fd_, bytes)); }
  Status cut(std::uint64_t length) override { return status_of(cut_to(fd_, length)); }
  Status flush() override { return status_of(sync_checked(fd_)); }

  // The owner and the group each on its own, where the system allows it (else they stay ours, as
  // after any rename by this user): a user may give the file a group he belongs to but not
  // another owner. Then the rights, as fchown may clear set-id bits.
  Status take_attributes(const FileAttributes& old) override {
    struct stat now {};
    if (::fstat(fd_, &now) != 0) return failure(errno);
    if (old.owner != now.st_uid && ::fchown(fd_, old.owner, static_cast<gid_t>(-1)) != 0 && errno != EPERM) {
      return failure(errno);
    }
    if (old.group != now.st_gid && ::fchown(fd_, static_cast<uid_t>(-1), old.group) != 0 && errno != EPERM) {
      return failure(errno);
    }
    return ::fchmod(fd_, old.mode) == 0 ? Status() : failure(errno);
  }

  Status take_extended_rights(const std::string& old) override {
    return status_of(copy_extended_rights(old, fd_));
  }

  Status close() override { return status_of(fd_ < 0 ? 0 : close_checked(std::exchange(fd_, -1))); }

  Status link_to(const std::string& target) override {
    if (!temporary_.empty()) return Status(Status::Kind::Unsupported);
    if (::linkat(AT_FDCWD, self().c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      named_ = true;
      return Status();
    }
    if (errno == EEXIST) return failure(errno, Status::Kind::Exists);
    // ENOENT: no /proc to name the file by; EPERM, EOPNOTSUPP: a file system that cannot.
    if (errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP)
      return failure(errno, Status::Kind::Unsupported);
    return failure(errno);
  }

  Status name_beside(const std::string& target) override {
    if (!temporary_.empty()) return Status();
    NameLetters random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temporary = temporary_name(target, random);
      if (::linkat(AT_FDCWD, self().c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary_ = std::move(temporary);
        return Status();
      }
      if (errno != EEXIST) break;
    }
    return failure(errno, Status::Kind::Unsupported);
  }

  Status rename_over(const std::string& target) override {
    if (temporary_.empty()) return Status(Status::Kind::Unsupported);
    if (const int error = close_checked(std::exchange(fd_, -1)); error != 0) return status_of(error);
    if (::rename(temporary_.c_str(), target.c_str()) == 0) {
      named_ = true;
      return Status();
    }
    // A file mounted over its name, or one from another file system mounted there.
    if (errno == EBUSY || errno == EXDEV) return failure(errno, Status::Kind::Busy);
    return failure(errno);
  }

 private:
  std::string self() const { return "/proc/self/fd/" + std::to_string(fd_); }

  int fd_;
  std::string temporary_;  // empty while the file has no name
  bool named_ = false;
};

}  // namespace

Status PosixFileSystem::open_for_reading(const std::string& name, std::unique_ptr<ReadableFile>& file) {
  const int fd = open_retrying(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(errno);
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;  // a folder opens for reading here but is no file to read
  }
  if (error != 0) {
    ::close(fd);
    return failure(error);
  }
  file = std::make_unique<FileSource>(fd, info);
  return Status();
}

Status PosixFileSystem::look(const std::string& path, bool follow_links, FileAttributes& attributes) {
  if (path.empty()) return failure(ENOENT);
  struct stat info {};
  if ((follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0) {
    attributes = attributes_of(info);
    return Status();
  }
  if (errno != ENOENT) return failure(errno);
  attributes = FileAttributes();
  // A name that ends in a slash is a folder's, as a create under it would say.
  if (path.back() == '/') attributes.type = FileAttributes::Type::Folder;
  return Status();
}

Status PosixFileSystem::read_link(const std::string& path, std::string& target) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0) return failure(errno);
    if (n == 0) return failure(ENOENT);
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      break;
    }
    text.resize(text.size() * 2);
  }
  target = text.front() == '/' ? text : folder_prefix(path) + text;
  return Status();
}

bool PosixFileSystem::kernel_interface(const std::string& path) {
  // The trees of the kernel's interfaces, whatever is mounted in them, however a link leads there.
  char resolved[PATH_MAX];
  const std::string folder = folder_prefix(path);
  if (::realpath(folder_name(path.empty() || path.back() == '/' ? path : folder), resolved) != nullptr) {
    const std::string_view full(resolved);
    for (const std::string_view tree : {"/proc", "/sys"}) {
      if (full.starts_with(tree) && (full.size() == tree.size() || full[tree.size()] == '/')) return true;
    }
  }
  struct statfs info {};
  if (::statfs(folder_name(path), &info) != 0) return false;  // the later steps report what is wrong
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
    case PSTOREFS_MAGIC:
    case BINFMTFS_MAGIC:
    case kConfigFsMagic: return true;
    default: return false;
  }
}

bool PosixFileSystem::mount_point(const std::string& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, 0, &info) != 0)
    return false;  // the rename will tell
  return (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

Status PosixFileSystem::may_write(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? Status() : failure(errno);
}

Status PosixFileSystem::create_beside(const std::string& target, bool unnamed, bool owner_only,
                                      std::unique_ptr<NewFile>& file) {
  // The kernel applies the umask to the rights asked for.
  const mode_t mode = owner_only ? 0600 : 0666;
  if (unnamed) {
    const int fd = open_retrying(folder_name(folder_prefix(target)), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) return failure(errno, Status::Kind::Unsupported);
    file = std::make_unique<PosixNewFile>(fd, std::string());
    return Status();
  }
  NameLetters random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = temporary_name(target, random);
    const int fd = open_retrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0) {
      file = std::make_unique<PosixNewFile>(fd, std::move(temporary));
      return Status();
    }
    if (errno != EEXIST) return failure(errno, errno == EACCES ? Status::Kind::Denied : Status::Kind::Failed);
  }
  return failure(EEXIST);
}

Status PosixFileSystem::open_for_writing(const std::string& path, std::unique_ptr<WritableFile>& file) {
  const int fd = open_retrying(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failure(errno);
  file = std::make_unique<PosixWritableFile>(fd);
  return Status();
}

Status PosixFileSystem::open_descriptor(const std::string& path, std::unique_ptr<WritableFile>& file) {
  // A number in this process's folder of descriptors, or one of its threads', however reached.
  const std::string folder = folder_prefix(path);
  const std::string number = path.substr(folder.size());
  if (folder.empty() || number.empty() || number.size() > 9 ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return Status(Status::Kind::Unsupported);
  }
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) return Status(Status::Kind::Unsupported);
  const std::string own = "/proc/" + std::to_string(::getpid());
  const std::string_view full(resolved);
  if (full != own + "/fd" && !(full.starts_with(own + "/task/") && full.ends_with("/fd"))) {
    return Status(Status::Kind::Unsupported);
  }
  // A descriptor of its own for the same open file: the offset and the append mode are shared.
  const int fd = ::fcntl(std::stoi(number), F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return failure(errno);
  file = std::make_unique<PosixWritableFile>(fd);
  return Status();
}

std::optional<std::uint32_t> PosixFileSystem::user() const { return ::geteuid(); }

Status PosixFileSystem::flush_folder(const std::string& path) {
  const int fd = open_retrying(folder_name(folder_prefix(path)), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure(errno);
  const int sync_error = sync_checked(fd);
  const int close_error = close_checked(fd);
  return status_of(sync_error != 0 ? sync_error : close_error);
}

std::string PosixFileSystem::folder_of(const std::string& path) const { return folder_prefix(path); }

std::string PosixFileSystem::full_path(const std::string& name) const {
  return absolute_path(current_directory(), name);
}

std::string PosixFileSystem::error_text(const Status& status) const {
  if (status.code() != 0) return system_error_text(static_cast<int>(status.code()));
  switch (status.kind()) {
    case Status::Kind::Ok: return system_error_text(0);
    case Status::Kind::Exists: return system_error_text(EEXIST);
    case Status::Kind::Denied: return system_error_text(EACCES);
    case Status::Kind::Busy: return system_error_text(EBUSY);
    case Status::Kind::Unsupported: return system_error_text(EOPNOTSUPP);
    case Status::Kind::NameTooLong: return system_error_text(ENAMETOOLONG);
    case Status::Kind::IsFolder: return system_error_text(EISDIR);
    case Status::Kind::TooManyLinks: return system_error_text(ELOOP);
    case Status::Kind::Failed: break;
  }
  return system_error_text(EIO);
}

}  // namespace zirkona
