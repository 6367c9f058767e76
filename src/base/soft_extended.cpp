#include "base/soft_extended.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace zirkona {
namespace {

// GCC and Clang provide it on every 64-bit target; __extension__ keeps -Wpedantic quiet.
__extension__ typedef unsigned __int128 Uint128;
__extension__ typedef __int128 Int128;

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

int leading_bit(Uint128 m) {
  const auto high = static_cast<std::uint64_t>(m >> 64);
  return high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(static_cast<std::uint64_t>(m));
}

enum class Kind { Zero, Finite, Infinite, NaN };

Kind kind_of(SoftExtended v) {
  const int field = v.sign_and_exponent() & 0x7FFF;
  if (field == SoftExtended::kMaxBiased)
    return v.significand() == SoftExtended::kIntegerBit ? Kind::Infinite : Kind::NaN;
  return v.significand() == 0 ? Kind::Zero : Kind::Finite;
}

// A finite non-zero magnitude, significand x 2^(exponent - 63), with bit 63 of the significand
// set; a denormal is normalised here.
struct Finite {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

Finite unpack(SoftExtended v) {
  const bool negative = v.signbit();
  const int field = v.sign_and_exponent() & 0x7FFF;
  // A denormal has the exponent of the smallest normal without its integer bit.
  const int exponent = (field == 0 ? 1 : field) - SoftExtended::kBias;
  const int shift = std::countl_zero(v.significand());
  return Finite{negative, exponent - shift, v.significand() << shift};
}

// Most operands are normal numbers, whose encoding is already their unpacked form.
bool is_normal(SoftExtended v) {
  return static_cast<unsigned>((v.sign_and_exponent() & 0x7FFF) - 1) < 0x7FFEu;
}

Finite unpack_normal(SoftExtended v) {
  return Finite{v.signbit(), (v.sign_and_exponent() & 0x7FFF) - SoftExtended::kBias, v.significand()};
}

// A target format of the rounding: its precision and the exponents of the leading bit of its
// smallest and largest normal values.
struct Format {
  int precision;
  int min_exponent;
  int max_exponent;
};
constexpr Format kExtendedFormat{64, -16382, 16383};
constexpr Format kDoubleFormat{53, -1022, 1023};

// A rounded magnitude: significand x 2^lsb_exponent, the significand of `precision` bits (fewer
// for a denormal, none for a zero), or an infinity.
struct Rounded {
  std::uint64_t significand;
  int lsb_exponent;
  bool infinite;
};

// Rounds the magnitude m x 2^lsb_exponent (m > 0), plus something below its last bit when
// `sticky`, to `format`: to nearest, ties to even, at the precision or, below the normal range,
// at the denormal quantum; an infinity when the rounded value lies beyond the largest exponent.
template <Format format>
Rounded round_to(Uint128 m, int lsb_exponent, bool sticky) {
  const int leading_position = leading_bit(m);
  const int leading = lsb_exponent + leading_position;
  const int denormal_quantum = format.min_exponent - format.precision + 1;
  if (leading >= format.min_exponent) {
    // A normal result: with its leading bit at the top, the significand is the upper `precision`
    // bits and the rest decides the rounding against the half at bit 127.
    m <<= 127 - leading_position;
    Uint128 kept = m >> (128 - format.precision);
    const Uint128 rest = m << format.precision;
    const Uint128 half = Uint128{1} << 127;
    if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) ++kept;
    Rounded rounded{static_cast<std::uint64_t>(kept), leading - format.precision + 1, false};
    if (kept >> format.precision != 0) {  // rounded up to the next power of two
      rounded.significand = static_cast<std::uint64_t>(kept >> 1);
      ++rounded.lsb_exponent;
    }
    rounded.infinite = rounded.lsb_exponent + format.precision - 1 > format.max_exponent;
    return rounded;
  }
  // A denormal or zero result, at the fixed quantum; rounding up may reach the smallest normal
  // value, which has the same quantum.
  const int shift = denormal_quantum - lsb_exponent;
  Uint128 kept = 0;
  if (shift <= 0) {
    kept = m << -shift;  // exact
  } else if (shift <= 128) {
    kept = shift == 128 ? 0 : m >> shift;
    const Uint128 rest = shift == 128 ? m : m & ((Uint128{1} << shift) - 1);
    const Uint128 half = Uint128{1} << (shift - 1);
    if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) ++kept;
  }  // else below half the smallest denormal
  return Rounded{static_cast<std::uint64_t>(kept), denormal_quantum, false};
}

SoftExtended signed_zero(bool negative) { return SoftExtended::from_bits(negative ? 0x8000 : 0, 0); }

SoftExtended infinity(bool negative) {
  return SoftExtended::from_bits(
      static_cast<std::uint16_t>((negative ? 0x8000 : 0) | SoftExtended::kMaxBiased),
      SoftExtended::kIntegerBit);
}

SoftExtended nan() { return std::numeric_limits<SoftExtended>::quiet_NaN(); }

SoftExtended pack(bool negative, Rounded r) {
  if (r.infinite) return infinity(negative);
  if (r.significand == 0) return signed_zero(negative);
  const int sign = negative ? 0x8000 : 0;
  if ((r.significand & SoftExtended::kIntegerBit) == 0) {
    assert(r.lsb_exponent == kExtendedFormat.min_exponent - 63 && "only a denormal lacks the integer bit");
    return SoftExtended::from_bits(static_cast<std::uint16_t>(sign), r.significand);
  }
  return SoftExtended::from_bits(
      static_cast<std::uint16_t>(sign | (r.lsb_exponent + 63 + SoftExtended::kBias)), r.significand);
}

SoftExtended rounded_extended(bool negative, Uint128 m, int lsb_exponent, bool sticky) {
  return pack(negative, round_to<kExtendedFormat>(m, lsb_exponent, sticky));
}

// a + b. The exact sum is formed with 62 bits below the larger operand's last bit; bits of the
// smaller operand shifted out beyond them are kept as one sticky bit at the bottom, which lies
// far below the rounding position whenever bits were lost (the sum then keeps at least 63 of the
// 64 leading bits of the larger operand).
SoftExtended add_finite(Finite x, Finite y) {
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) std::swap(x, y);
  const Uint128 larger = Uint128{x.significand} << 62;
  Uint128 smaller = Uint128{y.significand} << 62;
  const int distance = x.exponent - y.exponent;
  if (distance >= 126) {
    smaller = 1;
  } else if (distance > 0) {
    const bool lost = (smaller & ((Uint128{1} << distance) - 1)) != 0;
    smaller = (smaller >> distance) | (lost ? 1 : 0);
  }
  const int lsb_exponent = x.exponent - 63 - 62;
  if (x.negative == y.negative) return rounded_extended(x.negative, larger + smaller, lsb_exponent, false);
  const Uint128 difference = larger - smaller;
  // An exact zero is +0 when rounding to nearest.
  if (difference == 0) return signed_zero(false);
  return rounded_extended(x.negative, difference, lsb_exponent, false);
}

SoftExtended add(SoftExtended a, SoftExtended b) {
  if (is_normal(a) && is_normal(b)) return add_finite(unpack_normal(a), unpack_normal(b));
  const Kind ka = kind_of(a);
  const Kind kb = kind_of(b);
  if (ka == Kind::NaN || kb == Kind::NaN) return nan();
  if (ka == Kind::Infinite || kb == Kind::Infinite) {
    if (ka == Kind::Infinite && kb == Kind::Infinite && a.signbit() != b.signbit()) return nan();
    return ka == Kind::Infinite ? a : b;
  }
  if (ka == Kind::Zero && kb == Kind::Zero) return signed_zero(a.signbit() && b.signbit());
  if (ka == Kind::Zero) return b;
  if (kb == Kind::Zero) return a;
  return add_finite(unpack(a), unpack(b));
}

}  // namespace

SoftExtended::operator double() const {
  const bool negative = signbit();
  const int exponent = exponent_field() - kBias;
  if (exponent >= kDoubleFormat.min_exponent && exponent <= kDoubleFormat.max_exponent) {
    // The common case, a normal double: the upper 53 bits, rounded on the lower 11.
    std::uint64_t kept = significand_ >> 11;
    const std::uint64_t rest = significand_ & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (kept & 1) != 0)) ++kept;
    int rounded_exponent = exponent;
    if (kept >> 53 != 0) {
      kept >>= 1;
      ++rounded_exponent;
    }
    if (rounded_exponent > kDoubleFormat.max_exponent) {
      return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
    return std::bit_cast<double>(sign | static_cast<std::uint64_t>(rounded_exponent + 1023) << 52 |
                                 (kept & ((std::uint64_t{1} << 52) - 1)));
  }
  switch (kind_of(*this)) {
    case Kind::NaN: return std::numeric_limits<double>::quiet_NaN();
    case Kind::Infinite:
      return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    case Kind::Zero: return negative ? -0.0 : 0.0;
    case Kind::Finite: break;
  }
  const Finite x = unpack(*this);
  const Rounded r = round_to<kDoubleFormat>(x.significand, x.exponent - 63, false);
  std::uint64_t bits = negative ? std::uint64_t{1} << 63 : 0;
  if (r.infinite) {
    bits |= std::uint64_t{0x7FF} << 52;
  } else if (r.significand >> 52 != 0) {
    bits |= static_cast<std::uint64_t>(r.lsb_exponent + 52 + 1023) << 52 |
            (r.significand & ((std::uint64_t{1} << 52) - 1));
  } else {
    bits |= r.significand;  // a subnormal or a zero
  }
  return std::bit_cast<double>(bits);
}

SoftExtended operator+(SoftExtended a, SoftExtended b) { return add(a, b); }

SoftExtended operator-(SoftExtended a, SoftExtended b) { return add(a, -b); }

SoftExtended operator*(SoftExtended a, SoftExtended b) {
  const bool negative = a.signbit() != b.signbit();
  // The product of the significands is exact in 128 bits.
  const auto product = [negative](Finite x, Finite y) {
    return rounded_extended(negative, Uint128{x.significand} * y.significand,
                            x.exponent - 63 + y.exponent - 63, false);
  };
  if (is_normal(a) && is_normal(b)) return product(unpack_normal(a), unpack_normal(b));
  const Kind ka = kind_of(a);
  const Kind kb = kind_of(b);
  if (ka == Kind::NaN || kb == Kind::NaN) return nan();
  if (ka == Kind::Infinite || kb == Kind::Infinite) {
    if (ka == Kind::Zero || kb == Kind::Zero) return nan();
    return infinity(negative);
  }
  if (ka == Kind::Zero || kb == Kind::Zero) return signed_zero(negative);
  return product(unpack(a), unpack(b));
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  const Kind ka = kind_of(a);
  const Kind kb = kind_of(b);
  const bool negative = a.signbit() != b.signbit();
  if (ka == Kind::NaN || kb == Kind::NaN) return nan();
  if (ka == kb && (ka == Kind::Infinite || ka == Kind::Zero)) return nan();
  if (ka == Kind::Infinite || kb == Kind::Zero) return infinity(negative);
  if (ka == Kind::Zero || kb == Kind::Infinite) return signed_zero(negative);
  const Finite x = unpack(a);
  const Finite y = unpack(b);
  // x.significand x 2^64 / y.significand lies in (2^63, 2^65). With 65 bits the quotient has its
  // 64 bits and a rounding bit; with 64 bits 64 more quotient bits follow from the remainder.
  // The last remainder says whether anything lies below.
  const Uint128 dividend = Uint128{x.significand} << 64;
  const Uint128 quotient = dividend / y.significand;
  const auto remainder = static_cast<std::uint64_t>(dividend % y.significand);
  const int exponent = x.exponent - y.exponent;
  if (quotient >> 64 != 0) return rounded_extended(negative, quotient, exponent - 64, remainder != 0);
  const Uint128 more_dividend = Uint128{remainder} << 64;
  const Uint128 more = more_dividend / y.significand;
  const bool rest = more_dividend % y.significand != 0;
  return rounded_extended(negative, quotient << 64 | more, exponent - 128, rest);
}

std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
  const Kind ka = kind_of(a);
  const Kind kb = kind_of(b);
  if (ka == Kind::NaN || kb == Kind::NaN) return std::partial_ordering::unordered;
  if (ka == Kind::Zero && kb == Kind::Zero) return std::partial_ordering::equivalent;
  // Zeros count as positive; non-negative values order as their encodings do.
  const bool a_negative = ka != Kind::Zero && a.signbit();
  const bool b_negative = kb != Kind::Zero && b.signbit();
  if (a_negative != b_negative)
    return a_negative ? std::partial_ordering::less : std::partial_ordering::greater;
  const auto key = [](SoftExtended v) {
    return Uint128{v.sign_and_exponent() & 0x7FFFu} << 64 | v.significand();
  };
  const Uint128 ka_key = key(a);
  const Uint128 kb_key = key(b);
  if (ka_key == kb_key) return std::partial_ordering::equivalent;
  return (ka_key < kb_key) != a_negative ? std::partial_ordering::less : std::partial_ordering::greater;
}

namespace {

// The integer square root of n in [2^126, 2^128): a double estimate within 2^12 of it, a Newton
// step in double to within one of the root (its error is about 2^24 / 2^64), then the exact
// correction. The conversions are signed ones, which need no branch: n / 2^65 < 2^63, the
// estimate less 2^63 lies in [0, 2^63), and the excess over the estimate's square, below 2^78,
// is taken to 2^16 (its last bits do not matter to the step).
std::uint64_t integer_sqrt(Uint128 n) {
  const double approximate_n = static_cast<double>(static_cast<std::int64_t>(n >> 65)) * 0x1p65;
  const double estimate = std::min(std::sqrt(approximate_n), 0x1.fffffffffffffp63);
  const double half_reciprocal = 0.5 / estimate;
  std::uint64_t r =
      (std::uint64_t{1} << 63) + static_cast<std::uint64_t>(static_cast<std::int64_t>(estimate - 0x1p63));
  const auto excess = static_cast<Int128>(n - Uint128{r} * r);  // |excess| < 2^78
  const double approximate_excess = static_cast<double>(static_cast<std::int64_t>(excess >> 16)) * 0x1p16;
  // A Newton step lands at or above the root, below 2^64; the bound only guards the arithmetic.
  const auto step = static_cast<std::int64_t>(approximate_excess * half_reciprocal);
  r = step >= 0 && r > kAllOnes - static_cast<std::uint64_t>(step) ? kAllOnes
                                                                   : r + static_cast<std::uint64_t>(step);
  // Within one now: one step down and one up without branches, then the loops, which make the
  // root exact whatever the steps left.
  r -= Uint128{r} * r > n ? 1 : 0;
  r += r < kAllOnes && Uint128{r + 1} * (r + 1) <= n ? 1 : 0;
  while (Uint128{r} * r > n) --r;
  while (r < kAllOnes && Uint128{r + 1} * (r + 1) <= n) ++r;
  return r;
}

}  // namespace

SoftExtended sqrt(SoftExtended v) {
  switch (kind_of(v)) {
    case Kind::NaN: return nan();
    case Kind::Zero: return v;
    case Kind::Infinite: return v.signbit() ? nan() : v;
    case Kind::Finite: break;
  }
  if (v.signbit()) return nan();
  const Finite x = unpack(v);
  // v = n x 2^(2 half_exponent) with n in [2^126, 2^128).
  const bool odd = (x.exponent & 1) != 0;
  const Uint128 n = Uint128{x.significand} << (odd ? 64 : 63);
  const int half_exponent = (x.exponent - 63 - (odd ? 64 : 63)) / 2;
  const std::uint64_t root = integer_sqrt(n);
  const Uint128 remainder = n - Uint128{root} * root;
  // The root lies in [root, root + 1) and is never a tie: above the half exactly when the
  // remainder exceeds root. One more bit and a sticky bit hand that to the rounding.
  const bool above_half = remainder > root;
  return rounded_extended(false, Uint128{root} << 1 | (above_half ? 1 : 0), half_exponent - 1,
                          remainder != 0);
}

SoftExtended atan2(SoftExtended y, SoftExtended x) {
  const auto yh = static_cast<double>(y);
  const auto xh = static_cast<double>(x);
  double angle = std::atan2(yh, xh);
  if (std::isfinite(yh) && std::isfinite(xh)) {
    // d atan2(y, x) = (x dy - y dx) / (x^2 + y^2).
    const auto yl = static_cast<double>(y - yh);
    const auto xl = static_cast<double>(x - xh);
    const double norm = xh * xh + yh * yh;
    if (norm > 0 && std::isfinite(norm)) angle += (xh * yl - yh * xl) / norm;
  }
  return angle;
}

}  // namespace zirkona
