#include "hull/hull_form.h"

#include <optional>
#include <vector>

#include "base/floating.h"
#include "base/text_rules.h"
#include "hull/convex_hull.h"
#include "input/parser.h"
#include "main/input_step.h"
#include "platform/replace_file.h"

namespace zirkona {

void HullForm::Activate() {
  if (command_line_.ParamCount() != 2) {
    platform_.message_box(kWrongParametersMessage);
    outcome_ = RunOutcome::WrongParameters;
    Close();
    return;
  }
  const std::string infilename = command_line_.ParamStr(1);
  const std::string hullname = command_line_.ParamStr(2);

  // 1. Every line, normalised as by the result program; only memory bounds them.
  std::optional<FileIdentity> input;
  LineList lines = read_all_point_lines(platform_, infilename, input, kHullBounds);

  // 2. Parse. A rejected line is told as by the result program; no hull is written then.
  std::vector<TRealPoint> points;
  std::int64_t nbrpoints = 0;
  std::string errmsg;
  if (!parse_points(lines, points, nbrpoints, errmsg, platform_.code_page())) {
    platform_.message_box(errmsg);
    outcome_ = RunOutcome::Failed;
    Close();
    return;
  }
  lines = LineList();
  points.resize(static_cast<std::size_t>(nbrpoints));

  // 3. The hull, whole or not at all. One the result program cannot read whole is told.
  const std::vector<TRealPoint> hull = hull_file_points(points);
  if (hull.size() > static_cast<std::size_t>(kMaxLines))
    platform_.message_box(large_hull_message(hull.size()));
  const std::string text = point_file_text(hull);
  try {
    replace_file(platform_.files(), hullname, text, input);
  } catch (const PlatformError& error) {
    platform_.error_box(error_box_text(error.what()));
    outcome_ = RunOutcome::Failed;
  }
  Close();
}

std::string large_hull_message(std::size_t points) {
  return "The hull has " + std::to_string(points) + " points; zirkona reads only the first " +
         std::to_string(kMaxLines) + " of them.";
}

int run_hull(Platform& platform) {
  HullForm form(platform, platform.command_line());
  const bool handler_returned = Application(platform).Run(form);
  return exit_status(final_outcome(form.outcome(), handler_returned));
}

}  // namespace zirkona
