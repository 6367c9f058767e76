// An in-memory platform: files are strings, boxes are recorded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/floating.h"
#include "platform/platform.h"
#include "base/text_rules.h"

namespace zirkona::testing {

class FakePlatform final : public Platform {
 public:
  // Reads are served in pieces of at most this size, to exercise the chunked reading.
  std::size_t read_piece = 7;
  char32_t separator = U'.';
  std::map<std::string, std::string> files;
  std::vector<std::string> messages;     // message boxes, in order
  std::vector<std::string> error_boxes;  // error-box texts, the full-stop rule applied

  void message_box(std::string_view text) override { messages.emplace_back(text); }
  void error_box(std::string_view message) override { error_boxes.push_back(error_box_text(message)); }

  std::unique_ptr<ByteSource> open_input(const std::string& name) override {
    const auto file = files.find(name);
    if (file == files.end()) throw PlatformError(file_open_message("/fake/" + name, "No such file or directory"));
    return std::make_unique<StringSource>(file->second, read_piece);
  }

  void write_file(const std::string& name, std::string_view bytes) override {
    if (name.find('/') != std::string::npos) {
      throw PlatformError(file_create_message("/fake/" + name, "No such file or directory"));
    }
    files[name] = std::string(bytes);
  }

  char32_t decimal_separator() const override { return separator; }

 private:
  class StringSource final : public ByteSource {
   public:
    StringSource(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
    std::size_t read(char* buffer, std::size_t size) override {
      const std::size_t n = std::min({size, piece_, bytes_.size() - position_});
      bytes_.copy(buffer, n, position_);
      position_ += n;
      return n;
    }

   private:
    std::string bytes_;
    std::size_t piece_;
    std::size_t position_ = 0;
  };
};

}  // namespace zirkona::testing
