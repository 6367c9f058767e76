// An exact test of containment for the tests, independent of the program's arithmetic: every
// quantity is split into doubles whose sum is exact (error-free sums and products), and the sign
// of the total is read from its exact partial sums.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "base/types.h"

namespace zirkona::testing {

// The sign of the exact sum of `terms`: the partials stay non-overlapping with growing magnitude,
// so the last non-zero one gives the sign. Needs no overflow or underflow on the way.
inline int exact_sign_of_sum(const std::vector<double>& terms) {
  std::vector<double> partials;
  for (double x : terms) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < partials.size(); ++k) {
      double y = partials[k];
      if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
      const double hi = x + y;
      const double lo = y - (hi - x);
      if (lo != 0) partials[kept++] = lo;
      x = hi;
    }
    partials.resize(kept);
    partials.push_back(x);
  }
  for (auto it = partials.rbegin(); it != partials.rend(); ++it) {
    if (*it != 0) return *it > 0 ? 1 : -1;
  }
  return 0;
}

// a * b as two doubles whose sum is exact.
inline void add_product(std::vector<double>& terms, double a, double b, double sign) {
  const double p = a * b;
  terms.push_back(sign * p);
  terms.push_back(sign * std::fma(a, b, -p));
}

// True when `point` lies no farther from the centre than radius * (1 + relative), exactly.
inline bool exactly_within(TRealPoint point, const TCircle& circle, double relative) {
  std::vector<double> terms;
  // dx^2 + dy^2, with each difference split exactly as hi + lo.
  for (const auto& [p, c] : {std::pair{point.x, circle.center.x}, std::pair{point.y, circle.center.y}}) {
    // Two-sum: hi + err = p + (-c) exactly.
    const double hi = p - c;
    const double bp = hi - p;
    const double err = (p - (hi - bp)) + (-c - bp);
    add_product(terms, hi, hi, 1);
    add_product(terms, 2 * hi, err, 1);
    add_product(terms, err, err, 1);
  }
  // - r^2 (1 + relative)^2 = - r^2 - 2 relative r^2 - relative^2 r^2, with r^2 = s1 + s2 exactly.
  const double s1 = circle.radius * circle.radius;
  const double s2 = std::fma(circle.radius, circle.radius, -s1);
  const double d1 = relative * relative;
  const double d2 = std::fma(relative, relative, -d1);
  for (const double s : {s1, s2}) {
    terms.push_back(-s);
    add_product(terms, 2 * relative, s, -1);
    add_product(terms, d1, s, -1);
    add_product(terms, d2, s, -1);
  }
  return exact_sign_of_sum(terms) <= 0;
}

}  // namespace zirkona::testing
