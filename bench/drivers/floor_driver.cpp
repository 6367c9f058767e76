// The floor of a whole run: start, read and parse the point file the plain way, write ten lines,
// end; no search. Usage: zirkona_floor IN OUT
#include <vector>

#include "bench/drivers/driver_io.h"

int main(int argc, char** argv) {
  using namespace zirkona::bench;
  if (argc != 3) return 2;
  std::vector<PlainPoint> points;
  if (!read_points(argv[1], points)) return 1;
  double values[10] = {};
  values[3] = static_cast<double>(points.size());
  if (!points.empty()) {
    values[4] = points.front().x;
    values[5] = points.front().y;
  }
  return write_ten_lines(argv[2], values) ? 0 : 1;
}
