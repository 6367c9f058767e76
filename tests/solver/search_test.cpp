// The enclosing-circle search: containment, the farthest pair, the iterations with their
// replacement rules, the floating-point failures and the stop for restarts that repeat.
#include "solver/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exact_inside.h"
#include "solver/exact_circle.h"
#include "solver/geometry.h"
#include "solver/search_internals.h"
#include "support/extended_bits.h"
#include "support/fixtures.h"
#include "support/float_errors.h"

namespace zirkona {
namespace {

using Kind = FloatError::Kind;

// A record that no search would leave, to tell what the search wrote.
ResultRecord untouched_record() {
  ResultRecord record;
  record.resultcircle = TCircle{{-7, -8}, 9};
  record.resulttriangle = TTriangle{{{1, 2}, {3, 4}, {5, 6}}};
  record.resultcount = 99;
  return record;
}

void expect_circle(const TCircle& actual, const TCircle& expected) {
  EXPECT_EQ(actual.center.x, expected.center.x);
  EXPECT_EQ(actual.center.y, expected.center.y);
  EXPECT_EQ(actual.radius, expected.radius);
}

void expect_triangle(const TTriangle& actual, const TTriangle& expected) {
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(actual[k].x, expected[k].x) << "vertex " << k;
    EXPECT_EQ(actual[k].y, expected[k].y) << "vertex " << k;
  }
}

// Records what each restart and iteration did, with the triangle the record held after each
// iteration.
class Recorder : public SearchObserver {
 public:
  explicit Recorder(const ResultRecord& record) : record_(record) {}
  void restarted(int restart, PointPair pair, const TCircle& circle) override {
    restarts.push_back(Restart{restart, pair, circle});
  }
  void iterated(const SearchStep& step) override {
    steps.push_back(step);
    triangles.push_back(record_.resulttriangle);
  }

  struct Restart {
    int restart;
    PointPair pair;
    TCircle circle;
  };
  std::vector<Restart> restarts;
  std::vector<SearchStep> steps;
  std::vector<TTriangle> triangles;

 private:
  const ResultRecord& record_;
};

// The pair that a step's replacement rule leaves for the next iteration or restart.
PointPair pair_after(const SearchStep& step) {
  switch (step.rule) {
    case 1: return PointPair{step.triangle.ia, step.iout};
    case 2: return PointPair{step.iout, step.triangle.ib};
    default: return PointPair{step.iout, step.ifar};
  }
}

using testing::at_most_above_minimum;
using testing::error_of;
using testing::exactly_within;
using testing::fixture_points;
using testing::holds_every_point_exactly;

// The 64-bit significand s of the extended value nearest to 1 / 10^decimals, that value being
// s x 2^-scale: 2^scale / 10^decimals = 2^(scale - decimals) / 5^decimals by binary long
// division, rounded (no tie: the divisor is odd).
std::uint64_t nearest_significand(int decimals, int scale) {
  std::uint64_t divisor = 1;
  for (int i = 0; i < decimals; ++i) divisor *= 5;
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 1;  // the leading bit of the dividend; the rest are zeros
  for (int bit = scale - decimals; bit > 0; --bit) {
    remainder *= 2;
    quotient *= 2;
    if (remainder >= divisor) {
      remainder -= divisor;
      quotient += 1;
    }
  }
  return quotient + (2 * remainder > divisor ? 1 : 0);
}

TEST(ContainmentTolerance, IsTheExtendedValueNearestToOneMillionth) {
  const testing::ExtendedBits bits = testing::bits_of(kContainmentTolerance);
  EXPECT_EQ(bits.significand, 0x8637BD05AF6C69B6u);
  EXPECT_EQ(bits.sign_and_exponent, 0x3FFF - 20);  // 0x8637BD05AF6C69B6 * 2^-83 lies in [2^-20, 2^-19)
  EXPECT_EQ(nearest_significand(6, 83), 0x8637BD05AF6C69B6u);
  EXPECT_GT(kContainmentTolerance, Extended{1e-6});  // not the double 1e-6
}

TEST(Containsall, ReturnsTheFirstPointBeyondRadiusPlusTolerance) {
  struct Case {
    const char* name;
    std::vector<TRealPoint> points;
    TCircle circle;
    std::int64_t outside;
  };
  const Case kCases[] = {
      {"5e-7 beyond lies within the tolerance", {{0, 0}, {2, 0}, {1, 1.0000005}}, {{1, 0}, 1}, -1},
      {"2e-6 beyond lies outside", {{0, 0}, {2, 0}, {1, 1.000002}}, {{1, 0}, 1}, 2},
      {"the lowest index of several outside", {{0.5, 0}, {3, 0}, {2, 0}}, {{0, 0}, 1}, 1},
      {"a double distance just below the limit", {{1.000001, 0}}, {{0, 0}, 1}, -1},
      {"the next double above it", {{std::nextafter(1.000001, 2.0), 0}}, {{0, 0}, 1}, 0},
      {"no points", {}, {{0, 0}, 1}, -1},
      // Beyond radius + the double 1e-6, within radius + the extended tolerance.
      {"the tolerance is the extended value",
       {{0x1.2b45eb5bdb15bp-20, 0}},
       {{0, 0}, 0x1.ed671507c3cdep-24},
       -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kPlainScans.containsall(c.points, c.circle), c.outside) << "plain";
    EXPECT_EQ(kFastScans.containsall(c.points, c.circle), c.outside) << "fast";
  }
}

TEST(Containsall, RoundsTheDistanceToDoubleButNotTheLimit) {
  const TCircle unit{{0, 0}, 1};
  const TRealPoint point{1.000001, 1.4e-8};
  // Its extended distance lies beyond the limit, but rounds down to the double 1.000001.
  ASSERT_GT(distance(point, unit.center), 1 + kContainmentTolerance);
  ASSERT_EQ(static_cast<double>(distance(point, unit.center)), 1.000001);
  EXPECT_EQ(containsall(std::vector<TRealPoint>{point}, unit), -1);
}

TEST(Containsall, ADistanceBeyondTheDoubleRangeOverflows) {
  const std::vector<TRealPoint> points = {{0, 0}, {1.5e308, 1.5e308}};
  EXPECT_EQ(error_of([&] { containsall(points, TCircle{{0, 0}, 1}); }), Kind::Overflow);
}

TEST(FarthestPair, TakesTheFirstPairAtTheLargestDoubleDistance) {
  struct Case {
    const char* name;
    std::vector<TRealPoint> points;
    std::int64_t ia, ib;
  };
  const Case kCases[] = {
      {"square: 0-2 and 1-3 tie", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0, 2},
      {"3-4-5: 0-1 and 0-2 tie at 5", {{0, 0}, {3, 4}, {5, 0}}, 0, 1},
      {"all equal", {{1, 1}, {1, 1}, {1, 1}}, 0, 0},
      {"a longer extended distance rounding to the same double", {{0, 0}, {1, 0}, {1, 1e-9}}, 0, 1},
      {"six points", {{5, 5}, {3, 0}, {1, 2}, {2, 4}, {8, 0}, {1, 0}}, 2, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const PointPair pair = farthest_pair(c.points);
    EXPECT_EQ(pair.ia, c.ia);
    EXPECT_EQ(pair.ib, c.ib);
  }
}

TEST(FarthestVertex, ComparesIaAndIbAsDoublesAndIcUnrounded) {
  struct Case {
    const char* name;
    std::vector<TRealPoint> points;  // iout is point 0; the triangle is (1, 2, 3)
    std::int64_t ifar;
  };
  const Case kCases[] = {
      {"ia farthest", {{0, 0}, {9, 0}, {1, 0}, {2, 0}}, 1},
      {"ib farthest", {{0, 0}, {1, 0}, {9, 0}, {2, 0}}, 2},
      {"ic farthest", {{0, 0}, {1, 0}, {2, 0}, {9, 0}}, 3},
      {"ia and ib tie: ia stays", {{0, 0}, {3, 4}, {5, 0}, {1, 0}}, 1},
      {"a tie at sqrt(65), which rounds down: ic", {{0, 0}, {1, 8}, {2, 0}, {-8, -1}}, 3},
      {"a tie at sqrt(50), which rounds up: ib stays", {{0, 0}, {1, 0}, {5, 5}, {-5, -5}}, 2},
      {"a tie at 5, exact: ia stays", {{0, 0}, {3, 4}, {1, 0}, {0, 5}}, 1},
      {"ib beyond ia by less than its double step: ia stays", {{0, 0}, {1, 0}, {1, 1e-9}, {0, 0.5}}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(farthest_vertex(c.points, 0, Triangle{1, 2, 3}), c.ifar);
  }
  ASSERT_GT(square_root(Extended{65}), static_cast<double>(square_root(Extended{65})));
  ASSERT_LT(square_root(Extended{50}), static_cast<double>(square_root(Extended{50})));
}

TEST(ReplaceVertex, TakesTheFirstRuleWhoseIndexTestPassesAndWhoseSideProductIsNegative) {
  // The line runs from the origin along the x axis to ifar's point (1, 0); the outside point
  // (0, 5) lies above it.
  const TRealLine line{{0, 0}, {1, 0}};
  struct Case {
    const char* name;
    std::vector<TRealPoint> points;  // 0: iout; 1, 2, 3: ia, ib, ic of the triangle
    std::int64_t ifar;
    int rule;
    Triangle after;
  };
  const Case kCases[] = {
      {"rule 1: ia across", {{0, 5}, {0, -1}, {0, -1}, {1, 0}}, 3, 1, Triangle{1, 0, 3}},
      {"rule 2: ia on the same side, ib across", {{0, 5}, {0, 1}, {0, -1}, {1, 0}}, 3, 2, Triangle{0, 2, 3}},
      {"rule 3: both on the same side", {{0, 5}, {0, 1}, {2, 1}, {1, 0}}, 3, 3, Triangle{0, 3, 3}},
      {"ia on the line is not across", {{0, 5}, {-1, 0}, {0, -1}, {1, 0}}, 3, 2, Triangle{0, 2, 3}},
      {"ia and ib on the line", {{0, 5}, {-1, 0}, {3, 0}, {1, 0}}, 3, 3, Triangle{0, 3, 3}},
      // The index tests compare indexes: a vertex that is ifar is skipped even when it lies across.
      {"rule 1 skipped when ifar is ia", {{0, 5}, {0, -1}, {0, 1}, {1, 0}}, 1, 3, Triangle{0, 1, 3}},
      {"rule 2 skipped when ifar is ib", {{0, 5}, {0, 1}, {0, -1}, {1, 0}}, 2, 3, Triangle{0, 2, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Triangle triangle{1, 2, 3};
    EXPECT_EQ(replace_vertex(c.points, line, 0, c.ifar, triangle), c.rule);
    EXPECT_EQ(triangle.ia, c.after.ia);
    EXPECT_EQ(triangle.ib, c.after.ib);
    EXPECT_EQ(triangle.ic, c.after.ic);
  }
}

TEST(ReplaceVertex, ANegativeZeroSideProductIsNotAcross) {
  // The side products underflow to -0 for ia and ib alike.
  const TRealLine line{{0, 0}, {1e-100, 0}};
  const std::vector<TRealPoint> points = {{0, 1e-100}, {0, -1e-100}, {0, -1e-100}, {1e-100, 0}};
  ASSERT_TRUE(std::signbit(sideproduct(line, points[0], points[1])));
  Triangle triangle{1, 2, 3};
  EXPECT_EQ(replace_vertex(points, line, 0, 3, triangle), 3);
}

struct SearchCase {
  const char* name;
  std::vector<TRealPoint> points;
  SearchEnd end;
  std::optional<TCircle> circle;      // nullopt: resultcircle and resultcount not written
  std::optional<TTriangle> triangle;  // nullopt: resulttriangle not written
};

const SearchCase kSearches[] = {
    {"no points", {}, SearchEnd::TooFewPoints, std::nullopt, std::nullopt},
    {"one point", {{1, 2}}, SearchEnd::TooFewPoints, std::nullopt, std::nullopt},
    {"two points", {{0, 0}, {5, 5}}, SearchEnd::TooFewPoints, std::nullopt, std::nullopt},
    {"all equal", {{1, 1}, {1, 1}, {1, 1}}, SearchEnd::Found, TCircle{{1, 1}, 0}, std::nullopt},
    {"square: the diameter circle of 0-2",
     {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
     SearchEnd::Found,
     TCircle{{0.5, 0.5}, 0.7071067811865476},
     std::nullopt},
    {"obtuse: the diameter circle",
     {{0, 0}, {4, 0}, {1, 1}},
     SearchEnd::Found,
     TCircle{{2, 0}, 2},
     std::nullopt},
    {"collinear",
     {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
     SearchEnd::Found,
     TCircle{{1.5, 1.5}, 2.1213203435596424},
     std::nullopt},
    // A centre summed in double would overflow at 3e308.
    {"near the double limit: the diameter's centre summed in extended",
     {{1.5e308, 0}, {1.5e308, 1}, {1.5e308, 0.5}},
     SearchEnd::Found,
     TCircle{{1.5e308, 0.5}, 0.5},
     std::nullopt},
    {"5e-7 beyond the diameter circle",
     {{0, 0}, {2, 0}, {1, 1.0000005}},
     SearchEnd::Found,
     TCircle{{1, 0}, 1},
     std::nullopt},
    {"2e-6 beyond the diameter circle",
     {{0, 0}, {2, 0}, {1, 1.000002}},
     SearchEnd::Found,
     TCircle{{1, 1.9999980000615038e-06}, 1.000000000002},
     TTriangle{{{0, 0}, {2, 0}, {1, 1.000002}}}},
    {"3-4-5",
     {{0, 0}, {3, 4}, {5, 0}},
     SearchEnd::Found,
     TCircle{{2.5, 1.25}, 2.7950849718747373},
     TTriangle{{{0, 0}, {3, 4}, {5, 0}}}},
    {"the typical file",
     {{0, 0}, {2, 0}, {1, 2}},
     SearchEnd::Found,
     TCircle{{1, 0.75}, 1.25},
     TTriangle{{{0, 0}, {1, 2}, {2, 0}}}},
    {"six points using all three rules",
     {{5, 5}, {3, 0}, {1, 2}, {2, 4}, {8, 0}, {1, 0}},
     SearchEnd::Found,
     TCircle{{4.5, 1.3}, 3.7336309405188937},
     TTriangle{{{5, 5}, {1, 0}, {8, 0}}}},
    {"sqrt(65) tie: the farthest vertex is ic",
     {{8, 5}, {0, 6}, {1, 1}, {8, 4}},
     SearchEnd::Found,
     TCircle{{3.8333333333333335, 4.166666666666668}, 4.249182927993987},
     TTriangle{{{0, 6}, {8, 5}, {1, 1}}}},
    {"sqrt(50) tie: the farthest vertex stays ib",
     {{2, 9}, {7, 5}, {8, 9}, {6, 3}, {1, 8}},
     SearchEnd::Found,
     TCircle{{4.75, 6.75}, 3.9528470752104741},
     TTriangle{{{1, 8}, {6, 3}, {8, 9}}}},
};

TEST(Drawshape, EndsWithTheCircleAndTriangleOfEachExample) {
  for (const SearchCase& c : kSearches) {
    SCOPED_TRACE(c.name);
    ResultRecord record = untouched_record();
    const SearchOutcome outcome = drawshape(c.points, record);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.message, "");
    const ResultRecord before = untouched_record();
    expect_circle(record.resultcircle, c.circle.value_or(before.resultcircle));
    EXPECT_EQ(record.resultcount, c.circle ? static_cast<std::int64_t>(c.points.size()) : before.resultcount);
    expect_triangle(record.resulttriangle, c.triangle.value_or(before.resulttriangle));
  }
}

TEST(Drawshape, SixPointsTakeEachRuleInTurnAndRecordEveryTriangle) {
  const std::vector<TRealPoint> points = {{5, 5}, {3, 0}, {1, 2}, {2, 4}, {8, 0}, {1, 0}};
  ResultRecord record;
  Recorder recorder(record);
  drawshape(points, record, build_scans(), &recorder);

  ASSERT_EQ(recorder.restarts.size(), 1u);
  EXPECT_EQ(recorder.restarts[0].pair.ia, 2);
  EXPECT_EQ(recorder.restarts[0].pair.ib, 4);
  expect_circle(recorder.restarts[0].circle, TCircle{{4.5, 1}, 3.640054944640259});

  struct Expected {
    std::int64_t ia, ib, ic, iout, ifar;
    int rule;
  };
  const Expected kSteps[] = {
      {2, 4, 0, 3, 4, 1},    // ifar is ib; point 2 lies across the line
      {2, 3, 4, 5, 4, 2},    // ifar is ic; rule 1 fails, point 3 lies across
      {5, 3, 4, 0, 5, 3},    // ifar is ia, so rule 1 is skipped; rule 2 fails
      {0, 5, 4, -1, -1, 0},  // contains every point
  };
  ASSERT_EQ(recorder.steps.size(), std::size(kSteps));
  for (std::size_t k = 0; k < std::size(kSteps); ++k) {
    SCOPED_TRACE(::testing::Message() << "iteration " << k + 1);
    const SearchStep& step = recorder.steps[k];
    const Expected& expected = kSteps[k];
    EXPECT_EQ(step.triangle.ia, expected.ia);
    EXPECT_EQ(step.triangle.ib, expected.ib);
    EXPECT_EQ(step.triangle.ic, expected.ic);
    EXPECT_EQ(step.iout, expected.iout);
    EXPECT_EQ(step.ifar, expected.ifar);
    EXPECT_EQ(step.rule, expected.rule);
    const TTriangle built = {points[static_cast<std::size_t>(expected.ia)],
                             points[static_cast<std::size_t>(expected.ib)],
                             points[static_cast<std::size_t>(expected.ic)]};
    expect_triangle(recorder.triangles[k], built);
  }
  expect_circle(recorder.steps.back().circle, TCircle{{4.5, 1.3}, 3.7336309405188937});
}

TEST(Drawshape, AnEqualDistanceToIcWinsExactlyWhenItsDoubleRoundsDown) {
  struct Case {
    const char* name;
    std::vector<TRealPoint> points;
    double squared;  // the common squared distance from iout
    std::int64_t ia, ib, ic, iout, ifar;
    int rule;
  };
  const Case kCases[] = {
      {"sqrt(65) rounds down: ic", {{8, 5}, {0, 6}, {1, 1}, {8, 4}}, 65, 1, 3, 2, 0, 2, 1},
      {"sqrt(50) rounds up: ib stays", {{2, 9}, {7, 5}, {8, 9}, {6, 3}, {1, 8}}, 50, 0, 3, 2, 4, 3, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Extended root = square_root(Extended{c.squared});
    ASSERT_EQ(root > static_cast<double>(root), c.ifar == c.ic);
    ResultRecord record;
    Recorder recorder(record);
    drawshape(c.points, record, build_scans(), &recorder);
    ASSERT_FALSE(recorder.steps.empty());
    const SearchStep& first = recorder.steps[0];
    EXPECT_EQ(first.triangle.ia, c.ia);
    EXPECT_EQ(first.triangle.ib, c.ib);
    EXPECT_EQ(first.triangle.ic, c.ic);
    EXPECT_EQ(first.iout, c.iout);
    EXPECT_EQ(first.ifar, c.ifar);
    EXPECT_EQ(first.rule, c.rule);
  }
}

TEST(DrawshapeFailure, AnOverflowInThePairScanWritesNothing) {
  const std::vector<TRealPoint> points = {{-1e308, 0}, {1e308, 0}, {0, 1}};
  ResultRecord record = untouched_record();
  EXPECT_EQ(error_of([&] { drawshape(points, record); }), Kind::Overflow);
  const ResultRecord before = untouched_record();
  expect_circle(record.resultcircle, before.resultcircle);
  EXPECT_EQ(record.resultcount, before.resultcount);
  expect_triangle(record.resulttriangle, before.resulttriangle);
}

TEST(DrawshapeFailure, AnOverflowInTheSideTestKeepsTheCircleAndTheTriangleBuiltSoFar) {
  // The six-point example at 1e200: the distances fit a double, the side products do not.
  std::vector<TRealPoint> points = {{5, 5}, {3, 0}, {1, 2}, {2, 4}, {8, 0}, {1, 0}};
  for (TRealPoint& point : points) point = TRealPoint{point.x * 1e200, point.y * 1e200};
  ResultRecord record = untouched_record();
  EXPECT_EQ(error_of([&] { drawshape(points, record); }), Kind::Overflow);
  const ResultRecord before = untouched_record();
  expect_circle(record.resultcircle, before.resultcircle);
  EXPECT_EQ(record.resultcount, before.resultcount);
  expect_triangle(record.resulttriangle, TTriangle{points[2], points[4], points[0]});
}

TEST(DrawshapeFailure, AnEndOfTheDiameterOutsideItsOwnCircleMakesIsAcuteFail) {
  // Near 2^33 a double step of the distance exceeds the tolerance; the centre is rounded, and
  // point 1 comes out one step farther from it than point 0, whose distance is the radius.
  const std::vector<TRealPoint> points = {
      {12000862836, 13000144389.75}, {0x1.8p-20, 0x1.8p-20}, {6000431418, 6500072194.875}};
  ResultRecord record = untouched_record();
  Recorder recorder(record);
  EXPECT_EQ(error_of([&] { drawshape(points, record, build_scans(), &recorder); }), Kind::InvalidOperation);
  ASSERT_EQ(recorder.restarts.size(), 1u);
  EXPECT_EQ(containsall(points, recorder.restarts[0].circle), recorder.restarts[0].pair.ib);
  EXPECT_TRUE(recorder.steps.empty());
  const ResultRecord before = untouched_record();
  expect_circle(record.resultcircle, before.resultcircle);
  EXPECT_EQ(record.resultcount, before.resultcount);
  expect_triangle(record.resulttriangle, before.resulttriangle);
}

TEST(DrawshapeFailure, RuleThreeWithTheFarthestVertexIcNamesAPointTwice) {
  // Points near a circle of radius 1e11.
  const std::vector<TRealPoint> points = fixture_points("invalid_operation.txt");
  ResultRecord record = untouched_record();
  Recorder recorder(record);
  EXPECT_EQ(error_of([&] { drawshape(points, record, build_scans(), &recorder); }), Kind::InvalidOperation);
  ASSERT_FALSE(recorder.steps.empty());
  const SearchStep& last = recorder.steps.back();
  EXPECT_EQ(last.rule, 3);
  EXPECT_EQ(last.ifar, last.triangle.ic);
  EXPECT_EQ(last.restart, 2);
  EXPECT_EQ(last.iteration, 1);
  const ResultRecord before = untouched_record();
  expect_circle(record.resultcircle, before.resultcircle);
  EXPECT_EQ(record.resultcount, before.resultcount);
  // The circle of that last iteration was the last one built.
  expect_triangle(record.resulttriangle, TTriangle{points[2], points[0], points[1]});
}

// What a repeating search must end with: the exact smallest enclosing circle with its support,
// every point inside the written radius exactly, one double less missing a point, and the radius
// at most two units in the last place of the circle's largest number above the true minimum.
// Returns the radius's excess over the minimum, approximately.
struct Excess {
  long double absolute = 0;
  long double relative = 0;  // to the minimum
  long double units = 0;     // in the last place of the circle's largest number
};

Excess expect_exact_ending(std::span<const TRealPoint> points, const SearchOutcome& outcome,
                           const ResultRecord& record) {
  EXPECT_EQ(outcome.end, SearchEnd::Cycled);
  EXPECT_EQ(outcome.message, kCycledMessage);
  EXPECT_EQ(record.resultcount, static_cast<std::int64_t>(points.size()));
  const TCircle& circle = record.resultcircle;
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_TRUE(exactly_within(points[k], circle)) << "point " << k << " outside";
  }
  const TCircle smaller{circle.center, std::nextafter(circle.radius, 0.0)};
  EXPECT_FALSE(holds_every_point_exactly(points, smaller)) << "the radius is not the smallest double";
  const double largest = std::max({std::fabs(circle.center.x), std::fabs(circle.center.y), circle.radius});
  const double unit = std::nextafter(largest, HUGE_VAL) - largest;
  long double minimum = 0;
  EXPECT_TRUE(at_most_above_minimum(points, circle.radius, 2 * unit, minimum))
      << "radius " << circle.radius << " more than two units of " << unit << " above the minimum";
  // The support: points of the set, on the exact circle's boundary up to the rounding.
  for (const TRealPoint& vertex : record.resulttriangle) {
    EXPECT_TRUE(std::any_of(points.begin(), points.end(),
                            [&](TRealPoint p) { return p.x == vertex.x && p.y == vertex.y; }));
  }
  const long double excess = circle.radius - minimum;
  return Excess{excess, excess / minimum, excess / unit};
}

TEST(DrawshapeCycle, RestartsStopWhenAStartPairComesRoundAndTheExactCircleIsWritten) {
  // Integer points near a circle of radius 7.6e11: a point on the circle comes out one double
  // step outside it in every iteration, and a third restart would begin where the second did.
  const std::vector<TRealPoint> points = fixture_points("cycle_radius_7e11.txt");
  ResultRecord record = untouched_record();
  Recorder recorder(record);
  const SearchOutcome outcome = drawshape(points, record, build_scans(), &recorder);

  // Stopped when the third restart would have begun from the second one's pair.
  ASSERT_EQ(recorder.restarts.size(), 2u);
  // Each restart ends with its 3500th iteration.
  ASSERT_EQ(recorder.steps.size(), 7000u);
  EXPECT_EQ(recorder.steps[3499].restart, 1);
  EXPECT_EQ(recorder.steps[3499].iteration, 3500);
  EXPECT_EQ(recorder.steps[3500].restart, 2);
  EXPECT_EQ(recorder.steps[3500].iteration, 1);
  EXPECT_EQ(recorder.steps[6999].iteration, 3500);
  const SearchStep& last = recorder.steps.back();
  const PointPair next = pair_after(last);
  EXPECT_EQ(next.ia, recorder.restarts[1].pair.ia);
  EXPECT_EQ(next.ib, recorder.restarts[1].pair.ib);

  // Not the last circle built, which leaves a point outside, but the exact one.
  EXPECT_FALSE(holds_every_point_exactly(points, last.circle));
  const ExactCircle exact = exact_enclosing_circle(points);
  expect_circle(record.resultcircle, exact.circle);
  expect_triangle(record.resulttriangle, exact.support);
  expect_exact_ending(points, outcome, record);
}

TEST(DrawshapeCycle, TheFixturesEndWithTheirExactCircles) {
  struct Case {
    const char* fixture;
    TCircle circle;
    std::vector<int> support;  // indexes of the triangle's points
  };
  const Case kCases[] = {
      {"cycle_radius_7e11.txt",
       {{-0.38407953365745073, -0.13466800468432949}, 760000000000.11084},
       {3, 4, 5}},
      {"cycle_close_pair_1e10.txt",
       {{-0.41883558823790928, 0.41248621171734451}, 10000000000.352684},
       {3, 4, 5}},
      // The circumcircle of an acute triangle, radius about 78.128.
      {"cycle_small_spread_1e14.txt",
       {{98259481840702.406, -181792728995.13416}, 78.127687013671036},
       {0, 1, 2}},
      // The search's last circle leaves point 6 1.566 outside; the minimum is 19168715597.417.
      {"cycle_eight_points_2e10.txt",
       {{-0.028636629426500571, -0.13804793771915458}, 19168715597.417004},
       {5, 6, 7}},
      // The search's last circle leaves a point 5.8e8 outside.
      {"cycle_six_points_7e20.txt",
       {{-1.7496391588225587e+17, 6.229874028739008e+17}, 6.8551214664079494e+20},
       {2, 3, 5}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fixture);
    const std::vector<TRealPoint> points = fixture_points(c.fixture);
    ResultRecord record = untouched_record();
    const SearchOutcome outcome = drawshape(points, record);
    expect_circle(record.resultcircle, c.circle);
    ASSERT_EQ(c.support.size(), 3u);
    expect_triangle(record.resulttriangle, TTriangle{points[static_cast<std::size_t>(c.support[0])],
                                                     points[static_cast<std::size_t>(c.support[1])],
                                                     points[static_cast<std::size_t>(c.support[2])]});
    expect_exact_ending(points, outcome, record);
  }
}

TEST(DrawshapeCycle, EveryRepeatingSearchEndsWithTheExactCircle) {
  const std::vector<TRealPoint> kSets[] = {
      // Five points near a circle of radius 1e11.
      {{-27889165714, 95315210182},
       {-23947607026, -96381050908},
       {74304188348, -65891444439},
       {80155098732, 58634077153},
       {76064311022, 63851510906}},
      // Four points near a circle of radius 2.5e10.
      {{2931860430, 24715284127},
       {17812304000, -17382833523},
       {-21487552392, -12558907886},
       {-11125639320, -22263450424}},
      // Two close points on a circle of radius 2.1e11.
      {{142902032909, 160345771526},
       {142853922748, 160388634920},
       {64825714356, 204766657965},
       {26275330462, -213169801954},
       {-183899027874, 110963530059},
       {210627040423, 42047678875}},
      // Two close points on a circle of radius 3.1e11.
      {{309324516276, 26481049691},
       {309316558042, 26573845853},
       {55139550112, -305520101427},
       {275465016547, -143184939925},
       {4351762801, 310425457273},
       {-108151056681, 291009022715}},
      // Three points at 1e13 with a spread of 300.
      {{10000000000112, -19999999721}, {10000000000288, -19999999712}, {10000000000281, -19999999852}},
      // Four points at 1e13.
      {{10000000000057, -19999999990},
       {10000000000201, -19999999890},
       {10000000000003, -19999999701},
       {10000000000208, -19999999865}},
      // Six points at 1e12.
      {{1000000000198, -1999999929},
       {1000000000140, -1999999762},
       {1000000000103, -1999999826},
       {1000000000274, -1999999803},
       {1000000000211, -1999999794},
       {1000000000233, -1999999745}},
      // Six points at 1e13 that use up the restarts.
      {{10000000000206, -19999999985},
       {10000000000209, -19999999878},
       {10000000000135, -19999999731},
       {10000000000281, -19999999717},
       {10000000000082, -19999999749},
       {10000000000032, -19999999837}},
  };
  for (std::size_t k = 0; k < std::size(kSets); ++k) {
    SCOPED_TRACE(::testing::Message() << "set " << k);
    ResultRecord record = untouched_record();
    const SearchOutcome outcome = drawshape(kSets[k], record);
    expect_exact_ending(kSets[k], outcome, record);
  }
}

// Integer points as a point file writes them: with 12 significant digits near a circle of
// radius 1e10 to 1e21 about the origin, or, one set in four, within 1e2 to 1e6 of an offset of
// 1e10 to 1e15.
struct RandomSet {
  std::vector<TRealPoint> points;
  bool offset = false;
};

RandomSet random_set(std::mt19937_64& random) {
  constexpr int kCounts[] = {3, 4, 5, 6, 6, 8, 8, 12};
  std::uniform_real_distribution<double> unit(0, 1);
  const int count = kCounts[random() % std::size(kCounts)];
  const bool offset = random() % 4 == 0;
  const int exponent = offset ? 10 + static_cast<int>(random() % 6) : 10 + static_cast<int>(random() % 12);
  const double scale = (1 + 9 * unit(random)) * std::pow(10.0, exponent);
  const TRealPoint centre = offset ? TRealPoint{scale, -2e-3 * scale} : TRealPoint{0, 0};
  const double spread = offset ? std::pow(10.0, 2 + 4 * unit(random)) : scale;
  const double step = offset ? 1 : std::pow(10.0, std::max(0, exponent - 11));
  const auto rounded = [step](double value) { return std::round(value / step) * step; };
  std::vector<TRealPoint> points;
  for (int k = 0; k < count; ++k) {
    const double angle = 6.283185307179586 * unit(random);
    points.push_back(TRealPoint{rounded(centre.x + spread * std::cos(angle)),
                                rounded(centre.y + spread * std::sin(angle))});
  }
  return RandomSet{points, offset};
}

// Searches random sets and checks every repeating one exactly; ZIRKONA_LONG_SWEEP asks for many
// more (the long label). Prints, for each kind of set, how many repeated and the largest excess.
TEST(DrawshapeCycle, SweepOfRandomSetsAtLargeCoordinates) {
  const int sets = std::getenv("ZIRKONA_LONG_SWEEP") != nullptr ? 200000 : 2000;
  std::mt19937_64 random(20261226);
  int failed = 0;
  int repeated[2] = {0, 0};
  Excess largest[2];
  for (int k = 0; k < sets && !::testing::Test::HasFailure(); ++k) {
    const RandomSet set = random_set(random);
    ResultRecord record;
    SearchOutcome outcome;
    if (error_of([&] { outcome = drawshape(set.points, record); })) {
      ++failed;
      continue;
    }
    if (outcome.end != SearchEnd::Cycled) continue;
    SCOPED_TRACE(::testing::Message() << "set " << k);
    const Excess excess = expect_exact_ending(set.points, outcome, record);
    ++repeated[set.offset];
    Excess& kind = largest[set.offset];
    kind.absolute = std::max(kind.absolute, excess.absolute);
    kind.relative = std::max(kind.relative, excess.relative);
    kind.units = std::max(kind.units, excess.units);
  }
  std::printf("%d sets, %d ended with a floating-point error\n", sets, failed);
  for (const bool offset : {false, true}) {
    std::printf(
        "%s: %d repeated; the largest excess of the radius over the minimum %.3Lg, %.3Lg of it, "
        "%.3Lg units in the last place\n",
        offset ? "at an offset" : "about the origin", repeated[offset], largest[offset].absolute,
        largest[offset].relative, largest[offset].units);
  }
  EXPECT_GT(repeated[0], 0);
  EXPECT_GT(repeated[1], 0);
}

}  // namespace
}  // namespace zirkona
