#include "solver/scans.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include "solver/double_pair.h"
#include "solver/geometry.h"

// Why the fast scans give the plain scans' results.
//
// The estimate. For two points, s = dx*dx + dy*dy in double (dx, dy their double differences)
// estimates R, the exact sum of the squares of the exact differences. Each of its five operations
// rounds by at most 2^-53 of its result, or by at most 2^-1075 where that is subnormal, and a
// subtraction with a subnormal result is exact. So, unless an operation overflows (its result is
// then +inf, never NaN),
//     |s - R| <= 2^-50 R + 2^-1072.                                                        (1)
// The exact distance. D = distance() rounds four times by at most 2^-64 and never leaves the
// extended range, so D = sqrt(R) (1 +- 2^-62); its double d lies within 2^-53 of D while D is
// normal, and rounding is monotone everywhere.                                             (2)
//
// The pair scan. Let m be the pair with the largest estimate s_m. A pair q with d_q >= d_m has by
// (2) R_q >= R_m (1 - 2^-50), and by (1) s_q >= s_m (1 - 2^-47) as long as R_m is far above
// 2^-1072. The plain scan's winner, the first pair at the largest d, is such a pair, and so is
// every pair that ties with it; every other pair has d < d_m and cannot win. So the plain rule
// applied, in scan order, to any subsequence of the pairs that holds every pair with
// s >= s_m (1 - 2^-41) finds the same winner, and so does its form for any order of them: the
// largest d, and of the pairs at it the first in scan order. The running threshold, the largest
// estimate met so far less 2^-40 of it, never exceeds that bound. The bounds need an extent of at
// least 2^-400 (so R_m >= 2^-800 and d_m is normal) and coordinates of at most 2^500 (no estimate
// overflows; no distance does either, so the fast scan never throws where the plain one would
// not: sets beyond go the plain way, which throws where it must).
//
// The pruning. For any point c the ends i, j of a pair q satisfy sqrt(R_q) <= |i - c| + r_c, with
// r_c the largest distance from c. For any pair L, s_m >= s_L, so a pair q as above has
// sqrt(R_q) >= sqrt(R_L) (1 - 2^-47), and both its ends lie at least
// t = sqrt(R_L) (1 - 2^-47) - r_c from c. Double roots of the estimates are within 2^-50 of the
// true distances, so lower = sqrt(s_L) (1 - 2^-40) lies below sqrt(R_L) (1 - 2^-47) and
// reach (1 + 2^-40) above r_c, each by more than 2^-42 of itself, and near_end, their difference
// rounded once, is at most t. An end at |i - c| >= near_end has, by (1), s_i >=
// near_end^2 (1 - 2^-50) - 2^-1072, above near_end^2 (1 - 2^-40) computed as long as near_end is
// at least 2^-500; so the test s_i >= near_end^2 (1 - 2^-40) keeps both ends of every such q (below
// 2^-500 every point is kept). Only the pairs of the points it keeps are scanned.
//
// Windows around the antipodes. When many points survive the pruning (they lie on or near a
// circle about c), their pairs are not all scanned. With a = |i - c| and b = |j - c| (both at most
// r, the largest true distance from c) and phi the angle at c between them,
//     |i - j|^2 = a^2 + b^2 - 2ab cos(phi) <= max(a^2, a^2 + r^2 - 2ar cos(phi)),
// since the middle form is convex in b. Every pair q that matters has |i - j| >= lower (above),
// and lower > r >= a, so cos(phi) <= C_i = (a^2 + r^2 - lower^2) / (2ar): the direction of j lies
// within w of the direction opposite to i, where cos(w) = -cos(phi) >= -C_i, and so
// w <= (pi/2) * 2 sin(w/2) = (pi/2) sqrt(2 (1 - cos w)) <= (pi/2) sqrt(2 (1 + C_i)).
// C_i grows with a (its derivative is (a^2 - r^2 + lower^2) / (2 a^2 r) > 0), so a = r gives one
// width for every end: 1 + C = 2 - lower^2 / (2 r^2), positive since lower < 2r.
// Directions are measured by a pseudo-angle in [0, 4), P = base +- (u or v) / sqrt(2) for the unit
// direction (u, v): 0.5 + v/sqrt(2) right of c (|v| <= |u|, u > 0), 1.5 - u/sqrt(2) above,
// 2.5 - v/sqrt(2) left and 3.5 + u/sqrt(2) below. It is continuous, grows with the angle at a rate
// between 1/2 and 1/sqrt(2), and the opposite direction lies at P + 2 (mod 4); so
// |P_j - (P_i + 2)| <= w (mod 4). It is computed without a division as base +- g dy (or dx),
// g = 1/(sqrt(2) r), which for an end at a from c is off by at most (1 - a/r) / 2 plus rounding:
// by (1 - near_end / r) / 2 for the ends of the pairs that matter. Every other computed value here
// (r, C, the differences) is within a relative 2^-46 of its true value, or 2^-46 times the sum of
// its terms; the window is widened by (1 - near_end / r), by 2^-30 of those terms and by 2^-30 in
// P, which covers them many times over. Bucket b holds the ends whose P lies in [b, b + 1) / u
// (u buckets to a unit of P, a power of two, so that P u is exact): a pair that matters has its
// buckets within K = ceil(W u) of opposite (B/2 apart, B = 4u buckets, W the widened width), so
// each end of the buckets 0 to B/2 + K - 1 is paired with the ends of the buckets that its own
// window [P + 2 - W, P + 2 + W] meets (all 2K + 1 about the opposite one where K > 1), and that
// takes every such pair at least once, since when one end's bucket lies past B/2 + K - 1 the
// other's lies in 0 to B/2 + K - 1 and each end lies in the other's window. A window that reaches
// past the last bucket is cut there: the pairs it would take round the wrap have their other end
// in buckets 0 to 2K - 1, scanned too, whose windows reach no farther than B/2 + 3K - 1, short of
// the wrap while K <= B/8. Blocks of candidates may read past a window: more pairs do no harm.
// The pairs come in no useful order, so the plain rule is taken in its form for any order: the
// largest d, and of the pairs at it the first in scan order. A running threshold, as in the block
// scan below (the largest estimate of the pairs met before, less 2^-40 of it), leaves out pairs
// that cannot matter.
//
// containsall. With l = radius + tolerance (at least 1e-6, so 2^-1072 is negligible against l^2),
// an estimate s <= l^2 (1 - 2^-40), computed in double, gives by (1) R <= l^2 (1 - 2^-41), and by
// (2) d <= D (1 + 2^-53) < l (1 - 2^-43), below the extended limit: the point lies inside, and its
// distance cannot overflow. Every other point is decided in index order, most of them still in
// double, as follows.
//
// Near the limit. The plain rule finds a point outside when d > L, L = radius + tolerance in
// extended; d is a double, so exactly when d >= T, the smallest double above L, and since d is D
// rounded to nearest, when D > m, the midpoint of T and the double below it, or D = m with T even.
// By (2) D = S (1 +- 2^-62) with S = sqrt(R), so R >= m^2 (1 + 2^-58) gives D > m (outside) and
// R <= m^2 (1 - 2^-58) gives D < m (inside). R and m^2 are formed without loss: the differences
// split exactly into two doubles each (two-sum), the squares of their leading parts exactly into
// two doubles each (Dekker's product); the terms left are below 2^-51 of R and rounded once, so R
// is known within 2^-100 of itself, m^2 likewise. The difference R - m^2 is then computed within
// 2^-52 of itself plus 2^-98 of the larger of R and m^2, so a computed difference beyond 2^-57 m^2
// either way decides as above (the radius is at most 2^500, so m^2 is far from both ends of the
// double range). Only points closer than that to the midpoint, and points whose differences exceed
// 2^500 (where the products could overflow and the exact distance may), take the exact distance.

namespace zirkona {

namespace {

// Beyond this magnitude an estimate could overflow.
constexpr double kEstimateMaxCoordinate = 0x1p500;
// Below this extent of the set the absolute error of an estimate could matter.
constexpr double kEstimateMinExtent = 0x1p-400;
// The radii for which containsall's estimate cannot overflow.
constexpr double kEstimateMaxRadius = 0x1p500;
// The containment tolerance rounded to double (1e-6), within 2^-53 of it.
constexpr double kToleranceDouble = 0x1.0C6F7A0B5ED8Dp-20;
// The relative margin of every decision taken on estimates, far beyond their error of 2^-47.
constexpr double kMargin = 0x1p-40;
// Pairs, or points, whose estimates are computed at once (two at a time, in SSE2 where there is
// SSE2) before any is looked at. The pair operations round exactly as the scalar ones.
constexpr std::size_t kBlock = 8;
// Fewer ends than this are scanned pair by pair: building the windows would cost more.
constexpr std::size_t kWindowMinEnds = 256;
// The pairs near the threshold that the window scan holds before it takes their exact distances.
constexpr std::size_t kNearRoom = 128;
// The ends of a bucket, on average, where the ends lie evenly about c.
constexpr std::size_t kEndsPerBucket = 2;
// The window scan's candidates of an end whose estimates are computed at once.
constexpr std::size_t kWindowBlock = 4;
// An end's entry in the window scan: its bucket (below 2^14, as there are at most 2^15 ends), and
// whether its window reaches the bucket before the opposite one and the one after it.
constexpr unsigned kBeforeBit = 14;
constexpr unsigned kAfterBit = 15;
constexpr std::uint16_t kBucketMask = (1u << kBeforeBit) - 1;
// More ends than this are scanned pair by pair, so that an end's number and its bucket's fit 16
// bits.
constexpr std::size_t kWindowMaxEnds = std::size_t{1} << 15;
// The windows are used only when they hold at most this share of all pairs of ends: a pair in a
// window costs several times a pair of the block scan.
constexpr std::size_t kWindowShare = 8;
// The windows need lower to exceed the reach by this factor; below it they are wide anyway.
constexpr double kWindowMinLengthOverReach = 1 + 0x1p-8;
// The widening of every window, relative to its terms and absolute in the pseudo-angle.
constexpr double kWindowSlack = 0x1p-30;
// pi/2 rounded up.
constexpr double kHalfPiAbove = 0x1.921FB54442D19p0;
// The square root of 1/2, rounded to nearest.
constexpr double kRootHalf = 0x1.6A09E667F3BCDp-1;
// The pruning's least distance from c, below which it keeps every point.
constexpr double kPruningMinDistance = 0x1p-500;

// A value as two doubles whose sum is exact.
struct TwoDoubles {
  double high;
  double low;
};

// x * x exactly as two doubles, for |x| <= 2^996 (Dekker's product over a split into halves of 26
// and 27 bits, each of whose products is exact).
inline TwoDoubles exact_square(double x) {
  const double scaled = x * 134217729.0;  // 2^27 + 1
  const double upper = scaled - (scaled - x);
  const double lower = x - upper;
  const double square = x * x;
  return TwoDoubles{square, ((upper * upper - square) + 2 * upper * lower) + lower * lower};
}

// The estimate of the squared distance from (ax, ay) to (bx, by).
inline double estimate(double ax, double ay, double bx, double by) {
  const double dx = ax - bx;
  const double dy = ay - by;
  return dx * dx + dy * dy;
}

// The exact steps, shared by both forms of each scan.
inline double pair_distance(const TRealPoint& p, const TRealPoint& q) { return to_double(distance(p, q)); }

inline bool lies_outside(const TRealPoint& point, const TCircle& circle) {
  const double d = to_double(distance(point, circle.center));
  const Extended limit = Extended{circle.radius} + kContainmentTolerance;
  return limit < d;
}

// The plain scan's rule, shared by both forms: the exact distance of each pair considered, in
// scan order; strictly longer replaces, so of pairs at the same double distance the first stays.
struct LongestPair {
  double dlargest = 0;
  PointPair pair;

  void consider(std::span<const TRealPoint> points, std::int32_t i, std::int32_t j) {
    consider_distance(pair_distance(points[static_cast<std::size_t>(i)], points[static_cast<std::size_t>(j)]),
                      i, j);
  }
  // The same with the exact distance d of the pair computed beforehand.
  void consider_distance(double d, std::int32_t i, std::int32_t j) {
    if (d > dlargest) {
      dlargest = d;
      pair = PointPair{i, j};
    }
  }
};

// The plain rule for the fast scans, from the extended square of each pair's distance. The root
// and its rounding are monotone, so a square no larger than one met before gives a distance no
// larger than dlargest and cannot replace: on a circle, where thousands of pairs come near the
// longest, only the few that raise the largest square so far need the root. Only for sets whose
// distances cannot overflow (the fast scans' bounds), since the root is where it would.
struct LongestSquare {
  LongestPair longest;
  Extended square_bound = 0;  // the largest square met so far

  void consider(std::span<const TRealPoint> points, std::int32_t i, std::int32_t j) {
    consider_square(
        squared_distance(points[static_cast<std::size_t>(i)], points[static_cast<std::size_t>(j)]), i, j);
  }
  void consider_square(Extended square, std::int32_t i, std::int32_t j) {
    if (!(square > square_bound)) return;
    square_bound = square;
    longest.consider_distance(to_double(square_root(square)), i, j);
  }
};

// The plain scan's rule over the pairs that matter taken in any order: the largest distance
// rounded to double, and of the pairs at it the first in scan order, as the plain scan finds it.
// From the extended square of each pair's distance: the root and its rounding are monotone, so
// the largest square met so far (square_top) has its root at dlargest, and a pair whose square is
// not above it reaches at most dlargest; it needs its root only when it comes before the pair
// held in scan order, which could then tie with it. Only for sets whose distances cannot overflow
// (the fast scans' bounds), since the root is where it would.
struct LongestAnyOrder {
  double dlargest = 0;
  Extended square_top = 0;
  PointPair pair;

  // The pair (i, j), i < j, with the extended square of its distance.
  void consider_square(Extended square, std::int32_t i, std::int32_t j) {
    // One comparison of both indexes: which of the two comes first is as good as random.
    const bool earlier =
        (std::uint64_t{static_cast<std::uint32_t>(i)} << 32 | static_cast<std::uint32_t>(j)) <
        (std::uint64_t{static_cast<std::uint32_t>(pair.ia)} << 32 | static_cast<std::uint32_t>(pair.ib));
    if (square > square_top) {
      square_top = square;
      const double d = to_double(square_root(square));
      if (d > dlargest || earlier) {
        dlargest = d;
        pair = PointPair{i, j};
      }
    } else if (earlier && to_double(square_root(square)) == dlargest) {
      pair = PointPair{i, j};
    }
  }
};

struct Box {
  double minx, maxx, miny, maxy;
};

// Two running minima and maxima of (x, y) pairs, so that they do not wait for each other. As
// std::min and std::max would take them, in the same order of operands.
Box bounding_box(std::span<const TRealPoint> points) {
  using namespace double_pair;
  Pair low[2] = {load(points[0]), load(points[0])};
  Pair high[2] = {low[0], low[0]};
  std::size_t k = 0;
  for (; k + 2 <= points.size(); k += 2) {
    for (std::size_t lane = 0; lane < 2; ++lane) {
      const Pair p = load(points[k + lane]);
      low[lane] = minimum(p, low[lane]);
      high[lane] = maximum(p, high[lane]);
    }
  }
  if (k < points.size()) {
    const Pair p = load(points[k]);
    low[0] = minimum(p, low[0]);
    high[0] = maximum(p, high[0]);
  }
  alignas(16) double lows_out[2];
  alignas(16) double highs_out[2];
  store(lows_out, minimum(low[1], low[0]));
  store(highs_out, maximum(high[1], high[0]));
  return Box{lows_out[0], highs_out[0], lows_out[1], highs_out[1]};
}

// The largest estimate from (x, y), over four running maxima (two points at a time) that do not
// wait for each other.
double largest_estimate(std::span<const TRealPoint> points, double x, double y) {
  using namespace double_pair;
  const Pair from = load(TRealPoint{x, y});
  Pair largest[2] = {both(-1), both(-1)};
  std::size_t k = 0;
  for (; k + 4 <= points.size(); k += 4) {
    for (std::size_t lane = 0; lane < 2; ++lane) {
      const Pair d0 = sub(load(points[k + 2 * lane]), from);
      const Pair d1 = sub(load(points[k + 2 * lane + 1]), from);
      const Pair q0 = mul(d0, d0);
      const Pair q1 = mul(d1, d1);
      largest[lane] = maximum(add(lows(q0, q1), highs(q0, q1)), largest[lane]);
    }
  }
  alignas(16) double lanes[2];
  store(lanes, maximum(largest[1], largest[0]));
  double square = std::max(lanes[0], lanes[1]);
  for (; k < points.size(); ++k) square = std::max(square, estimate(points[k].x, points[k].y, x, y));
  return square;
}

// The index of the point with the largest estimate from (x, y), and that estimate.
struct Farthest {
  std::size_t index = 0;
  double square = -1;
};

Farthest farthest_from(std::span<const TRealPoint> points, double x, double y) {
  const double square = largest_estimate(points, x, y);
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (estimate(points[k].x, points[k].y, x, y) == square) return Farthest{k, square};
  }
  return Farthest{};
}

// Whether the windows below can pay at all: enough ends, not too many for their fields, and pairs
// that matter clearly longer than the reach, so that the windows are narrow. Then near_end exceeds
// 2^-8 of the reach, which is at least half the extent, so it is above 2^-500 and the pruning has
// left out every point at c, whose estimate is 0.
bool windows_may_pay(std::size_t count, double reach, double lower) {
  const double r = reach * (1 + kMargin);
  return count >= kWindowMinEnds && count <= kWindowMaxEnds && lower >= r * kWindowMinLengthOverReach;
}

// The window scan (see the top of the file) over the points `ends` (`count` indexes, ascending,
// or null for all of them) about
// c = (cx, cy), where no point lies farther from c than `reach` (up to the estimates' error),
// every pair that matters is at least `lower` long and each of its ends at least `near_end` from
// c. Only for sets that windows_may_pay() lets through.
class WindowScan {
 public:
  WindowScan(const TRealPoint* end_points, const std::int32_t* ends, std::size_t count, double cx, double cy,
             double reach, double lower, double near_end)
      : end_points_(end_points),
        ends_(ends),
        count_(count),
        cx_(cx),
        cy_(cy),
        r_(reach * (1 + kMargin)),
        lower_(lower),
        near_end_(near_end) {
    while (bucket_count_ * kEndsPerBucket < count_) bucket_count_ *= 2;
    per_unit_ = static_cast<double>(bucket_count_ / 4);
  }

  // Applies the plain rule to every pair of ends whose estimate reaches the running threshold, in
  // any order, into `exact`. False, with `exact` untouched, when the windows would not pay.
  bool run(double long_square, LongestAnyOrder& exact) {
    if (!narrow()) return false;
    place_ends();
    fill_buckets();
    if (!pays()) return false;
    scan(long_square, exact);
    return true;
  }

 private:
  const TRealPoint& at(std::size_t k) const { return end_points_[k]; }
  std::int32_t index(std::size_t k) const { return ends_ ? ends_[k] : static_cast<std::int32_t>(k); }

  // The half-width of every window about the opposite direction in the pseudo-angle, one for all
  // ends, and the buckets it reaches on either side; false when it reaches round the circle.
  bool narrow() {
    const double slack = kWindowSlack * ((2 * r_ * r_ + lower_ * lower_) / (2 * r_ * r_) + 1);
    const double versine = std::max(0.0, 2 - lower_ * lower_ / (2 * r_ * r_) + slack);
    const double angle = kHalfPiAbove * std::sqrt(2 * versine) * (1 + kWindowSlack) + kWindowSlack;
    // Each end's pseudo-angle is off by at most half its shortfall from r, and by rounding.
    const double spread = near_end_ > 0 ? 1 - near_end_ / r_ : 1;
    width_ = (angle + spread + kWindowSlack) * per_unit_;
    if (!(width_ < static_cast<double>(bucket_count_ / 8))) return false;
    reach_ = static_cast<std::size_t>(width_) + 1;
    return 2 * reach_ + 1 < bucket_count_;
  }

  // Each end's entry, and the number of ends in each bucket. No end lies at c itself, which has no
  // direction (see windows_may_pay). Two ends at a time, without branches: the quadrants of a
  // circle's points in index order are as good as random.
  void place_ends() {
    using namespace double_pair;
    // One room, in 16 bits since there are at most 2^15 ends, first touched as it is used: each
    // end's entry (and one more), the ends in the order of their buckets (and a block more), and
    // the bounds of the buckets, of the windows' ends past the last one, and one more at the front
    // (see fill_buckets).
    const std::size_t bounds_size = bucket_count_ + 2 * reach_ + 2;
    room_.reset(new std::uint16_t[(count_ + 1) + (count_ + kWindowBlock) + bounds_size]);
    bucket_ = room_.get();
    order_ = bucket_ + count_ + 1;
    bounds_ = order_ + count_ + kWindowBlock;
    std::fill(bounds_, bounds_ + bounds_size, std::uint16_t{0});
    const Pair centre_x = both(cx_);
    const Pair centre_y = both(cy_);
    const Pair zero = both(0.0);
    // Positions in buckets: the pseudo-angle times per_unit_, a power of two, taken into its terms,
    // which gives the very same values.
    const Pair scale = both(kRootHalf / r_ * per_unit_);
    const Pair half_unit = both(0.5 * per_unit_);
    const Pair unit = both(per_unit_);
    const Pair two_units = both(2 * per_unit_);
    // The largest position below the last bucket's end.
    const Pair last = both(std::nextafter(static_cast<double>(bucket_count_), 0.0));
    // Where the windows reach more than one bucket either way, every one reaches reach_ of them;
    // else each end's reaches the bucket to a side only where its position lies within the width
    // of that side of its bucket (then the position less the bucket's start is exact).
    const Pair width = both(reach_ > 1 ? static_cast<double>(bucket_count_) : width_);
    const Pair before_bit = both(static_cast<double>(1u << kBeforeBit));
    const Pair after_bit = both(static_cast<double>(1u << kAfterBit));
    for (std::size_t k = 0; k < count_; k += 2) {
      const std::size_t second = k + 1 < count_ ? k + 1 : k;
      const Pair p0 = load(at(k));
      const Pair p1 = load(at(second));
      const Pair dx = sub(lows(p0, p1), centre_x);
      const Pair dy = sub(highs(p0, p1), centre_y);
      // Right or left of c (|dy| <= |dx|), else above or below; the first of the two (right,
      // above), else the second.
      const Pair across = at_most(magnitude(dy), magnitude(dx));
      const Pair first = bits_or(bits_and(across, above(dx, zero)), bits_and_not(across, above(dy, zero)));
      const Pair along = bits_or(bits_and(across, dy), bits_and_not(across, dx));
      const Pair base = add(add(half_unit, bits_and_not(across, unit)), bits_and_not(first, two_units));
      const Pair flip = bits_and(bits_xor(across, first), both(-0.0));
      const Pair position = minimum(maximum(add(base, bits_xor(mul(scale, along), flip)), zero), last);
      const Pair start = truncated(position);
      const Pair offset = sub(position, start);
      // The entry, exact as a double: the bucket and the reaches of the window.
      const Pair entry = add(add(start, bits_and(above(width, offset), before_bit)),
                             bits_and(at_most(both(1.0), add(offset, width)), after_bit));
      int entry0 = 0;
      int entry1 = 0;
      to_ints(entry, entry0, entry1);
      // Both lanes written (there is room for one more), the second counted only when it is an end.
      bucket_[k] = static_cast<std::uint16_t>(entry0);
      bucket_[k + 1] = static_cast<std::uint16_t>(entry1);
      ++bounds_[(entry0 & kBucketMask) + 1u];
      bounds_[(entry1 & kBucketMask) + 1u] =
          static_cast<std::uint16_t>(bounds_[(entry1 & kBucketMask) + 1u] + (second - k));
    }
  }

  // The ends of each bucket side by side: bucket b is order_[start_[b], start_[b + 1]); the windows
  // that reach past the last bucket end there (see the top of the file).
  void fill_buckets() {
    for (std::size_t b = 1; b <= bucket_count_; ++b) {
      fullest_ = std::max<std::size_t>(fullest_, bounds_[b]);
      bounds_[b] = static_cast<std::uint16_t>(bounds_[b] + bounds_[b - 1]);
    }
    // bounds_[b + 1] is now the end of bucket b; filled from the back, it becomes its start.
    for (std::size_t k = count_; k-- > 0;)
      order_[--bounds_[(bucket_[k] & kBucketMask) + 1u]] = static_cast<std::uint16_t>(k);
    start_ = bounds_ + 1;
    for (std::size_t b = bucket_count_; b <= bucket_count_ + 2 * reach_; ++b)
      start_[b] = static_cast<std::uint16_t>(count_);
    // Whole blocks read past a window's end: any ends will do there.
    for (std::size_t slot = count_; slot < count_ + kWindowBlock; ++slot) order_[slot] = 0;
  }

  // The first slot of the window of bucket b, and its end; and those of an end's own window, from
  // its entry in bucket_.
  std::uint32_t window_from(std::size_t b) const { return start_[b + bucket_count_ / 2 - reach_]; }
  std::uint32_t window_to(std::size_t b) const { return start_[b + bucket_count_ / 2 + reach_ + 1]; }
  std::uint32_t end_window_from(std::uint16_t entry) const {
    return start_[(entry & kBucketMask) + bucket_count_ / 2 - reach_ + 1 - (entry >> kBeforeBit & 1u)];
  }
  std::uint32_t end_window_to(std::uint16_t entry) const {
    return start_[(entry & kBucketMask) + bucket_count_ / 2 + reach_ + (entry >> kAfterBit & 1u)];
  }
  // The buckets scanned: with their windows they hold every pair that matters (see the top).
  std::size_t scanned_buckets() const { return bucket_count_ / 2 + reach_; }

  // Whether the windows pay: the blocks they read, against all pairs. Counted only when a bound by
  // the fullest bucket does not settle it already.
  bool pays() const {
    const std::size_t work_limit = count_ * (count_ - 1) / 2 / kWindowShare;
    const std::size_t ends = start_[scanned_buckets()];
    if (ends * ((2 * reach_ + 1) * fullest_ + kWindowBlock) <= work_limit) return true;
    std::size_t work = 0;
    for (std::size_t b = 0; b < scanned_buckets(); ++b)
      work += (start_[b + 1] - start_[b]) * (window_to(b) - window_from(b) + kWindowBlock);
    return work <= work_limit;
  }

  // The pairs of each end of the scanned buckets with the ends of its bucket's window, a block at
  // a time: estimates, and the plain rule for those that come near the largest estimate so far.
  void scan(double long_square, LongestAnyOrder& exact) const {
    using namespace double_pair;
    double longest = long_square;
    double threshold = longest - longest * kMargin;
    // The pairs near the threshold of many ends, then their extended squares one after the other:
    // the estimates do not wait for them.
    struct Near {
      std::uint16_t end;
      std::uint16_t other;
      double square;
    };
    std::array<Near, kNearRoom> near_pairs;
    std::size_t held = 0;
    const auto settle = [&] {
      for (const Near& pair : std::span<const Near>(near_pairs.data(), held)) {
        if (!(pair.square >= threshold)) continue;
        const std::int32_t i = index(pair.end);
        const std::int32_t j = index(pair.other);
        exact.consider_square(squared_distance(at(pair.end), at(pair.other)), std::min(i, j), std::max(i, j));
      }
      held = 0;
    };
    const std::uint32_t scanned = start_[scanned_buckets()];
    for (std::uint32_t slot = 0; slot < scanned; ++slot) {
      const std::uint16_t end = order_[slot];
      const Pair point = load(at(end));
      const std::uint16_t entry = bucket_[end];
      const std::uint32_t to = end_window_to(entry);
      for (std::uint32_t from = end_window_from(entry); from < to; from += kWindowBlock) {
        alignas(16) double squares[kWindowBlock];
        const Pair near_square = both(threshold);
        int near = 0;
        for (std::size_t t = 0; t < kWindowBlock; t += 2) {
          const Pair d0 = sub(load(at(order_[from + t])), point);
          const Pair d1 = sub(load(at(order_[from + t + 1])), point);
          const Pair q0 = mul(d0, d0);
          const Pair q1 = mul(d1, d1);
          const Pair square = add(lows(q0, q1), highs(q0, q1));
          store(&squares[t], square);
          near |= mask_at_least(square, near_square) << t;
        }
        for (; near != 0; near &= near - 1) {
          const auto t = static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(near)));
          near_pairs[held++] = Near{end, order_[from + t], squares[t]};
          // Rarely: the threshold is on the way of every block.
          if (squares[t] > longest) {
            longest = squares[t];
            threshold = longest - longest * kMargin;
          }
        }
        if (held > kNearRoom - kWindowBlock) settle();
      }
    }
    settle();
  }

  const TRealPoint* end_points_;
  const std::int32_t* ends_;  // null when every point is an end
  std::size_t count_;
  double cx_, cy_;
  double r_;  // at least the largest true distance from c
  double lower_;
  double near_end_;
  std::size_t bucket_count_ = 8;
  double per_unit_ = 2;      // buckets per unit of the pseudo-angle, a power of two
  double width_ = 0;         // the half-width of every window, in buckets
  std::size_t reach_ = 0;    // the buckets of a window on either side of the opposite one
  std::size_t fullest_ = 0;  // the most ends of a bucket
  std::unique_ptr<std::uint16_t[]> room_;
  std::uint16_t* bucket_ = nullptr;
  std::uint16_t* order_ = nullptr;
  std::uint16_t* bounds_ = nullptr;
  std::uint16_t* start_ = nullptr;
};

// A long pair to measure against, about c, the centre of the box: `reach` is the largest estimated
// distance from c, `long_square` the estimate of the pair of the point that far and the point
// farthest from that one, `lower` the length below which no pair can matter, and `near_end` the
// distance from c within which no end of such a pair lies (0 when there is none to tell).
struct LongPair {
  double cx, cy;
  double reach;
  double long_square;
  double lower;
  double near_end;
};

LongPair long_pair_about(std::span<const TRealPoint> points, const Box& box) {
  LongPair measure;
  measure.cx = (box.minx + box.maxx) / 2;
  measure.cy = (box.miny + box.maxy) / 2;
  const Farthest from_centre = farthest_from(points, measure.cx, measure.cy);
  const TRealPoint& end = points[from_centre.index];
  measure.long_square = largest_estimate(points, end.x, end.y);
  measure.reach = std::sqrt(from_centre.square);
  measure.lower = std::sqrt(measure.long_square) * (1 - kMargin);
  measure.near_end = std::max(0.0, measure.lower - measure.reach * (1 + kMargin));
  return measure;
}

// The points that can be an end of a pair that matters, by the pruning, in index order.
// While every point is kept, the list is the points' own indexes and its room stays untouched.
struct PossibleEnds {
  std::unique_ptr<std::int32_t[]> room;
  std::size_t count = 0;
  bool all = false;  // every point, with nothing written to the room yet

  // Null for every point.
  const std::int32_t* indexes() const { return all ? nullptr : room.get(); }
  std::span<const std::int32_t> list() {
    if (all) std::iota(room.get(), room.get() + count, 0);
    all = false;
    return {room.get(), count};
  }
};

PossibleEnds possible_ends(std::span<const TRealPoint> points, const LongPair& measure) {
  // Estimates from c below this cannot belong to an end; none when near_end is too small to square.
  const double near_square = measure.near_end * measure.near_end;
  const double least = measure.near_end >= kPruningMinDistance ? near_square - near_square * kMargin : -1;
  // Room for all of them, left uninitialised: pages of it that stay unused are never touched.
  PossibleEnds ends{std::unique_ptr<std::int32_t[]>(new std::int32_t[points.size()])};
  std::int32_t* const room = ends.room.get();
  const auto keep = [&](std::size_t k) {
    return estimate(points[k].x, points[k].y, measure.cx, measure.cy) >= least ? std::size_t{1} : 0;
  };
  std::size_t kept = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    // Written once a point has been left out, kept when it counts: no branch on the test.
    if (kept != k) room[kept] = static_cast<std::int32_t>(k);
    kept += keep(k);
  }
  ends.count = kept;
  ends.all = kept == points.size();
  if (!ends.all) {
    // The points before the first one left out, which the loop did not write.
    std::size_t leading = 0;
    while (keep(leading) != 0) ++leading;
    std::iota(room, room + leading, 0);
  }
  return ends;
}

// The pairs of the ends in scan order: estimates a block at a time, the exact distance for each
// pair whose estimate comes near the largest one so far.
PointPair block_pair_scan(std::span<const TRealPoint> points, std::span<const std::int32_t> ends,
                          double long_square) {
  const std::size_t count = ends.size();
  // The ends' coordinates side by side, for two at a time. NaN padding gives the last block
  // estimates that are never near.
  std::vector<double> xs(count + kBlock, std::numeric_limits<double>::quiet_NaN());
  std::vector<double> ys(count + kBlock, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t k = 0; k < count; ++k) {
    xs[k] = points[static_cast<std::size_t>(ends[k])].x;
    ys[k] = points[static_cast<std::size_t>(ends[k])].y;
  }
  double longest = long_square;
  double threshold = longest - longest * kMargin;
  LongestSquare exact;
  for (std::size_t a = 0; a + 1 < count; ++a) {
    const double_pair::Pair ax = double_pair::both(xs[a]);
    const double_pair::Pair ay = double_pair::both(ys[a]);
    for (std::size_t b = a + 1; b < count; b += kBlock) {
      alignas(16) std::array<double, kBlock> s;
      const double_pair::Pair near_square = double_pair::both(threshold);
      int near = 0;
      for (std::size_t t = 0; t < kBlock; t += 2) {
        using namespace double_pair;
        const Pair dx = sub(ax, load(&xs[b + t]));
        const Pair dy = sub(ay, load(&ys[b + t]));
        const Pair square = add(mul(dx, dx), mul(dy, dy));
        store(&s[t], square);
        near |= mask_at_least(square, near_square);
      }
      if (near == 0) continue;
      const std::size_t last = std::min(kBlock, count - b);
      for (std::size_t t = 0; t < last; ++t) {
        if (!(s[t] >= threshold)) continue;
        if (s[t] > longest) {
          longest = s[t];
          threshold = longest - longest * kMargin;
        }
        exact.consider(points, ends[a], ends[b + t]);
      }
    }
  }
  return exact.longest.pair;
}

// containsall's decision for points near the limit (see the top of the file): the side of the
// midpoint m below which a distance rounds to a double inside, for one point or two at a time.
class NearLimit {
 public:
  explicit NearLimit(const TCircle& circle) : centre_(circle.center) {
    const Extended limit = Extended{circle.radius} + kContainmentTolerance;
    const double nearest = to_double(limit);
    const double above = Extended{nearest} > limit ? nearest : std::nextafter(nearest, kInfinity);
    const double below = std::nextafter(above, 0.0);
    // m = below + step / 2, so m^2 = below^2 + below * step + step^2 / 4, the last two exact.
    const double step = above - below;
    const TwoDoubles square = exact_square(below);
    midpoint_square_ = square.high;
    midpoint_square_low_ = square.low + below * step + step * step / 4;
    margin_ = midpoint_square_ * 0x1p-57;
  }

  // 1 when `point` lies outside, -1 when inside, 0 when only the exact distance can tell.
  int side(const TRealPoint& point) const {
    using namespace double_pair;
    const Sides sides = sides_of(both(point.x), both(point.y));
    return (sides.outside & 1) != 0 ? 1 : (sides.inside & 1) != 0 ? -1 : 0;
  }

  // For two points at once, (x0, x1) and (y0, y1): bit 0 for the first, bit 1 for the second.
  struct Sides {
    int outside;
    int inside;
  };
  Sides sides_of(double_pair::Pair x, double_pair::Pair y) const {
    using namespace double_pair;
    const Pair zero = both(0);
    // u + v exactly as the rounded sum and `low` (two-sum), and u * u as the rounded square and
    // `low` (as exact_square).
    const auto pair_two_sum = [](Pair u, Pair v, Pair& low) {
      const Pair sum = add(u, v);
      const Pair v_part = sub(sum, u);
      low = add(sub(u, sub(sum, v_part)), sub(v, v_part));
      return sum;
    };
    const auto pair_square = [](Pair u, Pair& low) {
      const Pair scaled = mul(u, both(134217729.0));
      const Pair upper = sub(scaled, sub(scaled, u));
      const Pair lower = sub(u, upper);
      const Pair square = mul(u, u);
      low = add(add(sub(mul(upper, upper), square), mul(add(upper, upper), lower)), mul(lower, lower));
      return square;
    };
    Pair dx_low, dy_low, x2_low, y2_low, sum_low;
    const Pair dx = pair_two_sum(x, sub(zero, both(centre_.x)), dx_low);
    const Pair dy = pair_two_sum(y, sub(zero, both(centre_.y)), dy_low);
    const Pair bound = both(kEstimateMaxCoordinate);
    const int bounded = mask_at_least(bound, magnitude(dx)) & mask_at_least(bound, magnitude(dy));
    const Pair x2 = pair_square(dx, x2_low);
    const Pair y2 = pair_square(dy, y2_low);
    const Pair sum = pair_two_sum(x2, y2, sum_low);
    const Pair cross = add(mul(dx, dx_low), mul(dy, dy_low));
    const Pair small = sub(add(add(add(add(sum_low, x2_low), y2_low), add(cross, cross)),
                               add(mul(dx_low, dx_low), mul(dy_low, dy_low))),
                           both(midpoint_square_low_));
    const Pair difference = add(sub(sum, both(midpoint_square_)), small);
    return Sides{mask_greater(difference, both(margin_)) & bounded,
                 mask_greater(both(-margin_), difference) & bounded};
  }

 private:
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();
  TRealPoint centre_;
  double midpoint_square_ = 0;
  double midpoint_square_low_ = 0;
  double margin_ = 0;
};

}  // namespace

PointPair plain_farthest_pair(std::span<const TRealPoint> points) {
  const auto n = static_cast<std::int32_t>(points.size());
  LongestPair longest;
  for (std::int32_t i = 0; i <= n - 2; ++i) {
    for (std::int32_t j = i + 1; j <= n - 1; ++j) longest.consider(points, i, j);
  }
  return longest.pair;
}

PointPair fast_farthest_pair(std::span<const TRealPoint> points) {
  if (points.size() < 2) return PointPair{};
  // Whether the estimate's bounds hold for this set. When all points coincide every distance is
  // 0, and no pair beats the first.
  const Box box = bounding_box(points);
  if (box.minx == box.maxx && box.miny == box.maxy) return PointPair{};
  const double magnitude = std::max({-box.minx, box.maxx, -box.miny, box.maxy});
  const double extent = std::max(box.maxx - box.minx, box.maxy - box.miny);
  if (!(magnitude <= kEstimateMaxCoordinate && extent >= kEstimateMinExtent))
    return plain_farthest_pair(points);

  const LongPair measure = long_pair_about(points, box);
  PossibleEnds possible = possible_ends(points, measure);
  // Sets on or near a circle about c: only the pairs of each end's window, over the ends' points
  // side by side (the points themselves when every point is an end).
  if (windows_may_pay(possible.count, measure.reach, measure.lower)) {
    std::vector<TRealPoint> gathered;
    if (!possible.all) {
      gathered.reserve(possible.count);
      for (const std::int32_t k : possible.list()) gathered.push_back(points[static_cast<std::size_t>(k)]);
    }
    LongestAnyOrder windowed;
    if (WindowScan(possible.all ? points.data() : gathered.data(), possible.indexes(), possible.count,
                   measure.cx, measure.cy, measure.reach, measure.lower, measure.near_end)
            .run(measure.long_square, windowed))
      return windowed.pair;
  }
  return block_pair_scan(points, possible.list(), measure.long_square);
}

int near_limit_side(const TRealPoint& point, const TCircle& circle) { return NearLimit(circle).side(point); }

std::int64_t plain_containsall(std::span<const TRealPoint> points, const TCircle& circle) {
  const auto n = static_cast<std::int32_t>(points.size());
  for (std::int32_t i = 0; i < n; ++i) {
    if (lies_outside(points[static_cast<std::size_t>(i)], circle)) return i;
  }
  return -1;
}

std::int64_t fast_containsall(std::span<const TRealPoint> points, const TCircle& circle) {
  if (!(circle.radius <= kEstimateMaxRadius)) return plain_containsall(points, circle);
  // Estimates up to this lie inside.
  const double limit = circle.radius + kToleranceDouble;
  const double inside = limit * limit - limit * limit * kMargin;
  const auto n = static_cast<std::int32_t>(points.size());
  const auto at = [points](std::int32_t i) -> const TRealPoint& {
    return points[static_cast<std::size_t>(i)];
  };
  const NearLimit near(circle);

  // Blocks of points: a bit for each one whose estimate is beyond `inside`; for those, the
  // decision near the limit, and the exact test where it cannot tell, in index order.
  const double_pair::Pair centre = double_pair::load(circle.center);
  const double_pair::Pair inside2 = double_pair::both(inside);
  const std::int32_t blocks_end = n - n % static_cast<std::int32_t>(kBlock);
  for (std::int32_t first = 0; first < blocks_end; first += static_cast<std::int32_t>(kBlock)) {
    int beyond = 0;
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(kBlock); k += 2) {
      // Two points (x, y) at once: their squared differences, then the sums of each.
      using namespace double_pair;
      const Pair d0 = sub(load(at(first + k)), centre);
      const Pair d1 = sub(load(at(first + k + 1)), centre);
      const Pair q0 = mul(d0, d0);
      const Pair q1 = mul(d1, d1);
      const Pair s = add(lows(q0, q1), highs(q0, q1));
      beyond |= mask_not_at_most(s, inside2) << k;
    }
    if (beyond == 0) continue;
    int outside = 0;
    int decided = 0;
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(kBlock); k += 2) {
      using namespace double_pair;
      const Pair p0 = load(at(first + k));
      const Pair p1 = load(at(first + k + 1));
      const NearLimit::Sides sides = near.sides_of(lows(p0, p1), highs(p0, p1));
      outside |= sides.outside << k;
      decided |= (sides.outside | sides.inside) << k;
    }
    for (std::int32_t k = 0; beyond != 0; ++k, beyond >>= 1, outside >>= 1, decided >>= 1) {
      if ((beyond & 1) == 0) continue;
      if ((decided & 1) != 0 ? (outside & 1) != 0 : lies_outside(at(first + k), circle)) return first + k;
    }
  }
  for (std::int32_t i = blocks_end; i < n; ++i) {
    const TRealPoint& p = at(i);
    if (estimate(p.x, p.y, circle.center.x, circle.center.y) <= inside) continue;
    const int side = near.side(p);
    if (side != 0 ? side > 0 : lies_outside(p, circle)) return i;
  }
  return -1;
}

const Scans& build_scans() {
  if constexpr (ZIRKONA_PLAIN_SCANS) {
    return kPlainScans;
  } else {
    return kFastScans;
  }
}

}  // namespace zirkona
