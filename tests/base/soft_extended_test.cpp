// The software extended type on known answers: conversions, the rounding cases, the special
// values that the number model's checks see, and the arc tangent. Runs on every host; the
// comparison with the hardware is in soft_extended_x87_test.cpp.
#include "base/soft_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>

#include "base/floating.h"
#include "support/extended_bits.h"

namespace zirkona {
namespace {

using testing::bits_of;
using testing::ExtendedBits;
using Soft = SoftExtended;
using Limits = std::numeric_limits<Soft>;

// Comparing bit patterns tells -0.0 from 0.0, which == on doubles would treat as equal.
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

struct BitsCase {
  const char* name;
  Soft value;
  ExtendedBits expected;
};

TEST(SoftExtended, ConvertsDoublesAndIntegersExactly) {
  // Each significand is shifted until its leading one is the top bit, and the exponent follows
  // that bit. 3500 is 0xDAC, twelve bits, so its exponent is 11; 3 * 2^-1070 has its leading one
  // at 2^-1069. Subnormal doubles become normal values here because the extended exponent range
  // reaches much lower.
  const BitsCase kCases[] = {
      {"+0", Soft{0.0}, {0, 0x0000}},
      {"-0", Soft{-0.0}, {0, 0x8000}},
      {"1", Soft{1.0}, {0x8000000000000000u, 0x3FFF}},
      {"-1.5", Soft{-1.5}, {0xC000000000000000u, 0xBFFF}},
      {"the largest double", Soft{DBL_MAX}, {0xFFFFFFFFFFFFF800u, 0x3FFF + 1023}},
      {"the smallest normal double", Soft{DBL_MIN}, {0x8000000000000000u, 0x3FFF - 1022}},
      {"the smallest subnormal double, normalised", Soft{0x1p-1074}, {0x8000000000000000u, 0x3FFF - 1074}},
      {"a subnormal double, normalised", Soft{0x3p-1070}, {0xC000000000000000u, 0x3FFF - 1069}},
      {"infinity", Soft{std::numeric_limits<double>::infinity()}, {0x8000000000000000u, 0x7FFF}},
      {"int 0", Soft{0}, {0, 0}},
      {"int 3500", Soft{3500}, {0xDAC0000000000000u, 0x3FFF + 11}},
      {"the most negative int64", Soft{INT64_MIN}, {0x8000000000000000u, 0xBFFF + 63}},
      {"the largest int64, all 63 bits", Soft{INT64_MAX}, {0xFFFFFFFFFFFFFFFEu, 0x3FFF + 62}},
      {"the largest uint64, all 64 bits", Soft{UINT64_MAX}, {0xFFFFFFFFFFFFFFFFu, 0x3FFF + 63}},
      {"a constant", Soft::scaled(0xC90FDAA22168C235u, -63), {0xC90FDAA22168C235u, 0x3FFF}},
  };
  for (const BitsCase& c : kCases) {
    // Names the row in a failure message, which would otherwise show the same expression for each
    // of them.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bits_of(c.value), c.expected);
  }
  // Tested apart from the table because only being a NaN matters, not which payload bits it
  // carries.
  EXPECT_TRUE(Soft{std::numeric_limits<double>::quiet_NaN()}.isnan());
}

TEST(SoftExtended, RoundsEachOperationToNearestWithTiesToEven) {
  const Soft one = 1;
  // The last place of 1 is 2^-63, so this is exactly half a step above 1. Below 1 the steps are
  // half as large, which is why 1 - 2^-64 is exact.
  const Soft half_step = Soft{0x1p-64};
  // The parentheses matter: half_step + 2^-120 is exact by itself, but added to 1 one after the
  // other, half_step would round away first and the tiny part would then be lost too. In the
  // product row, (2^33 - 1)(2^32 - 1) is an odd 65-bit number, so its last bit is exactly half a
  // step and the tie goes to the even neighbour. Denormals round in units of the smallest one:
  // half a unit goes to 0, one and a half to 2.
  const BitsCase kCases[] = {
      {"1 + 2^-63 is exact", one + Soft{0x1p-63}, {0x8000000000000001u, 0x3FFF}},
      {"1 + 2^-64 ties to even, down", one + half_step, {0x8000000000000000u, 0x3FFF}},
      {"(1 + 2^-63) + 2^-64 ties to even, up",
       (one + Soft{0x1p-63}) + half_step,
       {0x8000000000000002u, 0x3FFF}},
      {"1 + 2^-64 + 2^-120 is above the tie",
       one + (half_step + Soft{0x1p-120}),
       {0x8000000000000001u, 0x3FFF}},
      {"1 + 2^-64 + 2^-127 too: the bit shifted out beyond the guard bits is kept as sticky",
       one + (half_step + Soft{0x1p-127}),
       {0x8000000000000001u, 0x3FFF}},
      {"1 - 2^-64 is exact", one - half_step, {0xFFFFFFFFFFFFFFFFu, 0x3FFE}},
      {"1 - 2^-65 ties to even, 1", one - Soft{0x1p-65}, {0x8000000000000000u, 0x3FFF}},
      {"1 - 3 * 2^-66 rounds to 1 - 2^-64", one - Soft{0x3p-66}, {0xFFFFFFFFFFFFFFFFu, 0x3FFE}},
      {"1 - 2^-200 rounds to 1", one - Soft{0x1p-200}, {0x8000000000000000u, 0x3FFF}},
      {"x - x is +0", Soft{0.75} - Soft{0.75}, {0, 0x0000}},
      {"-0 + -0 is -0", Soft{-0.0} + Soft{-0.0}, {0, 0x8000}},
      {"1/3", one / 3, {0xAAAAAAAAAAAAAAABu, 0x3FFD}},
      {"2/3", Soft{2} / 3, {0xAAAAAAAAAAAAAAABu, 0x3FFE}},
      {"-1/10", Soft{-1} / 10, {0xCCCCCCCCCCCCCCCDu, 0xBFFB}},
      {"sqrt(2) rounds down", sqrt(Soft{2}), {0xB504F333F9DE6484u, 0x3FFF}},
      {"sqrt(8) rounds down", sqrt(Soft{8}), {0xB504F333F9DE6484u, 0x4000}},
      {"sqrt(2^-1074)", sqrt(Soft{0x1p-1074}), {0x8000000000000000u, 0x3FFF - 537}},
      {"sqrt(-0) is -0", sqrt(Soft{-0.0}), {0, 0x8000}},
      {"a product of odd 33- and 32-bit significands at a tie",
       Soft{0x1FFFFFFFFp0} * Soft{0xFFFFFFFFp0},
       {0xFFFFFFFE80000000u, 0x3FFF + 64}},
      {"the largest value times 1 + 2^-63 overflows",
       Limits::max() * (one + Soft{0x1p-63}),
       {0x8000000000000000u, 0x7FFF}},
      {"the smallest normal halved is a denormal", Limits::min() / 2, {0x4000000000000000u, 0x0000}},
      {"the smallest denormal halved ties to +0", Limits::denorm_min() / 2, {0, 0x0000}},
      {"three smallest denormals halved tie to even, up", Soft::from_bits(0, 3) * Soft{0.5}, {2, 0x0000}},
      {"a denormal sum carries into the normal range",
       Soft::from_bits(0, 0x7FFFFFFFFFFFFFFFu) + Limits::denorm_min(),
       {0x8000000000000000u, 0x0001}},
  };
  for (const BitsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bits_of(c.value), c.expected);
  }
}

TEST(SoftExtended, RoundsToDoubleWithSubnormalsAndOverflow) {
  const Soft max = DBL_MAX;
  // The step of doubles at DBL_MAX is 2^971. Adding half of it is exact in extended and lands
  // midway between DBL_MAX, whose significand is odd, and 2^1024, so the tie goes up and
  // overflows.
  const Soft half_ulp_of_max = Soft{0x1p970};
  // Like BitsCase, but with the expected result as the bits of a double.
  struct Case {
    const char* name;
    Soft value;
    std::uint64_t expected;
  };
  // The subtracted 2^960 is the last place of extended at this magnitude, so that row sits as
  // close below the tie as the type allows. Values such as 2^-1100 come from Soft::scaled because
  // a double literal would already have become zero. Below DBL_MIN the step stays at 2^-1074, so
  // 2^-1022 - 2^-1076 is only a quarter step short and rounds up into the normal range.
  const Case kCases[] = {
      {"1 + 2^-53 ties to even, down", Soft{1} + Soft{0x1p-53}, bits(1.0)},
      {"1 + 3 * 2^-53 ties to even, up", Soft{1} + Soft{3 * 0x1p-53}, bits(1 + 0x1p-51)},
      {"1 + 2^-53 + 2^-63 is above the tie", Soft{1} + Soft{0x1p-53} + Soft{0x1p-63}, bits(1 + 0x1p-52)},
      {"just below the largest double's half step stays", max + (half_ulp_of_max - Soft{0x1p960}),
       bits(DBL_MAX)},
      {"the largest double's half step ties to infinity", max + half_ulp_of_max,
       bits(std::numeric_limits<double>::infinity())},
      {"a subnormal result", Soft{0x1p-1000} * Soft{0x1p-60}, bits(0x1p-1060)},
      {"a subnormal tie to even, down", Soft{0x1p-1074} * Soft{0.5}, bits(0.0)},
      {"a subnormal tie to even, up", Soft{0x3p-1074} * Soft{0.5}, bits(0x2p-1074)},
      {"above half the smallest subnormal", Soft{0x1p-1074} * Soft{0.5} + Soft::scaled(1, -1100),
       bits(0x1p-1074)},
      {"far below the subnormals keeps the sign", Soft{-0x1p-1074} * Soft{0x1p-100}, bits(-0.0)},
      {"the largest subnormal rounds up to the smallest normal", Soft{DBL_MIN} - Soft::scaled(1, -1076),
       bits(DBL_MIN)},
      {"beyond the double range is infinite", Soft{DBL_MAX} * 2,
       bits(std::numeric_limits<double>::infinity())},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bits(static_cast<double>(c.value)), c.expected);
  }
}

// The type reports errors through its results: invalid operations give a NaN, while overflow and
// division by zero give an infinity.
TEST(SoftExtended, SpecialValuesAreWhatTheChecksLookFor) {
  const Soft inf = Limits::infinity();
  const Soft zero = 0;
  EXPECT_TRUE((inf - inf).isnan());
  EXPECT_TRUE((inf * zero).isnan());
  EXPECT_TRUE((zero / zero).isnan());
  EXPECT_TRUE((inf / inf).isnan());
  EXPECT_TRUE(sqrt(Soft{-1e-300}).isnan());
  EXPECT_TRUE(sqrt(-inf).isnan());
  EXPECT_TRUE((Soft{-3} / zero).isinf());
  // The infinity takes its sign from both operands, here -3 and +0.
  EXPECT_TRUE((Soft{-3} / zero).signbit());
  EXPECT_TRUE((Limits::max() + Limits::max()).isinf());
  EXPECT_TRUE((Limits::quiet_NaN() + 1).isnan());
  EXPECT_FALSE(Limits::max().isinf());
  EXPECT_FALSE(inf.isnan());
  // The square of DBL_MAX is about 2^2048: far beyond double, yet well inside the extended range,
  // so it becomes infinite only when converted.
  EXPECT_TRUE(std::isinf(static_cast<double>(Soft{DBL_MAX} * Soft{DBL_MAX})));
  EXPECT_FALSE((Soft{DBL_MAX} * Soft{DBL_MAX}).isinf());
  // (floating_test runs the number model's checks on the build's type, this one when it is soft.)
}

TEST(SoftExtended, ComparesExactly) {
  const Soft one = 1;
  const Soft above = one + Soft{0x1p-63};
  const Soft nan = Limits::quiet_NaN();
  // The two zeros differ in their encoding but must compare equal, so comparing encodings alone
  // would not do.
  EXPECT_TRUE(Soft{0.0} == Soft{-0.0});
  EXPECT_FALSE(Soft{0.0} < Soft{-0.0});
  EXPECT_TRUE(one < above);
  // Among negative values the larger magnitude is the smaller number, so the order of the
  // encodings is reversed.
  EXPECT_TRUE(-above < -one);
  EXPECT_TRUE(above > 1.0);  // with a double, as in the containment test
  EXPECT_TRUE(Soft{-0.0} < Limits::denorm_min());
  EXPECT_TRUE(-Limits::denorm_min() < Soft{0.0});
  EXPECT_TRUE(Limits::max() < Limits::infinity());
  EXPECT_TRUE(-Limits::infinity() < -Limits::max());
  // A NaN is unordered: != is true and the other comparisons are false. Both nan < one and nan >=
  // one fail, so >= cannot be written as the negation of <.
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  EXPECT_FALSE(nan < one);
  EXPECT_FALSE(nan >= one);
  EXPECT_FALSE(one <= nan);
}

TEST(SoftExtended, TheArcTangentGivesTheAnglesTheVertexAngleNeeds) {
  // Exactly pi/2 rounded to double for a right angle, 0 for a zero angle, and the double pi/4.
  EXPECT_EQ(bits(static_cast<double>(atan2(Soft{1}, Soft{0}))), 0x3FF921FB54442D18u);
  EXPECT_EQ(bits(static_cast<double>(atan2(Soft{0}, Soft{1}))), 0u);
  // The cosine of 45 degrees, with the sine derived from it as sqrt((1 + c)(1 - c)). Both carry
  // rounding errors, and the angle must still round to the double nearest pi/4.
  const Soft c = Soft{1} / sqrt(Soft{2});
  const Soft sine = sqrt((1 + c) * (1 - c));
  EXPECT_EQ(bits(static_cast<double>(atan2(sine, c))), 0x3FE921FB54442D18u);
  // Never beyond pi/2 rounded to double for the operands it gets: sine and c in [0, 1].
  for (int i = 0; i <= 1000; ++i) {
    // Runs from 0, a right angle with sine 1, to 1, a zero angle with sine 0, so both ends of the
    // permitted range are reached.
    const Soft cosine = Soft{i} / 1000;
    const double angle = static_cast<double>(atan2(sqrt((1 + cosine) * (1 - cosine)), cosine));
    EXPECT_GE(angle, 0.0);
    // This literal is the same double as 0x3FF921FB54442D18 above, so the limit has no slack: a
    // result one step higher fails.
    EXPECT_LE(angle, 1.5707963267948966);
  }
}

}  // namespace
}  // namespace zirkona
