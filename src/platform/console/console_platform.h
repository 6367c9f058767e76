// The console backend: no window; boxes are lines on standard error, files are POSIX files.
#pragma once

#include "platform/posix/posix_platform.h"

namespace zirkona {

class ConsolePlatform final : public PosixPlatform {
 public:
  ConsolePlatform(int argc, const char* const* argv);

  // With no window to show, the first activation comes at once, and the run's end is the end.
  void run_main_window(const std::function<void()>& first_activation) override { first_activation(); }
  void close_main_window() override {}

  void message_box(std::string_view text) override;
  void error_box(std::string_view text) override;
};

}  // namespace zirkona
