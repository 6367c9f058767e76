// The enclosing-circle search.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/floating.h"
#include "base/types.h"
#include "solver/scans.h"

namespace zirkona {

// Iterations of one restart.
inline constexpr std::int64_t kIterationLimit = 3500;
// Restarts of one search before it is taken to repeat itself (a repeated start pair tells sooner).
inline constexpr int kRestartLimit = 100;

// What the user is told when the search repeats itself.
inline constexpr const char* kCycledMessage =
    "The search repeats itself; it ended with the smallest enclosing circle, computed exactly, which "
    "contains every point.";

// The index of the first point that lies outside `circle` by more than the tolerance, or -1.
// The distance is rounded to double before the comparison; the limit is not. The build's scan.
std::int64_t containsall(std::span<const TRealPoint> points, const TCircle& circle);

// The first pair in scan order (by i, then j > i) at the largest distance rounded to double;
// (0, 0) when all points coincide. The build's scan.
PointPair farthest_pair(std::span<const TRealPoint> points);

enum class SearchEnd {
  TooFewPoints,  // fewer than three points: nothing written
  Found,         // a circle of the search that contains every point
  // The restarts repeat: the exact smallest enclosing circle, its support points as the triangle.
  Cycled,
};

struct SearchOutcome {
  SearchEnd end = SearchEnd::TooFewPoints;
  // For a search that repeats itself: the message box text that tells the user; otherwise empty.
  std::string message;
};

// Searches the smallest enclosing circle of `points` and leaves it in `result`; with fewer than
// three points it writes nothing. Every search of three or more points that completes ends with a
// circle that holds every point: within the containment tolerance when found, exactly when the
// search repeats. Floating-point errors are thrown as FloatError.
SearchOutcome drawshape(std::span<const TRealPoint> points, ResultRecord& result);

}  // namespace zirkona
