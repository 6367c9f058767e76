#include "input/parser.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>

#include "base/codepage.h"
#include "base/floating.h"
#include "input/parser_shortcuts.h"

namespace zirkona {
namespace {

using number_words::non_number_bytes;

constexpr const char* kCorrectAndTryAgain = "Correct and try again";

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_number_char(char c) { return c == '-' || c == '.' || is_digit(c); }

// `line` without the characters of codes 0 to 32 at both ends.
std::string_view trimmed(std::string_view line) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && is_blank(line[begin])) ++begin;
  while (end > begin && is_blank(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

// The end of the run of number characters starting at `from`: eight characters at a time while
// eight can be read (up to `readable_end`, which may lie beyond the line), then one by one.
std::size_t number_run_end(std::string_view line, std::size_t from, const char* readable_end) {
  if constexpr (std::endian::native == std::endian::little) {
    const char* at = line.data() + from;
    const char* const end = line.data() + line.size();
    while (at < end && readable_end - at >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, at, 8);
      if (const std::uint64_t stops = non_number_bytes(word); stops != 0) {
        return static_cast<std::size_t>(std::min(at + std::countr_zero(stops) / 8, end) - line.data());
      }
      at += 8;
    }
    if (at >= end) return line.size();
    from = static_cast<std::size_t>(at - line.data());
  }
  while (from < line.size() && is_number_char(line[from])) ++from;
  return from;
}

// The end of the run of spaces starting at `from`.
std::size_t space_run_end(std::string_view line, std::size_t from) {
  while (from < line.size() && line[from] == ' ') ++from;
  return from;
}

// One trimmed line taken apart into its x text, its y text and the first character that does not
// belong. The scan removes two runs of spaces from the line, the one after the separator and the
// one after the y text; here they are only stepped over, and left out where a message shows the
// line, so that nothing is copied for a good line.
struct ScannedLine {
  std::string_view line;
  std::size_t x_end = 0;          // the x text is line[0, x_end)
  std::size_t separator_end = 0;  // x_end + 1 after a separator, else x_end
  std::size_t y_begin = 0;        // line[separator_end, y_begin) are removed spaces
  std::size_t y_end = 0;          // the y text is line[y_begin, y_end)
  std::size_t rest_begin = 0;     // line[y_end, rest_begin) are removed spaces

  std::string_view x() const { return line.substr(0, x_end); }
  std::string_view y() const { return line.substr(y_begin, y_end - y_begin); }
  // The first character that does not belong, if there is one, stands at rest_begin.
  bool has_invalid() const { return rest_begin < line.size(); }
  // What follows the removed spaces: the first character that does not belong, and the rest.
  std::string_view rest() const { return line.substr(rest_begin); }
  // The line as the scan leaves it, without the spaces it removed.
  std::string scanned() const {
    std::string text(line.substr(0, separator_end));
    text += line.substr(y_begin, y_end - y_begin);
    text += line.substr(rest_begin);
    return text;
  }
};

ScannedLine scan_line(std::string_view trimmed_line, const char* readable_end) {
  ScannedLine scan;
  scan.line = trimmed_line;
  const std::string_view line = trimmed_line;
  // 1. The x text from the start.
  std::size_t position = number_run_end(line, 0, readable_end);
  scan.x_end = position;
  // 2. After one TAB or space, the spaces that follow go, then the y text.
  if (position < line.size() && (line[position] == '\t' || line[position] == ' ')) {
    ++position;
    scan.separator_end = position;
    position = space_run_end(line, position);
    scan.y_begin = position;
    position = number_run_end(line, position, readable_end);
  } else {
    scan.separator_end = position;
    scan.y_begin = position;
  }
  scan.y_end = position;
  // 3. Spaces after the y text go too; 4. whatever is left is one character too many.
  scan.rest_begin = space_run_end(line, position);
  return scan;
}

// 10^0 to 10^27: the powers of ten that the x87 extended format holds exactly (5^27 < 2^63).
constexpr long double kExtendedPowersOfTen[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
    1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// The nearest double to significand / 10^exponent (significand above 2^53, at most 19 digits, so
// exact in the extended format, as is 10^exponent), when one extended division shows it: the
// quotient rounded to 64 bits and then to 53 is the quotient rounded to 53 unless the 64-bit
// quotient lies exactly halfway between two doubles (its 11 bits below a double's last are
// 10000000000). False then, and where long double is not the x87 format.
bool extended_quotient(std::uint64_t significand, std::size_t exponent, double& quotient) {
  if constexpr (std::numeric_limits<long double>::digits == 64 &&
                std::endian::native == std::endian::little) {
    if (exponent >= std::size(kExtendedPowersOfTen)) return false;
    const long double exact = static_cast<long double>(significand) / kExtendedPowersOfTen[exponent];
    std::uint64_t bits = 0;
    std::memcpy(&bits, &exact, sizeof bits);  // the significand, its leading bit explicit
    if ((bits & 0x7FF) == 0x400) return false;
    quotient = static_cast<double>(exact);
    return true;
  } else {
    return false;
  }
}
// Decimal digits that fit an unsigned 64-bit integer whatever they are.
constexpr int kMaxGatheredDigits = 19;
// The value of a text that has passed the form check, by from_chars: correctly rounded, whatever its
// length. `digits` is the text without its sign: `integer` (possibly empty), then, if `has_point`,
// the point and `fraction`.
double converted_by_library(std::string_view digits, std::string_view integer, bool has_point,
                            std::string_view fraction) {
  // from_chars reads digits with a point between digits as they stand; a text with nothing on
  // one side of its point ("." above all) gets a 0 before it or loses the point.
  std::string normal;
  if (integer.empty() || (has_point && fraction.empty())) {
    normal = integer.empty() ? "0" : integer;
    if (!fraction.empty()) {
      normal += '.';
      normal += fraction;
    }
    digits = normal;
  }
  // Out of range means rounded to infinity or to zero; which of the two follows from the integer
  // part, since from_chars may leave the value untouched.
  double magnitude = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, std::chars_format::fixed);
  if (error == std::errc::result_out_of_range) {
    if (integer.find_first_not_of('0') != std::string_view::npos)
      raise_float_error(FloatError::Kind::Overflow);
    magnitude = 0;
  } else {
    assert(error == std::errc() && end == digits.data() + digits.size() &&
           "a well-formed text converts whole");
  }
  return magnitude;
}

// Whether a number text (number characters only) is a valid number: an optional '-', digits,
// optionally '.' and digits, neither empty nor a lone '-'; its value goes to `value` then. The
// value is the nearest double; one beyond the double range raises the overflow error, one too small
// for a double becomes a subnormal or a zero of the text's sign.
bool coordinate_value(std::string_view text, double& value) {
  // 1. Check the form, gathering the digits on the way; beyond 19 of them (leading zeros
  // included) the gathered integer may have wrapped, and the library converts instead.
  const char* position = text.data();
  const char* const end = position + text.size();
  const bool negative = position < end && *position == '-';
  if (negative) ++position;
  std::uint64_t significand = 0;
  const char* const integer_begin = position;
  for (; position < end && is_digit(*position); ++position)
    significand = significand * 10 + static_cast<std::uint64_t>(*position - '0');
  const std::string_view integer(integer_begin, static_cast<std::size_t>(position - integer_begin));
  bool has_point = false;
  const char* fraction_begin = position;
  if (position < end && *position == '.') {
    has_point = true;
    fraction_begin = ++position;
    for (; position < end && is_digit(*position); ++position)
      significand = significand * 10 + static_cast<std::uint64_t>(*position - '0');
  }
  const std::string_view fraction(fraction_begin, static_cast<std::size_t>(position - fraction_begin));
  if (position != end || text.empty() || text == "-") return false;
  const bool all_gathered = integer.size() + fraction.size() <= kMaxGatheredDigits;

  // 2. Digits that make an exact integer over an exact power of ten: one division, correctly
  // rounded, gives the nearest double. Anything longer goes to the library. The sign is applied
  // afterwards, so that "-0" and "-." give negative zero.
  double magnitude = 0;
  if (all_gathered && significand <= kExactIntegerLimit && fraction.size() < std::size(kExactPowersOfTen)) {
    magnitude = static_cast<double>(significand) / kExactPowersOfTen[fraction.size()];
  } else if (!(all_gathered && extended_quotient(significand, fraction.size(), magnitude))) {
    magnitude = converted_by_library(text.substr(negative ? 1 : 0), integer, has_point, fraction);
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

std::string invalid_character_message(std::string_view rest, std::int64_t line_number, std::string_view line,
                                      const CodePage& code_page) {
  return "Invalid character " + code_page.to_utf8(code_page.first_character(rest)) + " in line " +
         std::to_string(line_number) + "\r" + code_page.to_utf8(line) + "\r" + kCorrectAndTryAgain;
}

std::string invalid_value_message(char axis, std::string_view text, std::int64_t line_number) {
  // Only number characters reach here: ASCII in every code page.
  return std::string(1, axis) + " value '" + std::string(text) + "' in line " + std::to_string(line_number) +
         " not a valid real number.\r" + kCorrectAndTryAgain;
}

// Stores `point` as `points[nbrpoints]`, making room when the store is full: at once for every
// line there is (`line_count`), so that the store is extended and copied once at most.
inline void store_point(std::vector<TRealPoint>& points, std::int64_t& nbrpoints, TRealPoint point,
                        std::size_t line_count) {
  const auto index = static_cast<std::size_t>(nbrpoints);
  if (index >= points.size()) points.resize(std::max({std::size_t{25}, 2 * points.size(), line_count}));
  points[index] = point;
  ++nbrpoints;
}

// The parser, with or without the shortcuts for the usual line.
bool parse_lines(LineList& lines, std::vector<TRealPoint>& points, std::int64_t& nbrpoints,
                 std::string& errmsg, const CodePage& code_page, bool shortcut) {
  nbrpoints = 0;
  // Every line lies in the list's text, which may be read beyond the line's end.
  const char* const readable_end = lines.text().data() + lines.text().size();
  // lines[0, kept) are the point lines so far; lines[kept, next) are blank or moved up, and go
  // in one step at the end instead of one erase per blank line.
  std::size_t kept = 0;
  for (std::size_t next = 0; next < lines.size(); ++next) {
    // The usual lines by the shortcuts, as many in a row as the store has room for; then the one
    // they stopped at.
    bool declined = false;
    if (shortcut) {
      const std::size_t room =
          std::min(points.size() - static_cast<std::size_t>(nbrpoints), lines.size() - next);
      const std::size_t count = shortcut_points(lines, next, room, readable_end,
                                                points.data() + static_cast<std::size_t>(nbrpoints));
      for (std::size_t i = 0; next != kept && i < count; ++i) lines.copy_line(kept + i, next + i);
      nbrpoints += static_cast<std::int64_t>(count);
      kept += count;
      next += count;
      if (next == lines.size()) break;
      declined = count < room;
    }
    if (TRealPoint point;
        shortcut && !declined && shortcut_points(lines, next, 1, readable_end, &point) == 1) {
      if (next != kept) lines.copy_line(kept, next);
      store_point(points, nbrpoints, point, lines.size());
      ++kept;
      continue;
    }
    // Trimmed; a blank line leaves the list.
    const std::string_view line = trimmed(lines[next]);
    if (line.empty()) continue;
    if (next != kept) lines.copy_line(kept, next);
    const auto drop_blank_lines = [&] { lines.erase(kept + 1, next + 1); };
    const std::int64_t line_number = nbrpoints + 1;

    // Scanned.
    const ScannedLine scan = scan_line(line, readable_end);
    if (scan.has_invalid()) {
      errmsg = invalid_character_message(scan.rest(), line_number, scan.scanned(), code_page);
      drop_blank_lines();
      return false;
    }
    // x converted, then y; an overflow leaves the lines as they are, the run ends anyway.
    double x = 0;
    if (!coordinate_value(scan.x(), x)) {
      errmsg = invalid_value_message('X', scan.x(), line_number);
      drop_blank_lines();
      return false;
    }
    double y = 0;
    if (!coordinate_value(scan.y(), y)) {
      errmsg = invalid_value_message('Y', scan.y(), line_number);
      drop_blank_lines();
      return false;
    }
    store_point(points, nbrpoints, TRealPoint{x, y}, lines.size());
    ++kept;
  }
  lines.shrink(kept);
  return true;
}

}  // namespace

bool parse_points(LineList& lines, std::vector<TRealPoint>& points, std::int64_t& nbrpoints,
                  std::string& errmsg) {
  static const CodePage windows_1252 = CodePage::windows_1252();
  return parse_points(lines, points, nbrpoints, errmsg, windows_1252);
}

bool parse_points(LineList& lines, std::vector<TRealPoint>& points, std::int64_t& nbrpoints,
                  std::string& errmsg, const CodePage& code_page) {
  return parse_lines(lines, points, nbrpoints, errmsg, code_page, true);
}

bool parse_points_plain(LineList& lines, std::vector<TRealPoint>& points, std::int64_t& nbrpoints,
                        std::string& errmsg, const CodePage& code_page) {
  return parse_lines(lines, points, nbrpoints, errmsg, code_page, false);
}

}  // namespace zirkona
