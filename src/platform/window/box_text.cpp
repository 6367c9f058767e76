#include "platform/window/box_text.h"

#include "base/utf.h"

namespace zirkona {
namespace {

constexpr std::size_t kTabStop = 8;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

void drop_last_character(std::string& line) {
  while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
  if (!line.empty()) line.pop_back();
}

// Collects the wrapped lines until the box is full.
class LineBreaker {
 public:
  LineBreaker(const TextWidth& width, int max_width, std::size_t max_lines)
      : width_(width), max_width_(max_width), max_lines_(max_lines) {}

  bool full() const { return full_; }

  // Adds one character (never a line break) to the current line, wrapping first if it does not fit.
  void add(std::string_view character) {
    const int character_width = width_(character);
    if (character == " ") {
      if (current_width_ + character_width > max_width_ && !current_.empty()) {
        end_line();  // the blank that breaks the line is not drawn
        return;
      }
      blank_at_ = current_.size();
      width_before_blank_ = current_width_;
    } else if (current_width_ + character_width > max_width_ && !current_.empty()) {
      wrap();
      if (full_) return;
    }
    current_ += character;
    current_width_ += character_width;
  }

  // Ends the current line (at a line break of the text, or at its end).
  void end_line() {
    if (lines_.size() == max_lines_) {
      cut();
      return;
    }
    lines_.push_back(std::move(current_));
    current_.clear();
    current_width_ = 0;
    blank_at_ = std::string::npos;
  }

  std::vector<std::string> take() { return std::move(lines_); }

 private:
  // Breaks after the last blank of the current line, or before the character that overflows.
  void wrap() {
    if (blank_at_ == std::string::npos) {
      end_line();
      return;
    }
    std::string rest = current_.substr(blank_at_ + 1);
    const int rest_width = current_width_ - width_before_blank_ - width_(" ");
    current_.resize(blank_at_);
    end_line();
    if (full_) return;
    current_ = std::move(rest);
    current_width_ = rest_width;
  }

  // There is more text than room: the last line kept says so.
  void cut() {
    full_ = true;
    if (lines_.empty()) return;
    std::string& last = lines_.back();
    while (!last.empty() && width_(last + std::string(kEllipsis)) > max_width_) drop_last_character(last);
    last += kEllipsis;
  }

  const TextWidth& width_;
  int max_width_;
  std::size_t max_lines_;
  std::vector<std::string> lines_;
  std::string current_;
  int current_width_ = 0;
  std::size_t blank_at_ = std::string::npos;  // in `current_`
  int width_before_blank_ = 0;
  bool full_ = false;
};

}  // namespace

std::vector<std::string> box_lines(std::string_view text, const TextWidth& width, int max_width,
                                   std::size_t max_lines) {
  LineBreaker lines(width, max_width, max_lines);
  std::size_t column = 0;  // characters since the text's last line break, for the tab stops
  std::size_t at = 0;
  while (at < text.size() && !lines.full()) {
    const char c = text[at];
    if (c == '\r' || c == '\n') {
      at += c == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
      lines.end_line();
      column = 0;
      continue;
    }
    if (c == '\t') {
      do {
        lines.add(" ");
        ++column;
      } while (column % kTabStop != 0 && !lines.full());
      ++at;
      continue;
    }
    const std::size_t length = decode_utf8(text.substr(at)).length;
    lines.add(text.substr(at, length));
    ++column;
    at += length;
  }
  // A final line break adds no line, but an empty text is one empty line.
  const bool ends_with_break = !text.empty() && (text.back() == '\r' || text.back() == '\n');
  if (!lines.full() && (!ends_with_break || text.empty())) lines.end_line();
  return lines.take();
}

}  // namespace zirkona
