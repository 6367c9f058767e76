// The main form: its activation starts the one processing run.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/types.h"
#include "main/main_unit.h"
#include "platform/application.h"
#include "platform/platform.h"

namespace zirkona {

class TForm1 final : public TForm {
 public:
  TForm1(Platform& platform, const CommandLine& command_line, MainUnit& unit)
      : TForm(platform), platform_(platform), command_line_(command_line), unit_(unit) {}

  // Checks the parameters, resets the form state and performs the run.
  void FormActivate(TObject* Sender);
  // The processing run: read, parse, search, write, close.
  void LoadbtnClick(TObject* Sender);

  // Parses `filelines` into the point store; false with `errmsg` at the first bad line.
  bool rebuildpoints(std::string& errmsg);
  // Searches the enclosing circle of the stored points into the result record.
  void drawshape();

  std::vector<TRealPoint> points;
  std::int64_t nbrpoints = 0;
  double dmax = 0;
  TRealPoint min;

 protected:
  void Activate() override { FormActivate(this); }

 private:
  std::span<const TRealPoint> stored_points() const;
  void load_input();
  void write_result();

  Platform& platform_;
  const CommandLine& command_line_;
  MainUnit& unit_;
};

// The whole program over `platform`: the form, the run in its first activation, and the exit
// status (0, 1 or 2) once the main window has closed.
int run_program(Platform& platform);

}  // namespace zirkona
