// Exact turns, the corners of the hull, and the hull's point file read back by the parser.
#include "hull/convex_hull.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/floating.h"
#include "hull/hull_form.h"
#include "input/parser.h"
#include "main/input_step.h"
#include "solver/exact_inside.h"
#include "support/fake_platform.h"

namespace zirkona::testing {
namespace {

// The turn by error-free products summed exactly (fma, no fixed-point sum): a second exact
// computation, for coordinates whose products neither overflow nor underflow.
int reference_orientation(TRealPoint a, TRealPoint b, TRealPoint c) {
  // The cross product of b - a and c - a is multiplied out into six products, so no coordinate
  // difference is rounded before the sum. For (0,0), (1,0), (0,1) just b.x * c.y = 1 is not zero,
  // which gives 1, counterclockwise.
  std::vector<double> terms;
  add_product(terms, a.x, b.y, 1);
  add_product(terms, a.y, b.x, -1);
  add_product(terms, b.x, c.y, 1);
  add_product(terms, b.y, c.x, -1);
  add_product(terms, c.x, a.y, 1);
  add_product(terms, c.y, a.x, -1);
  return exact_sign_of_sum(terms);
}

// Plain double arithmetic: the differences, the products and the last subtraction each round, so
// the sign can be wrong for points near a line. It serves as the measure of how hard the test
// points are, not as an expected value.
int naive_orientation(TRealPoint a, TRealPoint b, TRealPoint c) {
  const double det = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return det > 0 ? 1 : det < 0 ? -1 : 0;
}

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
// For a floating type min() is the least positive normal value, not the most negative one; the
// tests write -kMax for that.
constexpr double kMinNormal = std::numeric_limits<double>::min();

TEST(Orientation, IsExactFromTheSubnormalsToTheLargestDouble) {
  struct Case {
    const char* name;
    TRealPoint a, b, c;
    int turn;
  };
  // This is 2^-52, and the subtraction is exact. Doubles from 2 to 4 lie 2 * u apart, so 2 + 2 * u
  // below is the very next double after 2.
  const double u = std::nextafter(1.0, 2.0) - 1.0;  // one unit in the last place of 1
  // The expected turns follow from the coordinates as stored: 0.1, 0.3 and 0.7 are rounded, but x
  // equals y in each point, so all three lie on the diagonal. In the last row doubles near 1e15
  // are 0.125 apart, and the determinant is 2 * 4.125 - 2 * 4 = 0.25, a left turn.
  const Case cases[] = {
      {"counterclockwise", {0, 0}, {1, 0}, {0, 1}, 1},
      {"clockwise", {0, 0}, {0, 1}, {1, 0}, -1},
      {"on a line", {0, 0}, {1, 1}, {3, 3}, 0},
      {"a point twice", {2, 5}, {2, 5}, {7, -1}, 0},
      {"one unit above a line through 1", {1, 1}, {3, 3}, {2, 2 + 2 * u}, 1},
      {"one unit below it", {1, 1}, {3, 3}, {2, 2 - 2 * u}, -1},
      {"exactly on a line that doubles cannot subtract exactly", {0.1, 0.1}, {0.3, 0.3}, {0.7, 0.7}, 0},
      {"the products overflow: on a line", {1e300, 1e300}, {2e300, 2e300}, {4e300, 4e300}, 0},
      {"the products overflow: a turn", {-kMax, -kMax}, {kMax, -kMax}, {kMax, kMax}, 1},
      {"the differences overflow", {-kMax, 0}, {kMax, 0}, {0, kTiny}, 1},
      {"subnormal: on a line", {0, 0}, {kTiny, kTiny}, {2 * kTiny, 2 * kTiny}, 0},
      {"subnormal: a turn whose products are below every double", {0, 0}, {kTiny, 0}, {0, kTiny}, 1},
      {"at the least normal double", {kMinNormal, 0}, {0, kMinNormal}, {0, 0}, 1},
      {"the largest against the least", {0, 0}, {kMax, kTiny}, {kMax, 0}, -1},
      {"far from the origin, a unit off the line",
       {1e15, 1e15},
       {1e15 + 2, 1e15 + 2},
       {1e15 + 4, 1e15 + 4.125},
       1},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(orientation(row.a, row.b, row.c), row.turn);
    EXPECT_EQ(exact_orientation(row.a, row.b, row.c), row.turn);
    // The same turn from every starting point, the other one backwards.
    EXPECT_EQ(orientation(row.b, row.c, row.a), row.turn);
    // Swapping two points negates the determinant, while rotating all three keeps it; a turn of 0
    // passes both ways.
    EXPECT_EQ(orientation(row.c, row.b, row.a), -row.turn);
    EXPECT_EQ(exact_orientation(row.c, row.a, row.b), row.turn);
  }
}

TEST(Orientation, AgreesWithASecondExactComputationWhereDoublesGetItWrong) {
  // Points a few units in the last place around a line through three points: the turns that
  // doubles decide wrongly, the quick test's edge, and the exact sums behind it.
  int naive_wrong = 0;
  // b and c fix the line y = x, so the true turn has the sign of a.y - a.x: 1 when j > i, 0 when
  // they are equal, -1 when j < i.
  const TRealPoint b{12, 12};
  const TRealPoint c{24, 24};
  TRealPoint a{0.5, 0.5};
  for (int i = 0; i < 64; ++i, a.x = std::nextafter(a.x, 1.0)) {
    // Each column starts again at 0.5, so that i and j count steps of the same size, 2^-53, from
    // the same value.
    a.y = 0.5;
    for (int j = 0; j < 64; ++j, a.y = std::nextafter(a.y, 1.0)) {
      const int expected = reference_orientation(a, b, c);
      ASSERT_EQ(orientation(a, b, c), expected) << i << " " << j;
      ASSERT_EQ(exact_orientation(a, b, c), expected) << i << " " << j;
      // The comparison binds before +=, so each wrong sign adds 1.
      naive_wrong += naive_orientation(a, b, c) != expected;
    }
  }
  EXPECT_GT(naive_wrong, 0) << "the points should be ones that doubles decide wrongly";

  // The fixed seed repeats the same engine output in each run, though the standard leaves the
  // distribution's mapping to the library, so coordinates may differ between toolchains.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> coordinate(-1e6, 1e6);
  for (int i = 0; i < 20000; ++i) {
    const TRealPoint p{coordinate(random), coordinate(random)};
    const TRealPoint q{coordinate(random), coordinate(random)};
    // A third point on the line through p and q as doubles round it: the hard cases.
    const double t = coordinate(random) / 1e6;
    // t runs from -1 to 1, so r falls on either side of p. Rounding can push r off the line, which
    // is why the expected turn is computed and not taken to be 0.
    const TRealPoint r{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
    ASSERT_EQ(orientation(p, q, r), reference_orientation(p, q, r)) << i;
    ASSERT_EQ(exact_orientation(p, q, r), reference_orientation(p, q, r)) << i;
  }
}

std::vector<TRealPoint> points_of(std::initializer_list<TRealPoint> points) { return points; }

// Order counts: a hull with the right corners but another starting point or direction fails. The
// comparison is by value, so 0 and -0 are equal here.
bool same_points(const std::vector<TRealPoint>& a, const std::vector<TRealPoint>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

TEST(ConvexHull, KeepsTheCornersCounterclockwiseAndNothingElse) {
  struct Case {
    const char* name;
    std::vector<TRealPoint> points;
    std::vector<TRealPoint> corners;
  };
  const double above = std::nextafter(0.0, 1.0);
  // Corners are listed from the least x, and among equal x from the least y. In the last row -0.0
  // ties with 0, so (0, -3) comes first and (-0.0, 1) drops out as a point on the left edge.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one point", points_of({{3, 4}}), points_of({{3, 4}})},
      {"one point many times, zero of both signs", points_of({{0, -0.0}, {-0.0, 0}, {0, 0}}),
       points_of({{0, -0.0}})},
      {"a square with points inside, on its edges and repeated",
       points_of(
           {{1, 1}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {0, 2}, {1, 2}, {0, 1}, {0.5, 1.5}}),
       points_of({{0, 0}, {2, 0}, {2, 2}, {0, 2}})},
      {"points on one line, in any order", points_of({{2, 2}, {0, 0}, {3, 3}, {1, 1}, {-1, -1}}),
       points_of({{-1, -1}, {3, 3}})},
      {"on a vertical line", points_of({{5, 2}, {5, -7}, {5, 0}}), points_of({{5, -7}, {5, 2}})},
      {"a point the least double outside an edge is a corner",
       points_of({{0, 0}, {2, 0}, {1, -above}, {1, 5}}), points_of({{0, 0}, {1, -above}, {2, 0}, {1, 5}})},
      {"a point the least double inside an edge is not", points_of({{0, 0}, {2, 0}, {1, above}, {1, 5}}),
       points_of({{0, 0}, {2, 0}, {1, 5}})},
      {"a triangle given clockwise", points_of({{0, 0}, {0, 4}, {4, 0}}),
       points_of({{0, 0}, {4, 0}, {0, 4}})},
      {"the leftmost point lowest first", points_of({{0, 3}, {0, -3}, {5, 0}, {-0.0, 1}}),
       points_of({{0, -3}, {5, 0}, {0, 3}})},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::vector<TRealPoint> hull = convex_hull(row.points);
    EXPECT_TRUE(same_points(hull, row.corners)) << point_file_text(hull);
  }
}

TEST(ConvexHull, EveryPointLiesInsideAndEveryCornerTurns) {
  struct Case {
    const char* name;
    int count;
    double spread;
    double offset;
    bool on_grid;  // coordinates on a coarse grid: many points on the hull's edges
  };
  // These rows check properties instead of listed corners. The tiny row has products near 1e-600,
  // below every double, so the checks use exact_orientation and not reference_orientation, whose
  // products must not underflow.
  const Case cases[] = {
      {"a cloud", 5000, 1000, 0, false},
      {"a grid", 5000, 20, 0, true},
      {"far from the origin", 3000, 1, 1e9, false},
      {"tiny", 3000, 1e-300, 0, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Engine and distribution are built anew for each row, so adding or reordering rows leaves the
    // points of the others unchanged.
    std::mt19937_64 random(11);
    std::normal_distribution<double> coordinate(0, row.spread);
    std::vector<TRealPoint> points;
    for (int i = 0; i < row.count; ++i) {
      TRealPoint p{coordinate(random), coordinate(random)};
      if (row.on_grid) p = TRealPoint{std::round(p.x), std::round(p.y)};
      points.push_back(TRealPoint{row.offset + p.x, row.offset + p.y});
    }
    const std::vector<TRealPoint> hull = convex_hull(points);
    // With fewer than three corners the wrapped indices below would name a point twice, and no
    // turn could be 1.
    ASSERT_GE(hull.size(), 3u);
    for (std::size_t i = 0; i < hull.size(); ++i) {
      const TRealPoint& a = hull[i];
      const TRealPoint& b = hull[(i + 1) % hull.size()];
      // A strict turn rules out repeated corners and corners in the middle of an edge; the loop
      // after it allows 0, since input points may lie on an edge.
      EXPECT_EQ(exact_orientation(a, b, hull[(i + 2) % hull.size()]), 1) << i;
      for (const TRealPoint& p : points) ASSERT_GE(exact_orientation(a, b, p), 0) << i;
    }
  }
}

TEST(HullFile, ListsThreePointsWhereTheHullHasFewerCornersOfThreePoints) {
  struct Case {
    const char* name;
    std::vector<TRealPoint> points;
    std::size_t listed;
  };
  // Padding depends on the number of input points, not of corners: two points stay two, while four
  // on a line have the corners (1,1) and (4,4) and are listed as (1,1), (4,4), (1,1).
  const Case cases[] = {
      {"nothing", {}, 0},
      {"one point", points_of({{1, 1}}), 1},
      {"two points", points_of({{1, 1}, {2, 2}}), 2},
      {"one point three times", points_of({{1, 1}, {1, 1}, {1, 1}}), 3},
      {"points on one line", points_of({{1, 1}, {2, 2}, {3, 3}, {4, 4}}), 3},
      {"a square and its centre", points_of({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}}), 4},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::vector<TRealPoint> listed = hull_file_points(row.points);
    EXPECT_EQ(listed.size(), row.listed);
    const std::vector<TRealPoint> hull = convex_hull(row.points);
    for (std::size_t i = 0; i < listed.size(); ++i) {
      // Entries past the last corner must repeat the first one. For no points the loop does not
      // run, so hull[0] is not touched.
      const TRealPoint& corner = hull[i < hull.size() ? i : 0];
      EXPECT_TRUE(listed[i].x == corner.x && listed[i].y == corner.y) << i;
    }
  }
}

TEST(HullFile, EveryValueReadsBackAsTheSameDoubleWithoutExponentOrPlus) {
  const double values[] = {0.0,
                           -0.0,
                           0.1,
                           -2.5,
                           1.0 / 3,
                           1.7949e-07,
                           499982.506,
                           5399965.541,
                           123456789012345680000.0,
                           9007199254740993.0,
                           kMax,
                           -kMax,
                           kMinNormal,
                           kTiny,
                           std::nextafter(1.0, 2.0),
                           std::nextafter(1e15, 0.0)};
  std::vector<TRealPoint> points;
  // Each value is written once in both columns and once beside -0.75, so 16 values give 32 points.
  for (const double x : values)
    for (const double y : {x, -0.75}) points.push_back(TRealPoint{x, y});
  const std::string text = point_file_text(points);
  EXPECT_EQ(text.find_first_of("eE+"), std::string::npos);
  // These 18 characters are the first three points; the third shows that the sign of -0 is written
  // out.
  EXPECT_EQ(text.substr(0, 18), "0 0\n0 -0.75\n-0 -0\n");
  LineList lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // This has to stop the test: npos + 1 wraps to 0, and the loop would start over without end.
    ASSERT_NE(end, std::string::npos) << "every line ends with LF";
    lines.push_back(std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  std::vector<TRealPoint> read;
  std::int64_t count = 0;
  std::string errmsg;
  ASSERT_TRUE(parse_points(lines, read, count, errmsg)) << errmsg;
  ASSERT_EQ(count, static_cast<std::int64_t>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Bits are compared because == would accept 0 for -0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read[i].x), std::bit_cast<std::uint64_t>(points[i].x)) << i;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read[i].y), std::bit_cast<std::uint64_t>(points[i].y)) << i;
  }
}

TEST(HullInput, ReadsPastTheCapAndEndsTheRunPastItsOwnBounds) {
  struct Case {
    const char* name;
    std::string file;
    LineBounds bounds;
    std::size_t lines;    // read, when the run goes on
    std::string failure;  // the message that ends the run, or empty
  };
  std::string many;
  // 2000 points and 2000 blank lines: more than the 3500 lines at which load_lines caps its
  // reading.
  for (int i = 0; i < 4000; ++i) many += i % 2 == 0 ? "1 2\n" : "\n";
  // A blank line counts towards the line bound, so the second row meets its 4 exactly. In the last
  // row the third line is the one that passes 8 characters, hence the 3 in its message.
  const Case cases[] = {
      {"4000 lines, blank ones among them", many, kHullBounds, 4000, ""},
      {"as many lines as the bound", "1 2\n3 4\n\n5 6\n", LineBounds{4, 100}, 4, ""},
      {"one line more", "1 2\n3 4\n\n5 6\n7 8\n", LineBounds{4, 100}, 0, too_many_lines_message(4)},
      {"more characters than the bound", "1 2\n3 4\n5 6\n", LineBounds{100, 8}, 0, too_large_message(3, 8)},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    FakePlatform platform;
    platform.files_by_name["points.txt"] = row.file;
    std::optional<FileIdentity> identity;
    if (!row.failure.empty()) {
      try {
        read_all_point_lines(platform, "points.txt", identity, row.bounds);
        // Reached when nothing was thrown; without it a run that goes on would pass unnoticed.
        ADD_FAILURE() << "the run should end";
      } catch (const PlatformError& error) {
        EXPECT_EQ(error.what(), row.failure);
      }
      // The rows that end the run have no lines to count; their 0 is not compared.
      continue;
    }
    EXPECT_EQ(read_all_point_lines(platform, "points.txt", identity, row.bounds).size(), row.lines);
    // Going past the cap must also be silent here: no message may reach the platform.
    EXPECT_TRUE(platform.messages.empty());
  }
}

}  // namespace
}  // namespace zirkona::testing
