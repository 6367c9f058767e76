// Generated point sets for the benchmarks: the same sets on every run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/types.h"

namespace zirkona::bench {

enum class Shape { Uniform, Clustered, Circle, Grid };

inline const char* shape_name(Shape shape) {
  switch (shape) {
    case Shape::Uniform: return "uniform";
    case Shape::Clustered: return "clustered";
    case Shape::Circle: return "circle";
    case Shape::Grid: return "grid";
  }
  return "?";
}

// `n` points of `shape` in about [0, 1000]^2.
inline std::vector<TRealPoint> make_points(Shape shape, int n) {
  std::mt19937_64 random(20240611u + static_cast<unsigned>(shape));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<TRealPoint> points;
  points.reserve(static_cast<std::size_t>(n));
  switch (shape) {
    case Shape::Uniform:
      for (int k = 0; k < n; ++k) points.push_back({1000 * unit(random), 1000 * unit(random)});
      break;
    case Shape::Clustered: {
      // Five clusters of different spreads.
      std::vector<TRealPoint> centres;
      for (int c = 0; c < 5; ++c) centres.push_back({1000 * unit(random), 1000 * unit(random)});
      std::normal_distribution<double> spread(0.0, 1.0);
      for (int k = 0; k < n; ++k) {
        const TRealPoint centre = centres[static_cast<std::size_t>(k % 5)];
        const double sigma = 10.0 * (1 + k % 5);
        points.push_back({centre.x + sigma * spread(random), centre.y + sigma * spread(random)});
      }
      break;
    }
    case Shape::Circle:
      // Evenly spaced on a circle, in a shuffled order.
      for (int k = 0; k < n; ++k) {
        const double angle = 2 * std::numbers::pi * k / n;
        points.push_back({500 + 500 * std::cos(angle), 500 + 500 * std::sin(angle)});
      }
      std::shuffle(points.begin(), points.end(), random);
      break;
    case Shape::Grid: {
      // Integer points of a square, row by row: many equal distances.
      const int side = static_cast<int>(std::ceil(std::sqrt(n)));
      for (int k = 0; k < n; ++k)
        points.push_back({static_cast<double>(k % side), static_cast<double>(k / side)});
      break;
    }
  }
  return points;
}

// How the coordinates of a point file are written: with three decimals; with 17 significant
// digits, every digit of the double, so that they read back as the very same doubles (a circle's
// points rounded to three decimals no longer lie on one circle); or with 30 decimals, the digits of
// the double followed by the trailing digits of its exact value, as some programs write them (34
// characters from 100 on).
enum class Digits { Three, Seventeen, ThirtyDecimals };

inline const char* digits_name(Digits digits) {
  switch (digits) {
    case Digits::Three: return "3";
    case Digits::Seventeen: return "17";
    case Digits::ThirtyDecimals: return "34";
  }
  return "?";
}

// The text of a point file of `points`, LF line ends.
inline std::string point_file(const std::vector<TRealPoint>& points, Digits digits = Digits::Three) {
  const char* const format = digits == Digits::Three       ? "%.3f %.3f\n"
                             : digits == Digits::Seventeen ? "%.17g %.17g\n"
                                                           : "%.30f %.30f\n";
  std::string text;
  char line[128];
  for (const TRealPoint& p : points) {
    const int length = std::snprintf(line, sizeof line, format, p.x, p.y);
    text.append(line, static_cast<std::size_t>(length));
  }
  return text;
}

// The points of a point-file fixture under tests/data (lines of two numbers with a decimal point).
inline std::vector<TRealPoint> fixture_points(const std::string& name) {
  std::ifstream in(std::string(ZIRKONA_FIXTURE_DIR) + "/" + name);
  if (!in) throw std::runtime_error("cannot read the fixture " + name);
  std::vector<TRealPoint> points;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    char* end = nullptr;
    const double x = std::strtod(line.c_str(), &end);
    points.push_back({x, std::strtod(end, nullptr)});
  }
  return points;
}

}  // namespace zirkona::bench
