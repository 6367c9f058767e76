// The floating-point environment: 80-bit extended arithmetic and the checks of its three error
// conditions (base/errors.h).
//
// The hardware flags are not used: the optimizer may move, merge or drop an operation whose only
// observable effect is a flag. The conditions are read from the values instead (a NaN out of finite
// operands, an infinity out of a finite value), which the compiler must compute to produce the
// result at all, so a check can neither be removed nor reordered past its operation.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "base/errors.h"
#include "base/soft_extended.h"

namespace zirkona {

// The extended type of the build: the hardware's long double where it is the x87 format, and the
// same format in software elsewhere or where the build asks for it (ZIRKONA_SOFT_EXTENDED, set by
// CMake), so that both can be compared on one machine.
inline constexpr bool kSoftExtended = ZIRKONA_SOFT_EXTENDED;
using Extended = std::conditional_t<kSoftExtended, SoftExtended, long double>;
static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384,
              "needs the x87 80-bit extended format");
static_assert(std::numeric_limits<double>::is_iec559, "needs IEEE double");

// What long double takes from <cmath>, for both types. Each is correctly rounded except the arc
// tangent (see SoftExtended's).
inline long double square_root(long double v) { return std::sqrt(v); }
inline SoftExtended square_root(SoftExtended v) { return sqrt(v); }
inline long double absolute_value(long double v) { return std::fabs(v); }
inline SoftExtended absolute_value(SoftExtended v) { return v.signbit() ? -v : v; }
inline long double arc_tangent(long double y, long double x) { return std::atan2(y, x); }
inline SoftExtended arc_tangent(SoftExtended y, SoftExtended x) { return atan2(y, x); }
inline bool is_nan(long double v) { return std::isnan(v); }
inline bool is_nan(SoftExtended v) { return v.isnan(); }
inline bool is_infinite(long double v) { return std::isinf(v); }
inline bool is_infinite(SoftExtended v) { return v.isinf(); }
inline bool sign_bit(long double v) { return std::signbit(v); }
inline bool sign_bit(SoftExtended v) { return v.signbit(); }

// The exact extended constant significand x 2^exponent (a significand of up to 64 bits, a normal
// value), where a long double literal would depend on the host's long double.
template <typename T = Extended>
constexpr T extended_constant(std::uint64_t significand, int exponent) {
  if constexpr (std::is_same_v<T, SoftExtended>) {
    return SoftExtended::scaled(significand, exponent);
  } else {
    T value = static_cast<T>(significand);
    for (; exponent > 0; --exponent) value *= 2;
    for (; exponent < 0; ++exponent) value /= 2;
    return value;
  }
}

[[noreturn]] void raise_float_error(FloatError::Kind kind);

// The checked operations. Operands are finite by construction: every value comes from a finite
// double, and the first NaN or overflow ends the computation. So a NaN result is an invalid
// operation and an infinite result is an overflow.

// An extended result (sum, product, difference) that must be a number.
inline Extended checked(Extended v) {
  if (is_nan(v)) raise_float_error(FloatError::Kind::InvalidOperation);
  if (is_infinite(v)) raise_float_error(FloatError::Kind::Overflow);
  return v;
}

// Rounds to double, the point where an extended value too large for double overflows.
// Values too small become subnormals or zeros of the same sign, silently.
inline double to_double(Extended v) {
  if (is_nan(v)) raise_float_error(FloatError::Kind::InvalidOperation);
  const double d = static_cast<double>(v);
  if (std::isinf(d)) raise_float_error(FloatError::Kind::Overflow);
  return d;
}

inline Extended checked_div(Extended dividend, Extended divisor) {
  if (divisor == 0) {
    raise_float_error(dividend == 0 ? FloatError::Kind::InvalidOperation : FloatError::Kind::DivisionByZero);
  }
  return checked(dividend / divisor);
}

inline Extended checked_sqrt(Extended v) {
  if (v < 0) raise_float_error(FloatError::Kind::InvalidOperation);
  return checked(square_root(v));
}

}  // namespace zirkona
