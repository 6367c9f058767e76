// The hull program's one window: its activation reads every point of the file by the result
// program's rules, without its cap, and writes the corners of their convex hull as a point file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hull/convex_hull.h"
#include "input/reader.h"
#include "main/point_form.h"
#include "platform/platform.h"

namespace zirkona {

// What the hull program reads at most, so that its memory stays bounded: 16,777,216 lines of
// 256 MiB of characters together (some 640 MiB in memory with their points).
inline constexpr LineBounds kHullBounds{std::int64_t{1} << 24, std::size_t{256} << 20};

class HullForm final : public PointForm {
 public:
  using PointForm::PointForm;

 protected:
  // Every line, normalised as by the result program; only memory bounds them.
  LineList read_lines(const std::string& input_name, std::optional<FileIdentity>& identity) override;
  // The hull, whole or not at all. One the result program cannot read whole is told.
  void compute() override;
  std::string output_text() override { return point_file_text(hull_); }

 private:
  std::vector<TRealPoint> hull_;
};

// "The hull has N points; zirkona reads only the first 3500 of them."
std::string large_hull_message(std::size_t points);

// The whole hull program over `platform`, with the exit status of the result program (0, 1 or 2).
int run_hull(Platform& platform);

}  // namespace zirkona
