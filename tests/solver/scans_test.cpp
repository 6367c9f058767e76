// The fast scans against the plain ones on a generated corpus: the same pair, the same first
// outside point, the same search result bit for bit, and the same floating-point error at the same
// point, for ties, duplicates, collinear sets, huge, tiny and mixed magnitudes.
#include "solver/scans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "solver/geometry.h"
#include "solver/search.h"
#include "solver/search_internals.h"
#include "support/fixtures.h"

namespace zirkona {
namespace {

using Kind = FloatError::Kind;

// A small deterministic generator (splitmix64), so the corpus is the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // In [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
  // In [-1, 1).
  double signed_unit() { return 2 * unit() - 1; }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  template <class T>
  const T& pick(const std::vector<T>& values) {
    return values[static_cast<std::size_t>(below(static_cast<int>(values.size())))];
  }
  template <class T>
  void shuffle(std::vector<T>& values) {
    for (std::size_t k = values.size(); k > 1; --k)
      std::swap(values[k - 1], values[static_cast<std::size_t>(below(static_cast<int>(k)))]);
  }

 private:
  std::uint64_t state_;
};

struct PointSet {
  std::string name;
  std::vector<TRealPoint> points;
};

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// The integer points of the circle x^2 + y^2 = r^2.
std::vector<TRealPoint> lattice_circle(int r) {
  std::vector<TRealPoint> points;
  for (int x = -r; x <= r; ++x) {
    for (int y = -r; y <= r; ++y) {
      if (x * x + y * y == r * r) points.push_back({static_cast<double>(x), static_cast<double>(y)});
    }
  }
  return points;
}

// The integer points of the circle x^2 + y^2 = r^2, for radii too large to try every square.
std::vector<TRealPoint> lattice_circle_of_radius(std::int64_t r) {
  std::vector<TRealPoint> points;
  for (std::int64_t x = -r; x <= r; ++x) {
    const std::int64_t rest = r * r - x * x;
    auto y = static_cast<std::int64_t>(std::sqrt(static_cast<double>(rest)));
    while (y * y > rest) --y;
    while ((y + 1) * (y + 1) <= rest) ++y;
    if (y * y != rest) continue;
    points.push_back({static_cast<double>(x), static_cast<double>(y)});
    if (y != 0) points.push_back({static_cast<double>(x), static_cast<double>(-y)});
  }
  return points;
}

// `v` moved by `ulps` units in the last place.
double ulps_away(double v, int ulps) {
  for (; ulps > 0; --ulps) v = std::nextafter(v, kMax);
  for (; ulps < 0; ++ulps) v = std::nextafter(v, -kMax);
  return v;
}

// Moved by up to three units in the last place, so that distances differ in their last bits.
double nudged(double v, Random& random) { return ulps_away(v, random.below(7) - 3); }

std::vector<PointSet> corpus() {
  std::vector<PointSet> sets;
  Random random(20240611);
  const auto add = [&](std::string name, std::vector<TRealPoint> points) {
    sets.push_back(PointSet{std::move(name), std::move(points)});
  };
  const auto small_count = [&] { return 2 + random.below(45); };

  // Uniform squares at every scale, the fast path's limits of 2^500 and an extent of 2^-400
  // included, some far from the origin.
  const std::vector<double> scales = {1,       1000,   1e-3,   0x1p40, 1e150, 0x1p499,
                                      0x1p501, 1e-150, 1e-160, 1e-300, 1e300, kMax};
  for (const double scale : scales) {
    for (int k = 0; k < 60; ++k) {
      std::vector<TRealPoint> points;
      const int n = k < 50 ? small_count() : 100 + random.below(300);
      for (int i = 0; i < n; ++i)
        points.push_back({scale * random.signed_unit(), scale * random.signed_unit()});
      add("uniform scale " + std::to_string(scale), points);
    }
  }
  for (const double offset : {1e6, 1e15, -0x1p500}) {
    for (const double extent : {1.0, 0x1p-400, 0x1p-401, 1e-9}) {
      for (int k = 0; k < 10; ++k) {
        std::vector<TRealPoint> points;
        for (int i = small_count(); i > 0; --i)
          points.push_back({offset + extent * random.unit(), extent * random.unit()});
        add("offset " + std::to_string(offset) + " extent " + std::to_string(extent), points);
      }
    }
  }

  // Small integer grids: duplicates and equal distances everywhere.
  for (const int side : {2, 3, 5, 10}) {
    for (int k = 0; k < 150; ++k) {
      std::vector<TRealPoint> points;
      for (int i = small_count(); i > 0; --i) {
        points.push_back({static_cast<double>(random.below(side)), static_cast<double>(random.below(side))});
      }
      add("grid " + std::to_string(side), points);
    }
  }

  // Lattice points on circles x^2 + y^2 = 25 k^2, moved and scaled exactly, with duplicates and
  // points inside.
  for (int k = 1; k <= 6; ++k) {
    for (int variant = 0; variant < 40; ++variant) {
      std::vector<TRealPoint> points = lattice_circle(5 * k);
      const double shift_x = random.below(3) == 0 ? 0 : random.below(2001) - 1000;
      const double shift_y = random.below(3) == 0 ? 0 : random.below(2001) - 1000;
      const double scale =
          random.pick(std::vector<double>{1, 1, 0x1p-20, 0x1p30, 0x1p-1000, 0x1p450, 0x1p520});
      for (int extra = random.below(4); extra > 0; --extra) points.push_back(random.pick(points));
      for (int extra = random.below(4); extra > 0; --extra) {
        points.push_back(
            {static_cast<double>(random.below(5 * k) - 2 * k), static_cast<double>(random.below(3 * k))});
      }
      for (TRealPoint& p : points) p = {(p.x + shift_x) * scale, (p.y + shift_y) * scale};
      random.shuffle(points);
      add("lattice circle " + std::to_string(5 * k), points);
    }
  }

  // Squares and rectangles with points inside and repeated corners.
  for (int k = 0; k < 200; ++k) {
    const double w = 1 + random.below(8);
    const double h = k % 2 == 0 ? w : 1 + random.below(8);
    const double scale = random.pick(std::vector<double>{1, 1e-300, 1e150, 0x1p-1070});
    std::vector<TRealPoint> points = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int extra = random.below(6); extra > 0; --extra) points.push_back(random.pick(points));
    for (int extra = random.below(6); extra > 0; --extra)
      points.push_back({w * random.unit(), h * random.unit()});
    for (TRealPoint& p : points) p = {p.x * scale, p.y * scale};
    random.shuffle(points);
    add("rectangle", points);
  }

  // All points equal, with signed zeros.
  for (const TRealPoint p :
       {TRealPoint{0, 0}, TRealPoint{1, 1}, TRealPoint{1e300, -1e300}, TRealPoint{kTiny, 0}}) {
    for (int n = 1; n <= 12; ++n) add("all equal", std::vector<TRealPoint>(static_cast<std::size_t>(n), p));
  }
  for (int k = 0; k < 20; ++k) {
    std::vector<TRealPoint> points;
    for (int i = small_count(); i > 0; --i)
      points.push_back({random.below(2) == 0 ? 0.0 : -0.0, random.below(2) == 0 ? 0.0 : -0.0});
    add("signed zeros", points);
  }

  // Collinear points, in order and shuffled.
  for (int k = 0; k < 150; ++k) {
    const double scale = random.pick(std::vector<double>{1, 1e-5, 1e12, 1e200, 1e-200});
    const double ax = random.below(21) - 10;
    const double ay = random.below(21) - 10;
    const double dx = random.below(7) - 3;
    const double dy = random.below(7) - 3;
    std::vector<TRealPoint> points;
    for (int i = small_count(); i > 0; --i) {
      const double t = random.below(30);
      points.push_back({(ax + t * dx) * scale, (ay + t * dy) * scale});
    }
    if (k % 2 == 0) random.shuffle(points);
    add("collinear", points);
  }

  // Subnormal coordinates, alone and with the smallest normal numbers.
  for (int k = 0; k < 150; ++k) {
    std::vector<TRealPoint> points;
    const double unit = k % 3 == 0 ? 0x1p-1022 : kTiny;
    for (int i = small_count(); i > 0; --i) {
      points.push_back({(random.below(33) - 16) * unit, (random.below(33) - 16) * kTiny});
    }
    add("subnormal", points);
  }

  // Mixed magnitudes in one set.
  const std::vector<double> magnitudes = {0, 1e-300, kTiny, 1, 1e10, 0x1p500, 0x1p501, 1e150, 1e300, kMax};
  for (int k = 0; k < 300; ++k) {
    std::vector<TRealPoint> points;
    for (int i = small_count(); i > 0; --i) {
      const double sx = random.below(2) == 0 ? 1 : -1;
      const double sy = random.below(2) == 0 ? 1 : -1;
      points.push_back({sx * random.pick(magnitudes) * (1 + random.unit()), sy * random.pick(magnitudes)});
    }
    add("mixed magnitudes", points);
  }

  // Near ties: points on a circle moved by units in the last place, and pairs whose extended
  // distances differ but round to the same double.
  for (int k = 0; k < 200; ++k) {
    // Radii of 1e-155 and 1e-160 have squares that lose bits as subnormals.
    const double r = random.pick(std::vector<double>{1, 1000, 1e8, 1e11, 1e-8, 1e-155, 1e-160});
    std::vector<TRealPoint> points;
    const int n = small_count();
    for (int i = 0; i < n; ++i) {
      const double angle = 6.283185307179586 * (k % 2 == 0 ? random.unit() : static_cast<double>(i) / n);
      points.push_back({nudged(r * std::cos(angle), random), nudged(r * std::sin(angle), random)});
    }
    add("nudged circle", points);
  }
  for (int k = 0; k < 100; ++k) {
    std::vector<TRealPoint> points = {{0, 0}, {1, 0}};
    for (int extra = 1 + random.below(6); extra > 0; --extra) {
      points.push_back({1, random.pick(std::vector<double>{1e-9, 2e-9, 1e-10, 1e-8, 0})});
      points.push_back({0, -random.pick(std::vector<double>{1e-9, 3e-9, 0})});
    }
    random.shuffle(points);
    add("ties after rounding", points);
  }

  // Clusters of repeated points: many pairs at the largest distance.
  for (int k = 0; k < 60; ++k) {
    const std::vector<TRealPoint> corners = {{0, 0}, {8, 0}, {4, 7}};
    std::vector<TRealPoint> points;
    const int clusters = 2 + k % 2;
    for (int i = 3 + random.below(60); i > 0; --i)
      points.push_back(corners[static_cast<std::size_t>(random.below(clusters))]);
    add("repeated clusters", points);
  }
  return sets;
}

// Sets on and near one circle, where every point has a partner about as far as the longest pair
// and the scan goes by windows about each point's antipode: exactly on it (with ties everywhere
// for the integer points), a unit in the last place off it, rounded off it, with duplicates, on
// part of it, with points inside, far from the origin and tiny.
std::vector<PointSet> cocircular_sets() {
  std::vector<PointSet> sets;
  Random random(11);
  const auto on_circle = [](int n, double cx, double cy, double r) {
    std::vector<TRealPoint> points;
    for (int i = 0; i < n; ++i) {
      const double angle = 6.283185307179586 * i / n;
      points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return points;
  };
  // 1185665 = 5 * 13 * 17 * 29 * 37: 972 integer points on the circle, every antipodal pair exactly
  // as long as the others, so the first of 486 tied pairs in scan order must win.
  std::vector<TRealPoint> lattice = lattice_circle_of_radius(1185665);
  sets.push_back({"972 integer points on one circle, in order", lattice});
  random.shuffle(lattice);
  sets.push_back({"972 integer points on one circle", lattice});

  // Point 0's two farthest partners tie exactly, mirrored about the x axis; its window wraps round
  // from the last bucket (the later index) to the first (the earlier one), which must still win.
  std::vector<TRealPoint> mirrored = {
      {-1, 0}, {std::cos(1e-9), std::sin(1e-9)}, {std::cos(1e-9), -std::sin(1e-9)}};
  for (int i = 0; i < 400; ++i) {
    const double angle = 6.283185307179586 * (i + 0.5) / 400;
    mirrored.push_back({(1 - 1e-13) * std::cos(angle), (1 - 1e-13) * std::sin(angle)});
  }
  sets.push_back({"a tie across the wrap of the windows", mirrored});

  std::vector<TRealPoint> nudged_points = on_circle(1999, 0, 0, 1e6);
  for (TRealPoint& p : nudged_points) p = {nudged(p.x, random), nudged(p.y, random)};
  random.shuffle(nudged_points);
  sets.push_back({"1999 points a few units in the last place off a circle", nudged_points});

  std::vector<TRealPoint> rounded = on_circle(3500, 500, 500, 500);
  for (TRealPoint& p : rounded) p = {std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000};
  random.shuffle(rounded);
  sets.push_back({"3500 points of a circle rounded to three decimals", rounded});

  std::vector<TRealPoint> twice = on_circle(700, 3, -4, 10);
  for (std::size_t k = 0, n = twice.size(); k < n; ++k) twice.push_back(twice[k]);
  random.shuffle(twice);
  sets.push_back({"every point of a circle twice", twice});

  std::vector<TRealPoint> random_angles;
  for (int i = 0; i < 1500; ++i) {
    const double angle = 6.283185307179586 * random.unit();
    random_angles.push_back({1e9 + 250 * std::cos(angle), -1e9 + 250 * std::sin(angle)});
  }
  sets.push_back({"1500 points at random angles, far from the origin", random_angles});

  std::vector<TRealPoint> arc;
  for (int i = 0; i < 800; ++i) {
    const double angle = 4.0 * i / 800;  // about 230 degrees
    arc.push_back({1e-100 * std::cos(angle), 1e-100 * std::sin(angle)});
  }
  sets.push_back({"800 tiny points on part of a circle", arc});

  std::vector<TRealPoint> with_inside = on_circle(1000, 0, 0, 1);
  for (int i = 0; i < 1000; ++i)
    with_inside.push_back({0.9 * random.signed_unit(), 0.3 * random.signed_unit()});
  random.shuffle(with_inside);
  sets.push_back({"1000 points on a circle and 1000 inside", with_inside});

  // The centre of the box itself, three times, among points of a circle about it.
  std::vector<TRealPoint> with_centre = on_circle(1000, 0, 0, 1);
  for (int i = 0; i < 3; ++i) with_centre.insert(with_centre.begin() + 300 * i, TRealPoint{0, 0});
  sets.push_back({"1000 points on a circle and its centre three times", with_centre});

  std::vector<TRealPoint> ellipse;
  for (int i = 0; i < 1000; ++i) {
    const double angle = 6.283185307179586 * i / 1000;
    ellipse.push_back({1.02 * std::cos(angle), std::sin(angle)});
  }
  sets.push_back({"1000 points on a nearly round ellipse", ellipse});

  // Regular polygons whose diametral pairs tie exactly: the eight images of each point under the
  // symmetries of the square (exact sign changes and swaps), so every one of its four diameters is
  // as long as the others; in index order and shuffled, far from the origin and at 2^499.
  for (const double scale : {1.0, 0x1p499 / 4}) {
    std::vector<TRealPoint> octagons;
    for (int i = 0; i < 40; ++i) {
      const double angle = 0.7853981633974483 * (i + random.unit() * 0.5) / 40;
      const double x = scale * std::cos(angle);
      const double y = scale * std::sin(angle);
      for (const TRealPoint p :
           {TRealPoint{x, y}, TRealPoint{y, x}, TRealPoint{-y, x}, TRealPoint{-x, y}, TRealPoint{-x, -y},
            TRealPoint{-y, -x}, TRealPoint{y, -x}, TRealPoint{x, -y}})
        octagons.push_back(p);
    }
    sets.push_back({"320 points, their diameters tied in fours, in order", octagons});
    random.shuffle(octagons);
    sets.push_back({"320 points, their diameters tied in fours", octagons});
  }

  // Two mirrored pairs 2e-6 rad off diametral whose ends straddle a bucket edge, and an arc; then
  // the same with an exactly diametral pair as the last two points, which only the last end's
  // window holds.
  for (const char* fixture : {"window_edge_pairs.txt", "window_edge_pairs_diametral.txt"})
    sets.push_back({fixture, testing::fixture_points(fixture)});
  return sets;
}

// The point at `radius` from the origin whose direction has the windows' pseudo-angle `p` (0.5 +
// v/sqrt(2) right of the origin, 1.5 - u/sqrt(2) above, 2.5 - v/sqrt(2) left, 3.5 + u/sqrt(2)
// below, for the unit direction (u, v)), taken modulo 4.
TRealPoint at_pseudo_angle(double p, double radius) {
  p = std::fmod(p + 8, 4.0);
  const double root2 = std::sqrt(2.0);
  const double angle = p < 1   ? std::asin((p - 0.5) * root2)
                       : p < 2 ? std::acos((1.5 - p) * root2)
                       : p < 3 ? 3.141592653589793 - std::asin((2.5 - p) * root2)
                               : -std::acos((p - 3.5) * root2);
  return {radius * std::cos(angle), radius * std::sin(angle)};
}

// `n` points evenly on a circle about the origin, `rest` of them at `radius`, and two more at 1
// placed by the pseudo-angles `p` and `q`, first or last in index order.
std::vector<TRealPoint> circle_with_pair(int n, double radius, double p, double q, bool pair_last) {
  std::vector<TRealPoint> points;
  for (int i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * (i + 0.3) / n;
    points.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  const std::vector<TRealPoint> pair = {at_pseudo_angle(p, 1), at_pseudo_angle(q, 1)};
  points.insert(pair_last ? points.end() : points.begin(), pair.begin(), pair.end());
  return points;
}

// On a circle of 1000 or 999 points, the one pair that can win: a diameter 2^-46 longer than the
// others at every tenth of the points' spacing about the place where the windows' pseudo-angle
// wraps round (from 4 to 0) and about a place inside; and a pair up to 1e-6 rad off diametral (so
// at most 2^-42 shorter than a diameter, with the other points 2^-40 inside the circle) whose ends
// straddle the edges of buckets 1/128 wide, on either side and either way, about the wrap and
// about its opposite. With the pair first and last in index order, so that it takes the first or
// the last slots of its buckets.
TEST(FastScans, FindTheOnePairThatCanWinWhereverItsEndsLie) {
  struct Case {
    std::string name;
    std::vector<TRealPoint> points;
    int first;  // the planted pair's first index
  };
  std::vector<Case> cases;
  for (const int n : {1000, 999}) {
    for (const bool pair_last : {true, false}) {
      const std::string order =
          ", " + std::to_string(n) + (pair_last ? " points, the pair last" : " points, the pair first");
      for (const double about : {0.0, 0.5}) {
        for (int step = -25; step <= 25; ++step) {
          const double p = about + step * 0.1 * 4 / 1000;
          cases.push_back({"diameter at " + std::to_string(p) + order,
                           circle_with_pair(n, 1 - 0x1p-46, p, p + 2, pair_last), pair_last ? n : 0});
        }
      }
      const double off = 2.5e-7;
      for (const double about : {0.0, 2.0}) {
        for (int edge = -4; edge <= 4; ++edge) {
          const double p = about + edge / 128.0;
          cases.push_back({"ends below " + std::to_string(p) + " and above its opposite" + order,
                           circle_with_pair(n, 1 - 0x1p-40, p - off, p + 2 + off, pair_last),
                           pair_last ? n : 0});
          cases.push_back({"ends above " + std::to_string(p) + " and below its opposite" + order,
                           circle_with_pair(n, 1 - 0x1p-40, p + off, p + 2 - off, pair_last),
                           pair_last ? n : 0});
        }
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The planted pair is the only one that can win the plain scan: any other pair is at most
    // 1 + (the largest distance of the other points from the origin) long.
    const std::size_t first = static_cast<std::size_t>(c.first);
    double others = 0;
    for (std::size_t k = 0; k < c.points.size(); ++k) {
      if (k != first && k != first + 1)
        others = std::max(others, static_cast<double>(distance(c.points[k], {0, 0})));
    }
    ASSERT_GT(static_cast<double>(distance(c.points[first], c.points[first + 1])),
              (1 + others) * (1 + 0x1p-50));
    const PointPair fast = fast_farthest_pair(c.points);
    EXPECT_EQ(fast.ia, c.first);
    EXPECT_EQ(fast.ib, c.first + 1);
  }
}

// Two diameters whose distances round to the same double, the later one in scan order met first by
// the windows (its direction comes first in their pseudo-angle) with the smaller extended square:
// the earlier one must win when it raises the largest square, and when it does not.
TEST(FastScans, TakeTheEarlierOfTwoDiametersAtTheSameDistanceInEitherOrderOfSquares) {
  // Diameters of the unit circle at angles from 0 to 0.3 (met first) and from 0.8 to 1.1.
  const auto diameter = [](double angle) {
    return std::vector<TRealPoint>{{std::cos(angle), std::sin(angle)}, {-std::cos(angle), -std::sin(angle)}};
  };
  const auto square = [&](double angle) {
    const std::vector<TRealPoint> ends = diameter(angle);
    return squared_distance(ends[0], ends[1]);
  };
  const auto length = [&](double angle) {
    const std::vector<TRealPoint> ends = diameter(angle);
    return static_cast<double>(distance(ends[0], ends[1]));
  };
  for (const bool earlier_square_larger : {true, false}) {
    SCOPED_TRACE(earlier_square_larger ? "the earlier diameter's square larger" : "its square smaller");
    double first = 0;
    double second = 0;
    for (int k = 0; k < 1000 && second == 0; ++k) {
      first = 0.3 * k / 1000;
      for (int m = 0; m < 1000; ++m) {
        const double angle = 0.8 + 0.3 * m / 1000;
        if (length(angle) == length(first) && (square(angle) > square(first)) == earlier_square_larger &&
            square(angle) != square(first)) {
          second = angle;
          break;
        }
      }
    }
    ASSERT_NE(second, 0);
    // The earlier diameter (in scan order) first in index order, the other last, and a circle of
    // points 2^-40 inside between them.
    std::vector<TRealPoint> points = diameter(second);
    for (int i = 0; i < 998; ++i) {
      const double a = 6.283185307179586 * (i + 0.3) / 998;
      points.push_back({(1 - 0x1p-40) * std::cos(a), (1 - 0x1p-40) * std::sin(a)});
    }
    for (const TRealPoint& p : diameter(first)) points.push_back(p);
    const PointPair plain = plain_farthest_pair(points);
    ASSERT_EQ(plain.ia, 0);
    ASSERT_EQ(plain.ib, 1);
    const PointPair fast = fast_farthest_pair(points);
    EXPECT_EQ(fast.ia, 0);
    EXPECT_EQ(fast.ib, 1);
  }
}

// Full-size sets: the pruning at work, and the blocks of the scans filled.
std::vector<PointSet> large_sets() {
  std::vector<PointSet> sets;
  Random random(7);
  const int n = 3500;
  std::vector<TRealPoint> uniform, circle, grid, clusters, far;
  for (int i = 0; i < n; ++i) {
    uniform.push_back({1000 * random.unit(), 1000 * random.unit()});
    const double angle = 6.283185307179586 * i / n;
    circle.push_back({500 + 500 * std::cos(angle), 500 + 500 * std::sin(angle)});
    grid.push_back({static_cast<double>(i % 59), static_cast<double>(i / 59)});
    clusters.push_back(i % 2 == 0 ? TRealPoint{1, 2} : TRealPoint{7, 10});
    far.push_back({1e9 + random.unit(), -1e9 + random.unit()});
  }
  random.shuffle(circle);
  sets.push_back({"uniform 3500", uniform});
  sets.push_back({"circle 3500", circle});
  for (PointSet& set : cocircular_sets()) sets.push_back(std::move(set));
  sets.push_back({"grid 3500", grid});
  sets.push_back({"two repeated points 3500", clusters});
  sets.push_back({"far from the origin 3500", far});
  return sets;
}

// A scan's value, or the kind of the error it raised.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::optional<Kind> error;
};

template <class Scan>
auto outcome_of(Scan&& scan) -> Outcome<decltype(scan())> {
  try {
    return {scan(), std::nullopt};
  } catch (const FloatError& error) {
    return {std::nullopt, error.kind()};
  }
}

void expect_same_pair(const std::vector<TRealPoint>& points) {
  const auto plain = outcome_of([&] { return plain_farthest_pair(points); });
  const auto fast = outcome_of([&] { return fast_farthest_pair(points); });
  ASSERT_EQ(fast.error, plain.error);
  if (plain.value) {
    EXPECT_EQ(fast.value->ia, plain.value->ia);
    EXPECT_EQ(fast.value->ib, plain.value->ib);
  }
}

void expect_same_outside_point(const std::vector<TRealPoint>& points, const TCircle& circle) {
  const auto plain = outcome_of([&] { return plain_containsall(points, circle); });
  const auto fast = outcome_of([&] { return fast_containsall(points, circle); });
  EXPECT_EQ(fast.error, plain.error) << "circle (" << circle.center.x << ", " << circle.center.y << ") r "
                                     << circle.radius;
  EXPECT_EQ(fast.value, plain.value) << "circle (" << circle.center.x << ", " << circle.center.y << ") r "
                                     << circle.radius;
}

// Every circle that a search hands to containsall.
class CircleLog : public SearchObserver {
 public:
  void restarted(int, PointPair, const TCircle& circle) override { circles.push_back(circle); }
  void iterated(const SearchStep& step) override { circles.push_back(step.circle); }
  std::vector<TCircle> circles;
};

// Circles around the points: through a point, with that point just at the limit, a few units in
// the last place either way, radius 0, radii at the fast path's limit of 2^500 and beyond.
std::vector<TCircle> probe_circles(const std::vector<TRealPoint>& points, Random& random) {
  std::vector<TCircle> circles;
  if (points.empty()) return {TCircle{{0, 0}, 1}};
  for (int k = 0; k < 4; ++k) {
    const TRealPoint a = random.pick(points);
    const TRealPoint b = random.pick(points);
    const TRealPoint centre = k % 2 == 0 ? a : TRealPoint{a.x / 2 + b.x / 2, a.y / 2 + b.y / 2};
    const Extended exact = distance(b, centre);
    if (std::isinf(static_cast<double>(exact))) continue;
    const double through = static_cast<double>(exact);
    const double at_limit = static_cast<double>(exact - kContainmentTolerance);
    for (const double radius : {through, at_limit}) {
      for (int ulps = -2; ulps <= 2; ++ulps)
        circles.push_back({centre, std::max(0.0, ulps_away(radius, ulps))});
    }
    for (const double radius : {0.0, 0x1p500, std::nextafter(0x1p500, kMax), 1e300})
      circles.push_back({centre, radius});
  }
  return circles;
}

// What a search left: how it ended and the record, every double by its bits.
struct SearchResult {
  std::string end;
  std::vector<std::uint64_t> record;
};

SearchResult search_with(const std::vector<TRealPoint>& points, const Scans& scans) {
  ResultRecord record;
  record.resultcircle = TCircle{{-7, -8}, 9};
  SearchResult result;
  try {
    const SearchOutcome outcome = drawshape(points, record, scans);
    result.end = std::to_string(static_cast<int>(outcome.end)) + " " + outcome.message;
  } catch (const FloatError& error) {
    result.end = "float error " + std::to_string(static_cast<int>(error.kind()));
  }
  const auto bits = [&](double v) { result.record.push_back(std::bit_cast<std::uint64_t>(v)); };
  bits(record.resultcircle.center.x);
  bits(record.resultcircle.center.y);
  bits(record.resultcircle.radius);
  for (const TRealPoint& p : record.resulttriangle) {
    bits(p.x);
    bits(p.y);
  }
  result.record.push_back(static_cast<std::uint64_t>(record.resultcount));
  return result;
}

void expect_same_search(const std::vector<TRealPoint>& points) {
  const SearchResult plain = search_with(points, kPlainScans);
  const SearchResult fast = search_with(points, kFastScans);
  EXPECT_EQ(fast.end, plain.end);
  EXPECT_EQ(fast.record, plain.record);
}

TEST(FastScans, FindTheSamePairAsThePlainScan) {
  for (const PointSet& set : corpus()) {
    SCOPED_TRACE(set.name + ", " + std::to_string(set.points.size()) + " points");
    expect_same_pair(set.points);
  }
  for (const PointSet& set : large_sets()) {
    SCOPED_TRACE(set.name);
    expect_same_pair(set.points);
  }
}

TEST(FastScans, FindTheSameFirstOutsidePointAsThePlainLoop) {
  Random random(99);
  for (const PointSet& set : corpus()) {
    SCOPED_TRACE(set.name + ", " + std::to_string(set.points.size()) + " points");
    for (const TCircle& circle : probe_circles(set.points, random))
      expect_same_outside_point(set.points, circle);
  }
}

TEST(FastScans, FindTheSameFirstOutsidePointOnEveryCircleOfASearch) {
  std::vector<PointSet> sets = corpus();
  for (PointSet& set : large_sets()) sets.push_back(std::move(set));
  for (const PointSet& set : sets) {
    SCOPED_TRACE(set.name + ", " + std::to_string(set.points.size()) + " points");
    CircleLog log;
    ResultRecord record;
    try {
      drawshape(set.points, record, kPlainScans, &log);
    } catch (const std::exception&) {
      // The circles up to the failure are still worth comparing.
    }
    for (const TCircle& circle : log.circles) expect_same_outside_point(set.points, circle);
  }
}

TEST(FastScans, LeaveTheSameSearchResultBitForBit) {
  std::vector<PointSet> sets = corpus();
  for (PointSet& set : large_sets()) sets.push_back(std::move(set));
  for (const PointSet& set : sets) {
    SCOPED_TRACE(set.name + ", " + std::to_string(set.points.size()) + " points");
    expect_same_search(set.points);
  }
}

// Hand-made cases where a wrong shortcut would show.
TEST(FastScans, AgreeOnTheEdgesOfTheirShortcuts) {
  struct Case {
    const char* name;
    std::vector<TRealPoint> points;
  };
  const Case kCases[] = {
      {"no points", {}},
      {"one point", {{3, 4}}},
      // A pair whose double distance overflows, late in scan order.
      {"an overflow at the last pair", {{0, 0}, {1, 1}, {-1e308, 0}, {1e308, 0}}},
      {"an overflow by the diagonal only", {{-1e308, -1e308}, {1e308, 1e308}, {0, 0}}},
      {"the largest distance just below the overflow", {{-kMax / 2, 0}, {kMax / 2, 0}, {0, 1}}},
      // Distances equal as doubles, longer in extended, and the longer one later in scan order.
      {"longer extended distance later", {{0, 0}, {1, 0}, {1, 1e-9}, {0, 1e-9}}},
      {"subnormal extent", {{0, 0}, {kTiny, 0}, {0, 2 * kTiny}}},
      {"a tiny extent at magnitude 1", {{1, 0}, {1, 1e-300}, {1, 2e-300}}},
      {"every pair in one block tail",
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    expect_same_pair(c.points);
    Random random(1);
    for (const TCircle& circle : probe_circles(c.points, random)) expect_same_outside_point(c.points, circle);
    expect_same_search(c.points);
  }
}

// Points about the midpoint below which a distance rounds to a double inside the limit, on
// circles of radii from 1e-6 to 2^500: the double decision must be the exact one wherever it
// decides, and leave to it the points closer to the midpoint than its margin, an exact tie
// included.
TEST(FastScans, DecideNearTheLimitInDoubleAsTheExactDistanceDoes) {
  Random random(29);
  int decided[2] = {0, 0};
  int undecided = 0;
  const auto check = [&](const TRealPoint& point, const TCircle& circle) {
    const std::vector<TRealPoint> one = {point};
    const auto plain = outcome_of([&] { return plain_containsall(one, circle); });
    const int side = near_limit_side(point, circle);
    if (plain.error) {
      EXPECT_EQ(side, 0) << "a point whose exact distance overflows";
      return;
    }
    if (side == 0) {
      ++undecided;
      return;
    }
    EXPECT_EQ(side > 0, *plain.value == 0)
        << "point (" << point.x << ", " << point.y << "), circle (" << circle.center.x << ", "
        << circle.center.y << ") r " << circle.radius;
    ++decided[side > 0];
  };
  for (int k = 0; k < 3000; ++k) {
    const double radius = k % 10 == 0 ? std::ldexp(1 + random.unit(), 499)
                                      : std::pow(10.0, -6 + 30 * random.unit()) * (k % 3 == 0 ? 1e100 : 1);
    // The double just above the limit, the one below it, and the midpoint between them.
    const Extended limit = Extended{radius} + kContainmentTolerance;
    const double nearest = static_cast<double>(limit);
    const double above = Extended{nearest} > limit ? nearest : std::nextafter(nearest, kMax);
    const double below = std::nextafter(above, 0.0);
    const double half_step = (above - below) / 2;
    // A centre half a step from the origin puts a point on the x axis at the midpoint exactly.
    const TCircle circle{{half_step, 0}, radius};
    check({above, 0}, circle);
    check({ulps_away(above, random.below(5) - 2), 0}, circle);
    // Off the axis by up to 2^-26 of the radius: distances that exceed the midpoint by 2^-104 to
    // 2^-52 of it, those nearest to it decided only by the exact distance.
    for (int j = 0; j < 8; ++j) {
      const double off = std::ldexp(above * (1 + random.unit()), -26 - random.below(27));
      check({ulps_away(above, random.below(3) - 2), j % 2 == 0 ? off : -off}, circle);
    }
    // At a random angle about a centre anywhere, a few units in the last place about the limit.
    const TRealPoint centre{radius * 4 * random.signed_unit(), radius * 1e3 * random.signed_unit()};
    const double angle = 6.283185307179586 * random.unit();
    check({ulps_away(centre.x + above * std::cos(angle), random.below(7) - 3),
           ulps_away(centre.y + above * std::sin(angle), random.below(7) - 3)},
          TCircle{centre, radius});
  }
  // Beyond the double decision's bounds: a difference above 2^500, one whose exact distance
  // overflows.
  check({1e300, 0}, TCircle{{0, 0}, 1});
  check({1.5e308, 1.5e308}, TCircle{{0, 0}, 1});
  EXPECT_GT(decided[0], 1000);
  EXPECT_GT(decided[1], 1000);
  EXPECT_GT(undecided, 0);
}

TEST(FastScans, ThrowTheSameOverflowAsThePlainScans) {
  const std::vector<TRealPoint> points = {{0, 0}, {1, 1}, {1.5e308, 1.5e308}};
  EXPECT_EQ(outcome_of([&] { return fast_farthest_pair(points); }).error, Kind::Overflow);
  EXPECT_EQ(outcome_of([&] { return fast_containsall(points, TCircle{{0, 0}, 2}); }).error, Kind::Overflow);
  // The first point lies outside before the overflowing one is reached.
  EXPECT_EQ(outcome_of([&] { return fast_containsall(points, TCircle{{0, 0}, 0.5}); }).value, 1);
}

}  // namespace
}  // namespace zirkona
