#include "main/point_form.h"

#include "base/errors.h"
#include "base/text_rules.h"
#include "input/parser.h"
#include "main/input_step.h"
#include "platform/replace_file.h"

namespace zirkona {

void PointForm::FormActivate(TObject* /*Sender*/) {
  if (command_line_.ParamCount() != 2) {
    platform_.message_box(kWrongParametersMessage);
    unit_.outcome = RunOutcome::WrongParameters;
    Close();
    return;
  }
  unit_.infilename = command_line_.ParamStr(1);
  unit_.outfilename = command_line_.ParamStr(2);
  if (const std::string refused = refusal(unit_.outfilename); !refused.empty()) {
    platform_.message_box(refused);
    unit_.outcome = RunOutcome::Failed;
    Close();
    return;
  }
  reset();
  LoadbtnClick(this);
}

void PointForm::LoadbtnClick(TObject* /*Sender*/) {
  load_input();
  std::string errmsg;
  if (rebuildpoints(errmsg)) {
    compute();
  } else {
    platform_.message_box(errmsg);
    unit_.outcome = RunOutcome::Failed;
    if (!writes_after_rejection()) return finish();
  }
  // A failure to write is told but does not stop the closing steps.
  write_result();
  finish();
}

std::string PointForm::refusal(const std::string& /*output_name*/) const { return {}; }

LineList PointForm::read_lines(const std::string& input_name, std::optional<FileIdentity>& identity) {
  return read_point_lines(platform_, input_name, identity);
}

void PointForm::reset() {
  nbrpoints = 0;
  points.assign(25, TRealPoint{});
}

void PointForm::load_input() {
  unit_.filelines.emplace();
  *unit_.filelines = read_lines(unit_.infilename, unit_.infile_identity);
}

bool PointForm::rebuildpoints(std::string& errmsg) {
  return parse_points(*unit_.filelines, points, nbrpoints, errmsg, platform_.code_page());
}

std::span<const TRealPoint> PointForm::stored_points() const {
  return std::span<const TRealPoint>(points).first(static_cast<std::size_t>(nbrpoints));
}

void PointForm::write_result() {
  // The whole text first, so that a failure never leaves half of it behind. Memory running out is
  // no failure of the file: it goes on to the error box of its own.
  const std::string text = output_text();
  try {
    replace_file(platform_.files(), unit_.outfilename, text, unit_.infile_identity);
  } catch (const PlatformError& error) {
    platform_.error_box(error_box_text(error.what()));
    unit_.outcome = RunOutcome::Failed;
  }
}

void PointForm::finish() {
  unit_.filelines.reset();
  Close();
}

}  // namespace zirkona
