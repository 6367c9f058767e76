#include "main/form.h"

#include "base/floating.h"
#include "base/text_rules.h"
#include "input/parser.h"
#include "main/input_step.h"
#include "output/result_text.h"
#include "platform/replace_file.h"
#include "solver/search.h"

namespace zirkona {

void TForm1::FormActivate(TObject* /*Sender*/) {
  if (command_line_.ParamCount() != 2) {
    platform_.message_box(kWrongParametersMessage);
    unit_.outcome = RunOutcome::WrongParameters;
    Close();
    return;
  }
  unit_.infilename = command_line_.ParamStr(1);
  unit_.outfilename = command_line_.ParamStr(2);
  nbrpoints = 0;
  dmax = 0;
  min = TRealPoint{0, 0};
  points.assign(25, TRealPoint{});
  LoadbtnClick(this);
}

void TForm1::LoadbtnClick(TObject* /*Sender*/) {
  // 1. Load, cap and normalise the input lines.
  load_input();
  // 2. Parse them.
  std::string errmsg;
  const bool parsed = rebuildpoints(errmsg);
  // 3./4. Report the bad line, or search.
  if (!parsed) {
    platform_.message_box(errmsg);
    unit_.outcome = RunOutcome::Failed;
  } else {
    drawshape();
  }
  // 5. Write the result file; a failure is told but does not stop the closing steps.
  write_result();
  // 6. Free the line list.
  unit_.filelines.reset();
  // 7. Close the main window, which ends the program.
  Close();
}

void TForm1::load_input() {
  unit_.filelines.emplace();
  *unit_.filelines = read_point_lines(platform_, unit_.infilename, unit_.infile_identity);
}

bool TForm1::rebuildpoints(std::string& errmsg) {
  return parse_points(*unit_.filelines, points, nbrpoints, errmsg, platform_.code_page());
}

std::span<const TRealPoint> TForm1::stored_points() const {
  return std::span<const TRealPoint>(points).first(static_cast<std::size_t>(nbrpoints));
}

void TForm1::drawshape() {
  const SearchOutcome outcome = zirkona::drawshape(stored_points(), unit_.result);
  if (!outcome.message.empty()) platform_.message_box(outcome.message);
}

void TForm1::write_result() {
  // The whole text first, so that a failure never leaves half of it behind. Memory running out is
  // no failure of the file: it goes on to the error box of its own.
  const std::string text = result_text(unit_.result);
  try {
    replace_file(platform_.files(), unit_.outfilename, text, unit_.infile_identity);
  } catch (const PlatformError& error) {
    platform_.error_box(error_box_text(error.what()));
    unit_.outcome = RunOutcome::Failed;
  }
}

int run_program(Platform& platform) {
  MainUnit unit;
  TForm1 form(platform, platform.command_line(), unit);
  const bool handler_returned = Application(platform).Run(form);
  return exit_status(final_outcome(unit.outcome, handler_returned));
}

}  // namespace zirkona
