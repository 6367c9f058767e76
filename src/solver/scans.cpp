#include "solver/scans.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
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
// s >= s_m (1 - 2^-41) finds the same winner. The running threshold, the largest estimate met so
// far less 2^-40 of it, never exceeds that bound. The bounds need an extent of at least 2^-400
// (so R_m >= 2^-800 and d_m is normal) and coordinates of at most 2^500 (no estimate overflows;
// no distance does either, so the fast scan never throws where the plain one would not: sets
// beyond go the plain way, which throws where it must).
//
// The pruning. For any point c the ends i, j of a pair q satisfy sqrt(R_q) <= |i - c| + r_c, with
// r_c the largest distance from c. For any pair L, s_m >= s_L, so a pair q as above has
// sqrt(R_q) >= sqrt(R_L) (1 - 2^-47). Double roots of the estimates are within 2^-50 and 2^-536
// of the true distances; so the test (|i - c| + r_c) (1 + 2^-40) >= |L| (1 - 2^-40) on computed
// values keeps both ends of every such q. Only the pairs of the points it keeps are scanned.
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
// Directions are measured by a pseudo-angle p in [0, 4) (one division, no trigonometry) that
// never grows faster than the angle and takes the opposite direction to p + 2; so
// |p_j - (p_i + 2)| <= w (mod 4). Every computed value here (r, C, p) is within a relative 2^-46
// of its true value, or 2^-46 times the sum of its terms; the window is widened by 2^-30 of those
// terms and by 2^-30 in p, which covers them many times over. Each window is read from buckets of
// p; each point's candidates are taken in index order, so the pairs are looked at in scan order,
// under a running threshold as in the block scan below: the largest estimate of the pairs met
// before, less 2^-40 of it.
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
// More ends than this are scanned pair by pair, so that a bucket's number and a window's size in
// buckets fit 16 bits (there are never more than twice as many buckets as ends).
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

struct Box {
  double minx, maxx, miny, maxy;
};

Box bounding_box(std::span<const TRealPoint> points) {
  Box box{points[0].x, points[0].x, points[0].y, points[0].y};
  for (const TRealPoint& p : points) {
    box.minx = std::min(box.minx, p.x);
    box.maxx = std::max(box.maxx, p.x);
    box.miny = std::min(box.miny, p.y);
    box.maxy = std::max(box.maxy, p.y);
  }
  return box;
}

// The index of the point with the largest estimate from (x, y), and that estimate.
struct Farthest {
  std::size_t index = 0;
  double square = -1;
};

Farthest farthest_from(std::span<const TRealPoint> points, double x, double y) {
  // The largest estimate first, over four running maxima that do not wait for each other, then
  // the first point that has it.
  double largest[4] = {-1, -1, -1, -1};
  std::size_t k = 0;
  for (; k + 4 <= points.size(); k += 4) {
    for (std::size_t lane = 0; lane < 4; ++lane)
      largest[lane] = std::max(largest[lane], estimate(points[k + lane].x, points[k + lane].y, x, y));
  }
  for (; k < points.size(); ++k) largest[0] = std::max(largest[0], estimate(points[k].x, points[k].y, x, y));
  const double square = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
  for (k = 0; k < points.size(); ++k) {
    if (estimate(points[k].x, points[k].y, x, y) == square) return Farthest{k, square};
  }
  return Farthest{};
}

// The direction of (dx, dy), not both zero, as a pseudo-angle in [0, 4): 0 along +x, 1 along +y,
// 2 along -x, 3 along -y, in between by t = |dy| / (|dx| + |dy|): t, 2 - t, 2 + t and 4 - t in
// the four quadrants. It grows with the angle, at a rate between 1/2 and 1, and the opposite
// direction lies at +2 (mod 4). Without branches: the quadrants of a circle's points in index
// order are as good as random.
double pseudo_angle(double dx, double dy) {
  const double t = std::fabs(dy) / (std::fabs(dx) + std::fabs(dy));
  const bool left = dx < 0;
  const bool below = dy < 0;
  const double base = left ? 2.0 : (below ? 4.0 : 0.0);
  return left == below ? base + t : base - t;
}

// Whether the windows below can pay at all: enough ends, not too many for their fields, and pairs
// that matter clearly longer than the reach, so that the windows are narrow.
bool windows_may_pay(std::size_t count, double reach, double lower) {
  const double r = reach * (1 + kMargin);
  return count >= kWindowMinEnds && count <= kWindowMaxEnds && lower >= r * kWindowMinLengthOverReach;
}

// The window scan (see the top of the file) over the points `ends` (indexes, ascending) about
// c = (cx, cy), where no point lies farther from c than `reach` (up to the estimates' error) and
// every pair that matters is at least `lower` long. Only for sets that windows_may_pay() lets
// through.
class WindowScan {
 public:
  WindowScan(const TRealPoint* end_points, const std::vector<std::int32_t>& ends, double cx, double cy,
             double reach, double lower)
      : end_points_(end_points),
        ends_(ends),
        count_(ends.size()),
        cx_(cx),
        cy_(cy),
        r_(reach * (1 + kMargin)),
        lower_(lower) {
    while (bucket_count_ < count_) bucket_count_ *= 2;
    units_ = static_cast<std::int64_t>(bucket_count_ / 4);
    per_unit_ = static_cast<double>(units_);
  }

  // Applies the plain rule to every pair of ends whose estimate reaches the running threshold, in
  // scan order, into `exact`. False, with `exact` untouched, when the windows would not pay.
  bool run(double long_square, LongestSquare& exact) {
    if (!place_ends()) return false;
    fill_buckets();
    if (!pays()) return false;
    scan(long_square, exact);
    return true;
  }

 private:
  // An end's bucket of the pseudo-angle of its direction, and the buckets of its window: a first
  // bucket (possibly below 0 or past the last, to be taken modulo their number) and a number of
  // buckets, at most all of them. Eight bytes an end, since memory first touched costs more than
  // the work on it: the bucket and the size fit 16 bits, as there are at most kWindowMaxEnds ends.
  struct EndWindow {
    std::int32_t from;
    std::uint16_t bucket;
    std::uint16_t size;
  };

  const TRealPoint& at(std::size_t k) const { return end_points_[k]; }
  std::size_t bucket_of(double p) const {
    return std::min(bucket_count_ - 1, static_cast<std::size_t>(p * per_unit_));
  }
  // Modulo the number of buckets, a power of two (two's complement, so also below 0).
  std::size_t wrapped(std::int64_t b) const { return static_cast<std::size_t>(b) & (bucket_count_ - 1); }

  // The half-width of every window about the opposite direction, one for all ends.
  double half_width() const {
    const double slack = kWindowSlack * ((2 * r_ * r_ + lower_ * lower_) / (2 * r_ * r_) + 1);
    const double versine = std::max(0.0, 2 - lower_ * lower_ / (2 * r_ * r_) + slack);
    return kHalfPiAbove * std::sqrt(2 * versine) * (1 + kWindowSlack) + kWindowSlack;
  }

  // Each end's bucket and window, and the number of ends in each bucket; false when an end lies at
  // c itself, which has no direction.
  bool place_ends() {
    // The directions first, in a pass without branches (an end at c is given 0, never used).
    const std::unique_ptr<double[]> directions(new double[count_]);
    bool at_centre = false;
    for (std::size_t k = 0; k < count_; ++k) {
      const double dx = at(k).x - cx_;
      const double dy = at(k).y - cy_;
      const bool none = dx == 0 && dy == 0;
      at_centre |= none;
      directions[k] = pseudo_angle(none ? 1.0 : dx, dy);
    }
    if (at_centre) return false;
    const double width = half_width();
    // Written whole below, so left uninitialised.
    windows_.reset(new EndWindow[count_]);
    bounds_.assign(bucket_count_ + 3, 0);
    for (std::size_t k = 0; k < count_; ++k) {
      const double direction = directions[k];
      const double centre = direction + 2;
      // Buckets by truncation, which is the floor for positive values: the window's end lies
      // above 2, and its start above -2 (its width is below pi), so 4 is added first. That sum
      // rounds by less than 2^-49, far inside the window's slack.
      const std::int64_t from = static_cast<std::int64_t>((centre - width + 4) * per_unit_) - 4 * units_;
      const std::int64_t size =
          std::min(static_cast<std::int64_t>((centre + width) * per_unit_) - from + 1, 4 * units_);
      const std::size_t bucket = bucket_of(direction);
      windows_[k] = EndWindow{static_cast<std::int32_t>(from), static_cast<std::uint16_t>(bucket),
                              static_cast<std::uint16_t>(size)};
      ++bounds_[bucket + 2];
      widest_ = std::max(widest_, static_cast<std::size_t>(size));
    }
    return true;
  }

  // The buckets, each holding its ends in index order: bucket b is order_[start_[b], start_[b + 1]).
  void fill_buckets() {
    for (std::size_t b = 2; b < bucket_count_ + 2; ++b) {
      fullest_ = std::max<std::size_t>(fullest_, bounds_[b]);
      bounds_[b] += bounds_[b - 1];
    }
    // bounds_[b + 2] is now the end of bucket b; filled from the back, it becomes its start.
    order_.reset(new std::uint32_t[count_]);  // every slot is filled
    for (std::size_t k = count_; k-- > 0;)
      order_[--bounds_[windows_[k].bucket + 2]] = static_cast<std::uint32_t>(k);
    start_ = bounds_.data() + 2;
    bounds_[bucket_count_ + 2] = static_cast<std::uint32_t>(count_);
  }

  // Whether the windows pay: the buckets they span and the ends they hold, against all pairs.
  // Counted only when a bound by the fullest bucket does not settle it already.
  bool pays() const {
    const std::size_t work_limit = count_ * (count_ - 1) / 2 / kWindowShare;
    if (count_ * widest_ * (1 + fullest_) <= work_limit) return true;
    std::size_t work = 0;
    for (const EndWindow& window : std::span<const EndWindow>(windows_.get(), count_)) {
      const std::size_t from = wrapped(window.from);
      const auto size = static_cast<std::size_t>(window.size);
      work += size + (from + size <= bucket_count_
                          ? start_[from + size] - start_[from]
                          : (count_ - start_[from]) + start_[from + size - bucket_count_]);
    }
    return work <= work_limit;
  }

  // The pairs of each end with the later ends in its window, in index order: estimates, and for
  // those that come near the largest estimate before this end the extended square of the
  // distance, then the plain rule over them in scan order.
  void scan(double long_square, LongestSquare& exact) const {
    double longest = long_square;
    double threshold = longest - longest * kMargin;
    struct Near {
      std::uint32_t other;
      double square;
    };
    // One end's pairs, to be put in index order: room for the fullest window.
    const std::size_t most_slots = std::min(count_, widest_ * (fullest_ + 1));
    const std::unique_ptr<Near[]> group(new Near[most_slots + 1]);
    for (std::size_t a = 0; a + 1 < count_; ++a) {
      const EndWindow& window = windows_[a];
      const TRealPoint p = at(a);
      std::size_t kept = 0;
      const auto scan_slots = [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t slot = begin; slot < end; ++slot) {
          const std::uint32_t other = order_[slot];
          const TRealPoint& q = at(other);
          const double square = estimate(p.x, p.y, q.x, q.y);
          // One test for both conditions: the order of the two ends is as good as random.
          if ((other > a) & (square >= threshold)) {
            group[kept++] = Near{other, square};
            longest = std::max(longest, square);
          }
        }
      };
      // The window's buckets lie side by side in order_: one run of slots, or two where the
      // window wraps round past the last bucket.
      const std::size_t from = wrapped(window.from);
      const auto size = static_cast<std::size_t>(window.size);
      if (from + size <= bucket_count_) {
        scan_slots(start_[from], start_[from + size]);
      } else {
        scan_slots(start_[from], static_cast<std::uint32_t>(count_));
        scan_slots(0, start_[from + size - bucket_count_]);
      }
      threshold = longest - longest * kMargin;
      if (kept == 0) continue;
      if (kept > 1)
        std::sort(group.get(), group.get() + kept,
                  [](const Near& u, const Near& v) { return u.other < v.other; });
      for (const Near& pair : std::span<const Near>(group.get(), kept)) {
        if (pair.square >= threshold)
          exact.consider_square(squared_distance(p, at(pair.other)), ends_[a], ends_[pair.other]);
      }
    }
  }

  const TRealPoint* end_points_;
  const std::vector<std::int32_t>& ends_;
  std::size_t count_;
  double cx_, cy_;
  double r_;  // at least the largest true distance from c
  double lower_;
  std::size_t bucket_count_ = 4;
  std::int64_t units_ = 1;  // buckets per unit of the pseudo-angle
  double per_unit_ = 1;     // the same, exact: a power of two
  std::unique_ptr<EndWindow[]> windows_;
  std::size_t widest_ = 0;   // the most buckets of a window
  std::size_t fullest_ = 0;  // the most ends of a bucket
  std::vector<std::uint32_t> bounds_;
  std::unique_ptr<std::uint32_t[]> order_;
  const std::uint32_t* start_ = nullptr;
};

// A long pair to measure against, about c, the centre of the box: `reach` is the largest estimated
// distance from c, `long_square` the estimate of the pair of the point that far and the point
// farthest from that one, `lower` the length below which no pair can matter.
struct LongPair {
  double cx, cy;
  double reach;
  double long_square;
  double lower;
};

LongPair long_pair_about(std::span<const TRealPoint> points, const Box& box) {
  LongPair measure;
  measure.cx = (box.minx + box.maxx) / 2;
  measure.cy = (box.miny + box.maxy) / 2;
  const Farthest from_centre = farthest_from(points, measure.cx, measure.cy);
  const TRealPoint& end = points[from_centre.index];
  measure.long_square = farthest_from(points, end.x, end.y).square;
  measure.reach = std::sqrt(from_centre.square);
  measure.lower = std::sqrt(measure.long_square) * (1 - kMargin);
  return measure;
}

// The points that can be an end of a pair that matters, by the pruning, in index order.
std::vector<std::int32_t> possible_ends(std::span<const TRealPoint> points, const LongPair& measure) {
  // Room for all of them at once: the list is never moved, and pages of the room that stay unused
  // are never touched.
  std::vector<std::int32_t> ends;
  ends.reserve(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    const TRealPoint& p = points[k];
    if ((std::sqrt(estimate(p.x, p.y, measure.cx, measure.cy)) + measure.reach) * (1 + kMargin) >=
        measure.lower)
      ends.push_back(static_cast<std::int32_t>(k));
  }
  return ends;
}

// The pairs of the ends in scan order: estimates a block at a time, the exact distance for each
// pair whose estimate comes near the largest one so far.
PointPair block_pair_scan(std::span<const TRealPoint> points, const std::vector<std::int32_t>& ends,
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
  const std::vector<std::int32_t> ends = possible_ends(points, measure);
  // Sets on or near a circle about c: only the pairs of each end's window, over the ends' points
  // side by side (the points themselves when every point is an end).
  if (windows_may_pay(ends.size(), measure.reach, measure.lower)) {
    std::vector<TRealPoint> gathered;
    if (ends.size() < points.size()) {
      gathered.reserve(ends.size());
      for (const std::int32_t k : ends) gathered.push_back(points[static_cast<std::size_t>(k)]);
    }
    LongestSquare windowed;
    if (WindowScan(gathered.empty() ? points.data() : gathered.data(), ends, measure.cx, measure.cy,
                   measure.reach, measure.lower)
            .run(measure.long_square, windowed))
      return windowed.longest.pair;
  }
  return block_pair_scan(points, ends, measure.long_square);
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
