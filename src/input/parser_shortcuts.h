// The parser's shortcuts: a point line of the usual form read in one pass, eight characters at a
// time, each number valued by integer arithmetic and at most one rounding. A shortcut gives the
// point that the plain steps of the parser give for the same line, or declines and leaves the line
// to them; the reasoning stands beside each step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/types.h"
#include "input/line_list.h"

namespace zirkona {

namespace number_words {

constexpr std::uint64_t kLowBits = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t kSevenBits = 0x7F7F7F7F7F7F7F7Fu;

// The bytes of `word` that are number characters, as their high bits: '-' (2D), '.' (2E) and the
// digits (30 to 39) are 2D to 39 without '/' (2F). Exact for every byte: no sum leaves its byte,
// since a seven-bit value plus at most 7F fits eight bits.
constexpr std::uint64_t number_bytes(std::uint64_t word) {
  const std::uint64_t ascii = word & kSevenBits;
  const std::uint64_t from_minus = ascii + kLowBits * (0x80 - '-');         // high bit: '-' or above
  const std::uint64_t beyond_9 = ascii + kLowBits * (0x80 - '9' - 1);       // high bit: above '9'
  const std::uint64_t not_slash = (ascii ^ (kLowBits * '/')) + kSevenBits;  // high bit: not '/'
  return from_minus & ~beyond_9 & not_slash & ~word & kHighBits;
}

// The bytes of `word` that are no number character, as their high bits.
constexpr std::uint64_t non_number_bytes(std::uint64_t word) { return ~number_bytes(word) & kHighBits; }

}  // namespace number_words

// 10^0 to 10^22: the powers of ten that a double holds exactly. An integer up to 2^53 over one of
// them is one division of exact values, correctly rounded: the nearest double to the quotient.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;

// The points of `count` lines from lines[first] on, into points[0, count), as long as each line has
// the usual form: no blank at its start, x, one space or TAB, spaces, y, spaces to its end, each
// number valid and of a size the shortcuts value. Returns the number of lines read, up to the first
// that has not that form, which the plain steps take (the entry of `points` for it is left
// undefined). The characters up to `readable_end` (the end of the list's text), which may lie
// beyond a line's end, may be read.
std::size_t shortcut_points(const LineList& lines, std::size_t first, std::size_t count,
                            const char* readable_end, TRealPoint* points);

}  // namespace zirkona
