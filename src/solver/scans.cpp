#include "solver/scans.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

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
// containsall. With l = radius + tolerance (at least 1e-6, so 2^-1072 is negligible against l^2),
// an estimate s <= l^2 (1 - 2^-40), computed in double, gives by (1) R <= l^2 (1 - 2^-41), and by
// (2) d <= D (1 + 2^-53) < l (1 - 2^-43), below the extended limit: the point lies inside, and its
// distance cannot overflow. Every other point, an overflowing estimate included, is decided by the
// exact distance, in index order.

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
// Pairs, or points, whose estimates are computed at once (in SSE2, two at a time) before any is
// looked at. The vector operations round exactly as the scalar ones.
constexpr std::size_t kBlock = 8;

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
    const double d = pair_distance(points[static_cast<std::size_t>(i)], points[static_cast<std::size_t>(j)]);
    if (d > dlargest) {
      dlargest = d;
      pair = PointPair{i, j};
    }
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
  Farthest farthest;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double s = estimate(points[k].x, points[k].y, x, y);
    if (s > farthest.square) farthest = Farthest{k, s};
  }
  return farthest;
}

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

  // 1. Whether the estimate's bounds hold for this set.
  const Box box = bounding_box(points);
  // All points coincide: every distance is 0, and no pair beats the first.
  if (box.minx == box.maxx && box.miny == box.maxy) return PointPair{};
  const double magnitude = std::max({-box.minx, box.maxx, -box.miny, box.maxy});
  const double extent = std::max(box.maxx - box.minx, box.maxy - box.miny);
  if (!(magnitude <= kEstimateMaxCoordinate && extent >= kEstimateMinExtent))
    return plain_farthest_pair(points);

  // 2. A long pair to measure against: the point farthest from the box's centre, and the point
  // farthest from that one.
  const double cx = (box.minx + box.maxx) / 2;
  const double cy = (box.miny + box.maxy) / 2;
  const Farthest from_centre = farthest_from(points, cx, cy);
  const TRealPoint& end = points[from_centre.index];
  const double long_square = farthest_from(points, end.x, end.y).square;

  // 3. The points that can be an end of a pair at least about as long.
  const double reach = std::sqrt(from_centre.square);
  const double lower = std::sqrt(long_square) * (1 - kMargin);
  std::vector<std::int32_t> ends;
  std::vector<double> xs;
  std::vector<double> ys;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const TRealPoint& p = points[k];
    if ((std::sqrt(estimate(p.x, p.y, cx, cy)) + reach) * (1 + kMargin) >= lower) {
      ends.push_back(static_cast<std::int32_t>(k));
      xs.push_back(p.x);
      ys.push_back(p.y);
    }
  }
  // NaN padding gives the last block estimates that are never near.
  const std::size_t count = ends.size();
  xs.resize(count + kBlock, std::numeric_limits<double>::quiet_NaN());
  ys.resize(count + kBlock, std::numeric_limits<double>::quiet_NaN());

  // 4. Their pairs in scan order: estimates a block at a time, the exact distance for each pair
  // whose estimate comes near the largest one so far.
  double longest = long_square;
  double threshold = longest - longest * kMargin;
  LongestPair exact;
  for (std::size_t a = 0; a + 1 < count; ++a) {
    const __m128d ax = _mm_set1_pd(xs[a]);
    const __m128d ay = _mm_set1_pd(ys[a]);
    for (std::size_t b = a + 1; b < count; b += kBlock) {
      alignas(16) std::array<double, kBlock> s;
      const __m128d near_square = _mm_set1_pd(threshold);
      int near = 0;
      for (std::size_t t = 0; t < kBlock; t += 2) {
        const __m128d dx = _mm_sub_pd(ax, _mm_loadu_pd(&xs[b + t]));
        const __m128d dy = _mm_sub_pd(ay, _mm_loadu_pd(&ys[b + t]));
        const __m128d square = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
        _mm_store_pd(&s[t], square);
        near |= _mm_movemask_pd(_mm_cmpge_pd(square, near_square));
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
  return exact.pair;
}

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

  // Blocks of points: a bit for each one whose estimate is beyond `inside`, then the exact test
  // for those, in index order.
  const __m128d centre = _mm_loadu_pd(&circle.center.x);
  const __m128d inside2 = _mm_set1_pd(inside);
  const std::int32_t blocks_end = n - n % static_cast<std::int32_t>(kBlock);
  for (std::int32_t first = 0; first < blocks_end; first += static_cast<std::int32_t>(kBlock)) {
    int beyond = 0;
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(kBlock); k += 2) {
      // Two points (x, y) at once: their squared differences, then the sums of each.
      const __m128d d0 = _mm_sub_pd(_mm_loadu_pd(&at(first + k).x), centre);
      const __m128d d1 = _mm_sub_pd(_mm_loadu_pd(&at(first + k + 1).x), centre);
      const __m128d q0 = _mm_mul_pd(d0, d0);
      const __m128d q1 = _mm_mul_pd(d1, d1);
      const __m128d s = _mm_add_pd(_mm_unpacklo_pd(q0, q1), _mm_unpackhi_pd(q0, q1));
      beyond |= _mm_movemask_pd(_mm_cmpnle_pd(s, inside2)) << k;
    }
    for (std::int32_t k = 0; beyond != 0; ++k, beyond >>= 1) {
      if ((beyond & 1) != 0 && lies_outside(at(first + k), circle)) return first + k;
    }
  }
  for (std::int32_t i = blocks_end; i < n; ++i) {
    const TRealPoint& p = at(i);
    if (estimate(p.x, p.y, circle.center.x, circle.center.y) <= inside) continue;
    if (lies_outside(p, circle)) return i;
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
