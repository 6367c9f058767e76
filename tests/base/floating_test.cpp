#include "base/floating.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <limits>

#include "support/float_errors.h"

namespace zirkona {
namespace {

// Values the compiler cannot see through, so the checks are exercised at run time as in the
// program, not folded away at compile time.
template <typename T>
T opaque(T v) {
  volatile T copy = v;
  return copy;
}

using testing::error_of;

TEST(FloatingPoint, ExtendedIsTheX87Format) {
  EXPECT_EQ(LDBL_MANT_DIG, 64);
  // 1 + 2^-63 is representable in extended, not in double.
  EXPECT_NE(opaque<Extended>(1) + opaque<Extended>(0x1p-63L), Extended{1});
}

TEST(FloatingPoint, EachConditionIsRaisedWithItsMessage) {
  using Kind = FloatError::Kind;
  EXPECT_EQ(error_of([] { checked_div(opaque<Extended>(0), opaque<Extended>(0)); }), Kind::InvalidOperation);
  EXPECT_EQ(error_of([] { checked_div(opaque<Extended>(-3), opaque<Extended>(0)); }), Kind::DivisionByZero);
  EXPECT_EQ(error_of([] { checked_sqrt(opaque<Extended>(-1e-300L)); }), Kind::InvalidOperation);
  EXPECT_EQ(error_of([] { to_double(opaque<Extended>(DBL_MAX) * 2); }), Kind::Overflow);
  EXPECT_EQ(error_of([] { checked(opaque<Extended>(LDBL_MAX) * 2); }), Kind::Overflow);
  EXPECT_EQ(error_of([] { to_double(std::numeric_limits<Extended>::quiet_NaN()); }), Kind::InvalidOperation);

  EXPECT_STREQ(FloatError(Kind::InvalidOperation).what(), "Ungültige Gleitkommaoperation");
  EXPECT_STREQ(FloatError(Kind::DivisionByZero).what(), "Gleitkommadivision durch Null");
  EXPECT_STREQ(FloatError(Kind::Overflow).what(), "Gleitkommaüberlauf");
}

TEST(FloatingPoint, UnderflowDenormalsAndInexactResultsPassSilently) {
  // Rounds to the largest double: no overflow although above DBL_MAX in extended.
  const Extended just_above_max = opaque<Extended>(DBL_MAX) * (1 + 0x1p-60L);
  EXPECT_EQ(to_double(just_above_max), DBL_MAX);
  EXPECT_EQ(to_double(opaque<Extended>(0x1p-1074L) / 4), 0.0);
  EXPECT_TRUE(std::signbit(to_double(opaque<Extended>(-0x1p-1100L))));
  EXPECT_EQ(to_double(opaque<Extended>(0x1p-1060L)), 0x1p-1060);
  EXPECT_EQ(checked_sqrt(opaque<Extended>(0)), 0);
  EXPECT_TRUE(std::signbit(checked_sqrt(opaque<Extended>(-0.0L))));
  EXPECT_EQ(checked_div(opaque<Extended>(1), opaque<Extended>(3)), 1.0L / 3);
  EXPECT_EQ(checked_div(opaque<Extended>(0), opaque<Extended>(5)), 0);
  // The largest magnitudes of extended stay legal as intermediate values.
  EXPECT_EQ(checked(opaque<Extended>(DBL_MAX) * opaque<Extended>(DBL_MAX)),
            static_cast<Extended>(DBL_MAX) * static_cast<Extended>(DBL_MAX));
}

TEST(FloatingPoint, RoundingToDoubleIsToNearestEven) {
  EXPECT_EQ(to_double(opaque<Extended>(1) + 0x1p-53L), 1.0);               // tie: to even
  EXPECT_EQ(to_double(opaque<Extended>(1) + 0x1p-53L + 0x1p-63L), 1 + 0x1p-52);  // above the tie
  EXPECT_EQ(std::bit_cast<std::uint64_t>(to_double(opaque<Extended>(1) + 3 * 0x1p-53L)),
            std::bit_cast<std::uint64_t>(1 + 0x1p-51));
}

}  // namespace
}  // namespace zirkona
