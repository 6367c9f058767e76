// The console backend: boxes become lines on standard error, files are POSIX files.
#pragma once

#include <string>

#include "platform/platform.h"

namespace zirkona {

class ConsolePlatform final : public Platform {
 public:
  // `program_path` gives the application title; the regional settings are read here, once.
  explicit ConsolePlatform(const std::string& program_path);

  void message_box(std::string_view text) override;
  void error_box(std::string_view message) override;
  std::unique_ptr<ByteSource> open_input(const std::string& name) override;
  void write_file(const std::string& name, std::string_view bytes) override;
  char32_t decimal_separator() const override { return decimal_separator_; }

 private:
  std::string title_;
  char32_t decimal_separator_;
};

}  // namespace zirkona
