// The enclosing-circle search.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "base/floating.h"
#include "solver/scans.h"
#include "base/types.h"

namespace zirkona {

// Iterations of one restart.
inline constexpr std::int64_t kIterationLimit = 3500;
// Restarts of one search before it is stopped as a cycle (a repeated start pair stops it sooner).
inline constexpr int kRestartLimit = 100;
// What the user is told when the search ends that way.
inline constexpr const char* kCycledMessage =
    "The search repeats itself; it ended with the last circle, which contains every point within 1e-9 of "
    "its radius.";
// How far beyond the radius, relative to it, a point may lie in the circle that a cycling search
// ends with.
inline constexpr Extended kCycleTolerance = 1e-9L;

// The index of the first point that lies outside `circle` by more than the tolerance, or -1.
// The distance is rounded to double before the comparison; the limit is not. The build's scan.
std::int64_t containsall(std::span<const TRealPoint> points, const TCircle& circle);

// The first pair in scan order (by i, then j > i) at the largest distance rounded to double;
// (0, 0) when all points coincide. The build's scan.
PointPair farthest_pair(std::span<const TRealPoint> points);

// A triangle of the search by point indexes, in its order.
struct Triangle {
  std::int64_t ia = 0;
  std::int64_t ib = 0;
  std::int64_t ic = 0;
};

// The vertex of `triangle` farthest from points[iout]: ia and ib by their distances rounded to
// double, then ic by its extended distance against the double found so far. Ties keep the
// earlier vertex, except that ic wins a tie whose distance rounds down to double.
std::int64_t farthest_vertex(std::span<const TRealPoint> points, std::int64_t iout, Triangle triangle);

// Replaces a vertex of `triangle` by `iout` and returns the rule applied: 1 keeps ia, found
// strictly across `line` from points[iout], as (ia, iout, ifar); 2 keeps ib, found across, as
// (iout, ib, ifar); 3 otherwise keeps ic, as (iout, ifar, ic). A rule whose vertex is `ifar` is
// skipped.
int replace_vertex(std::span<const TRealPoint> points, const TRealLine& line, std::int64_t iout,
                   std::int64_t ifar, Triangle& triangle);

enum class SearchEnd {
  TooFewPoints,  // fewer than three points: nothing written
  Found,         // a circle that contains every point
  Cycled,        // the restarts repeat; the last circle contains every point within a tiny margin
};

struct SearchOutcome {
  SearchEnd end = SearchEnd::TooFewPoints;
  // For Cycled: the message box text that tells the user.
  std::string message;
};

// The search could not end with a circle that holds every point (the restarts repeat and a point
// lies clearly outside the last circle).
class SearchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What one iteration of the search did, for tests and diagnostics.
struct SearchStep {
  int restart = 0;                      // counted from 1
  std::int64_t iteration = 0;           // counted from 1 within the restart
  std::int64_t ia = 0, ib = 0, ic = 0;  // the triangle the iteration built its circle through
  TCircle circle;                       // the circle it built
  std::int64_t iout = -1;               // the first point outside it, -1 when none
  std::int64_t ifar = -1;               // the vertex farthest from it, -1 when none
  int rule = 0;                         // the replacement rule applied, 1 to 3; 0 when none
};

class SearchObserver {
 public:
  virtual ~SearchObserver() = default;
  // At the start of each restart, with its pair and its diameter circle.
  virtual void restarted(int /*restart*/, PointPair /*pair*/, const TCircle& /*circle*/) {}
  virtual void iterated(const SearchStep& /*step*/) {}
};

// Searches the smallest enclosing circle of `points` and leaves it in `result`. Floating-point
// errors are thrown as FloatError, a search that cannot end as SearchError. With the build's scans.
SearchOutcome drawshape(std::span<const TRealPoint> points, ResultRecord& result,
                        SearchObserver* observer = nullptr);
// The same with the given scans, which every choice must leave without effect on the result.
SearchOutcome drawshape(std::span<const TRealPoint> points, ResultRecord& result, const Scans& scans,
                        SearchObserver* observer = nullptr);

}  // namespace zirkona
