// The plain way to read a point file, for the peers the program is measured against: the whole
// file at once, lines split at CR and LF, blank lines skipped, x and y by from_chars. It knows
// none of the program's rules (byte-order marks, decimal commas, messages); on the generated
// files of the benchmarks it reads the same points.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zirkona::bench {

struct PlainPoint {
  double x = 0;
  double y = 0;
};

// The points of `bytes`, at most `limit` of them; false at the first line that is not two
// numbers.
inline bool read_plain_points(std::string_view bytes, std::vector<PlainPoint>& points,
                              std::size_t limit = 3500) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  const auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  while (at < end && points.size() < limit) {
    while (at < end && (*at == '\r' || *at == '\n' || is_space(*at))) ++at;
    if (at == end) break;
    PlainPoint p;
    auto parsed = std::from_chars(at, end, p.x);
    if (parsed.ec != std::errc()) return false;
    at = parsed.ptr;
    while (at < end && is_space(*at)) ++at;
    parsed = std::from_chars(at, end, p.y);
    if (parsed.ec != std::errc()) return false;
    at = parsed.ptr;
    while (at < end && is_space(*at)) ++at;
    if (at < end && *at != '\r' && *at != '\n') return false;
    points.push_back(p);
  }
  return true;
}

}  // namespace zirkona::bench
