/*
 * Searches the stored points and keeps their picture as SVG text in svg_, which is empty until
 * compute has run; output names not ending in .svg get a refusal message.
 */
#include "plot/plot_form.h"

#include <algorithm>

#include "plot/picture.h"

namespace zirkona {

std::string PlotForm::refusal(const std::string& output_name) const {
  return names_svg_file(output_name) ? std::string() : not_svg_message(output_name);
}

void PlotForm::compute() {
  const SearchedPicture searched = search_for_picture(stored_points());
  // A message does not end the run: the picture is still drawn from the result the search left.
  if (!searched.outcome.message.empty()) platform().message_box(searched.outcome.message);
  svg_ = svg_picture(PictureInput{stored_points(), searched.result, searched.start_pair});
}

bool names_svg_file(std::string_view name) {
  constexpr std::string_view kSuffix = ".svg";
  // For a shorter name the unsigned subtraction below would wrap and substr would throw.
  if (name.size() < kSuffix.size()) return false;
  const std::string_view end = name.substr(name.size() - kSuffix.size());
  // Only the name's letters are lowered, so kSuffix must stay lower case: 'S' - 'A' + 'a' gives
  // 's'.
  return std::equal(end.begin(), end.end(), kSuffix.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

std::string not_svg_message(std::string_view name) {
  return "The picture's name " + std::string(name) +
         " does not end in .svg; the picture is SVG, so nothing was read or written.";
}

int run_plot(Platform& platform) { return run_point_program<PlotForm>(platform); }

}  // namespace zirkona
