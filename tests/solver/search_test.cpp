// The enclosing-circle search: containment, the farthest pair, the iterations with their
// replacement rules, the floating-point failures and the stop for restarts that repeat.
#include "solver/search.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "exact_inside.h"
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

using testing::error_of;
using testing::exactly_within;
using testing::fixture_points;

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

TEST(CycleTolerance, IsTheExtendedValueNearestToOneBillionth) {
  const testing::ExtendedBits bits = testing::bits_of(kCycleTolerance);
  EXPECT_EQ(bits.significand, nearest_significand(9, 93));
  EXPECT_EQ(bits.sign_and_exponent, 0x3FFF - 30);  // in [2^-30, 2^-29)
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

// Every point within `relative` of the radius, decided exactly.
void expect_holds_every_point(std::span<const TRealPoint> points, const TCircle& circle, double relative) {
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_TRUE(exactly_within(points[k], circle, relative)) << "point " << k;
  }
}

bool holds_every_point(std::span<const TRealPoint> points, const TCircle& circle, double relative) {
  for (const TRealPoint& point : points) {
    if (!exactly_within(point, circle, relative)) return false;
  }
  return true;
}

TEST(DrawshapeCycle, RepeatedRestartsEndWithTheLastCircleWhenItHoldsEveryPoint) {
  // Integer points near a circle of radius 7.6e11: a point on the circle comes out one double
  // step outside it in every iteration, and a third restart would begin where the second did.
  const std::vector<TRealPoint> points = fixture_points("cycle_last_circle.txt");
  ResultRecord record = untouched_record();
  Recorder recorder(record);
  const SearchOutcome outcome = drawshape(points, record, build_scans(), &recorder);
  EXPECT_EQ(outcome.end, SearchEnd::Cycled);
  EXPECT_EQ(outcome.message, kCycledMessage);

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

  expect_circle(record.resultcircle, last.circle);
  EXPECT_EQ(record.resultcount, 6);
  expect_triangle(record.resulttriangle, recorder.triangles.back());
  // A point lies outside by the search's own test, but within 1e-9 of the radius.
  EXPECT_NE(containsall(points, record.resultcircle), -1);
  expect_holds_every_point(points, record.resultcircle, 1e-9);
}

TEST(DrawshapeCycle, ALastCircleThatMissesAPointGivesWayToTheSmallestBuiltCircleThatHoldsThemAll) {
  // Points 0 and 4 lie 3e6 apart on a circle of radius 1e10: the circle through them and point 3
  // misses point 1 by 200, and the iterations alternate between it and good circles.
  const std::vector<TRealPoint> points = fixture_points("cycle_smallest_circle.txt");
  ResultRecord record = untouched_record();
  Recorder recorder(record);
  const SearchOutcome outcome = drawshape(points, record, build_scans(), &recorder);
  EXPECT_EQ(outcome.end, SearchEnd::CycledSmallest);
  EXPECT_EQ(outcome.message, kCycledSmallestMessage);
  ASSERT_FALSE(recorder.steps.empty());
  EXPECT_FALSE(holds_every_point(points, recorder.steps.back().circle, 1e-9));

  // The smallest of the circles built that holds every point, with the triangle recorded then.
  std::optional<std::size_t> smallest;
  for (std::size_t k = 0; k < recorder.steps.size(); ++k) {
    const TCircle& circle = recorder.steps[k].circle;
    if ((!smallest || circle.radius < recorder.steps[*smallest].circle.radius) &&
        holds_every_point(points, circle, 1e-9)) {
      smallest = k;
    }
  }
  ASSERT_TRUE(smallest.has_value());
  for (const Recorder::Restart& restart : recorder.restarts) {
    EXPECT_FALSE(restart.circle.radius < recorder.steps[*smallest].circle.radius &&
                 holds_every_point(points, restart.circle, 1e-9));
  }
  expect_circle(record.resultcircle, recorder.steps[*smallest].circle);
  expect_triangle(record.resulttriangle, recorder.triangles[*smallest]);
  EXPECT_EQ(record.resultcount, 6);
  expect_holds_every_point(points, record.resultcircle, 1e-9);
}

TEST(DrawshapeCycle, WithNoBuiltCircleHoldingEveryPointTheExactCircleEndsTheSearch) {
  // Three points near 9.8e13, a hundred or so apart: the search repeats, and every circle it
  // builds misses a point by more than 1e-9 of its radius.
  const std::vector<TRealPoint> points = fixture_points("cycle_exact_circle.txt");
  ResultRecord record = untouched_record();
  Recorder recorder(record);
  const SearchOutcome outcome = drawshape(points, record, build_scans(), &recorder);
  EXPECT_EQ(outcome.end, SearchEnd::CycledExact);
  EXPECT_EQ(outcome.message, kCycledExactMessage);
  for (const SearchStep& step : recorder.steps) ASSERT_FALSE(holds_every_point(points, step.circle, 1e-9));
  for (const Recorder::Restart& restart : recorder.restarts) {
    ASSERT_FALSE(holds_every_point(points, restart.circle, 1e-9));
  }

  // The triangle is acute, so its circumcircle is the smallest: the exact centre rounded to the
  // nearest doubles, the radius to the farthest point rounded up, every point inside as written.
  expect_circle(record.resultcircle, TCircle{{98259481840702.4, -181792728995.13416}, 78.12768701367104});
  expect_holds_every_point(points, record.resultcircle, 0);
  const TCircle smaller{record.resultcircle.center, std::nextafter(record.resultcircle.radius, 0.0)};
  EXPECT_FALSE(holds_every_point(points, smaller, 0));
  expect_triangle(record.resulttriangle, TTriangle{points[0], points[1], points[2]});
  EXPECT_EQ(record.resultcount, 3);
}

TEST(DrawshapeCycle, EveryRepeatingSearchEndsWithACircleThatHoldsEveryPoint) {
  struct Case {
    const char* name;
    std::vector<TRealPoint> points;
    SearchEnd end;
  };
  const Case kCases[] = {
      {"five points near a circle of radius 1e11",
       {{-27889165714, 95315210182},
        {-23947607026, -96381050908},
        {74304188348, -65891444439},
        {80155098732, 58634077153},
        {76064311022, 63851510906}},
       SearchEnd::Cycled},
      {"four points near a circle of radius 2.5e10",
       {{2931860430, 24715284127},
        {17812304000, -17382833523},
        {-21487552392, -12558907886},
        {-11125639320, -22263450424}},
       SearchEnd::Cycled},
      {"two close points on a circle of radius 2.1e11",
       {{142902032909, 160345771526},
        {142853922748, 160388634920},
        {64825714356, 204766657965},
        {26275330462, -213169801954},
        {-183899027874, 110963530059},
        {210627040423, 42047678875}},
       SearchEnd::CycledSmallest},
      {"two close points on a circle of radius 3.1e11",
       {{309324516276, 26481049691},
        {309316558042, 26573845853},
        {55139550112, -305520101427},
        {275465016547, -143184939925},
        {4351762801, 310425457273},
        {-108151056681, 291009022715}},
       SearchEnd::CycledSmallest},
      {"three points at 1e13 with a spread of 300",
       {{10000000000112, -19999999721}, {10000000000288, -19999999712}, {10000000000281, -19999999852}},
       SearchEnd::CycledExact},
      {"four points at 1e13",
       {{10000000000057, -19999999990},
        {10000000000201, -19999999890},
        {10000000000003, -19999999701},
        {10000000000208, -19999999865}},
       SearchEnd::CycledExact},
      {"six points at 1e12",
       {{1000000000198, -1999999929},
        {1000000000140, -1999999762},
        {1000000000103, -1999999826},
        {1000000000274, -1999999803},
        {1000000000211, -1999999794},
        {1000000000233, -1999999745}},
       SearchEnd::CycledExact},
      {"six points at 1e13 that use up the restarts",
       {{10000000000206, -19999999985},
        {10000000000209, -19999999878},
        {10000000000135, -19999999731},
        {10000000000281, -19999999717},
        {10000000000082, -19999999749},
        {10000000000032, -19999999837}},
       SearchEnd::CycledExact},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ResultRecord record = untouched_record();
    const SearchOutcome outcome = drawshape(c.points, record);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.message, c.end == SearchEnd::Cycled           ? kCycledMessage
                               : c.end == SearchEnd::CycledSmallest ? kCycledSmallestMessage
                                                                    : kCycledExactMessage);
    EXPECT_EQ(record.resultcount, static_cast<std::int64_t>(c.points.size()));
    // Inside exactly where the circle is computed exactly, within 1e-9 of the radius otherwise.
    expect_holds_every_point(c.points, record.resultcircle, c.end == SearchEnd::CycledExact ? 0 : 1e-9);
  }
}

}  // namespace
}  // namespace zirkona
