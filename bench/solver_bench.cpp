// The scans and the whole search, fast against plain, on generated sets.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/point_sets.h"
#include "solver/exact_circle.h"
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
