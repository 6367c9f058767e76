// Point sets for the library's tests: random sets of many sizes and scales, and the fixtures whose
// searches repeat or fail.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "zirkona/zirkona.hpp"

namespace zirkona::testing {

inline std::vector<std::vector<Point>> library_point_sets(int count) {
  std::vector<std::vector<Point>> sets;
  for (const char* fixture :
       {"invalid_operation.txt", "cycle_eight_points_2e10.txt", "cycle_six_points_7e20.txt"}) {
    std::vector<Point> set;
    for (const TRealPoint& r : fixture_points(fixture)) set.push_back(Point{r.x, r.y});
    sets.push_back(set);
  }
  std::mt19937_64 random(28);
  const int kSizes[] = {3, 4, 5, 7, 12, 40, 200, 1000};
  for (int k = 0; k < count; ++k) {
    const int n = kSizes[k % 8];
    const double scale = std::ldexp(1.0, static_cast<int>(random() % 90) - 30);
    std::uniform_real_distribution<double> coordinate(-scale, scale);
    std::vector<Point> set;
    for (int i = 0; i < n; ++i) set.push_back(Point{coordinate(random), coordinate(random)});
    // Some with subnormal coordinates, where flushing them to zero would show.
    if (k % 5 == 4) {
      for (Point& p : set) p = Point{p.x * 0x1p-1040 / scale, p.y * 0x1p-1040 / scale};
    }
    sets.push_back(set);
  }
  return sets;
}

}  // namespace zirkona::testing
