/*
 * Connects the library's public types with the core's records, for searching a circle, reading a
 * point file and writing a result as text. Both faces search through search_circle, which expects
 * points already checked by first_not_finite and turns a floating-point error into an ending.
 * read_points takes bytes through the line reader, the comma replacement and the parser, in that
 * order. Searching and reading each hold a CoreEnvironment for the length of the call, so the
 * caller's floating-point state returns on every way out.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/codepage.h"
#include "base/floating.h"
#include "input/parser.h"
#include "input/reader.h"
#include "library/core_environment.h"
#include "library/search_call.h"
#include "output/result_text.h"
#include "solver/search.h"
#include "zirkona/zirkona.hpp"

namespace zirkona {

namespace {

// The caller's points are read in place as the core's records: both are two doubles, x then y.
static_assert(sizeof(Point) == sizeof(TRealPoint) && alignof(Point) == alignof(TRealPoint));
static_assert(offsetof(Point, x) == offsetof(TRealPoint, x) && offsetof(Point, y) == offsetof(TRealPoint, y));

// The span returned refers to the caller's own memory, so it is valid only as long as the points
// are.
std::span<const TRealPoint> as_records(std::span<const Point> points) {
  return {reinterpret_cast<const TRealPoint*>(points.data()), points.size()};
}

Point point_of(const TRealPoint& point) { return Point{point.x, point.y}; }
TRealPoint record_of(const Point& point) { return TRealPoint{point.x, point.y}; }

// Ending::FloatError has no counterpart here, because that ending comes from an exception and is
// set in search_circle.
Ending ending_of(SearchEnd end) {
  switch (end) {
    case SearchEnd::Found: return Ending::Found;
    case SearchEnd::TooFewPoints: return Ending::TooFewPoints;
    case SearchEnd::Cycled: return Ending::Repeated;
  }
  return Ending::Repeated;
}

// A point file's bytes, handed to the reader as the program's files are.
class BytesSource final : public ByteSource {
 public:
  // Only a view is kept: the bytes must outlive the source.
  explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
  // Each call hands out the next bytes and drops them from the view. With chunks of 65536, a file
  // of 100000 bytes gives 65536, then 34464, then 0 for the end.
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }
  // This counts the bytes still unread, so it shrinks with each read.
  std::optional<std::uint64_t> size_hint() const override { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

}  // namespace

// By the bits, not by a comparison: this runs in the caller's environment, whose flags a comparison
// with a subnormal would raise.
std::int64_t first_not_finite(std::span<const TRealPoint> points) {
  // A double is infinite or not a number exactly when all eleven exponent bits are set. 1.0 has
  // the bits 0x3FF0000000000000 and passes; infinity has 0x7FF0000000000000 and does not.
  const auto finite = [](double value) {
    return (std::bit_cast<std::uint64_t>(value) & 0x7FF0000000000000u) != 0x7FF0000000000000u;
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!finite(points[i].x) || !finite(points[i].y)) return static_cast<std::int64_t>(i);
  }
  return -1;
}

Result search_circle(std::span<const TRealPoint> points, std::optional<FloatError::Kind>& float_error) {
  // Declared first and so destroyed last: the caller's environment comes back only after the work
  // on the result is done.
  const CoreEnvironment environment;
  ResultRecord record;
  Result result;
  // Only FloatError becomes a result; anything else, such as std::bad_alloc, passes to the caller.
  // After a FloatError the record is not copied, so the circle, count and triangle keep their
  // initial values.
  try {
    SearchOutcome outcome = drawshape(points, record);
    result.ending = ending_of(outcome.end);
    result.message = std::move(outcome.message);
  } catch (const FloatError& error) {
    // No circle: the program writes no result file.
    float_error = error.kind();
    result.ending = Ending::FloatError;
    result.message = error.what();
    return result;
  }
  result.centre = point_of(record.resultcircle.center);
  result.radius = record.resultcircle.radius;
  result.count = record.resultcount;
  for (std::size_t k = 0; k < 3; ++k) result.triangle[k] = point_of(record.resulttriangle[k]);
  return result;
}

Result enclosing_circle(std::span<const Point> points) {
  const std::span<const TRealPoint> records = as_records(points);
  // The index in the message counts from 0, as the caller's span does.
  if (const std::int64_t bad = first_not_finite(records); bad >= 0) {
    throw std::invalid_argument("point " + std::to_string(bad) + " has a coordinate that is not finite");
  }
  // The kind is not passed on here; a caller of this face sees the error in the result's ending
  // and message.
  std::optional<FloatError::Kind> float_error;
  return search_circle(records, float_error);
}

PointFile read_points(std::string_view bytes, const ReadOptions& options) {
  const CoreEnvironment environment;
  // Without a code page in the options, the overloads of the reader and parser that take none are
  // used.
  const std::optional<CodePage> code_page =
      options.code_page ? std::optional<CodePage>(CodePage(*options.code_page)) : std::nullopt;
  // 1. The lines, as the program's input step reads them.
  BytesSource source(bytes);
  LoadedLines loaded = code_page ? load_lines(source, *code_page) : load_lines(source);
  // These two come before all use of the lines, because the reader stopped early and holds only
  // the lines before the one named.
  if (loaded.too_long_line != 0) throw Error(too_long_message(loaded.too_long_line));
  if (loaded.too_large_line != 0) throw Error(too_large_message(loaded.too_large_line));
  PointFile file;
  if (loaded.nul_line != 0) file.notices.push_back(nul_message(loaded.nul_line));
  if (loaded.capped) file.notices.push_back(line_cap_message());
  // This must precede the parsing: "1,5" reaches the parser as "1.5".
  replace_commas(loaded.lines);
  // 2. The points.
  std::vector<TRealPoint> points;
  std::int64_t nbrpoints = 0;
  try {
    // A rejected file is an ordinary return with accepted false, the parser's message and no
    // points; a FloatError while parsing is thrown as Error instead.
    file.accepted = code_page ? parse_points(loaded.lines, points, nbrpoints, file.message, *code_page)
                              : parse_points(loaded.lines, points, nbrpoints, file.message);
  } catch (const FloatError& error) {
    throw Error(error.what());
  }
  if (file.accepted) {
    file.points.reserve(static_cast<std::size_t>(nbrpoints));
    for (std::int64_t i = 0; i < nbrpoints; ++i)
      file.points.push_back(point_of(points[static_cast<std::size_t>(i)]));
  }
  return file;
}

// Reverses the copying at the end of search_circle. The inner call takes a ResultRecord and so
// picks the core's overload, not this function again. The ending and message have no part in the
// text.
std::string result_text(const Result& result) {
  ResultRecord record;
  record.resultcircle = TCircle{record_of(result.centre), result.radius};
  record.resultcount = result.count;
  for (std::size_t k = 0; k < 3; ++k) record.resulttriangle[k] = record_of(result.triangle[k]);
  return result_text(record);
}

}  // namespace zirkona
