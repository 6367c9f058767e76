#include "platform/posix/posix.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/text_rules.h"
#include "platform/platform.h"

namespace zirkona {

void write_to_stderr(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody is listening: nothing else to tell the user with
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

namespace {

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

  void text(std::string_view text, CarriageReturn cr) {
    if (terminal_) return write_for_terminal(text, &StderrLine::take, this, cr);
    if (cr == CarriageReturn::Data) return raw(text);
    for (auto at = text.find('\r'); at != std::string_view::npos; at = text.find('\r')) {
      raw(text.substr(0, at));
      raw("\n");
      text.remove_prefix(at + 1);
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

void write_message_line(std::string_view title, std::string_view text, CarriageReturn cr) noexcept {
  StderrLine line;
  line.text(title, CarriageReturn::Data);
  line.raw(": ");
  line.text(text, cr);
  line.raw("\n");
}

// Both Linux backends tell it on standard error: no box can be drawn without memory.
void show_out_of_memory(const char* program_path) noexcept {
  // The title made character by character, as the platform would have made it.
  const std::string_view name = application_title_name(program_path != nullptr ? program_path : "zirkona");
  char title[256];
  std::size_t length = 0;
  for (; length < name.size() && length < sizeof title; ++length) {
    title[length] = application_title_character(name[length], length == 0);
  }
  StderrLine line;
  line.text(std::string_view(title, length), CarriageReturn::Data);
  line.raw(": ");
  line.text(kOutOfMemoryBoxText, CarriageReturn::Data);
  line.raw("\n");
}

std::string absolute_path(std::string_view cwd, std::string_view name) {
  std::string joined =
      !name.empty() && name.front() == '/' ? std::string(name) : std::string(cwd) + "/" + std::string(name);
  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string path;
  for (const auto part : parts) {
    path += '/';
    path += part;
  }
  return path.empty() ? "/" : path;
}

std::string system_error_text(int error_number) {
  std::string text = std::strerror(error_number);
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  return text;
}

std::string current_directory() {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace zirkona
