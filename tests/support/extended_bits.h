// The x87 encoding of an extended value, for tests that check constants and results by bits.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/soft_extended.h"

namespace zirkona::testing {

struct ExtendedBits {
  std::uint64_t significand;
  std::uint16_t sign_and_exponent;  // the sign in bit 15, the biased exponent below it
  friend bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};

inline ExtendedBits bits_of(SoftExtended value) {
  return ExtendedBits{value.significand(), value.sign_and_exponent()};
}

// Where long double is the x87 format: its ten bytes, the significand first.
inline ExtendedBits bits_of(long double value) {
  ExtendedBits bits{};
  unsigned char bytes[sizeof value] = {};
  std::memcpy(bytes, &value, sizeof value);
  std::memcpy(&bits.significand, bytes, 8);
  std::memcpy(&bits.sign_and_exponent, bytes + 8, 2);
  return bits;
}

}  // namespace zirkona::testing
