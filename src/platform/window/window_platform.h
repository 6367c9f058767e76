// The desktop backend: an X11 window and modal boxes drawn with FLTK, POSIX files.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_platform.h"

namespace zirkona {

class WindowPlatform final : public PosixPlatform {
 public:
  // The display must already be open.
  WindowPlatform(int argc, const char* const* argv);

  // The main window: caption "Zirkona", a 323 by 169 client area centred on the screen, sizeable,
  // without controls. Its first activation is the moment it is first on the screen and painted:
  // with no window manager no focus ever arrives, and a focus that comes back later, from a box
  // or another program, must start nothing.
  void run_main_window(const std::function<void()>& first_activation) override;
  void close_main_window() override { close_requested_ = true; }

  void message_box(std::string_view text) override;
  void error_box(std::string_view text) override;

 private:
  bool close_requested_ = false;
};

}  // namespace zirkona
