// The picture of a search: where everything goes on the page, and the SVG text of it. Plain
// functions of the points and of what the search left, so the picture can be checked without files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/types.h"
#include "solver/scans.h"
#include "solver/search.h"

namespace zirkona {

// What the picture shows: the parsed points and what the search left for the result file.
struct PictureInput {
  std::span<const TRealPoint> points;
  ResultRecord result;
  // The pair the search's first diameter circle stood on; empty when the search did not run.
  std::optional<PointPair> start_pair;
};

// The picture's input for `points` and the search's outcome: the same search as the result
// program's, with the pair it starts from. Throws what the search throws.
struct SearchedPicture {
  ResultRecord result;
  std::optional<PointPair> start_pair;
  SearchOutcome outcome;
};
SearchedPicture search_for_picture(std::span<const TRealPoint> points);

// A position on the page, in pixels from the top left corner.
struct PagePoint {
  double x = 0;
  double y = 0;
};

// The page: a square drawing area above the caption.
inline constexpr double kPageWidth = 800;
inline constexpr double kPageHeight = 910;
inline constexpr double kDrawingLeft = 40;
inline constexpr double kDrawingTop = 40;
inline constexpr double kDrawingSize = 720;

// A length of the plane that the scale bar shows: mantissa 1, 2 or 5 times ten to `exponent`.
struct ScaleLength {
  int mantissa = 1;
  int exponent = 0;
};

// Everything placed on the page. Page positions are finite and inside the drawing area for every
// point set of finite doubles, of any magnitude.
struct PictureLayout {
  std::vector<PagePoint> points;
  std::optional<PagePoint> centre;  // with a circle: its centre and its radius in pixels
  double radius = 0;
  std::optional<std::array<PagePoint, 3>> triangle;  // the last three-point circle's points, in order
  std::optional<std::array<PagePoint, 2>> pair;      // the farthest pair the search started from
  ScaleLength scale;
  double scale_pixels = 0;  // the length of the scale bar
  // The centre and radius as the result file prints them, and the number of points.
  std::string centre_x, centre_y, radius_text;
  // Six significant digits of the centre and the radius, for values that three decimals show
  // badly (10^-300 prints as 0.000); empty when the printed text is within 0.1 % of the value.
  std::string centre_near, radius_near;
  std::int64_t count = 0;
};

// Places the picture: the view is centred on the circle (or on the points when there is no circle)
// and large enough for the circle and every point. Computed in extended, so no difference of two
// doubles overflows.
PictureLayout layout_picture(const PictureInput& input);

// The SVG document of the picture, UTF-8.
std::string svg_picture(const PictureInput& input);

}  // namespace zirkona
