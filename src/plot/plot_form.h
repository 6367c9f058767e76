// The picture program's one window: its activation reads the points exactly as the result program
// does, runs the same search and writes the picture instead of the result file.
#pragma once

#include <string>
#include <string_view>

#include "main/main_unit.h"
#include "platform/application.h"
#include "platform/platform.h"

namespace zirkona {

class PlotForm final : public TForm {
 public:
  PlotForm(Platform& platform, const CommandLine& command_line)
      : TForm(platform), platform_(platform), command_line_(command_line) {}

  // How the run ended: the same outcomes, and so the same exit status, as the result program's.
  RunOutcome outcome() const { return outcome_; }

 protected:
  void Activate() override;

 private:
  Platform& platform_;
  const CommandLine& command_line_;
  RunOutcome outcome_ = RunOutcome::Succeeded;
};

// Whether a picture may be written under `name`: it ends in .svg, in any case (.SVG too).
bool names_svg_file(std::string_view name);
// The message that refuses any other name.
std::string not_svg_message(std::string_view name);

// The whole picture program over `platform`, with the exit status of the result program (0, 1
// or 2) once the main window has closed.
int run_plot(Platform& platform);

}  // namespace zirkona
