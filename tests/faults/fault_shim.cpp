// A library that a test preloads into the real program (LD_PRELOAD) to make its system calls and
// its allocations fail on purpose, one at a time, and to log the calls it makes.
//
// Settings, from the environment:
//   ZIRKONA_FAULT_LOG=path    appends the name of every counted call to `path`, one a line, and
//                             "new" for every allocation
//   ZIRKONA_FAULT_AT=n        the n-th counted call (from 1) fails ...
//   ZIRKONA_FAULT_HOW=what    ... with that errno number, or "short" (a write or read moves half
//                             the bytes, at least one), or "EINTR" and the like by name
//   ZIRKONA_FAULT_ONWARD=1    ... and so does every counted call after it
//   ZIRKONA_FAULT_NEW_FROM=n  the n-th allocation by operator new (from 1) throws bad_alloc, and
//                             with ZIRKONA_FAULT_NEW_ONCE=1 only that one, else every later one too
//   ZIRKONA_FAULT_SLOW=name   sleeps a millisecond before every call of that name, to widen the
//                             moments in which concurrent runs meet
//
// Calls on standard input, output and error are not counted: the messages must get out.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct Settings {
  int log_fd = -1;
  long fail_at = 0;
  int error = 0;  // 0 with `short_transfer`
  bool short_transfer = false;
  bool onward = false;
  long new_from = 0;
  bool new_once = false;
  const char* slow = nullptr;
};

struct ErrorName {
  const char* name;
  int value;
};
constexpr ErrorName kErrors[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EINTR", EINTR}, {"EACCES", EACCES}, {"EPERM", EPERM},
    {"EROFS", EROFS},   {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG}, {"ENOMEM", ENOMEM}, {"EBADF", EBADF},
    {"EEXIST", EEXIST}, {"ENOENT", ENOENT}, {"EBUSY", EBUSY}, {"EXDEV", EXDEV},   {"EINVAL", EINVAL}};

Settings read_settings() {
  Settings settings;
  if (const char* log = std::getenv("ZIRKONA_FAULT_LOG")) {
    settings.log_fd = static_cast<int>(
        ::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  }
  if (const char* at = std::getenv("ZIRKONA_FAULT_AT")) settings.fail_at = std::atol(at);
  if (const char* how = std::getenv("ZIRKONA_FAULT_HOW")) {
    if (std::strcmp(how, "short") == 0) settings.short_transfer = true;
    settings.error = std::atoi(how);
    for (const ErrorName& e : kErrors) {
      if (std::strcmp(how, e.name) == 0) settings.error = e.value;
    }
  }
  settings.onward = std::getenv("ZIRKONA_FAULT_ONWARD") != nullptr;
  if (const char* from = std::getenv("ZIRKONA_FAULT_NEW_FROM")) settings.new_from = std::atol(from);
  settings.new_once = std::getenv("ZIRKONA_FAULT_NEW_ONCE") != nullptr;
  settings.slow = std::getenv("ZIRKONA_FAULT_SLOW");
  return settings;
}

const Settings& settings() {
  static const Settings value = read_settings();
  return value;
}

std::atomic<long> calls{0};
std::atomic<long> allocations{0};

enum class Verdict { Pass, Fail, Short };

void log_line(const char* name) {
  const Settings& s = settings();
  if (s.log_fd < 0) return;
  char line[64];
  const std::size_t length = std::strlen(name);
  std::memcpy(line, name, length);
  line[length] = '\n';
  ::syscall(SYS_write, s.log_fd, line, length + 1);
}

// Counts an allocation; true when it is to fail.
bool allocation_fails() {
  const Settings& s = settings();
  log_line("new");
  const long number = ++allocations;
  return s.new_from != 0 && (number == s.new_from || (number > s.new_from && !s.new_once));
}

// Counts a call of `name` and says what to do with it.
Verdict count(const char* name) {
  const Settings& s = settings();
  if (s.slow != nullptr && std::strcmp(s.slow, name) == 0) {
    const timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
  const long number = ++calls;
  log_line(name);
  if (s.fail_at == 0 || number < s.fail_at || (number > s.fail_at && !s.onward)) return Verdict::Pass;
  if (s.short_transfer) return Verdict::Short;
  errno = s.error;
  return Verdict::Fail;
}

bool standard_stream(int fd) { return fd >= 0 && fd <= 2; }

template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, unsigned));
    va_end(args);
  }
  static const auto real = next<int (*)(const char*, int, ...)>("open");
  if (count((flags & O_TMPFILE) == O_TMPFILE ? "open_unnamed" : "open") != Verdict::Pass) return -1;
  return real(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t size) {
  static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  if (standard_stream(fd)) return real(fd, buffer, size);
  switch (count("read")) {
    case Verdict::Pass: return real(fd, buffer, size);
    case Verdict::Short: return real(fd, buffer, size > 1 ? size / 2 : size);
    case Verdict::Fail: return -1;
  }
  return -1;
}

ssize_t write(int fd, const void* buffer, size_t size) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (standard_stream(fd)) return real(fd, buffer, size);
  switch (count("write")) {
    case Verdict::Pass: return real(fd, buffer, size);
    case Verdict::Short: return real(fd, buffer, size > 1 ? size / 2 : size);
    case Verdict::Fail: return -1;
  }
  return -1;
}

// The C library declares most of these as throwing nothing; the definitions must say the same.
#define ZIRKONA_FAULT_CALL(name, result, params, args)                 \
  result name params noexcept {                                        \
    static const auto real = next<result(*) params>(#name);            \
    if (count(#name) != Verdict::Pass) return static_cast<result>(-1); \
    return real args;                                                  \
  }

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  if (standard_stream(fd) || count("fsync") == Verdict::Pass) return real(fd);
  return -1;
}

ZIRKONA_FAULT_CALL(ftruncate, int, (int fd, off_t length), (fd, length))
ZIRKONA_FAULT_CALL(linkat, int, (int from_dir, const char* from, int to_dir, const char* to, int flags),
                   (from_dir, from, to_dir, to, flags))
ZIRKONA_FAULT_CALL(rename, int, (const char* from, const char* to), (from, to))
ZIRKONA_FAULT_CALL(unlink, int, (const char* path), (path))
ZIRKONA_FAULT_CALL(fchown, int, (int fd, uid_t owner, gid_t group), (fd, owner, group))
ZIRKONA_FAULT_CALL(fchmod, int, (int fd, mode_t mode), (fd, mode))
ZIRKONA_FAULT_CALL(lstat, int, (const char* path, struct stat* info), (path, info))
ZIRKONA_FAULT_CALL(stat, int, (const char* path, struct stat* info), (path, info))
ZIRKONA_FAULT_CALL(statfs, int, (const char* path, struct statfs* info), (path, info))
ZIRKONA_FAULT_CALL(faccessat, int, (int dir, const char* path, int mode, int flags), (dir, path, mode, flags))
ZIRKONA_FAULT_CALL(readlink, ssize_t, (const char* path, char* buffer, size_t size), (path, buffer, size))
ZIRKONA_FAULT_CALL(llistxattr, ssize_t, (const char* path, char* list, size_t size), (path, list, size))
ZIRKONA_FAULT_CALL(lgetxattr, ssize_t, (const char* path, const char* name, void* value, size_t size),
                   (path, name, value, size))
ZIRKONA_FAULT_CALL(fsetxattr, int, (int fd, const char* name, const void* value, size_t size, int flags),
                   (fd, name, value, size, flags))

int fstat(int fd, struct stat* info) noexcept {
  static const auto real = next<int (*)(int, struct stat*)>("fstat");
  if (standard_stream(fd) || count("fstat") == Verdict::Pass) return real(fd, info);
  return -1;
}

int close(int fd) {
  static const auto real = next<int (*)(int)>("close");
  if (standard_stream(fd)) return real(fd);
  if (count("close") == Verdict::Pass) return real(fd);
  // A failing close still releases the descriptor, as on Linux.
  const int error = errno;
  real(fd);
  errno = error;
  return -1;
}

}  // extern "C"

// Allocations go on to the next operator new (the C++ library's, or a sanitizer's), so that the
// matching delete stays theirs.
void* operator new(std::size_t size) {
  static const auto real = next<void* (*)(std::size_t)>("_Znwm");
  if (allocation_fails()) throw std::bad_alloc();
  return real(size);
}

void* operator new[](std::size_t size) {
  static const auto real = next<void* (*)(std::size_t)>("_Znam");
  if (allocation_fails()) throw std::bad_alloc();
  return real(size);
}

// The aligned forms too (the line list's text is one).
void* operator new(std::size_t size, std::align_val_t alignment) {
  static const auto real = next<void* (*)(std::size_t, std::align_val_t)>("_ZnwmSt11align_val_t");
  if (allocation_fails()) throw std::bad_alloc();
  return real(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
  static const auto real = next<void* (*)(std::size_t, std::align_val_t)>("_ZnamSt11align_val_t");
  if (allocation_fails()) throw std::bad_alloc();
  return real(size, alignment);
}
