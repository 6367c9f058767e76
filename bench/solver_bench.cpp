// The scans and the whole search, fast against plain, on generated sets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#if ZIRKONA_BENCH_CGAL
#include <CGAL/Min_circle_2.h>
#include <CGAL/Min_circle_2_traits_2.h>
#include <CGAL/Min_sphere_of_spheres_d.h>
#include <CGAL/Min_sphere_of_spheres_d_traits_2.h>
#include <CGAL/Simple_cartesian.h>
#endif

#include "bench/point_sets.h"
#include "solver/exact_circle.h"
#include "solver/geometry.h"
#include "solver/scans.h"
#include "solver/search.h"
#include "solver/search_internals.h"

namespace zirkona::bench {
namespace {

constexpr std::int64_t kAllShapes[] = {0, 1, 2, 3};
constexpr std::int64_t kSizes[] = {100, 1000, 3500};

std::vector<TRealPoint> points_of(const benchmark::State& state) {
  return make_points(static_cast<Shape>(state.range(0)), static_cast<int>(state.range(1)));
}

void label(benchmark::State& state) { state.SetLabel(shape_name(static_cast<Shape>(state.range(0)))); }

void pair_scan(benchmark::State& state, const Scans& scans) {
  const std::vector<TRealPoint> points = points_of(state);
  for (auto _ : state) benchmark::DoNotOptimize(scans.farthest_pair(points));
  label(state);
}

// Over the circle the search ends with: every point is inside, so every one is looked at.
void containsall_scan(benchmark::State& state, const Scans& scans) {
  const std::vector<TRealPoint> points = points_of(state);
  ResultRecord record;
  drawshape(points, record, kFastScans);
  for (auto _ : state) benchmark::DoNotOptimize(scans.containsall(points, record.resultcircle));
  label(state);
}

void search(benchmark::State& state, const Scans& scans) {
  const std::vector<TRealPoint> points = points_of(state);
  for (auto _ : state) {
    ResultRecord record;
    drawshape(points, record, scans);
    benchmark::DoNotOptimize(record);
  }
  label(state);
}

void BM_PairScanFast(benchmark::State& state) { pair_scan(state, kFastScans); }
void BM_PairScanPlain(benchmark::State& state) { pair_scan(state, kPlainScans); }
void BM_ContainsallFast(benchmark::State& state) { containsall_scan(state, kFastScans); }
void BM_ContainsallPlain(benchmark::State& state) { containsall_scan(state, kPlainScans); }
void BM_SearchFast(benchmark::State& state) { search(state, kFastScans); }
void BM_SearchPlain(benchmark::State& state) { search(state, kPlainScans); }

// The exact circle alone, as a search that repeats itself may end with it.
void BM_ExactCircle(benchmark::State& state) {
  const std::vector<TRealPoint> points = points_of(state);
  for (auto _ : state) benchmark::DoNotOptimize(exact_enclosing_circle(points));
  label(state);
}

// Whole searches that repeat themselves, on the repeating sets of the tests: the restarts until a
// start pair comes round, then the exact circle.
void BM_SearchRepeating(benchmark::State& state) {
  const char* const kFixtures[] = {"cycle_radius_7e11.txt",       "cycle_close_pair_1e10.txt",
                                   "cycle_small_spread_1e14.txt", "cycle_eight_points_2e10.txt",
                                   "cycle_six_points_7e20.txt",   "cycle_1923_points.txt"};
  const char* fixture = kFixtures[state.range(0)];
  const std::vector<TRealPoint> points = fixture_points(fixture);
  for (auto _ : state) {
    ResultRecord record;
    benchmark::DoNotOptimize(drawshape(points, record));
    benchmark::DoNotOptimize(record);
  }
  state.SetLabel(fixture);
}

// The pairs of a set whose estimates come within the fast scans' margin (2^-40) of the largest, in
// scan order: each needs its extended square, and those that raise the largest so far their root
// too, since of pairs whose distances round to the same double the first in scan order is the pair.
std::vector<PointPair> near_pairs(const std::vector<TRealPoint>& points) {
  double longest = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      const double dx = points[i].x - points[j].x, dy = points[i].y - points[j].y;
      longest = std::max(longest, dx * dx + dy * dy);
    }
  }
  std::vector<PointPair> pairs;
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      const double dx = points[i].x - points[j].x, dy = points[i].y - points[j].y;
      if (dx * dx + dy * dy >= longest - longest * 0x1p-40)
        pairs.push_back(PointPair{static_cast<std::int64_t>(i), static_cast<std::int64_t>(j)});
    }
  }
  return pairs;
}

// The fast pair scan with the number of its near pairs, and the plain rule over those pairs alone:
// the exact work that any scan giving the same pair must do, once it knows them.
void BM_PairScanNearPairs(benchmark::State& state) {
  const std::vector<TRealPoint> points = points_of(state);
  for (auto _ : state) benchmark::DoNotOptimize(fast_farthest_pair(points));
  state.counters["near_pairs"] = static_cast<double>(near_pairs(points).size());
  label(state);
}

void BM_NearPairsExactly(benchmark::State& state) {
  const std::vector<TRealPoint> points = points_of(state);
  const std::vector<PointPair> pairs = near_pairs(points);
  for (auto _ : state) {
    Extended square_bound = 0;
    double dlargest = 0;
    PointPair longest;
    for (const PointPair& pair : pairs) {
      const Extended square = squared_distance(points[static_cast<std::size_t>(pair.ia)],
                                               points[static_cast<std::size_t>(pair.ib)]);
      if (!(square > square_bound)) continue;
      square_bound = square;
      const double d = to_double(square_root(square));
      if (d > dlargest) {
        dlargest = d;
        longest = pair;
      }
    }
    benchmark::DoNotOptimize(longest);
  }
  state.counters["near_pairs"] = static_cast<double>(pairs.size());
  label(state);
}

#if ZIRKONA_BENCH_CGAL
// The peers' whole searches in process on the same sets: CGAL's Min_sphere_of_spheres_d with
// square roots in double (as its whole-run driver) and Min_circle_2, both over doubles.
using CgalKernel = CGAL::Simple_cartesian<double>;

void BM_PeerMinSphereOfSpheres(benchmark::State& state) {
  using Traits = CGAL::Min_sphere_of_spheres_d_traits_2<CgalKernel, double, CGAL::Tag_true>;
  const std::vector<TRealPoint> points = points_of(state);
  std::vector<Traits::Sphere> circles;
  for (const TRealPoint& p : points) circles.emplace_back(CgalKernel::Point_2(p.x, p.y), 0.0);
  for (auto _ : state) {
    CGAL::Min_sphere_of_spheres_d<Traits> circle(circles.begin(), circles.end());
    benchmark::DoNotOptimize(circle.radius());
  }
  label(state);
}

void BM_PeerMinCircle2(benchmark::State& state) {
  using Traits = CGAL::Min_circle_2_traits_2<CgalKernel>;
  const std::vector<TRealPoint> points = points_of(state);
  std::vector<CgalKernel::Point_2> cgal_points;
  for (const TRealPoint& p : points) cgal_points.emplace_back(p.x, p.y);
  for (auto _ : state) {
    CGAL::Min_circle_2<Traits> circle(cgal_points.begin(), cgal_points.end(), true);
    benchmark::DoNotOptimize(circle.circle().squared_radius());
  }
  label(state);
}

BENCHMARK(BM_PeerMinSphereOfSpheres)->ArgsProduct({{0, 1, 2, 3}, {3500}});
BENCHMARK(BM_PeerMinCircle2)->ArgsProduct({{0, 1, 2, 3}, {3500}});
#endif
BENCHMARK(BM_PairScanNearPairs)->ArgsProduct({{0, 1, 2, 3}, {3500}});
BENCHMARK(BM_NearPairsExactly)->ArgsProduct({{2}, {1000, 3500}});

#define ZIRKONA_SHAPES_AND_SIZES \
  ArgsProduct({{std::begin(kAllShapes), std::end(kAllShapes)}, {std::begin(kSizes), std::end(kSizes)}})
BENCHMARK(BM_PairScanFast)->ZIRKONA_SHAPES_AND_SIZES;
BENCHMARK(BM_PairScanPlain)->ZIRKONA_SHAPES_AND_SIZES;
BENCHMARK(BM_ContainsallFast)->ZIRKONA_SHAPES_AND_SIZES;
BENCHMARK(BM_ContainsallPlain)->ZIRKONA_SHAPES_AND_SIZES;
BENCHMARK(BM_SearchFast)->ZIRKONA_SHAPES_AND_SIZES;
BENCHMARK(BM_SearchPlain)->ZIRKONA_SHAPES_AND_SIZES;
BENCHMARK(BM_ExactCircle)->ZIRKONA_SHAPES_AND_SIZES;
BENCHMARK(BM_SearchRepeating)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zirkona::bench
