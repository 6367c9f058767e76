#include "plot/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "output/result_text.h"

namespace zirkona {
namespace {

// Point sets the picture must show well: every count, every magnitude, degenerate shapes.
struct PointSet {
  const char* name;
  std::vector<TRealPoint> points;
};

std::vector<TRealPoint> scaled(std::vector<TRealPoint> points, double factor, double offset = 0) {
  for (TRealPoint& p : points) p = TRealPoint{p.x * factor + offset, p.y * factor + offset};
  return points;
}

const std::vector<TRealPoint> kSixPoints = {{5, 5}, {3, 0}, {1, 2}, {2, 4}, {8, 0}, {1, 0}};
const std::vector<TRealPoint> kTriangle = {{0, 0}, {2, 0}, {1, 2}};

// 3500 points spread unevenly, the same every run.
std::vector<TRealPoint> crowd() {
  std::vector<TRealPoint> points;
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;
  };
  for (int i = 0; i < 3500; ++i) {
    const double r = next() * next() * 40;
    const double a = next() * 6.283185307179586;
    points.push_back(TRealPoint{r * std::cos(a), 3 + r * std::sin(a)});
  }
  return points;
}

std::vector<PointSet> point_sets() {
  return {
      {"no point", {}},
      {"one point at the origin", {{0, 0}}},
      {"one point", {{5, 5}}},
      {"two points", {{0, 0}, {3, 4}}},
      {"three equal points", {{2, 2}, {2, 2}, {2, 2}}},
      {"three on a line", {{0, 0}, {1, 0}, {2, 0}}},
      {"the triangle", {{0, 0}, {2, 0}, {1, 2}}},
      {"six points", kSixPoints},
      {"six points at 1e-300", scaled(kSixPoints, 1e-300)},
      {"six points among the subnormals", scaled(kSixPoints, 1e-323)},
      // Beyond about 1e77 the search's side test overflows, so the largest sets are those that
      // need no vertex replaced.
      {"six points at 1e60", scaled(kSixPoints, 1e60)},
      {"the triangle at 1e300", scaled(kTriangle, 1e300)},
      {"the triangle spread to 6e307", scaled(kTriangle, 6e307, -6e307)},
      {"a unit triangle at 1e15", scaled({{0, 0}, {2, 0}, {1, 2}}, 1, 1e15)},
      {"3500 points", crowd()},
  };
}

PictureInput input_of(const std::vector<TRealPoint>& points, SearchedPicture& searched) {
  searched = search_for_picture(points);
  return PictureInput{points, searched.result, searched.start_pair};
}

bool on_drawing(PagePoint p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= kDrawingLeft &&
         p.x <= kDrawingLeft + kDrawingSize && p.y >= kDrawingTop && p.y <= kDrawingTop + kDrawingSize;
}

TEST(PictureLayout, EveryMarkLiesOnTheDrawingInsideTheCircleAtAnyMagnitude) {
  for (const PointSet& set : point_sets()) {
    SCOPED_TRACE(set.name);
    SearchedPicture searched;
    const PictureLayout layout = layout_picture(input_of(set.points, searched));
    ASSERT_EQ(layout.points.size(), set.points.size());
    for (const PagePoint& p : layout.points) EXPECT_TRUE(on_drawing(p)) << p.x << ", " << p.y;
    if (layout.centre) {
      EXPECT_TRUE(on_drawing(*layout.centre));
      EXPECT_TRUE(std::isfinite(layout.radius));
      EXPECT_LE(layout.radius, kDrawingSize / 2);
      // Inside the drawn circle, to within a pixel and the search's tolerance (which leaves the
      // points of tiny sets outside): the circle is drawn where the points are.
      const double circle_radius = searched.result.resultcircle.radius;
      const double tolerance = circle_radius > 0 ? 1e-6 * (layout.radius / circle_radius) : 0;
      for (const PagePoint& p : layout.points) {
        EXPECT_LE(std::hypot(p.x - layout.centre->x, p.y - layout.centre->y), layout.radius + 1 + tolerance);
      }
    }
    if (layout.triangle) {
      for (const PagePoint& p : *layout.triangle) EXPECT_TRUE(on_drawing(p));
    }
    // A readable bar: a round length, long enough to see, short enough to fit beside the text.
    EXPECT_TRUE(layout.scale.mantissa == 1 || layout.scale.mantissa == 2 || layout.scale.mantissa == 5);
    EXPECT_GE(layout.scale_pixels, 60);
    EXPECT_LE(layout.scale_pixels, 170);
  }
}

TEST(PictureLayout, TheCircleFillsTheDrawingWhateverItsSize) {
  for (const PointSet& set : point_sets()) {
    SearchedPicture searched;
    const PictureLayout layout = layout_picture(input_of(set.points, searched));
    if (!layout.centre || searched.result.resultcircle.radius == 0) continue;
    EXPECT_GT(layout.radius, 0.4 * kDrawingSize) << set.name;
  }
}

// The scale's length in the plane matches its length on the page, at every magnitude.
TEST(PictureLayout, TheScaleBarMeasuresThePlane) {
  for (const PointSet& set : point_sets()) {
    SearchedPicture searched;
    const PictureLayout layout = layout_picture(input_of(set.points, searched));
    if (!layout.centre || searched.result.resultcircle.radius == 0) continue;
    const long double plane_length = layout.scale.mantissa * std::pow(10.0L, layout.scale.exponent);
    const long double page_per_plane =
        layout.radius / static_cast<long double>(searched.result.resultcircle.radius);
    EXPECT_NEAR(static_cast<double>(plane_length * page_per_plane / layout.scale_pixels), 1.0, 1e-9)
        << set.name;
  }
}

TEST(PictureLayout, TheMarksAreThoseOfTheSearch) {
  SearchedPicture searched;
  const PictureLayout six = layout_picture(input_of(kSixPoints, searched));
  // The last circle went through (5, 5), (1, 0), (8, 0), in that order; the search started on
  // the pair (1, 2), (8, 0).
  ASSERT_TRUE(six.triangle.has_value());
  ASSERT_TRUE(six.pair.has_value());
  const auto same = [](PagePoint a, PagePoint b) { return a.x == b.x && a.y == b.y; };
  EXPECT_TRUE(same((*six.triangle)[0], six.points[0]));
  EXPECT_TRUE(same((*six.triangle)[1], six.points[5]));
  EXPECT_TRUE(same((*six.triangle)[2], six.points[4]));
  EXPECT_TRUE(same((*six.pair)[0], six.points[2]));
  EXPECT_TRUE(same((*six.pair)[1], six.points[4]));

  // The diameter circle held every point: a pair, but no three-point circle.
  const PictureLayout right = layout_picture(input_of({{0, 0}, {4, 0}, {0, 3}}, searched));
  EXPECT_TRUE(right.pair.has_value());
  EXPECT_FALSE(right.triangle.has_value());

  // Two points: no search, so no circle and nothing of it.
  const PictureLayout two = layout_picture(input_of({{0, 0}, {3, 4}}, searched));
  EXPECT_FALSE(two.centre.has_value());
  EXPECT_FALSE(two.pair.has_value());
  EXPECT_FALSE(two.triangle.has_value());
}

TEST(PictureLayout, TheCaptionPrintsAsTheResultFileAndAddsDigitsWhereThreeDecimalsFail) {
  struct CaptionCase {
    const char* name;
    std::vector<TRealPoint> points;
    const char* centre_near;  // empty: the printed numbers say enough
    const char* radius_near;
  };
  const CaptionCase cases[] = {
      {"six points", kSixPoints, "", ""},
      // The tolerance of 1e-6 holds every point in the first circle, on the farthest pair.
      {"six points at 1e-300", scaled(kSixPoints, 1e-300), "4.5e-300, 1e-300", "3.64005e-300"},
      {"a radius of 0.0123", {{0, 0}, {0.0246, 0}, {0.0123, 0.001}}, "0.0123, 0", "0.0123"},
      {"a centre at 12.34", {{0, 10}, {24.68, 10}, {12.34, 11}}, "", ""},
      {"the triangle at 1e300", scaled(kTriangle, 1e300), "", ""},
      {"two points", {{0, 0}, {3, 4}}, "", ""},
  };
  for (const CaptionCase& row : cases) {
    SearchedPicture searched;
    const PictureLayout layout = layout_picture(input_of(row.points, searched));
    const TCircle& circle = searched.result.resultcircle;
    EXPECT_EQ(layout.centre_x, format_fixed(circle.center.x)) << row.name;
    EXPECT_EQ(layout.centre_y, format_fixed(circle.center.y)) << row.name;
    EXPECT_EQ(layout.radius_text, format_fixed(circle.radius)) << row.name;
    EXPECT_EQ(layout.centre_near, row.centre_near) << row.name;
    EXPECT_EQ(layout.radius_near, row.radius_near) << row.name;
    EXPECT_EQ(layout.count, static_cast<std::int64_t>(row.points.size())) << row.name;
  }
}

// The text of the element with `id`, tags inside it included.
std::string element_text(const std::string& svg, const std::string& id) {
  const auto start = svg.find('>', svg.find("id=\"" + id + "\"")) + 1;
  return svg.substr(start, svg.find("</text>", start) - start);
}

TEST(SvgPicture, TheScaleIsWrittenPlainOrAsAPowerOfTen) {
  struct ScaleCase {
    const char* name;
    std::vector<TRealPoint> points;
    const char* text;
  };
  const ScaleCase cases[] = {
      {"six points", kSixPoints, "1"},
      {"a radius of 0.007", {{0, 0}, {0.01, 0}, {0, 0.01}}, "0.002"},
      {"a radius of 250000", {{0, 0}, {500000, 0}, {250000, 1}}, "100000"},
      {"six points at 1e-300", scaled(kSixPoints, 1e-300),
       "10<tspan dy=\"-7\" font-size=\"10\">\u2212300</tspan>"},
      {"the triangle at 1e300", scaled(kTriangle, 1e300),
       "5 \u00D7 10<tspan dy=\"-7\" font-size=\"10\">299</tspan>"},
      {"six points at 2e7", scaled(kSixPoints, 2e7),
       "2 \u00D7 10<tspan dy=\"-7\" font-size=\"10\">7</tspan>"},
  };
  for (const ScaleCase& row : cases) {
    SearchedPicture searched;
    EXPECT_EQ(element_text(svg_picture(input_of(row.points, searched)), "scale-text"), row.text) << row.name;
  }
}

TEST(SvgPicture, NumbersArePlainDecimalsAndTheMarksAreAllThere) {
  SearchedPicture searched;
  const std::string svg = svg_picture(input_of(crowd(), searched));
  // One mark per point, and nothing a reader cannot take as a number.
  std::size_t marks = 0;
  const auto points_start = svg.find("<g id=\"points\"");
  const auto points_end = svg.find("</g>", points_start);
  for (auto at = svg.find("<circle", points_start); at < points_end; at = svg.find("<circle", at + 1))
    ++marks;
  EXPECT_EQ(marks, 3500u);
  for (const char* bad : {"nan", "inf"}) EXPECT_EQ(svg.find(bad), std::string::npos) << bad;
  EXPECT_EQ(element_text(svg, "count-text"), "3500 points");
}

}  // namespace
}  // namespace zirkona
