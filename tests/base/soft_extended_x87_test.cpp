// The software extended type against the x87 hardware, bit for bit, on random and edge operands:
// values over the whole extended range (denormals, huge and tiny magnitudes, near overflow), values
// from doubles (subnormal doubles too), short significands whose results are exact or exact ties,
// cancellations, and ties of the rounding to double. A NaN only has to be a NaN: its payload is
// never looked at.
//
// ZIRKONA_SOFT_EXTENDED_OPERANDS sets the number of operands per operation (default 200000); for
// the long sweep: ZIRKONA_SOFT_EXTENDED_OPERANDS=5000000 ./base_test --gtest_filter='SoftVsX87.*'
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/soft_extended.h"
#include "support/extended_bits.h"

namespace zirkona {
namespace {

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384, "compares with the x87 format");

using Soft = SoftExtended;
using Hard = long double;
using testing::bits_of;

Hard hard_of(Soft value) {
  Hard hard = 0;
  unsigned char bytes[sizeof hard] = {};
  const std::uint64_t significand = value.significand();
  const std::uint16_t sign_and_exponent = value.sign_and_exponent();
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &sign_and_exponent, 2);
  std::memcpy(&hard, bytes, sizeof hard);
  return hard;
}

bool same(Soft soft, Hard hard) {
  if (soft.isnan() || std::isnan(hard)) return soft.isnan() && std::isnan(hard);
  return bits_of(soft) == bits_of(hard);
}

bool same(double soft, double hard) {
  if (std::isnan(soft) || std::isnan(hard)) return std::isnan(soft) && std::isnan(hard);
  return std::bit_cast<std::uint64_t>(soft) == std::bit_cast<std::uint64_t>(hard);
}

std::string show(Soft v) {
  char text[64];
  std::snprintf(text, sizeof text, "%04X:%016llX", v.sign_and_exponent(),
                static_cast<unsigned long long>(v.significand()));
  return text;
}

std::int64_t operand_count() {
  const char* text = std::getenv("ZIRKONA_SOFT_EXTENDED_OPERANDS");
  return text != nullptr ? std::atoll(text) : 200000;
}

// The operands: a mix of kinds, and second operands made to meet the first one's edge cases.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  Soft one() {
    switch (below(8)) {
      case 0: return any_encoding();
      case 1: return from_double();
      case 2: return short_significand();
      case 3: return special();
      case 4: return near_double_edges();
      case 5: return scaled(any_encoding(), static_cast<int>(below(141)) - 70);
      default: return program_like();
    }
  }

  // A second operand for `a`: often one that aligns with it, cancels it, ties with it or
  // divides it exactly.
  Soft partner(Soft a) {
    const bool normal = (a.significand() & Soft::kIntegerBit) != 0 && !a.isnan() && !a.isinf();
    if (!normal) return one();
    switch (below(8)) {
      case 0:  // an odd multiple of half a's last place (a tie of the sum when a has its exponent)
        return signed_value(make(2 * below(4) + 1, exponent_of(a) - 64 - static_cast<int>(below(3))));
      case 1: {  // nearly -a or nearly a: cancellation
        const Soft near = Soft::from_bits(a.sign_and_exponent(), a.significand() ^ below(1u << 12));
        return below(2) == 0 ? -near : near;
      }
      case 2:  // smaller by up to 130 places
        return signed_value(
            make(random_() | Soft::kIntegerBit, exponent_of(a) - 63 - static_cast<int>(below(131))));
      case 3: return a;
      default: return one();
    }
  }

  // significand x 2^exponent when that is a normal value, else 1.
  static Soft make(std::uint64_t significand, int exponent) {
    const int leading = exponent + 63 - std::countl_zero(significand);
    if (significand == 0 || leading < -16382 || leading > 16383) return 1;
    return Soft::scaled(significand, exponent);
  }

  // Two operands whose product is exact or an exact tie: odd 33- and 32-bit significands.
  std::pair<Soft, Soft> product_tie() {
    const std::uint64_t x = (random_() >> 31) | 1;  // 33 bits
    const std::uint64_t y = (random_() >> 32) | 1;  // 32 bits
    const int ex = static_cast<int>(below(200)) - 100;
    const int ey = static_cast<int>(below(200)) - 100;
    return {signed_value(Soft::scaled(x | (std::uint64_t{1} << 32), ex)),
            signed_value(Soft::scaled(y | (std::uint64_t{1} << 31), ey))};
  }

  // A value whose bits beyond 53 are exactly one half of a double step at the given exponent.
  Soft double_tie(int exponent) {
    const int k = 1 + static_cast<int>(below(63));  // the tie bit's position
    std::uint64_t significand = random_() | Soft::kIntegerBit;
    significand = (significand >> k << k) | (std::uint64_t{1} << (k - 1));
    return signed_value(make(significand, exponent - 63));
  }

  int exponent_in(int low, int high) {
    return low + static_cast<int>(below(static_cast<std::uint64_t>(high - low + 1)));
  }

  std::uint64_t below(std::uint64_t n) { return random_() % n; }
  std::uint64_t bits() { return random_(); }

  Soft signed_value(Soft v) { return below(2) == 0 ? v : -v; }

  static int exponent_of(Soft v) { return (v.sign_and_exponent() & 0x7FFF) - Soft::kBias; }

 private:
  // Any canonical encoding: a denormal or a normal value of either sign.
  Soft any_encoding() {
    const auto biased = static_cast<std::uint16_t>(below(0x7FFF));
    std::uint64_t significand = random_();
    significand = biased == 0 ? significand & ~Soft::kIntegerBit : significand | Soft::kIntegerBit;
    return signed_value(Soft::from_bits(biased, significand));
  }

  Soft from_double() {
    double d;
    do {
      d = std::bit_cast<double>(random_());
    } while (!std::isfinite(d));
    return Soft{d};
  }

  // Few significant bits: exact sums, products and quotients, and their ties.
  Soft short_significand() {
    const int width = 1 + static_cast<int>(below(33));
    const std::uint64_t significand = (random_() >> (64 - width)) | (std::uint64_t{1} << (width - 1));
    return signed_value(Soft::scaled(significand, static_cast<int>(below(120)) - 60));
  }

  Soft special() {
    using Limits = std::numeric_limits<Soft>;
    const Soft kSpecials[] = {0,
                              Soft{-0.0},
                              1,
                              Limits::infinity(),
                              Limits::quiet_NaN(),
                              Limits::max(),
                              Limits::min(),
                              Limits::denorm_min(),
                              Soft::from_bits(0, ~Soft::kIntegerBit),  // the largest denormal
                              Soft::from_bits(0x7FFE, Soft::kIntegerBit),
                              Soft{DBL_MAX},
                              Soft{DBL_MIN},
                              Soft{0x1p-1074},
                              Soft::scaled(1, 1024),
                              Soft::scaled(1, -1075)};
    return signed_value(kSpecials[below(std::size(kSpecials))]);
  }

  // Around the ends of the double range, where the rounding to double overflows or gives
  // subnormals.
  Soft near_double_edges() {
    const int exponent = below(2) == 0 ? exponent_in(1018, 1026) : exponent_in(-1090, -1018);
    if (below(2) == 0) return double_tie(exponent);
    return signed_value(make(random_() | Soft::kIntegerBit, exponent - 63));
  }

  // What the geometry makes of doubles of one scale: differences, squares and sums of squares.
  Soft program_like() {
    const int scale = static_cast<int>(below(2000)) - 1000;
    const auto coordinate = [&] {
      return std::ldexp(std::bit_cast<double>((random_() >> 12) | 0x3FF0000000000000u), scale);
    };
    const Soft d = Soft{coordinate()} - Soft{coordinate()};
    switch (below(3)) {
      case 0: return d;
      case 1: return d * d;
      default: return d * d + (Soft{coordinate()} - Soft{coordinate()}) * d;
    }
  }

  Soft scaled(Soft v, int shift) {
    if (v.isnan() || v.isinf() || v == 0) return v;
    const int biased = (v.sign_and_exponent() & 0x7FFF) + shift;
    if (biased <= 0 || biased >= 0x7FFF || (v.significand() & Soft::kIntegerBit) == 0) return v;
    return Soft::from_bits(static_cast<std::uint16_t>((v.sign_and_exponent() & 0x8000) | biased),
                           v.significand());
  }

  std::mt19937_64 random_;
};

// Runs `check` on `count` operands, counting and showing the first differences.
template <typename Check>
void sweep(const char* operation, Check check) {
  const std::int64_t count = operand_count();
  Operands operands(std::hash<std::string>{}(operation));
  std::int64_t differences = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string difference = check(operands);
    if (difference.empty()) continue;
    if (++differences <= 10) ADD_FAILURE() << operation << ": " << difference;
  }
  std::cout << operation << ": " << count << " operands, " << differences << " differences\n";
  EXPECT_EQ(differences, 0) << operation;
}

template <typename SoftOp, typename HardOp>
void binary_sweep(const char* operation, SoftOp soft_op, HardOp hard_op) {
  sweep(operation, [&](Operands& operands) -> std::string {
    Soft a;
    Soft b;
    if (std::string_view(operation) == "multiply" && operands.below(4) == 0) {
      std::tie(a, b) = operands.product_tie();
    } else if (std::string_view(operation) == "divide" && operands.below(4) == 0) {
      // An exact quotient: a = b * c with short significands.
      std::tie(b, a) = operands.product_tie();
      a = a * b;
    } else {
      a = operands.one();
      b = operands.partner(a);
      if (operands.below(2) == 0) std::swap(a, b);
    }
    const Soft soft = soft_op(a, b);
    const Hard hard = hard_op(hard_of(a), hard_of(b));
    if (same(soft, hard)) return {};
    return show(a) + " " + show(b) + ": soft " + show(soft) + ", x87 " +
           show(Soft::from_bits(bits_of(hard).sign_and_exponent, bits_of(hard).significand));
  });
}

TEST(SoftVsX87, Add) {
  binary_sweep(
      "add", [](Soft a, Soft b) { return a + b; }, [](Hard a, Hard b) { return a + b; });
}

TEST(SoftVsX87, Subtract) {
  binary_sweep(
      "subtract", [](Soft a, Soft b) { return a - b; }, [](Hard a, Hard b) { return a - b; });
}

TEST(SoftVsX87, Multiply) {
  binary_sweep(
      "multiply", [](Soft a, Soft b) { return a * b; }, [](Hard a, Hard b) { return a * b; });
}

TEST(SoftVsX87, Divide) {
  binary_sweep(
      "divide", [](Soft a, Soft b) { return a / b; }, [](Hard a, Hard b) { return a / b; });
}

TEST(SoftVsX87, SquareRoot) {
  sweep("square root", [](Operands& operands) -> std::string {
    Soft a = operands.one();
    switch (operands.below(4)) {
      case 0: {  // a perfect square, or next to one
        const Soft root = Soft::scaled((operands.bits() >> 32) | 1, operands.exponent_in(-200, 200));
        a = root * root;
        if (operands.below(2) == 0)
          a = Soft::from_bits(a.sign_and_exponent(), a.significand() + operands.below(3) - 1);
        break;
      }
      case 1: a = a.signbit() ? -a : a; break;
      default: break;
    }
    const Soft soft = sqrt(a);
    const Hard hard = std::sqrt(hard_of(a));
    return same(soft, hard) ? std::string() : show(a) + ": soft " + show(soft);
  });
}

TEST(SoftVsX87, RoundToDouble) {
  sweep("round to double", [](Operands& operands) -> std::string {
    const int kind = static_cast<int>(operands.below(3));
    const Soft a = kind == 0   ? operands.one()
                   : kind == 1 ? operands.double_tie(operands.exponent_in(-1100, 1030))
                               : operands.double_tie(operands.exponent_in(-1080, -1020));
    const double soft = static_cast<double>(a);
    const double hard = static_cast<double>(hard_of(a));
    return same(soft, hard) ? std::string() : show(a);
  });
}

TEST(SoftVsX87, FromDoubleAndFromInteger) {
  sweep("from double", [](Operands& operands) -> std::string {
    const double d = std::bit_cast<double>(operands.bits());
    return same(Soft{d}, static_cast<Hard>(d)) ? std::string() : std::to_string(d);
  });
  sweep("from integer", [](Operands& operands) -> std::string {
    const auto i = static_cast<std::int64_t>(operands.bits() >> operands.below(64));
    const std::int64_t n = operands.below(2) == 0 ? i : -i;
    return same(Soft{n}, static_cast<Hard>(n)) ? std::string() : std::to_string(n);
  });
}

TEST(SoftVsX87, Compare) {
  sweep("compare", [](Operands& operands) -> std::string {
    const Soft a = operands.one();
    const Soft b = operands.below(4) == 0 ? -a : operands.partner(a);
    const Hard ha = hard_of(a);
    const Hard hb = hard_of(b);
    const bool agree = (a < b) == (ha < hb) && (a <= b) == (ha <= hb) && (a == b) == (ha == hb) &&
                       (a != b) == (ha != hb) && (a > b) == (ha > hb) && (a >= b) == (ha >= hb);
    return agree ? std::string() : show(a) + " " + show(b);
  });
}

TEST(SoftVsX87, ArcTangentOfTheVertexAngleLiesWithinTwoDoubleStepsOfTheX87s) {
  // Not bit for bit (nothing depends on its last bits), but close, and never beyond pi/2 rounded
  // to double, for the operands of the vertex angle: c in [0, 1] and sqrt((1 + c)(1 - c)).
  sweep("arc tangent", [](Operands& operands) -> std::string {
    const Soft c = operands.below(8) == 0 ? Soft{0x1p-60} * Soft{static_cast<double>(operands.below(1000))}
                                          : Soft{static_cast<double>(operands.bits() >> 11) * 0x1p-53};
    const Soft sine = sqrt((1 + c) * (1 - c));
    const double soft = static_cast<double>(atan2(sine, c));
    const double hard = static_cast<double>(std::atan2(hard_of(sine), hard_of(c)));
    const auto steps = std::bit_cast<std::int64_t>(soft) - std::bit_cast<std::int64_t>(hard);
    if (steps >= -2 && steps <= 2 && soft <= 1.5707963267948966) return {};
    return show(c) + ": " + std::to_string(soft) + " against " + std::to_string(hard);
  });
}

}  // namespace
}  // namespace zirkona
