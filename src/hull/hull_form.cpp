#include "hull/hull_form.h"

#include "main/input_step.h"

namespace zirkona {

LineList HullForm::read_lines(const std::string& input_name, std::optional<FileIdentity>& identity) {
  return read_all_point_lines(platform(), input_name, identity, kHullBounds);
}

void HullForm::compute() {
  // The lines may take hundreds of megabytes, and the points hold all they say.
  unit().filelines.reset();
  hull_ = hull_file_points(stored_points());
  if (hull_.size() > static_cast<std::size_t>(kMaxLines))
    platform().message_box(large_hull_message(hull_.size()));
}

std::string large_hull_message(std::size_t points) {
  return "The hull has " + std::to_string(points) + " points; zirkona reads only the first " +
         std::to_string(kMaxLines) + " of them.";
}

int run_hull(Platform& platform) { return run_point_program<HullForm>(platform); }

}  // namespace zirkona
