// The desktop backend: an X11 window and modal boxes drawn with FLTK, POSIX files.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_files.h"

namespace zirkona {

class WindowPlatform final : public Platform {
 public:
  // The program file's name (argv[0]) gives the application title; the regional settings are
  // read here, once. The display must already be open.
  WindowPlatform(int argc, const char* const* argv);

  // The main window: caption "Zirkona", a 323 by 169 client area centred on the screen, sizeable,
  // without controls. Its first activation is the moment it is first on the screen and painted:
  // with no window manager no focus ever arrives, and a focus that comes back later, from a box
  // or another program, must start nothing.
  void run_main_window(const std::function<void()>& first_activation) override;
  void close_main_window() override { close_requested_ = true; }

  void message_box(std::string_view text) override;
  void error_box(std::string_view text) override;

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
  bool close_requested_ = false;
};

}  // namespace zirkona
