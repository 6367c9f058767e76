// The smallest enclosing circle by exact arithmetic: the answer when the search itself cannot give
// one. Every predicate is decided on the exact values of the doubles, so rounding never decides
// which points support the circle.
#pragma once

#include <span>

#include "base/types.h"

namespace zirkona {

struct ExactCircle {
  // The exact centre rounded to the nearest double (ties to even). The radius is the exact distance
  // from that double centre to the farthest point, rounded up: every point lies inside the circle
  // as written, with no tolerance.
  TCircle circle;
  // The points on the exact circle that determine it, in index order; a circle on two points
  // names its second point twice, a circle on one point names it three times.
  TTriangle support;
};

// The smallest circle that encloses every one of `points` (at least one). Deterministic: the same
// points always give the same circle and support. Overflow (FloatError) only when the radius
// exceeds the double range.
ExactCircle exact_enclosing_circle(std::span<const TRealPoint> points);

}  // namespace zirkona
