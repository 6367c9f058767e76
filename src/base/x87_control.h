// The x87 control word. Extended arithmetic needs the x87 unit at 64-bit precision with rounding to
// nearest. A program's first thread usually starts that way, but not every thread does (a Windows
// thread made by the system starts at 53 bits), so the run sets it where it starts.
#pragma once

#include <cstdint>

namespace zirkona {

#if defined(__i386__) || defined(__x86_64__)

inline constexpr std::uint16_t kX87PrecisionMask = 0x0300;
inline constexpr std::uint16_t kX87Precision64 = 0x0300;
inline constexpr std::uint16_t kX87RoundingMask = 0x0C00;  // 0 is round to nearest
inline constexpr std::uint16_t kX87ExceptionMasks = 0x003F;

inline std::uint16_t x87_control_word() {
  std::uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

// 64-bit precision, round to nearest, every exception masked: errors are read from the values.
inline void set_x87_extended_precision() {
  std::uint16_t word = x87_control_word();
  word = static_cast<std::uint16_t>((word & ~(kX87PrecisionMask | kX87RoundingMask)) | kX87Precision64 |
                                    kX87ExceptionMasks);
  __asm__ volatile("fldcw %0" : : "m"(word));
}

#endif

}  // namespace zirkona
