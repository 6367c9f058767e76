#include "base/floating.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <limits>
#include <type_traits>

#include "support/extended_bits.h"
#include "support/float_errors.h"

namespace zirkona {
namespace {

// Values the compiler cannot see through, so the checks are exercised at run time as in the
// program, not folded away at compile time.
// (The software type's operations are out of line and cannot be folded.)
template <typename T>
T opaque(T v) {
  if constexpr (std::is_arithmetic_v<T>) {
    volatile T copy = v;
    return copy;
  } else {
    return v;
  }
}

using testing::bits_of;
using testing::error_of;
using testing::ExtendedBits;

TEST(FloatingPoint, ExtendedIsTheX87Format) {
  EXPECT_EQ(std::numeric_limits<Extended>::digits, 64);
  EXPECT_EQ(std::numeric_limits<Extended>::max_exponent, 16384);
  // 1 + 2^-63 is representable in extended, not in double; 1 + 2^-64 is a tie that goes to 1.
  EXPECT_NE(opaque<Extended>(1) + opaque<Extended>(0x1p-63), Extended{1});
  EXPECT_EQ(opaque<Extended>(1) + opaque<Extended>(0x1p-64), Extended{1});
  EXPECT_EQ(bits_of(opaque<Extended>(1) + opaque<Extended>(0x1p-63)),
            (ExtendedBits{0x8000000000000001u, 0x3FFF}));
}

TEST(FloatingPoint, EachConditionIsRaisedWithItsMessage) {
  using Kind = FloatError::Kind;
  EXPECT_EQ(error_of([] { checked_div(opaque<Extended>(0), opaque<Extended>(0)); }), Kind::InvalidOperation);
  EXPECT_EQ(error_of([] { checked_div(opaque<Extended>(-3), opaque<Extended>(0)); }), Kind::DivisionByZero);
  EXPECT_EQ(error_of([] { checked_sqrt(opaque<Extended>(-1e-300)); }), Kind::InvalidOperation);
  EXPECT_EQ(error_of([] { to_double(opaque<Extended>(DBL_MAX) * 2); }), Kind::Overflow);
  EXPECT_EQ(error_of([] { checked(opaque(std::numeric_limits<Extended>::max()) * 2); }), Kind::Overflow);
  EXPECT_EQ(error_of([] { to_double(std::numeric_limits<Extended>::quiet_NaN()); }), Kind::InvalidOperation);

  EXPECT_STREQ(FloatError(Kind::InvalidOperation).what(), "Ungültige Gleitkommaoperation");
  EXPECT_STREQ(FloatError(Kind::DivisionByZero).what(), "Gleitkommadivision durch Null");
  EXPECT_STREQ(FloatError(Kind::Overflow).what(), "Gleitkommaüberlauf");
}

TEST(FloatingPoint, UnderflowDenormalsAndInexactResultsPassSilently) {
  // Rounds to the largest double: no overflow although above DBL_MAX in extended.
  const Extended just_above_max = opaque<Extended>(DBL_MAX) * (1 + Extended{0x1p-60});
  EXPECT_EQ(to_double(just_above_max), DBL_MAX);
  EXPECT_EQ(to_double(opaque<Extended>(0x1p-1074) / 4), 0.0);
  EXPECT_TRUE(std::signbit(to_double(opaque<Extended>(-0x1p-1050) * 0x1p-50)));
  EXPECT_EQ(to_double(opaque<Extended>(0x1p-1000) * 0x1p-60), 0x1p-1060);
  EXPECT_EQ(checked_sqrt(opaque<Extended>(0)), 0);
  EXPECT_TRUE(sign_bit(checked_sqrt(opaque<Extended>(-0.0))));
  EXPECT_EQ(checked_div(opaque<Extended>(1), opaque<Extended>(3)), Extended{1} / 3);
  EXPECT_EQ(checked_div(opaque<Extended>(0), opaque<Extended>(5)), 0);
  // The largest magnitudes of extended stay legal as intermediate values.
  EXPECT_EQ(checked(opaque<Extended>(DBL_MAX) * opaque<Extended>(DBL_MAX)),
            static_cast<Extended>(DBL_MAX) * static_cast<Extended>(DBL_MAX));
}

TEST(FloatingPoint, RoundingToDoubleIsToNearestEven) {
  EXPECT_EQ(to_double(opaque<Extended>(1) + 0x1p-53), 1.0);                    // tie: to even
  EXPECT_EQ(to_double(opaque<Extended>(1) + 0x1p-53 + 0x1p-63), 1 + 0x1p-52);  // above the tie
  EXPECT_EQ(std::bit_cast<std::uint64_t>(to_double(opaque<Extended>(1) + 3 * 0x1p-53)),
            std::bit_cast<std::uint64_t>(1 + 0x1p-51));
}

}  // namespace
}  // namespace zirkona
