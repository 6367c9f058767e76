// The circle in process: libzirkona per call and per batch of 100,000 sets of 3 to 3500 points,
// against CGAL (Min_sphere_of_spheres_d and Min_circle_2, double arithmetic) and GEOS
// (GEOSMinimumBoundingCircle). Not run by the tests.
#include <CGAL/Min_circle_2.h>
#include <CGAL/Min_circle_2_traits_2.h>
#include <CGAL/Min_sphere_of_spheres_d.h>
#include <CGAL/Min_sphere_of_spheres_d_traits_2.h>
#include <CGAL/Simple_cartesian.h>
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "zirkona/zirkona.hpp"

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using SphereTraits = CGAL::Min_sphere_of_spheres_d_traits_2<Kernel, double, CGAL::Tag_true>;
using MinSphere = CGAL::Min_sphere_of_spheres_d<SphereTraits>;
using MinCircle = CGAL::Min_circle_2<CGAL::Min_circle_2_traits_2<Kernel>>;

// `n` points uniform in [0, 1000)^2 with three decimals, as point files hold them.
std::vector<zirkona::Point> uniform_points(int n, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> thousandths(0, 999999);
  std::vector<zirkona::Point> points;
  for (int k = 0; k < n; ++k) points.push_back({thousandths(random) / 1000.0, thousandths(random) / 1000.0});
  return points;
}

// The batch: 100,000 sets whose sizes are spread evenly on a log scale from 3 to 3500 (half of
// them below 100 points), made of 1000 distinct sets used 100 times each.
constexpr int kBatch = 100000;
const std::vector<std::vector<zirkona::Point>>& distinct_sets() {
  static const std::vector<std::vector<zirkona::Point>> sets = [] {
    std::vector<std::vector<zirkona::Point>> made;
    std::mt19937_64 random(28);
    std::uniform_real_distribution<double> exponent(std::log(3.0), std::log(3500.0));
    for (int k = 0; k < 1000; ++k)
      made.push_back(uniform_points(static_cast<int>(std::exp(exponent(random))), k));
    return made;
  }();
  return sets;
}
const std::vector<zirkona::Point>& batch_set(int k) {
  return distinct_sets()[static_cast<std::size_t>(k % 1000)];
}

// The circle of each peer, from the points as the caller holds them.
double zirkona_radius(const std::vector<zirkona::Point>& points) {
  return zirkona::enclosing_circle(points).radius;
}

double cgal_spheres_radius(const std::vector<zirkona::Point>& points) {
  std::vector<SphereTraits::Sphere> spheres;
  spheres.reserve(points.size());
  for (const zirkona::Point& p : points) spheres.emplace_back(Kernel::Point_2(p.x, p.y), 0.0);
  MinSphere circle(spheres.begin(), spheres.end());
  return circle.radius();
}

// GCC takes CGAL's empty traits object, passed by default, for uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
double cgal_circle_radius(const std::vector<zirkona::Point>& points) {
  std::vector<Kernel::Point_2> kernel_points;
  kernel_points.reserve(points.size());
  for (const zirkona::Point& p : points) kernel_points.emplace_back(p.x, p.y);
  // Randomised (the library's default): the points are shuffled first.
  const MinCircle circle(kernel_points.begin(), kernel_points.end(), true);
  return std::sqrt(circle.circle().squared_radius());
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// GEOS works on its geometries: the points become a multipoint first, as a caller's would.
double geos_radius(GEOSContextHandle_t geos, const std::vector<zirkona::Point>& points) {
  GEOSCoordSequence* sequence = GEOSCoordSeq_copyFromBuffer_r(
      geos, reinterpret_cast<const double*>(points.data()), static_cast<unsigned>(points.size()), 0, 0);
  std::vector<GEOSGeometry*> parts;
  parts.reserve(points.size());
  for (unsigned i = 0; i < points.size(); ++i) {
    double x = 0, y = 0;
    GEOSCoordSeq_getXY_r(geos, sequence, i, &x, &y);
    parts.push_back(GEOSGeom_createPointFromXY_r(geos, x, y));
  }
  GEOSCoordSeq_destroy_r(geos, sequence);
  GEOSGeometry* multipoint =
      GEOSGeom_createCollection_r(geos, GEOS_MULTIPOINT, parts.data(), static_cast<unsigned>(parts.size()));
  double radius = 0;
  GEOSGeometry* centre = nullptr;
  GEOSGeometry* circle = GEOSMinimumBoundingCircle_r(geos, multipoint, &radius, &centre);
  GEOSGeom_destroy_r(geos, circle);
  GEOSGeom_destroy_r(geos, centre);
  GEOSGeom_destroy_r(geos, multipoint);
  return radius;
}

class Geos {
 public:
  Geos() : handle_(GEOS_init_r()) {}
  ~Geos() { GEOS_finish_r(handle_); }
  GEOSContextHandle_t handle() const { return handle_; }

 private:
  GEOSContextHandle_t handle_;
};

template <typename Circle>
void per_call(benchmark::State& state, Circle circle) {
  const std::vector<zirkona::Point> points = uniform_points(static_cast<int>(state.range(0)), 7);
  for (auto _ : state) benchmark::DoNotOptimize(circle(points));
  state.SetItemsProcessed(state.iterations());
}

void BM_Call_zirkona(benchmark::State& state) { per_call(state, zirkona_radius); }
void BM_Call_CGAL_Min_sphere_of_spheres_d(benchmark::State& state) { per_call(state, cgal_spheres_radius); }
void BM_Call_CGAL_Min_circle_2(benchmark::State& state) { per_call(state, cgal_circle_radius); }
void BM_Call_GEOS_MinimumBoundingCircle(benchmark::State& state) {
  const Geos geos;
  per_call(state,
           [&](const std::vector<zirkona::Point>& points) { return geos_radius(geos.handle(), points); });
}

#define ZIRKONA_SIZES Arg(3)->Arg(10)->Arg(100)->Arg(1000)->Arg(3500)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_Call_zirkona)->ZIRKONA_SIZES;
BENCHMARK(BM_Call_CGAL_Min_sphere_of_spheres_d)->ZIRKONA_SIZES;
BENCHMARK(BM_Call_CGAL_Min_circle_2)->ZIRKONA_SIZES;
BENCHMARK(BM_Call_GEOS_MinimumBoundingCircle)->ZIRKONA_SIZES;

// The batch on one thread; items are sets.
template <typename Circle>
void batch(benchmark::State& state, Circle circle) {
  distinct_sets();
  for (auto _ : state) {
    for (int k = 0; k < kBatch; ++k) benchmark::DoNotOptimize(circle(batch_set(k)));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Batch_zirkona(benchmark::State& state) { batch(state, zirkona_radius); }
void BM_Batch_CGAL_Min_sphere_of_spheres_d(benchmark::State& state) { batch(state, cgal_spheres_radius); }
void BM_Batch_CGAL_Min_circle_2(benchmark::State& state) { batch(state, cgal_circle_radius); }
void BM_Batch_GEOS_MinimumBoundingCircle(benchmark::State& state) {
  const Geos geos;
  batch(state, [&](const std::vector<zirkona::Point>& points) { return geos_radius(geos.handle(), points); });
}

// The batch on every core: each thread takes the next set.
void BM_Batch_zirkona_all_cores(benchmark::State& state) {
  distinct_sets();
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (auto _ : state) {
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (int k = next++; k < kBatch; k = next++) benchmark::DoNotOptimize(zirkona_radius(batch_set(k)));
      });
    }
    for (std::thread& worker : workers) worker.join();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["threads"] = threads;
}

#define ZIRKONA_BATCH Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()
BENCHMARK(BM_Batch_zirkona)->ZIRKONA_BATCH;
BENCHMARK(BM_Batch_zirkona_all_cores)->ZIRKONA_BATCH;
BENCHMARK(BM_Batch_CGAL_Min_sphere_of_spheres_d)->ZIRKONA_BATCH;
BENCHMARK(BM_Batch_CGAL_Min_circle_2)->ZIRKONA_BATCH;
BENCHMARK(BM_Batch_GEOS_MinimumBoundingCircle)->ZIRKONA_BATCH;

}  // namespace

BENCHMARK_MAIN();
