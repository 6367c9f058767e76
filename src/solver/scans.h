// The two scans of the search over the whole point set: the farthest pair and `containsall`.
//
// Each comes twice. The plain form states the result: every distance in extended, rounded to
// double and compared in index order. The fast form must give the same result bit for bit,
// including the same FloatError, for every input; it skips the exact distances that a
// double-precision estimate with a proven error bound shows cannot matter (see scans.cpp).
#pragma once

#include <cstdint>
#include <span>

#include "base/floating.h"
#include "base/types.h"

namespace zirkona {

// The extended value nearest to 1e-6 (0x8.637BD05AF6C69B6p-23, 3.6e-26 above it), never rounded
// to double.
inline constexpr Extended kContainmentTolerance = extended_constant(0x8637BD05AF6C69B6, -83);

struct PointPair {
  std::int64_t ia = 0;
  std::int64_t ib = 0;
};

// The first pair in scan order (by i, then j > i) at the largest distance rounded to double;
// (0, 0) when all points coincide. Overflow when a distance rounds beyond the double range.
PointPair plain_farthest_pair(std::span<const TRealPoint> points);
PointPair fast_farthest_pair(std::span<const TRealPoint> points);

// The index of the first point that lies outside `circle` by more than the tolerance, or -1.
// The distance is rounded to double before the comparison; the limit is not.
std::int64_t plain_containsall(std::span<const TRealPoint> points, const TCircle& circle);
std::int64_t fast_containsall(std::span<const TRealPoint> points, const TCircle& circle);

// The decision in double that fast_containsall takes for a point near the limit: 1 outside, -1
// inside, 0 when only the exact distance can tell. Where it is not 0 it is plain_containsall's.
int near_limit_side(const TRealPoint& point, const TCircle& circle);

// A choice of scans for the search.
struct Scans {
  PointPair (*farthest_pair)(std::span<const TRealPoint> points);
  std::int64_t (*containsall)(std::span<const TRealPoint> points, const TCircle& circle);
};

inline constexpr Scans kPlainScans{&plain_farthest_pair, &plain_containsall};
inline constexpr Scans kFastScans{&fast_farthest_pair, &fast_containsall};

// The scans this build searches with: the fast ones, or the plain ones in a build configured
// with ZIRKONA_PLAIN_SCANS (for comparison runs).
const Scans& build_scans();

}  // namespace zirkona
