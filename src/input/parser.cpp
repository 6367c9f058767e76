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

namespace zirkona {
namespace {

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

constexpr std::uint64_t kLowBits = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t kSevenBits = 0x7F7F7F7F7F7F7F7Fu;

// The bytes of `word` equal to `byte`, as their high bits; exact for every byte.
constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kLowBits * byte);
  return ~(((x & kSevenBits) + kSevenBits) | x | kSevenBits);
}

// The bytes of `word` that are no number character, as their high bits; exact for every byte.
constexpr std::uint64_t non_number_bytes(std::uint64_t word) {
  const std::uint64_t ascii = word & kSevenBits;
  const std::uint64_t from_0 = ((ascii | kHighBits) - kLowBits * '0') & kHighBits;
  const std::uint64_t beyond_9 = ((ascii | kHighBits) - kLowBits * ('9' + 1)) & kHighBits;
  const std::uint64_t digit = from_0 & ~beyond_9 & ~word;
  const std::uint64_t number = digit | bytes_equal(word, '.') | bytes_equal(word, '-');
  return ~number & kHighBits;
}

// The end of the run of number characters starting at `from`. Eight characters at a time while
// eight can be read (up to `readable_end`, which may lie beyond the line): a branch per character
// was most of the parser's time.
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
  char invalid() const { return line[rest_begin]; }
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
  // 3./4. Spaces after the y text go too; whatever is left is one character too many.
  scan.rest_begin = space_run_end(line, position);
  return scan;
}

// 10^0 to 10^22: the powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;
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
// 10^0 to 10^19 as integers.
constexpr std::uint64_t kPowersOfTen[] = {1u,
                                          10u,
                                          100u,
                                          1000u,
                                          10000u,
                                          100000u,
                                          1000000u,
                                          10000000u,
                                          100000000u,
                                          1000000000u,
                                          10000000000u,
                                          100000000000u,
                                          1000000000000u,
                                          10000000000000u,
                                          100000000000000u,
                                          1000000000000000u,
                                          10000000000000000u,
                                          100000000000000000u,
                                          1000000000000000000u,
                                          10000000000000000000u};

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
// for a double becomes a subnormal or a zero of the text's sign. (A Boolean and a double apart, not
// an optional: returned through memory, the optional's flag stalls the read of the pair.)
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

// The high and low halves of the 128-bit product of `a` and `b`.
struct WideProduct {
  std::uint64_t high;
  std::uint64_t low;
};
inline WideProduct wide_product(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  // Four 32-bit products where the compiler has no 128-bit integer (i686).
  const std::uint64_t a_low = a & 0xFFFFFFFFu, a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFFu, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t middle = (low_low >> 32) + (high_low & 0xFFFFFFFFu) + (low_high & 0xFFFFFFFFu);
  return {a_high * b_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xFFFFFFFFu)};
#endif
}

// 1 / 10^q for q = 0 to 19 as floor(2^(63 + r) / 10^q), r the bits of 10^q - 1: 64 significant
// bits, truncated, the true reciprocal less than one unit of the last bit above.
struct Reciprocal {
  std::uint64_t significand;
  int shift;  // r
};
constexpr Reciprocal kReciprocalsOfTen[] = {
    {0x8000000000000000u, 0},  {0xCCCCCCCCCCCCCCCCu, 4},  {0xA3D70A3D70A3D70Au, 7},
    {0x83126E978D4FDF3Bu, 10}, {0xD1B71758E219652Bu, 14}, {0xA7C5AC471B478423u, 17},
    {0x8637BD05AF6C69B5u, 20}, {0xD6BF94D5E57A42BCu, 24}, {0xABCC77118461CEFCu, 27},
    {0x89705F4136B4A597u, 30}, {0xDBE6FECEBDEDD5BEu, 34}, {0xAFEBFF0BCB24AAFEu, 37},
    {0x8CBCCC096F5088CBu, 40}, {0xE12E13424BB40E13u, 44}, {0xB424DC35095CD80Fu, 47},
    {0x901D7CF73AB0ACD9u, 50}, {0xE69594BEC44DE15Bu, 54}, {0xB877AA3236A4B449u, 57},
    {0x9392EE8E921D5D07u, 60}, {0xEC1E4A7DB69561A5u, 64}};

// The nearest double to significand / 10^exponent (significand not 0, exponent at most 19) by one
// 64-bit product with the truncated reciprocal: no division, no extended type, the same on every
// platform. The product's top 64 bits lie less than 3 of their units below the exact quotient
// (scaled alike); the 11 bits below a double's last decide the rounding unless they lie within
// those 3 units of the halfway point 10000000000, where the answer is false and the plain steps
// decide.
inline bool multiplied_quotient(std::uint64_t significand, int exponent, double& quotient) {
  const Reciprocal reciprocal = kReciprocalsOfTen[exponent];
  const int leading_zeros = std::countl_zero(significand);
  const WideProduct product = wide_product(significand << leading_zeros, reciprocal.significand);
  // 1. The top 64 bits, their leading bit set (the product lies in [2^126, 2^128)).
  const int top_clear = static_cast<int>(product.high >> 63) ^ 1;
  const std::uint64_t top =
      (product.high << top_clear) | ((product.low >> 63) & static_cast<std::uint64_t>(top_clear));
  // 2. Round to 53 bits where the 11 bits below can tell.
  const std::uint64_t below = top & 0x7FF;
  if (below - 0x3FE <= 2) return false;
  const std::uint64_t rounded = (top >> 11) + (below > 0x400 ? 1 : 0);
  // 3. The double of rounded * 2^(12 - r - leading_zeros - top_clear): the exponent field one
  // below its value, since the added leading bit of `rounded` (2^52) counts one more; a carry out
  // to 2^53 lands in the exponent field, as it must.
  const auto field = static_cast<std::uint64_t>(1086 - reciprocal.shift - leading_zeros - top_clear);
  quotient = std::bit_cast<double>((field << 52) + rounded);
  return true;
}

// Eight digit values, one a byte, the first (most significant) in the lowest byte, as one integer:
// pairs, fours and the eight combined by three multiplications.
inline std::uint64_t eight_digits_integer(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);  // pairs in bytes 0, 2, 4, 6
  constexpr std::uint64_t kPairs = 0x000000FF000000FFu;
  return ((digits & kPairs) * (100 + (std::uint64_t{1000000} << 32)) +
          ((digits >> 16) & kPairs) * (1 + (std::uint64_t{10000} << 32))) >>
         32;
}

// A text's bytes in `word` when `count` (0 to 8) of them belong to it.
constexpr std::uint64_t first_bytes(std::ptrdiff_t count) {
  return count == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * count);
}

// `digits` (one value a byte, the first in the lowest byte) of which the first `count` (0 to 8)
// belong to a number, moved to the high end so that the empty places are leading zeros.
constexpr std::uint64_t last_digits(std::uint64_t digits, std::ptrdiff_t count) {
  return count == 0 ? 0 : digits << (64 - 8 * count);
}

// The value of a number text of 9 to 24 characters starting at `at`, as short_number_value for a
// short one: the text's length, or -1 when it is no valid number, has more than 19 digits (the
// gathered integer could wrap), or its value or its characters cannot be had this way. The first
// eight characters are number characters; 24 must be readable from `at`. Three words at once,
// with no branch that depends on where the sign and the point stand.
inline int long_number_value(const char* at, const char* line_end, const char* readable_end, double& value) {
  if (readable_end - at < 24) return -1;
  // (Three loads of eight: one of 24 goes through the stack.)
  std::uint64_t words[3];
  for (int k = 0; k < 3; ++k) std::memcpy(&words[k], at + 8 * k, 8);
  // 1. The length: up to the first other character, or the line's end.
  const std::uint64_t stops = non_number_bytes(words[1]);
  const std::uint64_t later_stops = non_number_bytes(words[2]);
  std::ptrdiff_t length =
      stops != 0 ? 8 + std::countr_zero(stops) / 8 : 16 + std::countr_zero(later_stops) / 8;
  if (line_end - at < length) {
    length = line_end - at;
  } else if (length == 24) {
    return -1;  // perhaps longer
  }
  // 2. The form. Among number characters bit 4 is clear in '-' and '.' only, and bit 0 tells
  // them apart; the flags of the three words go to bits 0, 1 and 2 of each byte, so that one word
  // holds all of them: a '-' only first, at most one '.'.
  constexpr std::uint64_t kBit4 = 0x1010101010101010u;
  const std::uint64_t text_bytes[3] = {~std::uint64_t{0},
                                       first_bytes(std::min<std::ptrdiff_t>(length - 8, 8)),
                                       first_bytes(std::max<std::ptrdiff_t>(length - 16, 0))};
  std::uint64_t minus = 0;
  std::uint64_t point = 0;
  for (int k = 0; k < 3; ++k) {
    const std::uint64_t other = ~words[k] & kBit4 & text_bytes[k];
    const std::uint64_t odd = (words[k] << 4) & kBit4;
    minus |= (other & odd) >> (4 - k);
    point |= (other & ~odd) >> (4 - k);
  }
  if (minus > 1 || (point & (point - 1)) != 0) return -1;
  const int sign_size = static_cast<int>(minus);
  const int point_size = point != 0 ? 1 : 0;
  const int point_bit = std::countr_zero(point);
  const std::ptrdiff_t point_at = point != 0 ? 8 * (point_bit & 7) + point_bit / 8 : length;
  const std::ptrdiff_t digit_places = length - point_size;  // the sign, as a leading zero, included
  if (digit_places - sign_size > kMaxGatheredDigits) return -1;
  const int fraction_size = static_cast<int>(length - point_at) - point_size;
  // 3. The digits' values, the sign a leading zero, the point taken out: the bytes after it move
  // down by one, across the words.
  std::uint64_t digits[3];
  for (int k = 0; k < 3; ++k) digits[k] = words[k] & 0x0F0F0F0F0F0F0F0Fu;
  digits[0] &= ~(std::uint64_t{0xFF} * minus);
  const std::uint64_t point_byte[3] = {(point & 0x0101010101010101u), (point >> 1) & 0x0101010101010101u,
                                       (point >> 2) & 0x0101010101010101u};
  const std::uint64_t before_point[3] = {
      point_byte[0] - 1, (point_byte[1] - 1) & (point_byte[0] != 0 ? 0 : ~std::uint64_t{0}),
      (point_byte[2] - 1) & ((point_byte[0] | point_byte[1]) != 0 ? 0 : ~std::uint64_t{0})};
  for (int k = 0; k < 3; ++k) {
    const std::uint64_t moved = (digits[k] >> 8) | (k < 2 ? digits[k + 1] << 56 : 0);
    digits[k] = (digits[k] & before_point[k]) | (moved & ~before_point[k]);
  }
  // 4. The significand from the three words' values.
  const std::ptrdiff_t second_places = std::min<std::ptrdiff_t>(digit_places - 8, 8);
  const std::ptrdiff_t third_places = std::max<std::ptrdiff_t>(digit_places - 16, 0);
  const std::uint64_t significand =
      eight_digits_integer(digits[0]) * kPowersOfTen[second_places + third_places] +
      eight_digits_integer(last_digits(digits[1], second_places)) * kPowersOfTen[third_places] +
      eight_digits_integer(last_digits(digits[2], third_places));
  // 5. Up to 2^53 an exact integer over an exact power of ten, as coordinate_value; beyond, the
  // product with the reciprocal where it decides.
  double magnitude = 0;
  if (significand <= kExactIntegerLimit) {
    magnitude =
        static_cast<double>(static_cast<std::int64_t>(significand)) / kExactPowersOfTen[fraction_size];
  } else if (!multiplied_quotient(significand, fraction_size, magnitude)) {
    return -1;
  }
  value = sign_size != 0 ? -magnitude : magnitude;
  return static_cast<int>(length);
}

// The usual line has a shortcut: one pass over it, eight characters at a time.
//
// The value of the number text that starts at `at` and ends at the first character that is no
// number character, or at `line_end`, when the text is valid and has at most eight characters:
// the value coordinate_value gives for the same text, by the same division, with the digits
// gathered by arithmetic on eight characters at once instead of one by one. Needs eight characters
// readable from `at` (up to `readable_end`). Returns the text's length (of a longer text, 8: the
// caller finds a number character after it), or -1 when the text is no valid number or the
// characters cannot be read this way.
inline int short_number_value(const char* at, const char* line_end, const char* readable_end, double& value) {
  if constexpr (std::endian::native == std::endian::little) {
    if (readable_end - at < 8) return -1;
    std::uint64_t word = 0;
    std::memcpy(&word, at, 8);
    // 1. The length: up to the first other character, or the line's end.
    const std::uint64_t stops = non_number_bytes(word);
    std::ptrdiff_t length = stops == 0 ? 8 : std::countr_zero(stops) / 8;
    length = std::min(length, line_end - at);
    // 2. The form: a '-' only first, at most one '.', digits otherwise, not empty nor a lone '-'.
    const std::uint64_t text_bytes = length == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
    const std::uint64_t minus = bytes_equal(word, '-') & text_bytes;
    const std::uint64_t point = bytes_equal(word, '.') & text_bytes;
    if ((minus & ~std::uint64_t{0x80}) != 0 || (point & (point - 1)) != 0) return -1;
    const int sign_size = minus != 0 ? 1 : 0;
    if (length <= sign_size) return -1;
    // 3. The digits as one integer: the point taken out, the sign dropped, the digits moved to
    // the high end so that the empty places are leading zeros, then pairs, fours and the eight
    // combined by three multiplications.
    const int point_at = point != 0 ? std::countr_zero(point) / 8 : static_cast<int>(length);
    const int fraction_size = point != 0 ? static_cast<int>(length) - point_at - 1 : 0;
    const int digit_count = static_cast<int>(length) - sign_size - (point != 0 ? 1 : 0);
    std::uint64_t digits = word ^ (kLowBits * '0');  // digits to their values
    const std::uint64_t before_point =
        point_at >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * point_at)) - 1;
    digits = ((digits & before_point) | ((digits >> 8) & ~before_point)) >> (8 * sign_size);
    std::uint64_t significand = 0;
    if (digit_count > 0) {
      digits <<= 8 * (8 - digit_count);
      digits = digits * 10 + (digits >> 8);  // pairs in bytes 0, 2, 4, 6
      constexpr std::uint64_t kPairs = 0x000000FF000000FFu;
      digits = ((digits & kPairs) * (100 + (std::uint64_t{1000000} << 32)) +
                ((digits >> 16) & kPairs) * (1 + (std::uint64_t{10000} << 32))) >>
               32;
      significand = digits;
    }
    // 4. At most eight digits: an exact integer, over an exact power of ten, as coordinate_value.
    // (Converted as signed: the same value, and no test of the top bit.)
    const double magnitude =
        static_cast<double>(static_cast<std::int64_t>(significand)) / kExactPowersOfTen[fraction_size];
    value = sign_size != 0 ? -magnitude : magnitude;
    return static_cast<int>(length);
  } else {
    return -1;
  }
}

// The value of the number text at `at` as short_number_value gives it, or, for a text of more
// than eight characters, as long_number_value does.
inline int number_value(const char* at, const char* line_end, const char* readable_end, double& value) {
  if (line_end - at > 8 && readable_end - at >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, 8);
    if (non_number_bytes(word) == 0 && is_number_char(at[8]))
      return long_number_value(at, line_end, readable_end, value);
  }
  return short_number_value(at, line_end, readable_end, value);
}

// The point of a line of the usual form: no blank at its start, x, one space or TAB, spaces, y,
// spaces to the end, each number one that `number_text_value` takes. False for every other line,
// which the plain steps take; true only where they would give the same point.
template <int (*number_text_value)(const char*, const char*, const char*, double&)>
inline bool line_point(std::string_view line, const char* readable_end, TRealPoint& point) {
  if (line.empty() || is_blank(line.front())) return false;
  const char* const line_end = line.data() + line.size();
  const char* at = line.data();
  const int x_size = number_text_value(at, line_end, readable_end, point.x);
  if (x_size < 0) return false;
  at += x_size;
  if (at == line_end || (*at != ' ' && *at != '\t')) return false;
  ++at;
  while (at < line_end && *at == ' ') ++at;
  const int y_size = number_text_value(at, line_end, readable_end, point.y);
  if (y_size < 0) return false;
  at += y_size;
  while (at < line_end && *at == ' ') ++at;
  return at == line_end;
}

// Numbers of at most eight characters, the most usual line, tried first so that nothing slows it.
inline bool usual_line_point(std::string_view line, const char* readable_end, TRealPoint& point) {
  return line_point<short_number_value>(line, readable_end, point);
}

// Numbers of up to 24 characters, 19 digits: every digit of a double, as other programs write it.
[[gnu::noinline]] bool long_line_point(std::string_view line, const char* readable_end, TRealPoint& point) {
  return line_point<number_value>(line, readable_end, point);
}

std::string invalid_character_message(char invalid, std::int64_t line_number, std::string_view line,
                                      const CodePage& code_page) {
  return "Invalid character " + code_page.to_utf8(std::string_view(&invalid, 1)) + " in line " +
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

// The parser, with or without the shortcut for the usual line.
bool parse_lines(LineList& lines, std::vector<TRealPoint>& points, std::int64_t& nbrpoints,
                 std::string& errmsg, const CodePage& code_page, bool shortcut) {
  nbrpoints = 0;
  // Every line lies in the list's text, which may be read beyond the line's end.
  const char* const readable_end = lines.text().data() + lines.text().size();
  // lines[0, kept) are the point lines so far; lines[kept, next) are blank or moved up, and go
  // in one step at the end instead of one erase per blank line.
  std::size_t kept = 0;
  for (std::size_t next = 0; next < lines.size(); ++next) {
    // The usual line in one pass.
    if (TRealPoint point; shortcut && (usual_line_point(lines[next], readable_end, point) ||
                                       long_line_point(lines[next], readable_end, point))) {
      if (next != kept) lines.copy_line(kept, next);
      store_point(points, nbrpoints, point, lines.size());
      ++kept;
      continue;
    }
    // 1./2. Trim; a blank line leaves the list.
    const std::string_view line = trimmed(lines[next]);
    if (line.empty()) continue;
    if (next != kept) lines.copy_line(kept, next);
    const auto drop_blank_lines = [&] { lines.erase(kept + 1, next + 1); };
    const std::int64_t line_number = nbrpoints + 1;

    // 3. Scan.
    const ScannedLine scan = scan_line(line, readable_end);
    if (scan.has_invalid()) {
      errmsg = invalid_character_message(scan.invalid(), line_number, scan.scanned(), code_page);
      drop_blank_lines();
      return false;
    }
    // 4./5. Convert x, then y; an overflow leaves the lines as they are, the run ends anyway.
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
    // 6. Store.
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
