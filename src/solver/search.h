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
// How far beyond the radius, relative to it, a point may lie in a circle that a repeating search
// ends with: the extended value nearest to 1e-9 (0x8.9705F4136B4A597p-33).
inline constexpr Extended kCycleTolerance = extended_constant(0x89705F4136B4A597, -93);

// What the user is told when the search repeats itself, by the circle it ends with.
inline constexpr const char* kCycledMessage =
    "The search repeats itself; it ended with the last circle, which contains every point within 1e-9 of "
    "its radius.";
inline constexpr const char* kCycledSmallestMessage =
    "The search repeats itself; it ended with the smallest of its circles that contains every point "
    "within 1e-9 of its radius.";
inline constexpr const char* kCycledExactMessage =
    "The search repeats itself and none of its circles contains every point; it ended with the smallest "
    "enclosing circle, computed exactly and rounded to double.";

// The index of the first point that lies outside `circle` by more than the tolerance, or -1.
// The distance is rounded to double before the comparison; the limit is not. The build's scan.
std::int64_t containsall(std::span<const TRealPoint> points, const TCircle& circle);

// The first pair in scan order (by i, then j > i) at the largest distance rounded to double;
// (0, 0) when all points coincide. The build's scan.
PointPair farthest_pair(std::span<const TRealPoint> points);

enum class SearchEnd {
  TooFewPoints,  // fewer than three points: nothing written
  Found,         // a circle that contains every point
  // The restarts repeat; the search ends with, in this order of preference:
  Cycled,          // its last circle, which holds every point within kCycleTolerance of its radius;
  CycledSmallest,  // the smallest circle it built that does so, and the triangle recorded with it;
  CycledExact,     // the exact smallest enclosing circle, its support points as the triangle.
};

struct SearchOutcome {
  SearchEnd end = SearchEnd::TooFewPoints;
  // For a search that repeats itself: the message box text that tells the user; otherwise empty.
  std::string message;
};

// Searches the smallest enclosing circle of `points` and leaves it in `result`; with fewer than
// three points it writes nothing. Every search of three or more points that completes ends with a
// circle that holds every point. Floating-point errors are thrown as FloatError.
SearchOutcome drawshape(std::span<const TRealPoint> points, ResultRecord& result);

}  // namespace zirkona
