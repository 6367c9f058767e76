// What the program needs of its surroundings: the message boxes, the files and the regional settings.
// The console backend implements it for a batch run; tests use an in-memory fake.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zirkona {

// A file being read from its start. read() fills up to `size` bytes and returns how many it filled;
// 0 means the end. Failures are PlatformError.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // A modal box with the application title and one OK button; returns when it is confirmed.
  // `text` is UTF-8 and a CR in it is a line break.
  virtual void message_box(std::string_view text) = 0;

  // The box for a failure of the environment, with the error-box text rule applied to `message`.
  virtual void error_box(std::string_view message) = 0;

  // Opens a file for reading. Throws PlatformError with the file-open message when it cannot.
  virtual std::unique_ptr<ByteSource> open_input(const std::string& name) = 0;

  // Replaces the file `name` by `bytes`, whole or not at all. Throws PlatformError with the
  // file-create message when it cannot.
  virtual void write_file(const std::string& name, std::string_view bytes) = 0;

  // The decimal separator of the user's regional settings, read once at start-up.
  virtual char32_t decimal_separator() const = 0;
};

}  // namespace zirkona
