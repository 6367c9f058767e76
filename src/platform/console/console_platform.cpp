#include "platform/console/console_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/floating.h"
#include "platform/result_file.h"
#include "base/text_rules.h"
#include "platform/posix/posix.h"

namespace zirkona {
namespace {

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

void write_to_stderr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody is listening: nothing else to tell the user with
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

ConsolePlatform::ConsolePlatform(const std::string& program_path)
    : title_(application_title(program_path)), decimal_separator_(read_decimal_separator()) {}

void ConsolePlatform::message_box(std::string_view text) {
  std::string line = title_ + ": ";
  for (const char c : text) line += c == '\r' ? '\n' : c;
  line += '\n';
  write_to_stderr(line);
}

void ConsolePlatform::error_box(std::string_view message) { message_box(error_box_text(message)); }

std::unique_ptr<ByteSource> ConsolePlatform::open_input(const std::string& name) {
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

void ConsolePlatform::write_file(const std::string& name, std::string_view bytes) {
  replace_file(name, bytes);
}

}  // namespace zirkona
