#include "plot/plot_form.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/floating.h"
#include "base/text_rules.h"
#include "input/parser.h"
#include "main/input_step.h"
#include "platform/replace_file.h"
#include "plot/picture.h"
#include "solver/search.h"

namespace zirkona {

void PlotForm::Activate() {
  if (command_line_.ParamCount() != 2) {
    platform_.message_box(kWrongParametersMessage);
    outcome_ = RunOutcome::WrongParameters;
    Close();
    return;
  }
  const std::string infilename = command_line_.ParamStr(1);
  const std::string picturename = command_line_.ParamStr(2);
  // The picture is SVG whatever its name says: a name that promises another format is refused
  // before anything is read or written.
  if (!names_svg_file(picturename)) {
    platform_.message_box(not_svg_message(picturename));
    outcome_ = RunOutcome::Failed;
    Close();
    return;
  }

  // 1. Load, cap and normalise the lines, with the result program's messages in its order.
  std::optional<FileIdentity> input;
  LineList lines = read_point_lines(platform_, infilename, input);

  // 2. Parse. A rejected line is told as by the result program; there is nothing to draw then.
  std::vector<TRealPoint> points;
  std::int64_t nbrpoints = 0;
  std::string errmsg;
  if (!parse_points(lines, points, nbrpoints, errmsg, platform_.code_page())) {
    platform_.message_box(errmsg);
    outcome_ = RunOutcome::Failed;
    Close();
    return;
  }
  points.resize(static_cast<std::size_t>(nbrpoints));

  // 3. The same search, with the pair it starts from.
  const SearchedPicture searched = search_for_picture(points);
  if (!searched.outcome.message.empty()) platform_.message_box(searched.outcome.message);

  // 4. The picture, whole or not at all.
  const std::string svg = svg_picture(PictureInput{points, searched.result, searched.start_pair});
  try {
    replace_file(platform_.files(), picturename, svg, input);
  } catch (const PlatformError& error) {
    platform_.error_box(error_box_text(error.what()));
    outcome_ = RunOutcome::Failed;
  }
  Close();
}

bool names_svg_file(std::string_view name) {
  constexpr std::string_view kSuffix = ".svg";
  if (name.size() < kSuffix.size()) return false;
  const std::string_view end = name.substr(name.size() - kSuffix.size());
  return std::equal(end.begin(), end.end(), kSuffix.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

std::string not_svg_message(std::string_view name) {
  return "The picture's name " + std::string(name) +
         " does not end in .svg; the picture is SVG, so nothing was read or written.";
}

int run_plot(Platform& platform) {
  PlotForm form(platform, platform.command_line());
  const bool handler_returned = Application(platform).Run(form);
  return exit_status(final_outcome(form.outcome(), handler_returned));
}

}  // namespace zirkona
