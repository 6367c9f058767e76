// The x87 80-bit extended format in software, for targets whose `long double` is another format.
//
// A value has the x87 encoding: a sign, a 15-bit biased exponent and a 64-bit significand with an
// explicit integer bit. Every operation rounds its exact result once, to nearest with ties to
// even, at the 64-bit precision of the x87's default precision control, with gradual underflow
// to the extended denormals and overflow to infinity beyond 2^16384. So each operation gives the
// bits the x87 gives, over the whole range; the proof is a difference test against the hardware
// (tests/base/soft_extended_x87_test.cpp).
//
// What the program reaches from double inputs (|x| < 2^1024, subnormals down to 2^-1074): a
// difference of two doubles, a square and a sum of squares stay within 2^-2148 .. 2^2050; the
// products and quotients of the geometry within about 2^-4300 .. 2^4300. That is far inside the
// normal extended range (2^-16382 .. 2^16384), where the rounding above is exact IEEE arithmetic
// at 64 bits; the denormal and overflow paths exist for completeness and for the checks, which
// see an infinity (overflow) or a NaN (invalid operation) exactly as on the hardware.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>

namespace zirkona {

class SoftExtended {
 public:
  // Positive zero.
  constexpr SoftExtended() = default;

  // Exact: every double is an extended value (subnormal doubles become normal extended values).
  constexpr SoftExtended(double value) {  // implicit, as for long double
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    std::uint16_t exponent_field = 0;
    if (biased == 0x7FF) {
      exponent_field = kMaxBiased;
      significand_ = kIntegerBit | (fraction << 11);  // infinity, or a NaN with the double's payload
    } else if (biased != 0) {
      exponent_field = static_cast<std::uint16_t>(biased - 1023 + kBias);
      significand_ = kIntegerBit | (fraction << 11);
    } else if (fraction != 0) {
      // A subnormal double: fraction x 2^-1074, normalised.
      const int shift = std::countl_zero(fraction);
      exponent_field = static_cast<std::uint16_t>(-1074 + 63 - shift + kBias);
      significand_ = fraction << shift;
    }
    sign_and_exponent_ = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent_field);
  }

  // Not from a long double: its format differs from host to host, and through double it would
  // lose bits silently.
  SoftExtended(long double) = delete;

  // Exact for every integer of up to 64 bits.
  template <std::integral Integer>
  constexpr SoftExtended(Integer value) {  // implicit, as for long double
    const bool negative = value < 0;
    // The magnitude, also of the most negative value.
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    if (magnitude == 0) return;
    const int shift = std::countl_zero(magnitude);
    significand_ = magnitude << shift;
    sign_and_exponent_ = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (63 - shift + kBias));
  }

  // The value with the given x87 encoding.
  static constexpr SoftExtended from_bits(std::uint16_t sign_and_exponent, std::uint64_t significand) {
    SoftExtended v;
    v.sign_and_exponent_ = sign_and_exponent;
    v.significand_ = significand;
    return v;
  }

  // significand x 2^exponent, for a significand of up to 64 bits whose value is a normal extended
  // number (the constants of the program).
  static constexpr SoftExtended scaled(std::uint64_t significand, int exponent) {
    if (significand == 0) return SoftExtended{};
    const int shift = std::countl_zero(significand);
    return from_bits(static_cast<std::uint16_t>(exponent + 63 - shift + kBias), significand << shift);
  }

  // The x87 encoding: the sign in bit 15, the biased exponent below it.
  constexpr std::uint16_t sign_and_exponent() const { return sign_and_exponent_; }
  constexpr std::uint64_t significand() const { return significand_; }

  // Rounded to the nearest double, ties to even, to a subnormal or a signed zero below the
  // double range and to an infinity beyond it. A NaN stays a NaN.
  explicit operator double() const;

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  friend constexpr SoftExtended operator-(SoftExtended a) {
    return from_bits(static_cast<std::uint16_t>(a.sign_and_exponent_ ^ 0x8000), a.significand_);
  }
  // Exact comparisons: +0 and -0 are equal, a NaN is unordered.
  friend std::partial_ordering operator<=>(SoftExtended a, SoftExtended b);
  friend bool operator==(SoftExtended a, SoftExtended b) { return (a <=> b) == 0; }

  // The correctly rounded square root; NaN for a negative operand, -0 for -0.
  friend SoftExtended sqrt(SoftExtended v);

  // The two-argument arc tangent. Not rounded as the x87 rounds it: the one caller, the vertex
  // angle, only compares its result with a threshold that no angle reaches, so only its error
  // conditions count, and it has none for the finite operands it gets. Computed in double, with
  // a first-order correction for the operands' bits beyond double, so it lies within a few
  // double steps of the angle.
  friend SoftExtended atan2(SoftExtended y, SoftExtended x);

  constexpr bool isnan() const { return exponent_field() == kMaxBiased && significand_ != kIntegerBit; }
  constexpr bool isinf() const { return exponent_field() == kMaxBiased && significand_ == kIntegerBit; }
  constexpr bool signbit() const { return (sign_and_exponent_ & 0x8000) != 0; }

  static constexpr int kBias = 16383;
  static constexpr std::uint16_t kMaxBiased = 0x7FFF;
  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

 private:
  constexpr std::uint16_t exponent_field() const { return sign_and_exponent_ & 0x7FFF; }

  // The members in the x87's memory order: the significand, then sign and exponent.
  std::uint64_t significand_ = 0;
  std::uint16_t sign_and_exponent_ = 0;
};

}  // namespace zirkona

template <>
struct std::numeric_limits<zirkona::SoftExtended> {
  using T = zirkona::SoftExtended;

 public:
  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = false;
  static constexpr bool is_exact = false;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr bool has_signaling_NaN = false;
  static constexpr bool is_iec559 = true;
  static constexpr bool is_bounded = true;
  static constexpr bool is_modulo = false;
  static constexpr bool traps = false;
  static constexpr bool tinyness_before = false;
  static constexpr std::float_round_style round_style = std::round_to_nearest;
  static constexpr int radix = 2;
  static constexpr int digits = 64;
  static constexpr int digits10 = 18;
  static constexpr int max_digits10 = 21;
  static constexpr int min_exponent = -16381;
  static constexpr int min_exponent10 = -4931;
  static constexpr int max_exponent = 16384;
  static constexpr int max_exponent10 = 4932;

  static constexpr T min() { return T::from_bits(0x0001, T::kIntegerBit); }
  static constexpr T max() { return T::from_bits(0x7FFE, ~std::uint64_t{0}); }
  static constexpr T lowest() { return -max(); }
  static constexpr T epsilon() { return T::from_bits(std::uint16_t{T::kBias - 63}, T::kIntegerBit); }
  static constexpr T round_error() { return T::from_bits(std::uint16_t{T::kBias - 1}, T::kIntegerBit); }
  static constexpr T infinity() { return T::from_bits(T::kMaxBiased, T::kIntegerBit); }
  // The x87's default NaN, the "real indefinite".
  static constexpr T quiet_NaN() { return T::from_bits(0xFFFF, 0xC000000000000000u); }
  static constexpr T denorm_min() { return T::from_bits(0x0000, 1); }
};
