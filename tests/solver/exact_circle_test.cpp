// The exactly computed smallest enclosing circle: its support, the roundings of its centre and
// radius, and its containment, checked by arithmetic independent of its own.
#include "solver/exact_circle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "exact_inside.h"

namespace zirkona {
namespace {

using testing::exactly_within;

void expect_holds_every_point_tightly(const std::vector<TRealPoint>& points, const TCircle& circle) {
  bool reached = false;
  const TCircle smaller{circle.center, std::nextafter(circle.radius, 0.0)};
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_TRUE(exactly_within(points[k], circle)) << "point " << k;
    reached = reached || !exactly_within(points[k], smaller);
  }
  // Rounded up, not beyond: the next double below misses a point.
  if (circle.radius > 0) {
    EXPECT_TRUE(reached);
  }
}

TEST(ExactCircle, TheSmallestCircleWithItsSupportInIndexOrder) {
  constexpr double kStep = 0x1p-52;  // the double step above 1
  struct Case {
    const char* name;
    std::vector<TRealPoint> points;
    TCircle circle;
    std::vector<int> support;  // indexes of the triangle's points
  };
  const Case kCases[] = {
      {"one point", {{3, 4}}, {{3, 4}, 0}, {0, 0, 0}},
      {"all equal", {{1, 1}, {1, 1}, {1, 1}}, {{1, 1}, 0}, {0, 0, 0}},
      {"obtuse: the diameter of the longest side", {{0, 0}, {4, 0}, {1, 1}}, {{2, 0}, 2}, {0, 1, 1}},
      {"the typical file: the circumcircle", {{0, 0}, {2, 0}, {1, 2}}, {{1, 0.75}, 1.25}, {0, 1, 2}},
      {"a centre that rounds to the nearest double",
       {{0, 0}, {3, 0}, {1, 5}},
       {{1.5, 2.3}, 2.7459060435491964},
       {0, 1, 2}},
      // The search's circle here has the radius 3.7336309405188937, measured from one vertex and
      // rounded to nearest; this one reaches every vertex.
      {"six points, three on the circle, out of index order",
       {{5, 5}, {3, 0}, {1, 2}, {2, 4}, {8, 0}, {1, 0}},
       {{4.5, 1.3}, 3.733630940518894},
       {0, 4, 5}},
      {"a centre halfway between two doubles rounds to the even one below",
       {{1, 0}, {1 + kStep, 0}},
       {{1, 0}, kStep},
       {0, 1, 1}},
      {"and to the even one above",
       {{1 + kStep, 0}, {1 + 2 * kStep, 0}},
       {{1 + 2 * kStep, 0}, kStep},
       {0, 1, 1}},
      {"two points given the other way round", {{4, 0}, {1, 1}, {0, 0}}, {{2, 0}, 2}, {0, 2, 2}},
      // A point on the circle of three others lies inside it: the first three found stay.
      {"four points on one circle", {{5, 0}, {-3, 4}, {-4, -3}, {4, -3}}, {{0, 0}, 5}, {0, 1, 2}},
      {"the ends of a diameter repeated",
       {{0, 0}, {4, 0}, {0, 0}, {1, 1}, {4, 0}, {0, 0}},
       {{2, 0}, 2},
       {0, 1, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ExactCircle exact = exact_enclosing_circle(c.points);
    EXPECT_EQ(exact.circle.center.x, c.circle.center.x);
    EXPECT_EQ(exact.circle.center.y, c.circle.center.y);
    EXPECT_EQ(exact.circle.radius, c.circle.radius);
    for (std::size_t k = 0; k < 3; ++k) {
      const TRealPoint expected = c.points[static_cast<std::size_t>(c.support[k])];
      EXPECT_EQ(exact.support[k].x, expected.x) << "support " << k;
      EXPECT_EQ(exact.support[k].y, expected.y) << "support " << k;
    }
    expect_holds_every_point_tightly(c.points, exact.circle);
  }
}

// The smallest of the circles on two or three of the points that holds them all, in long double,
// by trying every pair and triple.
double brute_force_radius(const std::vector<TRealPoint>& points) {
  using Real = long double;
  double best = HUGE_VAL;
  const auto consider = [&](Real cx, Real cy, Real r) {
    for (const TRealPoint& p : points) {
      if (std::hypot(Real{p.x} - cx, Real{p.y} - cy) > r * (1 + 1e-15L)) return;
    }
    best = std::min(best, static_cast<double>(r));
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      const TRealPoint a = points[i];
      const TRealPoint b = points[j];
      const Real cx = (Real{a.x} + b.x) / 2;
      const Real cy = (Real{a.y} + b.y) / 2;
      consider(cx, cy, std::hypot(a.x - cx, a.y - cy));
      for (std::size_t k = j + 1; k < points.size(); ++k) {
        const TRealPoint c = points[k];
        const Real bx = Real{b.x} - a.x, by = Real{b.y} - a.y;
        const Real qx = Real{c.x} - a.x, qy = Real{c.y} - a.y;
        const Real d = 2 * (bx * qy - by * qx);
        if (d == 0) continue;
        const Real ux = (qy * (bx * bx + by * by) - by * (qx * qx + qy * qy)) / d;
        const Real uy = (bx * (qx * qx + qy * qy) - qx * (bx * bx + by * by)) / d;
        consider(a.x + ux, a.y + uy, std::hypot(ux, uy));
      }
    }
  }
  return best;
}

TEST(ExactCircle, IsTheSmallestForRandomSetsAtEveryScale) {
  std::mt19937_64 random(20261222);
  for (const double scale : {1.0, 1e-100, 1e12, 1e150}) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale << ", round " << round);
      std::uniform_real_distribution<double> coordinate(-scale, scale);
      std::vector<TRealPoint> points;
      for (int k = 0; k < 40; ++k) points.push_back({coordinate(random), coordinate(random)});
      const ExactCircle exact = exact_enclosing_circle(points);
      expect_holds_every_point_tightly(points, exact.circle);
      const double brute = brute_force_radius(points);
      EXPECT_LE(std::fabs(exact.circle.radius - brute), brute * 1e-12);
    }
  }
}

TEST(ExactCircle, ManyPointsOnOneCircleAndDuplicatesStillGiveOneSupport) {
  // The lattice points of x^2 + y^2 = 25, each twice, with the centre and points inside.
  std::vector<TRealPoint> points;
  for (int twice = 0; twice < 2; ++twice) {
    for (const TRealPoint p : {TRealPoint{5, 0},
                               {4, 3},
                               {3, 4},
                               {0, 5},
                               {-3, 4},
                               {-4, 3},
                               {-5, 0},
                               {-4, -3},
                               {-3, -4},
                               {0, -5},
                               {3, -4},
                               {4, -3},
                               {0, 0},
                               {1, 1}}) {
      points.push_back(p);
    }
  }
  const ExactCircle exact = exact_enclosing_circle(points);
  EXPECT_EQ(exact.circle.center.x, 0);
  EXPECT_EQ(exact.circle.center.y, 0);
  EXPECT_EQ(exact.circle.radius, 5);
  for (const TRealPoint& p : exact.support) EXPECT_EQ(p.x * p.x + p.y * p.y, 25);
  // The same on every call.
  const ExactCircle again = exact_enclosing_circle(points);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(again.support[k].x, exact.support[k].x);
    EXPECT_EQ(again.support[k].y, exact.support[k].y);
  }
}

}  // namespace
}  // namespace zirkona
