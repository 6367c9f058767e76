#include "base/x87_control.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/floating.h"

namespace zirkona {
namespace {

void set_precision_bits(std::uint16_t bits) {
  std::uint16_t word = static_cast<std::uint16_t>((x87_control_word() & ~kX87PrecisionMask) | bits);
  __asm__ volatile("fldcw %0" : : "m"(word));
}

// 1 + 2^-60 is exact with a 64-bit significand and rounds to 1 with 53 bits. On the x87 unit
// itself, whichever extended type the build computes with.
long double tiny_step_survives() {
  volatile long double one = 1;
  volatile long double step = 0x1p-60L;
  return (one + step) - one;
}

TEST(X87Control, SetsSixtyFourBitPrecisionRoundToNearestAndMasksEveryException) {
  std::thread([] {
    set_precision_bits(0x0200);  // 53 bits, as a thread the system starts may have
    ASSERT_EQ(tiny_step_survives(), 0);
    set_x87_extended_precision();
    const std::uint16_t word = x87_control_word();
    EXPECT_EQ(word & kX87PrecisionMask, kX87Precision64);
    EXPECT_EQ(word & kX87RoundingMask, 0);
    EXPECT_EQ(word & kX87ExceptionMasks, kX87ExceptionMasks);
    EXPECT_EQ(tiny_step_survives(), 0x1p-60L);
  }).join();
}

}  // namespace
}  // namespace zirkona
