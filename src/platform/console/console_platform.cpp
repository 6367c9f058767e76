#include "platform/console/console_platform.h"

#include <unistd.h>

#include <cerrno>

#include "base/text_rules.h"
#include "platform/posix/posix.h"

namespace zirkona {
namespace {

void write_to_stderr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody is listening: nothing else to tell the user with
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

ConsolePlatform::ConsolePlatform(int argc, const char* const* argv)
    : title_(application_title(argc > 0 ? argv[0] : "zirkona")),
      command_line_(argc, argv),
      decimal_separator_(read_decimal_separator()) {}

void ConsolePlatform::message_box(std::string_view text) {
  std::string line = title_ + ": ";
  for (const char c : text) line += c == '\r' ? '\n' : c;
  line += '\n';
  write_to_stderr(line);
}

std::unique_ptr<Platform> make_platform(int argc, char** argv) {
  return std::make_unique<ConsolePlatform>(argc, argv);
}

}  // namespace zirkona
