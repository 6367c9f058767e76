// A whole-process peer: the smallest enclosing circle of a point file by CGAL's
// Min_sphere_of_spheres_d, with the plain reader, written as ten lines (centre, radius, count,
// then up to three support points). Usage: zirkona_peer_cgal IN OUT
#include <CGAL/Min_sphere_of_spheres_d.h>
#include <CGAL/Min_sphere_of_spheres_d_traits_2.h>
#include <CGAL/Simple_cartesian.h>

#include <cstdio>
#include <vector>

#include "bench/drivers/driver_io.h"

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
// Square roots in double: the fastest of the library's choices.
using Traits = CGAL::Min_sphere_of_spheres_d_traits_2<Kernel, double, CGAL::Tag_true>;
using MinCircle = CGAL::Min_sphere_of_spheres_d<Traits>;

}  // namespace

int main(int argc, char** argv) {
  using namespace zirkona::bench;
  if (argc != 3) return 2;
  std::vector<PlainPoint> points;
  if (!read_points(argv[1], points)) return 1;

  std::vector<Traits::Sphere> circles;
  circles.reserve(points.size());
  for (const PlainPoint& p : points) circles.emplace_back(Kernel::Point_2(p.x, p.y), 0.0);
  double values[10] = {};
  if (!circles.empty()) {
    MinCircle circle(circles.begin(), circles.end());
    auto centre = circle.center_cartesian_begin();
    values[0] = *centre;
    values[1] = *++centre;
    values[2] = circle.radius();
    int k = 4;
    for (auto support = circle.support_begin(); support != circle.support_end() && k < 10; ++support) {
      const Traits::Sphere& sphere = *support;
      values[k++] = sphere.first.x();
      values[k++] = sphere.first.y();
    }
  }
  values[3] = static_cast<double>(points.size());
  return write_ten_lines(argv[2], values) ? 0 : 1;
}
