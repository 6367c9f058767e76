#include "plot/picture.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>

#include "output/result_text.h"

namespace zirkona {
namespace {

// The layout's arithmetic: wider than double, so that the differences of coordinates near the
// double range do not overflow, but none of the result's roundings (the picture decides nothing):
// the host's long double, the x87 format on x86 and a 128-bit format on aarch64.
using Real = long double;

// Half the drawing area, and the share of it that the view's half-width fills: a margin keeps the
// circle's line and the marks at its edge inside the area.
constexpr Real kHalf = kDrawingSize / 2;
constexpr Real kFill = 0.92L;
constexpr double kMiddleX = kDrawingLeft + kDrawingSize / 2;
constexpr double kMiddleY = kDrawingTop + kDrawingSize / 2;

struct View {
  Real cx = 0;
  Real cy = 0;
  Real half_width = 1;  // > 0: the plane's distance from the centre to the edge of the view
};

PagePoint place(const View& view, TRealPoint p) {
  // Divided by the half-width first, so the quotient lies in [-1, 1] at any magnitude.
  const Real u = (Real{p.x} - view.cx) / view.half_width;
  const Real v = (Real{p.y} - view.cy) / view.half_width;
  return PagePoint{static_cast<double>(kMiddleX + u * kHalf * kFill),
                   static_cast<double>(kMiddleY - v * kHalf * kFill)};
}

bool is_zero(const TTriangle& triangle) {
  return std::all_of(triangle.begin(), triangle.end(), [](TRealPoint p) { return p.x == 0 && p.y == 0; });
}

// Centred on the circle when the search left one, else on the middle of the points' box; wide
// enough for the circle and every point (a point may lie just outside by the search's tolerance).
View view_of(const PictureInput& input) {
  View view;
  const bool circle = input.start_pair.has_value();
  if (circle) {
    view.cx = input.result.resultcircle.center.x;
    view.cy = input.result.resultcircle.center.y;
  } else if (!input.points.empty()) {
    Real left = input.points.front().x, right = left;
    Real bottom = input.points.front().y, top = bottom;
    for (const TRealPoint& p : input.points) {
      left = std::min<Real>(left, p.x);
      right = std::max<Real>(right, p.x);
      bottom = std::min<Real>(bottom, p.y);
      top = std::max<Real>(top, p.y);
    }
    view.cx = (left + right) / 2;
    view.cy = (bottom + top) / 2;
  }
  Real half = circle ? Real{input.result.resultcircle.radius} : 0;
  for (const TRealPoint& p : input.points) {
    half = std::max({half, std::fabs(p.x - view.cx), std::fabs(p.y - view.cy)});
  }
  // One point, or points that coincide: a view as wide as their distance from the origin shows
  // where they are; at the origin itself, a unit.
  if (half == 0) half = std::max(std::fabs(view.cx), std::fabs(view.cy));
  if (half == 0) half = 1;
  view.half_width = half;
  return view;
}

// The largest 1, 2 or 5 times a power of ten that is at most `target` (> 0).
ScaleLength scale_length(Real target) {
  int exponent = static_cast<int>(std::floor(std::log10(target)));
  Real mantissa = target / std::pow(10.0L, exponent);
  // log10 may land one off next to a power of ten.
  if (mantissa >= 10) {
    ++exponent;
    mantissa /= 10;
  } else if (mantissa < 1) {
    --exponent;
    mantissa *= 10;
  }
  return ScaleLength{mantissa >= 5 ? 5 : mantissa >= 2 ? 2 : 1, exponent};
}

// A page position with two decimals, whatever the locale.
std::string pixels(double v) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
  assert(error == std::errc() && "page positions are small");
  return std::string(buffer, end);
}

// Six significant digits in the shortest form ("2e-300", "3.73363"), whatever the locale.
std::string six_digits(double v) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
  assert(error == std::errc() && "32 bytes hold six digits and any exponent");
  return std::string(buffer, end);
}

// True when `printed` (a fixed or exponent form) reads as `v` to within 0.1 %.
bool reads_close(const std::string& printed, double v) {
  double read = 0;
  std::from_chars(printed.data(), printed.data() + printed.size(), read);
  return std::fabs(Real{read} - v) <= 1e-3L * std::fabs(Real{v});
}

std::string at(const char* x_name, double x, const char* y_name, double y) {
  return std::string(" ") + x_name + "=\"" + pixels(x) + "\" " + y_name + "=\"" + pixels(y) + "\"";
}

// The scale length as text: plain decimals for moderate lengths, else a power of ten with the
// exponent raised.
std::string scale_svg_text(ScaleLength scale) {
  if (scale.exponent >= 0 && scale.exponent <= 5) {
    return std::to_string(scale.mantissa) + std::string(static_cast<std::size_t>(scale.exponent), '0');
  }
  if (scale.exponent < 0 && scale.exponent >= -4) {
    return "0." + std::string(static_cast<std::size_t>(-scale.exponent - 1), '0') +
           std::to_string(scale.mantissa);
  }
  // A minus sign, not a hyphen, before a negative exponent.
  const std::string exponent =
      scale.exponent < 0 ? "\u2212" + std::to_string(-scale.exponent) : std::to_string(scale.exponent);
  return (scale.mantissa == 1 ? std::string() : std::to_string(scale.mantissa) + " \u00D7 ") +
         "10<tspan dy=\"-7\" "
         "font-size=\"10\">" +
         exponent + "</tspan>";
}

// The farthest pair, as the diameter the search started from.
void append_pair(std::string& svg, const std::array<PagePoint, 2>& pair) {
  const auto& [a, b] = pair;
  svg += "<g id=\"farthest-pair\" stroke=\"#2e8b3e\" stroke-width=\"1.5\" fill=\"none\">\n";
  svg += "<line" + at("x1", a.x, "y1", a.y) + at("x2", b.x, "y2", b.y) + " stroke-dasharray=\"9 6\"/>\n";
  for (const PagePoint& p : pair) {
    // Wider than a ring, so a point that is both stays visible as both.
    svg += "<rect" + at("x", p.x - 11, "y", p.y - 11) + " width=\"22\" height=\"22\"/>\n";
  }
  svg += "</g>\n";
}

// The points; smaller marks for more of them, so a crowd stays a cloud and not a blot.
void append_points(std::string& svg, const std::vector<PagePoint>& points) {
  const std::size_t n = points.size();
  const char* const mark = n <= 100 ? "3.5" : n <= 1000 ? "2.5" : "1.5";
  svg += "<g id=\"points\" fill=\"#222222\">\n";
  for (const PagePoint& p : points) {
    svg += "<circle" + at("cx", p.x, "cy", p.y) + " r=\"" + mark + "\"/>\n";
  }
  svg += "</g>\n";
}

// The last circle built through three points: its points ringed and numbered in the order the
// result file lists them.
void append_triangle(std::string& svg, const std::array<PagePoint, 3>& t) {
  svg += "<g id=\"triangle\" stroke=\"#d9661f\" fill=\"none\">\n";
  svg += "<polygon points=\"" + pixels(t[0].x) + "," + pixels(t[0].y) + " " + pixels(t[1].x) + "," +
         pixels(t[1].y) + " " + pixels(t[2].x) + "," + pixels(t[2].y) +
         "\" stroke-width=\"1\" stroke-opacity=\"0.6\"/>\n";
  for (const PagePoint& p : t)
    svg += "<circle" + at("cx", p.x, "cy", p.y) + " r=\"9\" stroke-width=\"2.5\"/>\n";
  svg += "</g>\n<g id=\"triangle-labels\" fill=\"#b04a10\" font-size=\"15\" font-weight=\"bold\">\n";
  for (std::size_t i = 0; i < t.size(); ++i) {
    svg += "<text" + at("x", t[i].x + 11, "y", t[i].y - 11) + ">" + std::to_string(i + 1) + "</text>\n";
  }
  svg += "</g>\n";
}

void append_circle(std::string& svg, PagePoint c, double radius) {
  svg += "<circle id=\"circle\"" + at("cx", c.x, "cy", c.y) + " r=\"" + pixels(radius) +
         "\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\"/>\n";
  svg += "<g id=\"centre\" stroke=\"#1f5fbf\" stroke-width=\"2\">\n";
  svg += "<line" + at("x1", c.x - 8, "y1", c.y) + at("x2", c.x + 8, "y2", c.y) + "/>\n";
  svg += "<line" + at("x1", c.x, "y1", c.y - 8) + at("x2", c.x, "y2", c.y + 8) + "/>\n";
  svg += "</g>\n";
}

void append_marks(std::string& svg, const PictureLayout& layout) {
  if (layout.pair) append_pair(svg, *layout.pair);
  append_points(svg, layout.points);
  if (layout.triangle) append_triangle(svg, *layout.triangle);
  // The circle and its centre last, above the marks.
  if (layout.centre) append_circle(svg, *layout.centre, layout.radius);
}

std::string near(const std::string& digits) { return digits.empty() ? "" : " (about " + digits + ")"; }

void append_caption(std::string& svg, const PictureLayout& layout) {
  constexpr double kBottom = kDrawingTop + kDrawingSize;
  // SVG folds runs of blanks, so the caption has single blanks and the legend fixed columns.
  svg += "<g id=\"caption\" font-size=\"15\" fill=\"#000000\">\n";
  svg += "<text id=\"centre-text\"" + at("x", kDrawingLeft, "y", kBottom + 38) + ">Centre x " +
         layout.centre_x + ", y " + layout.centre_y + near(layout.centre_near) + "</text>\n";
  svg += "<text id=\"radius-text\"" + at("x", kDrawingLeft, "y", kBottom + 62) + ">Radius " +
         layout.radius_text + near(layout.radius_near) + "</text>\n";
  const std::string count = std::to_string(layout.count) + (layout.count == 1 ? " point" : " points");
  svg += "<text id=\"count-text\"" + at("x", kDrawingLeft, "y", kBottom + 86) + ">" + count +
         (layout.centre ? "" : ", fewer than three: no circle") + "</text>\n";
  svg += "</g>\n";

  // The legend, each entry with its mark.
  const double y = kBottom + 124;
  svg += "<g id=\"legend\" font-size=\"13\" fill=\"#333333\">\n";
  svg += "<line" + at("x1", kDrawingLeft, "y1", y - 4) + at("x2", kDrawingLeft + 14, "y2", y - 4) +
         " stroke=\"#1f5fbf\" stroke-width=\"2\"/>\n";
  svg += "<text" + at("x", kDrawingLeft + 20, "y", y) + ">circle and its centre</text>\n";
  svg += "<circle" + at("cx", 257, "cy", y - 4) +
         " r=\"6\" fill=\"none\" stroke=\"#d9661f\" stroke-width=\"2\"/>\n";
  svg += "<text" + at("x", 270, "y", y) + ">1, 2, 3: the last circle through three points</text>\n";
  svg += "<rect" + at("x", 561, "y", y - 10) +
         " width=\"12\" height=\"12\" fill=\"none\" stroke=\"#2e8b3e\" "
         "stroke-width=\"1.5\"/>\n";
  svg += "<text" + at("x", 580, "y", y) + ">the farthest pair, the start</text>\n";
  svg += "</g>\n";

  // The scale bar, right-aligned under the drawing.
  const double right = kDrawingLeft + kDrawingSize;
  const double left = right - layout.scale_pixels;
  const double bar = kBottom + 52;
  svg += "<g id=\"scale\" stroke=\"#000000\" stroke-width=\"2\">\n";
  svg += "<line" + at("x1", left, "y1", bar) + at("x2", right, "y2", bar) + "/>\n";
  svg += "<line" + at("x1", left, "y1", bar - 6) + at("x2", left, "y2", bar + 6) + "/>\n";
  svg += "<line" + at("x1", right, "y1", bar - 6) + at("x2", right, "y2", bar + 6) + "/>\n";
  svg += "</g>\n";
  svg += "<text id=\"scale-text\"" + at("x", (left + right) / 2, "y", bar - 12) +
         " font-size=\"14\" text-anchor=\"middle\">" + scale_svg_text(layout.scale) + "</text>\n";
}

}  // namespace

SearchedPicture search_for_picture(std::span<const TRealPoint> points) {
  SearchedPicture searched;
  searched.outcome = drawshape(points, searched.result);
  // The pair the search started from: the farthest pair, when it searched at all.
  if (searched.outcome.end != SearchEnd::TooFewPoints) searched.start_pair = farthest_pair(points);
  return searched;
}

PictureLayout layout_picture(const PictureInput& input) {
  const View view = view_of(input);
  PictureLayout layout;
  layout.points.reserve(input.points.size());
  for (const TRealPoint& p : input.points) layout.points.push_back(place(view, p));

  if (input.start_pair) {
    const TCircle& circle = input.result.resultcircle;
    layout.centre = place(view, circle.center);
    layout.radius = static_cast<double>(Real{circle.radius} / view.half_width * kHalf * kFill);
    const auto point = [&](std::int64_t index) { return input.points[static_cast<std::size_t>(index)]; };
    layout.pair = std::array<PagePoint, 2>{place(view, point(input.start_pair->ia)),
                                           place(view, point(input.start_pair->ib))};
    // The search builds no circle through three points of three distinct positions at the
    // origin, so zeros mean none was built.
    const TTriangle& triangle = input.result.resulttriangle;
    if (!is_zero(triangle)) {
      layout.triangle = std::array<PagePoint, 3>{place(view, triangle[0]), place(view, triangle[1]),
                                                 place(view, triangle[2])};
    }
  }

  // About half the view's half-width, a bar of 70 to 170 pixels.
  layout.scale = scale_length(view.half_width / 2);
  layout.scale_pixels = static_cast<double>(layout.scale.mantissa * std::pow(10.0L, layout.scale.exponent) /
                                            view.half_width * kHalf * kFill);

  layout.centre_x = format_fixed(input.result.resultcircle.center.x);
  layout.centre_y = format_fixed(input.result.resultcircle.center.y);
  layout.radius_text = format_fixed(input.result.resultcircle.radius);
  const TCircle& circle = input.result.resultcircle;
  if (!reads_close(layout.centre_x, circle.center.x) || !reads_close(layout.centre_y, circle.center.y)) {
    layout.centre_near = six_digits(circle.center.x) + ", " + six_digits(circle.center.y);
  }
  if (!reads_close(layout.radius_text, circle.radius)) layout.radius_near = six_digits(circle.radius);
  layout.count = static_cast<std::int64_t>(input.points.size());
  return layout;
}

std::string svg_picture(const PictureInput& input) {
  const PictureLayout layout = layout_picture(input);
  std::string svg;
  svg.reserve(1024 + 48 * layout.points.size());
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + pixels(kPageWidth) +
         "\" height=\"" + pixels(kPageHeight) + "\" viewBox=\"0 0 " + pixels(kPageWidth) + " " +
         pixels(kPageHeight) + "\" font-family=\"Liberation Sans, Arial, Helvetica, sans-serif\">\n";
  svg += "<title>Smallest enclosing circle</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<rect id=\"drawing\"" + at("x", kDrawingLeft, "y", kDrawingTop) + " width=\"" +
         pixels(kDrawingSize) + "\" height=\"" + pixels(kDrawingSize) +
         "\" fill=\"#f7f7f4\" stroke=\"#cccccc\"/>\n";
  append_marks(svg, layout);
  append_caption(svg, layout);
  svg += "</svg>\n";
  return svg;
}

}  // namespace zirkona
