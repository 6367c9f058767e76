// The input and output steps around the search: decoding and parsing a full point file of 3500
// lines, and the text of a result.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/drivers/plain_reader.h"
#include "bench/point_sets.h"
#include "input/parser.h"
#include "input/reader.h"
#include "output/result_text.h"
#include "support/memory_source.h"

namespace zirkona::bench {
namespace {

const std::string& full_file() {
  static const std::string text = point_file(make_points(Shape::Uniform, 3500));
  return text;
}

// The circle of the whole-run benchmark, every coordinate with the 17 digits of its double.
const std::string& digits_file() {
  static const std::string text = point_file(make_points(Shape::Circle, 3500), Digits::Seventeen);
  return text;
}

// The same circle with 30 decimals: 34-character numbers, more than 19 digits.
const std::string& long_digits_file() {
  static const std::string text = point_file(make_points(Shape::Circle, 3500), Digits::ThirtyDecimals);
  return text;
}

void BM_DecodeLines3500(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(decode_lines(full_file()));
}
BENCHMARK(BM_DecodeLines3500);

// The streaming reader the program uses, in its own chunk size.
void load_lines_of(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    testing::MemorySource source(file, std::size_t{0});
    LoadedLines loaded = load_lines(source);
    replace_commas(loaded.lines);
    benchmark::DoNotOptimize(loaded);
  }
}
void BM_LoadLines3500(benchmark::State& state) { load_lines_of(state, full_file()); }
BENCHMARK(BM_LoadLines3500);
void BM_LoadLines3500Digits(benchmark::State& state) { load_lines_of(state, digits_file()); }
BENCHMARK(BM_LoadLines3500Digits);
void BM_LoadLines3500LongDigits(benchmark::State& state) { load_lines_of(state, long_digits_file()); }
BENCHMARK(BM_LoadLines3500LongDigits);

// Each run parses a fresh copy of the lines, since the parser removes blank lines in place.
void parse_points_of(benchmark::State& state, const std::string& file) {
  const LineList lines = decode_lines(file).lines;
  for (auto _ : state) {
    LineList copy = lines;
    std::vector<TRealPoint> points;
    std::int64_t nbrpoints = 0;
    std::string errmsg;
    benchmark::DoNotOptimize(parse_points(copy, points, nbrpoints, errmsg));
  }
}
void BM_ParsePoints3500(benchmark::State& state) { parse_points_of(state, full_file()); }
BENCHMARK(BM_ParsePoints3500);
void BM_ParsePoints3500Digits(benchmark::State& state) { parse_points_of(state, digits_file()); }
BENCHMARK(BM_ParsePoints3500Digits);
void BM_ParsePoints3500LongDigits(benchmark::State& state) { parse_points_of(state, long_digits_file()); }
BENCHMARK(BM_ParsePoints3500LongDigits);

void BM_CopyLines3500(benchmark::State& state) {
  const LineList lines = decode_lines(full_file()).lines;
  for (auto _ : state) {
    LineList copy = lines;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyLines3500);

// The input step and the parser together, as a run uses them: from the bytes of the file to the
// points. To be held against the plain from_chars reader over the same bytes.
void read_points(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    testing::MemorySource source(file, std::size_t{0});
    LoadedLines loaded = load_lines(source);
    replace_commas(loaded.lines);
    std::vector<TRealPoint> points(25);
    std::int64_t nbrpoints = 0;
    std::string errmsg;
    benchmark::DoNotOptimize(parse_points(loaded.lines, points, nbrpoints, errmsg));
    benchmark::DoNotOptimize(points.data());
  }
}

void read_plain(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    std::vector<PlainPoint> points;
    benchmark::DoNotOptimize(read_plain_points(file, points));
    benchmark::DoNotOptimize(points.data());
  }
}

void BM_ReadPoints3500(benchmark::State& state) { read_points(state, full_file()); }
BENCHMARK(BM_ReadPoints3500);
void BM_PlainReader3500(benchmark::State& state) { read_plain(state, full_file()); }
BENCHMARK(BM_PlainReader3500);
// The same two on coordinates of 17 digits.
void BM_ReadPoints3500Digits(benchmark::State& state) { read_points(state, digits_file()); }
BENCHMARK(BM_ReadPoints3500Digits);
void BM_PlainReader3500Digits(benchmark::State& state) { read_plain(state, digits_file()); }
BENCHMARK(BM_PlainReader3500Digits);
// And on 34-character numbers.
void BM_ReadPoints3500LongDigits(benchmark::State& state) { read_points(state, long_digits_file()); }
BENCHMARK(BM_ReadPoints3500LongDigits);
void BM_PlainReader3500LongDigits(benchmark::State& state) { read_plain(state, long_digits_file()); }
BENCHMARK(BM_PlainReader3500LongDigits);

void BM_ResultText(benchmark::State& state) {
  ResultRecord record;
  record.resultcircle = TCircle{{498.2507165383, 501.90213}, 706.5071234};
  record.resulttriangle = TTriangle{{{0.123, 999.87}, {999.5, 0.25}, {1.5e17, -2.25}}};
  record.resultcount = 3500;
  for (auto _ : state) benchmark::DoNotOptimize(result_text(record));
}
BENCHMARK(BM_ResultText);

}  // namespace
}  // namespace zirkona::bench
