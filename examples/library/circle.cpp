#include <cstdio>
#include <zirkona/zirkona.hpp>

int main() {
  // The points of a point file, by the program's rules (here with a decimal comma).
  const zirkona::PointFile file = zirkona::read_points("0 0\n2 0\n1 2,0\n");
  if (!file.accepted) {
    std::fprintf(stderr, "%s\n", file.message.c_str());
    return 1;
  }
  const zirkona::Result circle = zirkona::enclosing_circle(file.points);
  if (circle.ending == zirkona::Ending::FloatError) {
    std::fprintf(stderr, "%s\n", circle.message.c_str());
    return 1;
  }
  std::printf("%.3f %.3f %.3f %lld\n", circle.centre.x, circle.centre.y, circle.radius,
              static_cast<long long>(circle.count));
  // The ten lines of the result file, CR LF each, as the program writes them.
  std::fputs(zirkona::result_text(circle).c_str(), stdout);
  return 0;
}
