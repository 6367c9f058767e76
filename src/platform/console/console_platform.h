// The console backend: no window; boxes are lines on standard error, files are POSIX files.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_files.h"

namespace zirkona {

class ConsolePlatform final : public Platform {
 public:
  // The program file's name (argv[0]) gives the application title; the regional settings are
  // read here, once.
  ConsolePlatform(int argc, const char* const* argv);

  // With no window to show, the first activation comes at once, and the run's end is the end.
  void run_main_window(const std::function<void()>& first_activation) override { first_activation(); }
  void close_main_window() override {}

  void message_box(std::string_view text) override;
  void error_box(std::string_view text) override { message_box(text); }

  const CommandLine& command_line() const override { return command_line_; }
  FileSystem& files() override { return files_; }
  char32_t decimal_separator() const override { return decimal_separator_; }
  const CodePage& code_page() const override { return code_page_; }

 private:
  std::string title_;
  CommandLine command_line_;
  PosixFileSystem files_;
  char32_t decimal_separator_;
  CodePage code_page_ = CodePage::windows_1252();
};

}  // namespace zirkona
