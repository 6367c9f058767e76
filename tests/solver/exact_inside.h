// Exact tests of circles for the tests, independent of the program's arithmetic: every quantity is
// a sum of doubles kept exact by error-free sums and products, and its sign is read from the
// largest of its non-overlapping parts.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "base/types.h"

namespace zirkona::testing {

// An exact sum of doubles: non-overlapping parts in increasing magnitude, none zero. Needs no
// overflow or underflow on the way, which integer coordinates and radii of 1 and more never meet.
class ExactSum {
 public:
  ExactSum() = default;
  ExactSum(double value) { add(value); }  // NOLINT: a double is an exact sum of one part

  friend ExactSum operator+(ExactSum a, const ExactSum& b) {
    for (const double part : b.parts_) a.add(part);
    return a;
  }
  friend ExactSum operator-(ExactSum a, const ExactSum& b) {
    for (const double part : b.parts_) a.add(-part);
    return a;
  }
  friend ExactSum operator*(const ExactSum& a, const ExactSum& b) {
    ExactSum product;
    for (const double x : a.parts_) {
      for (const double y : b.parts_) {
        const double high = x * y;
        product.add(high);
        product.add(std::fma(x, y, -high));
      }
    }
    return product;
  }

  int sign() const { return parts_.empty() ? 0 : parts_.back() > 0 ? 1 : -1; }
  // The value rounded, up to a few units in the last place: for reports, never for decisions.
  long double approximate() const {
    long double sum = 0;
    for (const double part : parts_) sum += part;
    return sum;
  }

 private:
  // Adds x, each part in turn split into the running sum and what it leaves (two-sum).
  void add(double x) {
    std::size_t kept = 0;
    for (const double part : parts_) {
      const double sum = x + part;
      const double virtual_part = sum - x;
      const double left = (x - (sum - virtual_part)) + (part - virtual_part);
      if (left != 0) parts_[kept++] = left;
      x = sum;
    }
    parts_.resize(kept);
    if (x != 0) parts_.push_back(x);
  }

  std::vector<double> parts_;
};

// The sign of the exact sum of `terms`.
inline int exact_sign_of_sum(const std::vector<double>& terms) {
  ExactSum sum;
  for (const double term : terms) sum = sum + term;
  return sum.sign();
}

// a * b as two doubles whose sum is exact, times `sign` (1 or -1), added to `terms`.
inline void add_product(std::vector<double>& terms, double a, double b, double sign) {
  const double p = a * b;
  terms.push_back(sign * p);
  terms.push_back(sign * std::fma(a, b, -p));
}

inline ExactSum exact_squared_distance(TRealPoint a, TRealPoint b) {
  const ExactSum dx = ExactSum(a.x) - b.x;
  const ExactSum dy = ExactSum(a.y) - b.y;
  return dx * dx + dy * dy;
}

// True when `point` lies no farther from the centre than the radius, exactly.
inline bool exactly_within(TRealPoint point, const TCircle& circle) {
  return (ExactSum(circle.radius) * circle.radius - exact_squared_distance(point, circle.center)).sign() >= 0;
}

// True when `point` lies no farther from the centre than radius * (1 + relative), exactly.
inline bool exactly_within(TRealPoint point, const TCircle& circle, double relative) {
  const ExactSum reach = ExactSum(circle.radius) + ExactSum(circle.radius) * relative;
  return (reach * reach - exact_squared_distance(point, circle.center)).sign() >= 0;
}

inline bool holds_every_point_exactly(std::span<const TRealPoint> points, const TCircle& circle) {
  return std::all_of(points.begin(), points.end(),
                     [&](TRealPoint point) { return exactly_within(point, circle); });
}

// The radius of the smallest circle that encloses `points` is the largest of the smallest circles
// of its pairs and of its triangles without an obtuse angle. Each of these is a lower bound: its
// squared radius as numerator / denominator, exactly.
struct LowerBound {
  ExactSum numerator;
  ExactSum denominator;
  long double radius = 0;  // approximately, to choose the largest first
};

inline std::vector<LowerBound> lower_bounds(std::span<const TRealPoint> points) {
  std::vector<LowerBound> bounds;
  const auto approximately = [](const ExactSum& numerator, const ExactSum& denominator) {
    return std::sqrt(numerator.approximate() / denominator.approximate());
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      const ExactSum ab = exact_squared_distance(points[i], points[j]);
      bounds.push_back(LowerBound{ab, 4, approximately(ab, 4)});
      for (std::size_t k = j + 1; k < points.size(); ++k) {
        const TRealPoint a = points[i], b = points[j], c = points[k];
        const ExactSum bx = ExactSum(b.x) - a.x, by = ExactSum(b.y) - a.y;
        const ExactSum cx = ExactSum(c.x) - a.x, cy = ExactSum(c.y) - a.y;
        const ExactSum cross = bx * cy - by * cx;
        if (cross.sign() == 0) continue;
        // No angle above a right angle: the dot product at every vertex is not negative.
        const ExactSum dx = ExactSum(c.x) - b.x, dy = ExactSum(c.y) - b.y;
        if ((bx * cx + by * cy).sign() < 0 || (dx * bx + dy * by).sign() > 0 ||
            (dx * cx + dy * cy).sign() < 0)
          continue;
        const ExactSum numerator = ab * exact_squared_distance(b, c) * exact_squared_distance(c, a);
        const ExactSum denominator = ExactSum(4) * cross * cross;
        bounds.push_back(LowerBound{numerator, denominator, approximately(numerator, denominator)});
      }
    }
  }
  std::sort(bounds.begin(), bounds.end(),
            [](const LowerBound& a, const LowerBound& b) { return a.radius > b.radius; });
  return bounds;
}

// True when `radius` - `excess` is at most the radius of the smallest enclosing circle of
// `points`, exactly; `minimum` is then set to the largest lower bound, approximately.
inline bool at_most_above_minimum(std::span<const TRealPoint> points, double radius, double excess,
                                  long double& minimum) {
  const ExactSum reduced = ExactSum(radius) - excess;
  const std::vector<LowerBound> bounds = lower_bounds(points);
  if (bounds.empty()) return false;
  minimum = bounds.front().radius;
  if (reduced.sign() <= 0) return true;
  for (const LowerBound& bound : bounds) {
    if ((bound.numerator - reduced * reduced * bound.denominator).sign() >= 0) return true;
  }
  return false;
}

}  // namespace zirkona::testing
