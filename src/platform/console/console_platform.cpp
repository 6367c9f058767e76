#include "platform/console/console_platform.h"

#include <unistd.h>

#include <cerrno>

#include "base/floating.h"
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

// One line for standard error, gathered on the stack: a box must be shown even when no memory is
// left, and one write keeps the lines of concurrent runs apart where they fit.
class StderrLine {
 public:
  // On a terminal the text is shown with its control characters escaped; to a file or a pipe it
  // goes as it is, for scripts that compare it, with only its CR line breaks made LF.
  StderrLine() : terminal_(::isatty(STDERR_FILENO) == 1) {}
  ~StderrLine() { flush(); }
  StderrLine(const StderrLine&) = delete;
  StderrLine& operator=(const StderrLine&) = delete;

  void text(std::string_view text) {
    if (terminal_) return write_for_terminal(text, &StderrLine::take, this);
    for (auto cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r')) {
      raw(text.substr(0, cr));
      raw("\n");
      text.remove_prefix(cr + 1);
    }
    raw(text);
  }

  // Bytes of our own, as they stand.
  void raw(std::string_view bytes) {
    while (!bytes.empty()) {
      if (used_ == sizeof buffer_) flush();
      const std::size_t n = std::min(bytes.size(), sizeof buffer_ - used_);
      bytes.copy(buffer_ + used_, n);
      used_ += n;
      bytes.remove_prefix(n);
    }
  }

 private:
  static void take(void* line, std::string_view piece) { static_cast<StderrLine*>(line)->raw(piece); }

  void flush() {
    write_to_stderr(std::string_view(buffer_, used_));
    used_ = 0;
  }

  bool terminal_;
  char buffer_[4096];
  std::size_t used_ = 0;
};

}  // namespace

ConsolePlatform::ConsolePlatform(int argc, const char* const* argv)
    : title_(application_title(argc > 0 ? argv[0] : "zirkona")),
      command_line_(argc, argv),
      decimal_separator_(read_decimal_separator()) {}

void ConsolePlatform::message_box(std::string_view text) {
  StderrLine line;
  line.text(title_);
  line.raw(": ");
  line.text(text);
  line.raw("\n");
}

std::unique_ptr<Platform> make_platform(int argc, char** argv) {
  return std::make_unique<ConsolePlatform>(argc, argv);
}

void show_out_of_memory(const char* program_path) noexcept {
  // The title made character by character, as the platform would have made it.
  const std::string_view name = application_title_name(program_path != nullptr ? program_path : "zirkona");
  char title[256];
  std::size_t length = 0;
  for (; length < name.size() && length < sizeof title; ++length) {
    title[length] = application_title_character(name[length], length == 0);
  }
  StderrLine line;
  line.text(std::string_view(title, length));
  line.raw(": ");
  line.text(kOutOfMemoryBoxText);
  line.raw("\n");
}

}  // namespace zirkona
