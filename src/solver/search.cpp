#include "solver/search.h"

#include <array>

#include "solver/geometry.h"

namespace zirkona {

namespace {

constexpr const char* kCycleErrorMessage =
    "The search repeats itself and ends with no circle that contains every point";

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
  const TRealPoint a = points[static_cast<std::size_t>(pair.ia)];
  const TRealPoint b = points[static_cast<std::size_t>(pair.ib)];
  TCircle circle;
  circle.center.x = to_double((Extended{a.x} + Extended{b.x}) / 2);
  circle.center.y = to_double((Extended{a.y} + Extended{b.y}) / 2);
  circle.radius = to_double(distance(a, circle.center));
  return circle;
}

// True when no point lies farther from the centre than the radius plus `relative` of it, all in
// extended. In a cycle, rounding puts a point on the circle outside it, mostly by one double step;
// a point clearly outside means the last circle is no answer.
bool contains_within(std::span<const TRealPoint> points, const TCircle& circle, Extended relative) {
  const Extended limit = Extended{circle.radius} + Extended{circle.radius} * relative;
  for (const TRealPoint& point : points) {
    if (distance(point, circle.center) > limit) return false;
  }
  return true;
}

}  // namespace

std::int64_t containsall(std::span<const TRealPoint> points, const TCircle& circle) {
  return build_scans().containsall(points, circle);
}

PointPair farthest_pair(std::span<const TRealPoint> points) { return build_scans().farthest_pair(points); }

std::int64_t farthest_vertex(std::span<const TRealPoint> points, std::int64_t iout, Triangle triangle) {
  const auto at = [points](std::int64_t index) { return points[static_cast<std::size_t>(index)]; };
  double dlargest = to_double(distance(at(iout), at(triangle.ia)));
  std::int64_t ifar = triangle.ia;
  const double d = to_double(distance(at(iout), at(triangle.ib)));
  if (d > dlargest) {
    ifar = triangle.ib;
    dlargest = d;
  }
  // Unrounded: on a tie ic wins exactly when its distance rounds down to the double.
  const Extended d_ic = distance(at(iout), at(triangle.ic));
  if (d_ic > dlargest) ifar = triangle.ic;
  return ifar;
}

int replace_vertex(std::span<const TRealPoint> points, const TRealLine& line, std::int64_t iout,
                   std::int64_t ifar, Triangle& triangle) {
  const auto at = [points](std::int64_t index) { return points[static_cast<std::size_t>(index)]; };
  // The index tests come first and skip their side test; a zero side product, -0 included,
  // satisfies no rule.
  if (ifar != triangle.ia && sideproduct(line, at(iout), at(triangle.ia)) < 0) {
    triangle.ib = iout;
    triangle.ic = ifar;
    return 1;
  }
  if (ifar != triangle.ib && sideproduct(line, at(iout), at(triangle.ib)) < 0) {
    triangle.ia = iout;
    triangle.ic = ifar;
    return 2;
  }
  triangle.ia = iout;
  triangle.ib = ifar;
  return 3;
}

SearchOutcome drawshape(std::span<const TRealPoint> points, ResultRecord& result, SearchObserver* observer) {
  return drawshape(points, result, build_scans(), observer);
}

SearchOutcome drawshape(std::span<const TRealPoint> points, ResultRecord& result, const Scans& scans,
                        SearchObserver* observer) {
  const auto nbrpoints = static_cast<std::int64_t>(points.size());
  const auto at = [points](std::int64_t index) { return points[static_cast<std::size_t>(index)]; };

  // Fewer than three points: nothing to write.
  if (nbrpoints < 3) return SearchOutcome{SearchEnd::TooFewPoints, {}};

  // Start from the farthest pair.
  const PointPair start = scans.farthest_pair(points);
  std::int64_t ia = start.ia;
  std::int64_t ib = start.ib;
  std::int64_t ic = -1;

  // Restarts from the pair until a circle holds every point.
  TCircle current;
  bool found = false;
  RestartLog restarts;
  while (!found) {
    if (!restarts.record(PointPair{ia, ib})) {
      // The restarts repeat: end with the last circle if it holds every point up to rounding.
      if (!contains_within(points, current, kCycleTolerance)) throw SearchError(kCycleErrorMessage);
      result.resultcircle = current;
      result.resultcount = nbrpoints;
      return SearchOutcome{SearchEnd::Cycled, kCycledMessage};
    }

    // The diameter circle of the pair.
    current = diameter_circle(points, PointPair{ia, ib});
    if (observer != nullptr) observer->restarted(restarts.count(), PointPair{ia, ib}, current);

    // Done when it holds every point; otherwise the first point outside completes the triangle.
    ic = scans.containsall(points, current);
    if (ic == -1) {
      found = true;
      break;
    }

    // Iterations on a triangle.
    std::int64_t iterations = 0;
    while (!found && iterations < kIterationLimit) {
      iterations = iterations + 1;
      SearchStep step{restarts.count(), iterations, ia, ib, ic, {}, -1, -1, 0};
      // Always true; it is there for its floating-point errors.
      std::int64_t q1 = 0;
      std::int64_t q2 = 0;
      IsAcute(points, ia, ib, ic, q1, q2);
      // A failure leaves the centre with radius 0; the iteration goes on with that circle.
      circumcircle(at(ia), at(ib), at(ic), current, result.resulttriangle);
      step.circle = current;
      const std::int64_t iout = scans.containsall(points, current);
      step.iout = iout;
      if (iout == -1) {
        found = true;
        if (observer != nullptr) observer->iterated(step);
        break;
      }
      // Replace a vertex by the outside point, keeping the vertex farthest from it.
      const std::int64_t ifar = farthest_vertex(points, iout, Triangle{ia, ib, ic});
      step.ifar = ifar;
      const TRealLine line{current.center, at(ifar)};
      Triangle triangle{ia, ib, ic};
      step.rule = replace_vertex(points, line, iout, ifar, triangle);
      ia = triangle.ia;
      ib = triangle.ib;
      ic = triangle.ic;
      if (observer != nullptr) observer->iterated(step);
    }
    // Out of iterations: the next restart starts from the pair as it is now.
  }

  result.resultcircle = current;
  result.resultcount = nbrpoints;
  return SearchOutcome{SearchEnd::Found, {}};
}

}  // namespace zirkona
