// The picture program's one window: its activation reads the points exactly as the result program
// does, runs the same search and writes the picture instead of the result file.
#pragma once

#include <string>
#include <string_view>

#include "main/point_form.h"
#include "platform/platform.h"

namespace zirkona {

class PlotForm final : public PointForm {
 public:
  using PointForm::PointForm;

 protected:
  // The picture is SVG whatever its name says: a name that promises another format is refused.
  std::string refusal(const std::string& output_name) const override;
  // The same search, with the pair it starts from, and its picture.
  void compute() override;
  std::string output_text() override { return svg_; }

 private:
  std::string svg_;
};

// Whether a picture may be written under `name`: it ends in .svg, in any case (.SVG too).
bool names_svg_file(std::string_view name);
// The message that refuses any other name.
std::string not_svg_message(std::string_view name);

// The whole picture program over `platform`, with the exit status of the result program (0, 1
// or 2) once the main window has closed.
int run_plot(Platform& platform);

}  // namespace zirkona
