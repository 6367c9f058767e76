// Writes a generated point file to standard output, the sets the benchmarks use.
// Usage: zirkona_point_file uniform|clustered|circle|grid COUNT
// The circle is written exactly (17 significant digits), the others with three decimals.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/point_sets.h"

int main(int argc, char** argv) {
  using namespace zirkona::bench;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s uniform|clustered|circle|grid COUNT\n", argv[0]);
    return 2;
  }
  const std::string_view name = argv[1];
  const int count = std::atoi(argv[2]);
  for (const Shape shape : {Shape::Uniform, Shape::Clustered, Shape::Circle, Shape::Grid}) {
    if (name != shape_name(shape)) continue;
    const std::string text = point_file(make_points(shape, count), shape == Shape::Circle);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::fprintf(stderr, "%s: unknown shape %s\n", argv[0], argv[1]);
  return 2;
}
