// The floating-point environment: 80-bit extended arithmetic and the three error conditions.
//
// The hardware flags are not used: the optimizer may move, merge or drop an operation whose only
// observable effect is a flag. The conditions are read from the values instead (a NaN out of finite
// operands, an infinity out of a finite value), which the compiler must compute to produce the
// result at all, so a check can neither be removed nor reordered past its operation.
#pragma once

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace zirkona {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64, "needs the x87 80-bit extended format");
static_assert(std::numeric_limits<double>::is_iec559, "needs IEEE double");

// A failure of the environment (a file, memory, a floating-point error). The message is the
// system's own text, UTF-8, without the full stop that the error box appends.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kInvalidOperationMessage = "Ungültige Gleitkommaoperation";
inline constexpr const char* kDivisionByZeroMessage = "Gleitkommadivision durch Null";
inline constexpr const char* kOverflowMessage = "Gleitkommaüberlauf";
inline constexpr const char* kOutOfMemoryMessage = "Zu wenig Arbeitsspeicher";

class FloatError : public PlatformError {
 public:
  enum class Kind { InvalidOperation, DivisionByZero, Overflow };
  explicit FloatError(Kind kind) : PlatformError(message_of(kind)), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  static const char* message_of(Kind kind) {
    switch (kind) {
      case Kind::InvalidOperation: return kInvalidOperationMessage;
      case Kind::DivisionByZero: return kDivisionByZeroMessage;
      case Kind::Overflow: return kOverflowMessage;
    }
    return kInvalidOperationMessage;
  }
  Kind kind_;
};

[[noreturn]] void raise_float_error(FloatError::Kind kind);

// The checked operations. Operands are finite by construction: every value comes from a finite
// double, and the first NaN or overflow ends the computation. So a NaN result is an invalid
// operation and an infinite result is an overflow.

// An extended result (sum, product, difference) that must be a number.
inline Extended checked(Extended v) {
  if (std::isnan(v)) raise_float_error(FloatError::Kind::InvalidOperation);
  if (std::isinf(v)) raise_float_error(FloatError::Kind::Overflow);
  return v;
}

// Rounds to double, the point where an extended value too large for double overflows.
// Values too small become subnormals or zeros of the same sign, silently.
inline double to_double(Extended v) {
  if (std::isnan(v)) raise_float_error(FloatError::Kind::InvalidOperation);
  const double d = static_cast<double>(v);
  if (std::isinf(d)) raise_float_error(FloatError::Kind::Overflow);
  return d;
}

inline Extended checked_div(Extended dividend, Extended divisor) {
  if (divisor == 0) {
    raise_float_error(dividend == 0 ? FloatError::Kind::InvalidOperation
                                    : FloatError::Kind::DivisionByZero);
  }
  return checked(dividend / divisor);
}

inline Extended checked_sqrt(Extended v) {
  if (v < 0) raise_float_error(FloatError::Kind::InvalidOperation);
  return checked(std::sqrt(v));
}

}  // namespace zirkona
