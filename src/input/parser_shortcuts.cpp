#include "input/parser_shortcuts.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

namespace zirkona {
namespace {

using namespace number_words;

constexpr std::uint64_t kDigitValues = 0x0F0F0F0F0F0F0F0Fu;  // a digit's value is its low four bits

// The eight characters from `at` (the first in the lowest byte), or those before `readable_end`
// followed by zero bytes, which are no number characters.
[[gnu::noinline]] std::uint64_t last_word(const char* at, const char* readable_end) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, static_cast<std::size_t>(readable_end - at));
  return word;
}
inline std::uint64_t load_word(const char* at, const char* readable_end) {
  if (readable_end - at < 8) [[unlikely]]
    return last_word(at, readable_end);
  std::uint64_t word = 0;
  std::memcpy(&word, at, 8);
  return word;
}

// The whole bytes of a word that belong to a text of `count` (0 to 8) characters.
constexpr std::uint64_t kFirstBytes[] = {0,
                                         0xFF,
                                         0xFFFF,
                                         0xFFFFFF,
                                         0xFFFFFFFF,
                                         0xFFFFFFFFFF,
                                         0xFFFFFFFFFFFF,
                                         0xFFFFFFFFFFFFFF,
                                         0xFFFFFFFFFFFFFFFF};
constexpr std::uint64_t first_bytes(std::ptrdiff_t count) { return kFirstBytes[count]; }

// Eight digit values, one a byte, the first (most significant) in the lowest byte, as one integer:
// pairs, fours and the eight combined by three multiplications.
constexpr std::uint64_t eight_digits_integer(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);  // pairs in bytes 0, 2, 4, 6
  constexpr std::uint64_t kPairs = 0x000000FF000000FFu;
  return ((digits & kPairs) * (100 + (std::uint64_t{1000000} << 32)) +
          ((digits >> 16) & kPairs) * (1 + (std::uint64_t{10000} << 32))) >>
         32;
}

// The integer of the first `count` (0 to 8) digit values of `digits`: moved to the high end, the
// empty places become leading zeros.
constexpr std::uint64_t first_digits_integer(std::uint64_t digits, std::ptrdiff_t count) {
  return eight_digits_integer((digits << (32 - 4 * count)) << (32 - 4 * count));
}

// Decimal digits that fit an unsigned 64-bit integer whatever they are.
constexpr std::ptrdiff_t kMaxGatheredDigits = 19;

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

// ---------------------------------------------------------------------------------------------
// Quotients by the reciprocal of a power of ten.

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

// 1 / 10^q for q = 0 to 27 as floor(2^(63 + r) / 10^q), r the bits of 10^q - 1: 64 significant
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
    {0x9392EE8E921D5D07u, 60}, {0xEC1E4A7DB69561A5u, 64}, {0xBCE5086492111AEAu, 67},
    {0x971DA05074DA7BEEu, 70}, {0xF1C90080BAF72CB1u, 74}, {0xC16D9A0095928A27u, 77},
    {0x9ABE14CD44753B52u, 80}, {0xF79687AED3EEC551u, 84}, {0xC612062576589DDAu, 87},
    {0x9E74D1B791E07E48u, 90}};

// The nearest double to significand / 10^exponent (significand not 0, exponent at most 27) by one
// 64-bit product with the truncated reciprocal: no division, no extended type, the same on every
// platform. The significand shifted to its top bit and the reciprocal both lie in [2^63, 2^64), so
// the product lies in [2^126, 2^128); against the exact quotient (scaled alike) it falls short by
// less than the shifted significand, one unit of the high word; after the shift to its top bit and
// the truncation of the low word, the top 64 bits lie less than 3 of their units below the exact
// quotient. The 11 bits below a double's last then decide the rounding unless they lie within those
// 3 units below the halfway point 10000000000 or on it, where the answer is false and the caller
// decides another way. The quotient lies between 10^-27 and 2^64: a normal double.
inline bool multiplied_quotient(std::uint64_t significand, std::ptrdiff_t exponent, double& quotient) {
  const Reciprocal reciprocal = kReciprocalsOfTen[exponent];
  const int leading_zeros = std::countl_zero(significand);
  const WideProduct product = wide_product(significand << leading_zeros, reciprocal.significand);
  // 1. The top 64 bits, their leading bit set.
  const int top_clear = static_cast<int>(product.high >> 63) ^ 1;
  const std::uint64_t top =
      (product.high << top_clear) | ((product.low >> 63) & static_cast<std::uint64_t>(top_clear));
  // 2. Round to 53 bits where the 11 bits below can tell: below 0x3FE the exact quotient lies below
  // the halfway point, above 0x400 above it.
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

// The nearest double to the decimal number whose leading digits make `significand` (not 0) over
// 10^exponent, where `truncated` tells that non-zero digits follow them: the value then lies
// strictly between significand and significand + 1 (over the same power), and since rounding is
// monotonic both ends rounding alike give its nearest double. Up to 2^53 and 10^22, without
// truncation, an exact integer over an exact power of ten, one division correctly rounded (the
// plain steps' division). False where neither way decides.
inline bool decimal_quotient(std::uint64_t significand, std::ptrdiff_t exponent, bool truncated,
                             double& quotient) {
  if (!truncated && significand <= kExactIntegerLimit &&
      exponent < static_cast<std::ptrdiff_t>(std::size(kExactPowersOfTen))) {
    // (Converted as signed: the same value, and no test of the top bit.)
    quotient = static_cast<double>(static_cast<std::int64_t>(significand)) / kExactPowersOfTen[exponent];
    return true;
  }
  if (exponent >= static_cast<std::ptrdiff_t>(std::size(kReciprocalsOfTen)) ||
      !multiplied_quotient(significand, exponent, quotient))
    return false;
  double above = 0;
  return !truncated || (multiplied_quotient(significand + 1, exponent, above) && above == quotient);
}

// The '-' and '.' among the bytes `text` of `word`, number characters all, as bit 4 of their
// bytes: among number characters bit 4 is clear in '-' and '.' alone, and bit 0 set in '-' alone.
struct Marks {
  std::uint64_t minus;
  std::uint64_t point;
};
constexpr std::uint64_t kBit4 = 0x1010101010101010u;
constexpr Marks number_marks(std::uint64_t word, std::uint64_t text) {
  const std::uint64_t marks = ~word & kBit4 & text;
  const std::uint64_t minus = (word << 4) & marks;
  return {minus, marks & ~minus};
}

// ---------------------------------------------------------------------------------------------
// Numbers of at most eight characters, the usual ones, in one word.

// The value of the number text at `at` whose first eight characters (with zero bytes beyond
// `readable_end`) are `word`, of which `stops` are no number characters, when it has at most eight
// characters (to the first character that is no number character, or to `line_end`) and is valid:
// the text's length, or -1 when it is no valid number. A longer text gives 8. The digits come out as one
// integer (the point taken out, the sign dropped), then one division of exact values, as the plain steps
// divide.
inline int short_number_value(std::uint64_t word, std::uint64_t stops, const char* at, const char* line_end,
                              double& value) {
  // 1. The length.
  const std::ptrdiff_t length = std::min<std::ptrdiff_t>(std::countr_zero(stops) / 8, line_end - at);
  // 2. The form: a '-' only first, at most one '.', digits otherwise, not empty nor a lone '-'.
  const std::uint64_t text_bytes = first_bytes(length);
  const auto [minus, point] = number_marks(word, text_bytes);
  if ((minus & ~std::uint64_t{0x10}) != 0 || (point & (point - 1)) != 0) return -1;
  const int sign_size = minus != 0 ? 1 : 0;
  if (length <= sign_size) return -1;
  // 3. The digits as one integer.
  const std::ptrdiff_t point_at = point != 0 ? std::countr_zero(point) / 8 : length;
  const std::ptrdiff_t fraction_size = point != 0 ? length - point_at - 1 : 0;
  const std::ptrdiff_t digit_count = length - sign_size - (point != 0 ? 1 : 0);
  const std::uint64_t digits = word & kDigitValues;
  const std::uint64_t before_point = first_bytes(point_at);
  const std::uint64_t significand = first_digits_integer(
      ((digits & before_point) | ((digits >> 8) & ~before_point)) >> (8 * sign_size), digit_count);
  // 4. At most eight digits: an exact integer over an exact power of ten.
  const double magnitude =
      static_cast<double>(static_cast<std::int64_t>(significand)) / kExactPowersOfTen[fraction_size];
  value = sign_size != 0 ? -magnitude : magnitude;
  return static_cast<int>(length);
}

// ---------------------------------------------------------------------------------------------
// Numbers of 9 to 23 characters with their point among the first eight and at most 19 digits, as
// most programs write every digit of a double: three words read once, the point taken out of them
// as from one stream of bytes and the sign made a leading zero, the digits as one integer, one
// quotient.

// The value of the number text at `at` whose first eight characters, number characters all, are
// `first`, followed by at least one more character of the line: its length when the text (to the
// first character that is no number character, or `line_end`) has 9 to 23 characters, its '.'
// among the first eight and after its '-' if it has one, no other '-' or '.', and at most 19
// digits with the sign counted as one; -1 when it has that form but one quotient cannot decide its
// value; 0 for every other text, which short_number_value (8 characters) or long_number_value
// takes.
[[gnu::always_inline]] inline int medium_number_value(std::uint64_t first, const char* at,
                                                      const char* line_end, const char* readable_end,
                                                      double& value) {
  // 1. The length. The third word is read only where the line goes on, since only the line lies
  // within `readable_end`.
  const std::ptrdiff_t line_size = line_end - at;
  const std::uint64_t second = load_word(at + 8, readable_end);
  const std::ptrdiff_t second_size =
      std::min<std::ptrdiff_t>(std::countr_zero(non_number_bytes(second)) / 8, line_size - 8);
  std::uint64_t third = 0;
  std::ptrdiff_t third_size = 0;
  if (second_size == 8 && line_size > 16) {
    third = load_word(at + 16, readable_end);
    third_size = std::min<std::ptrdiff_t>(std::countr_zero(non_number_bytes(third)) / 8, line_size - 16);
    if (third_size == 8) return 0;  // 24 characters or more: more than 19 digits
  }
  const std::ptrdiff_t length = 8 + second_size + third_size;
  // 2. The form: one '.' among the first eight, a '-' only first, nothing of either after them;
  // with the sign, at most 19 places for digits.
  const std::uint64_t second_text = first_bytes(second_size);
  const std::uint64_t third_text = first_bytes(third_size);
  const auto [minus, point] = number_marks(first, ~std::uint64_t{0});
  // (One test of all, with | rather than ||: cheaper than a branch each. Bit 4 clear marks a
  // '-' or '.' as in number_marks.)
  const std::uint64_t later_marks = (~second & kBit4 & second_text) | (~third & kBit4 & third_text);
  if ((second_size == 0) | (later_marks != 0) | ((minus & ~std::uint64_t{0x10}) != 0) | (point == 0) |
      ((point & (point - 1)) != 0) | (length - 1 > kMaxGatheredDigits))
    return 0;
  // 3. The digits: the sign's byte a zero, the bytes above the point one down; the bytes after
  // the text are zeros. The first eight places are all digits (nine characters or more, one of
  // them the point).
  const std::ptrdiff_t places = length - 1;
  const std::ptrdiff_t point_at = std::countr_zero(point) / 8;
  const std::uint64_t below_point = first_bytes(point_at);
  std::uint64_t low = first & kDigitValues & ~((minus >> 4) * 0xF);
  std::uint64_t middle = second & kDigitValues & second_text;
  const std::uint64_t high = third & kDigitValues & third_text;
  low = (low & below_point) | ((low >> 8) & ~below_point) | (middle << 56);
  middle = (middle >> 8) | (high << 56);
  const std::ptrdiff_t middle_count = std::min<std::ptrdiff_t>(places - 8, 8);
  const std::ptrdiff_t high_count = std::max<std::ptrdiff_t>(places - 16, 0);
  std::uint64_t significand = eight_digits_integer(low);
  significand = significand * kPowersOfTen[middle_count] + first_digits_integer(middle, middle_count);
  significand = significand * kPowersOfTen[high_count] + first_digits_integer(high >> 8, high_count);
  // 4. One quotient, over the places after the point; the sign afterwards.
  double magnitude = 0;
  if (significand != 0 && !decimal_quotient(significand, places - point_at, false, magnitude)) return -1;
  value = minus != 0 ? -magnitude : magnitude;
  return static_cast<int>(length);
}

// ---------------------------------------------------------------------------------------------
// Numbers of any length: one pass over the characters, eight at a time, for the length and the
// places of the sign and the point; then the leading digits gathered and the digits after them
// checked for a non-zero one, so that no character is read more than twice; then one quotient.

// Where the parts of a number text stand, as offsets from its start.
struct NumberForm {
  std::ptrdiff_t length = 0;
  std::ptrdiff_t point = -1;  // -1: none
  bool negative = false;
};

// 1. The pass: the text's length (to the first character that is no number character, or to
// `line_end`) and where its '-' and '.' stand, or false when it is no valid number: a '-' only
// first, at most one '.', not empty nor a lone '-'. Among number characters bit 4 is clear in '-'
// and '.' only.
inline bool read_number_form(const char* at, const char* line_end, const char* readable_end,
                             NumberForm& form) {
  const std::ptrdiff_t line_size = line_end - at;
  std::ptrdiff_t marks[2] = {-1, -1};
  int mark_count = 0;
  for (std::ptrdiff_t offset = 0;; offset += 8) {
    const std::uint64_t word = load_word(at + offset, readable_end);
    const std::uint64_t stops = non_number_bytes(word);
    const std::ptrdiff_t size =
        std::min<std::ptrdiff_t>(stops == 0 ? 8 : std::countr_zero(stops) / 8, line_size - offset);
    for (std::uint64_t others = ~word & kBit4 & first_bytes(size); others != 0; others &= others - 1) {
      if (mark_count == 2) return false;  // a third '-' or '.'
      marks[mark_count++] = offset + std::countr_zero(others) / 8;
    }
    if (size < 8 || offset + 8 == line_size) {
      form.length = offset + size;
      break;
    }
  }
  int k = 0;
  if (mark_count > 0 && marks[0] == 0 && at[0] == '-') {
    form.negative = true;
    k = 1;
  }
  for (; k < mark_count; ++k) {
    if (at[marks[k]] != '.' || form.point >= 0) return false;
    form.point = marks[k];
  }
  return form.length > (form.negative ? 1 : 0);
}

// `value` followed by the `count` digits from `at` (at most 19 in all).
inline std::uint64_t gathered_digits(std::uint64_t value, const char* at, std::ptrdiff_t count,
                                     const char* readable_end) {
  for (; count >= 8; count -= 8, at += 8)
    value = value * kPowersOfTen[8] + eight_digits_integer(load_word(at, readable_end) & kDigitValues);
  if (count == 0) return value;
  return value * kPowersOfTen[count] +
         first_digits_integer(load_word(at, readable_end) & kDigitValues, count);
}

// Whether the `count` characters from `at`, digits and perhaps the point, hold a non-zero digit:
// a byte whose low four bits are 1 to 9 (the point's are 14).
inline bool has_nonzero_digit(const char* at, std::ptrdiff_t count, const char* readable_end) {
  for (; count > 0; count -= 8, at += 8) {
    const std::uint64_t values = load_word(at, readable_end) & kDigitValues;
    const std::uint64_t from_1 = values + kLowBits * 0x7F;  // no carry leaves a byte: 15 + 127 < 256
    const std::uint64_t from_10 = values + kLowBits * 0x76;
    if ((from_1 & ~from_10 & kHighBits & first_bytes(std::min<std::ptrdiff_t>(count, 8))) != 0) return true;
  }
  return false;
}

// The leading digits of a number: up to 19 significant ones (which fit 64 bits whatever they are),
// the power of ten they stand over, and whether a non-zero digit follows them.
struct LeadingDigits {
  std::uint64_t significand = 0;  // 0: every digit is a zero
  std::ptrdiff_t exponent = 0;
  bool truncated = false;
};

// 2. The leading digits of a text of the form `form`; false when they stand above 10^19 (more than
// 19 digits before the point), which the plain steps take.
inline bool read_leading_digits(const char* at, const NumberForm& form, const char* readable_end,
                                LeadingDigits& leading) {
  const std::ptrdiff_t point = form.point >= 0 ? form.point : form.length;
  std::ptrdiff_t first = form.negative ? 1 : 0;  // the first non-zero digit
  while (first < form.length && (first == point || at[first] == '0')) ++first;
  if (first == form.length) return true;
  std::ptrdiff_t end = 0;  // after the last gathered digit
  if (first < point) {
    const std::ptrdiff_t integer_size = point - first;
    if (integer_size > kMaxGatheredDigits) return false;
    const std::ptrdiff_t fraction_size =
        std::min(kMaxGatheredDigits - integer_size, form.length - std::min(point + 1, form.length));
    leading.significand = gathered_digits(gathered_digits(0, at + first, integer_size, readable_end),
                                          at + point + 1, fraction_size, readable_end);
    leading.exponent = fraction_size;
    end = fraction_size > 0 ? point + 1 + fraction_size : point;
  } else {
    const std::ptrdiff_t size = std::min(kMaxGatheredDigits, form.length - first);
    leading.significand = gathered_digits(0, at + first, size, readable_end);
    leading.exponent = first - point - 1 + size;
    end = first + size;
  }
  leading.truncated = has_nonzero_digit(at + end, form.length - end, readable_end);
  return true;
}

// The value of the number text at `at`, of any length: its length, or -1 when it is no valid
// number or the shortcut cannot value it (more than 19 digits before the point, more than 27
// places from the point to the last gathered digit, or a value that one quotient cannot decide).
[[gnu::noinline]] int long_number_value(const char* at, const char* line_end, const char* readable_end,
                                        double& value) {
  NumberForm form;
  LeadingDigits leading;
  if (!read_number_form(at, line_end, readable_end, form) ||
      !read_leading_digits(at, form, readable_end, leading))
    return -1;
  // 3. One quotient.
  double magnitude = 0;
  if (leading.significand != 0 &&
      !decimal_quotient(leading.significand, leading.exponent, leading.truncated, magnitude))
    return -1;
  value = form.negative ? -magnitude : magnitude;
  return static_cast<int>(form.length);
}

// ---------------------------------------------------------------------------------------------
// The line.

bool is_number_char(char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// The value of the number text at `at` (at most 8 characters by short_number_value, the usual
// longer ones by medium_number_value, all others by long_number_value): its length, or -1.
[[gnu::always_inline]] inline int number_value(const char* at, const char* line_end, const char* readable_end,
                                               double& value) {
  const std::uint64_t word = load_word(at, readable_end);
  const std::uint64_t stops = non_number_bytes(word);
  if (stops == 0 && line_end - at > 8) {
    if (const int length = medium_number_value(word, at, line_end, readable_end, value); length != 0)
      return length;
    if (is_number_char(at[8])) return long_number_value(at, line_end, readable_end, value);
  }
  return short_number_value(word, stops, at, line_end, value);
}

// The point of `line` when it has the usual form (shortcut_points).
inline bool line_point(std::string_view line, const char* readable_end, TRealPoint& point) {
  if constexpr (std::endian::native == std::endian::little) {
    if (line.empty() || static_cast<unsigned char>(line.front()) <= 32) return false;
    const char* const line_end = line.data() + line.size();
    const char* at = line.data();
    const int x_size = number_value(at, line_end, readable_end, point.x);
    if (x_size < 0) return false;
    at += x_size;
    if (at == line_end || (*at != ' ' && *at != '\t')) return false;
    ++at;
    while (at < line_end && *at == ' ') ++at;
    const int y_size = number_value(at, line_end, readable_end, point.y);
    if (y_size < 0) return false;
    at += y_size;
    while (at < line_end && *at == ' ') ++at;
    return at == line_end;
  } else {
    return false;
  }
}

}  // namespace

std::size_t shortcut_points(const LineList& lines, std::size_t first, std::size_t count,
                            const char* readable_end, TRealPoint* points) {
  std::size_t read = 0;
  while (read < count && line_point(lines[first + read], readable_end, points[read])) ++read;
  return read;
}

}  // namespace zirkona
