// Writes a generated point file to standard output, the sets the benchmarks use.
// Usage: zirkona_point_file uniform|clustered|circle|grid COUNT [3|17|34]
// The last word tells how the coordinates are written (point_sets.h): three decimals, 17
// significant digits, or 30 decimals (34 characters). By default the circle is written exactly
// (17 digits), the others with three decimals.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/point_sets.h"

int main(int argc, char** argv) {
  using namespace zirkona::bench;
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s uniform|clustered|circle|grid COUNT [3|17|34]\n", argv[0]);
    return 2;
  }
  const std::string_view name = argv[1];
  const int count = std::atoi(argv[2]);
  for (const Shape shape : {Shape::Uniform, Shape::Clustered, Shape::Circle, Shape::Grid}) {
    if (name != shape_name(shape)) continue;
    Digits digits = shape == Shape::Circle ? Digits::Seventeen : Digits::Three;
    if (argc == 4) {
      bool known = false;
      for (const Digits written : {Digits::Three, Digits::Seventeen, Digits::ThirtyDecimals}) {
        if (std::string_view(argv[3]) == digits_name(written)) {
          digits = written;
          known = true;
        }
      }
      if (!known) {
        std::fprintf(stderr, "%s: unknown digits %s\n", argv[0], argv[3]);
        return 2;
      }
    }
    const std::string text = point_file(make_points(shape, count), digits);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::fprintf(stderr, "%s: unknown shape %s\n", argv[0], argv[1]);
  return 2;
}
