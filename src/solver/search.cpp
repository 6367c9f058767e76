#include "solver/search.h"

#include <array>

#include "solver/exact_circle.h"
#include "solver/geometry.h"
#include "solver/search_internals.h"

namespace zirkona {

namespace {

TRealPoint at(std::span<const TRealPoint> points, std::int64_t index) {
  return points[static_cast<std::size_t>(index)];
}

// The restarts of one search by their start pairs. A restart is determined by its pair alone,
// so a pair met again means the restarts would go round for ever.
class RestartLog {
 public:
  // Records `pair`; false when it was met before or the log is full.
  bool record(PointPair pair) {
    for (int k = 0; k < count_; ++k) {
      if (pairs_[static_cast<std::size_t>(k)].ia == pair.ia &&
          pairs_[static_cast<std::size_t>(k)].ib == pair.ib) {
        return false;
      }
    }
    if (count_ == kRestartLimit) return false;
    pairs_[static_cast<std::size_t>(count_++)] = pair;
    return true;
  }
  int count() const { return count_; }

 private:
  std::array<PointPair, kRestartLimit> pairs_{};
  int count_ = 0;
};

// The circle with points[ia] and points[ib] as its diameter, the radius measured from points[ia]
// to the double centre.
TCircle diameter_circle(std::span<const TRealPoint> points, PointPair pair) {
  const TRealPoint a = at(points, pair.ia);
  const TRealPoint b = at(points, pair.ib);
  TCircle circle;
  circle.center.x = to_double((Extended{a.x} + Extended{b.x}) / 2);
  circle.center.y = to_double((Extended{a.y} + Extended{b.y}) / 2);
  circle.radius = to_double(distance(a, circle.center));
  return circle;
}

// One iteration on `triangle`: builds its circle into `current` (recording the triangle on
// success), and, when a point lies outside, replaces a vertex of `triangle` by it.
SearchStep iterate(std::span<const TRealPoint> points, const Scans& scans, Triangle& triangle,
                   TCircle& current, TTriangle& resulttriangle) {
  SearchStep step;
  step.triangle = triangle;
  // Always true; it is there for its floating-point errors.
  std::int64_t q1 = 0;
  std::int64_t q2 = 0;
  IsAcute(points, triangle.ia, triangle.ib, triangle.ic, q1, q2);
  // A failure leaves the centre with radius 0; the iteration goes on with that circle.
  circumcircle(at(points, triangle.ia), at(points, triangle.ib), at(points, triangle.ic), current,
               resulttriangle);
  step.circle = current;
  step.iout = scans.containsall(points, current);
  if (step.iout == -1) return step;
  // Replace a vertex by the outside point, keeping the vertex farthest from it.
  step.ifar = farthest_vertex(points, step.iout, triangle);
  const TRealLine line{current.center, at(points, step.ifar)};
  step.rule = replace_vertex(points, line, step.iout, step.ifar, triangle);
  return step;
}

// How a run of the restarts ended, with the circle it built last.
struct Restarts {
  bool found = false;  // false: the restarts repeat
  TCircle last;
};

// The restarts from the farthest pair until a circle holds every point or a start pair comes
// round again.
Restarts run_restarts(std::span<const TRealPoint> points, const Scans& scans, TTriangle& resulttriangle,
                      SearchObserver* observer) {
  const PointPair start = scans.farthest_pair(points);
  Triangle triangle{start.ia, start.ib, -1};
  Restarts restarts;
  RestartLog log;
  while (log.record(PointPair{triangle.ia, triangle.ib})) {
    // The diameter circle of the pair; done when it holds every point, otherwise the first point
    // outside completes the triangle.
    restarts.last = diameter_circle(points, PointPair{triangle.ia, triangle.ib});
    if (observer != nullptr)
      observer->restarted(log.count(), PointPair{triangle.ia, triangle.ib}, restarts.last);
    triangle.ic = scans.containsall(points, restarts.last);
    if (triangle.ic == -1) {
      restarts.found = true;
      return restarts;
    }
    // Iterations on the triangle; when they run out, the next restart starts from its pair as
    // they left it.
    for (std::int64_t iterations = 1; iterations <= kIterationLimit; ++iterations) {
      SearchStep step = iterate(points, scans, triangle, restarts.last, resulttriangle);
      step.restart = log.count();
      step.iteration = iterations;
      if (observer != nullptr) observer->iterated(step);
      if (step.iout == -1) {
        restarts.found = true;
        return restarts;
      }
    }
  }
  return restarts;
}

}  // namespace

std::int64_t containsall(std::span<const TRealPoint> points, const TCircle& circle) {
  return build_scans().containsall(points, circle);
}

PointPair farthest_pair(std::span<const TRealPoint> points) { return build_scans().farthest_pair(points); }

std::int64_t farthest_vertex(std::span<const TRealPoint> points, std::int64_t iout, Triangle triangle) {
  double dlargest = to_double(distance(at(points, iout), at(points, triangle.ia)));
  std::int64_t ifar = triangle.ia;
  const double d = to_double(distance(at(points, iout), at(points, triangle.ib)));
  if (d > dlargest) {
    ifar = triangle.ib;
    dlargest = d;
  }
  // Unrounded: on a tie ic wins exactly when its distance rounds down to the double.
  const Extended d_ic = distance(at(points, iout), at(points, triangle.ic));
  if (d_ic > dlargest) ifar = triangle.ic;
  return ifar;
}

int replace_vertex(std::span<const TRealPoint> points, const TRealLine& line, std::int64_t iout,
                   std::int64_t ifar, Triangle& triangle) {
  // The index tests come first and skip their side test; a zero side product, -0 included,
  // satisfies no rule.
  if (ifar != triangle.ia && sideproduct(line, at(points, iout), at(points, triangle.ia)) < 0) {
    triangle.ib = iout;
    triangle.ic = ifar;
    return 1;
  }
  if (ifar != triangle.ib && sideproduct(line, at(points, iout), at(points, triangle.ib)) < 0) {
    triangle.ia = iout;
    triangle.ic = ifar;
    return 2;
  }
  triangle.ia = iout;
  triangle.ib = ifar;
  return 3;
}

SearchOutcome drawshape(std::span<const TRealPoint> points, ResultRecord& result) {
  return drawshape(points, result, build_scans());
}

SearchOutcome drawshape(std::span<const TRealPoint> points, ResultRecord& result, const Scans& scans,
                        SearchObserver* observer) {
  // 1. Fewer than three points: nothing to write.
  if (points.size() < 3) return SearchOutcome{SearchEnd::TooFewPoints, {}};
  // The circle and the count are written only at the end: a floating-point error leaves them.
  const auto end_with = [&](const TCircle& circle, SearchEnd end, const char* message) {
    result.resultcircle = circle;
    result.resultcount = static_cast<std::int64_t>(points.size());
    return SearchOutcome{end, message};
  };

  // 2. The restarts, which as a rule end with a circle that holds every point.
  const Restarts restarts = run_restarts(points, scans, result.resulttriangle, observer);
  if (restarts.found) return end_with(restarts.last, SearchEnd::Found, "");

  // 3. They repeat: a circle of the search leaves a point outside by the search's own test, or the
  // search would have ended there. The smallest enclosing circle computed exactly holds them all.
  const ExactCircle exact = exact_enclosing_circle(points);
  result.resulttriangle = exact.support;
  return end_with(exact.circle, SearchEnd::Cycled, kCycledMessage);
}

}  // namespace zirkona
