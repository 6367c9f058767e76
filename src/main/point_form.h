// The run that every program of the family makes in its form's first activation: two parameters,
// the point file's lines, their points, and one file written whole or not at all. Each program
// gives what it computes from the points and the bytes it writes; the rest is the same for all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/types.h"
#include "input/line_list.h"
#include "main/main_unit.h"
#include "platform/application.h"
#include "platform/platform.h"

namespace zirkona {

class PointForm : public TForm {
 public:
  PointForm(Platform& platform, const CommandLine& command_line, MainUnit& unit)
      : TForm(platform), platform_(platform), command_line_(command_line), unit_(unit) {}

  // Checks the parameters, resets the form state and performs the run.
  void FormActivate(TObject* Sender);
  // The processing run: read, parse, compute, write, close.
  void LoadbtnClick(TObject* Sender);

  // Parses `filelines` into the point store; false with `errmsg` at the first bad line.
  bool rebuildpoints(std::string& errmsg);

  std::vector<TRealPoint> points;
  std::int64_t nbrpoints = 0;

 protected:
  void Activate() final { FormActivate(this); }

  // Why nothing may be written under the output name, or nothing; asked before anything is read.
  virtual std::string refusal(const std::string& output_name) const;
  // The lines of the input file, which receives `identity`.
  virtual LineList read_lines(const std::string& input_name, std::optional<FileIdentity>& identity);
  // The form state before the run.
  virtual void reset();
  // Whether the output is written after the parser has rejected a line.
  virtual bool writes_after_rejection() const { return false; }
  // The program's own work on the parsed points, with any message boxes it shows.
  virtual void compute() = 0;
  // The bytes of the output file.
  virtual std::string output_text() = 0;

  std::span<const TRealPoint> stored_points() const;
  Platform& platform() { return platform_; }
  MainUnit& unit() { return unit_; }

 private:
  void load_input();
  void write_result();
  // The run ends: the lines are freed and the main window closes, which ends the program.
  void finish();

  Platform& platform_;
  const CommandLine& command_line_;
  MainUnit& unit_;
};

// A whole program over `platform`: its form, the run in its first activation, and the exit status
// (0, 1 or 2) once the main window has closed.
template <typename Form>
int run_point_program(Platform& platform) {
  MainUnit unit;
  Form form(platform, platform.command_line(), unit);
  const bool handler_returned = Application(platform).Run(form);
  return exit_status(final_outcome(unit.outcome, handler_returned));
}

}  // namespace zirkona
