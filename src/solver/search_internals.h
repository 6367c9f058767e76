// The search's steps and a way to watch them, for tests, fuzzing and benchmarks. The program
// itself uses search.h only.
#pragma once

#include <cstdint>
#include <span>

#include "base/types.h"
#include "solver/scans.h"
#include "solver/search.h"

namespace zirkona {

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

// What one iteration of the search did.
struct SearchStep {
  int restart = 0;             // counted from 1
  std::int64_t iteration = 0;  // counted from 1 within the restart
  Triangle triangle;           // the triangle the iteration built its circle through
  TCircle circle;              // the circle it built
  std::int64_t iout = -1;      // the first point outside it, -1 when none
  std::int64_t ifar = -1;      // the vertex farthest from it, -1 when none
  int rule = 0;                // the replacement rule applied, 1 to 3; 0 when none
};

class SearchObserver {
 public:
  virtual ~SearchObserver() = default;
  // At the start of each restart, with its pair and its diameter circle.
  virtual void restarted(int /*restart*/, PointPair /*pair*/, const TCircle& /*circle*/) {}
  virtual void iterated(const SearchStep& /*step*/) {}
};

// drawshape with the given scans, which every choice must leave without effect on the result,
// telling `observer` (when given) each restart and iteration of the search.
SearchOutcome drawshape(std::span<const TRealPoint> points, ResultRecord& result, const Scans& scans,
                        SearchObserver* observer = nullptr);

}  // namespace zirkona
