// The floating-point environment the core computes in, for the length of one call.
#pragma once

#include <cfenv>
#include <cstdint>

namespace zirkona {

// Saves the caller's floating-point environment (control words and status flags), sets the
// default one (round to nearest, no flushing of subnormals, every exception masked) with the x87
// at 64-bit precision, and gives the caller's back when it goes out of scope, also when an
// exception leaves the scope.
class CoreEnvironment {
 public:
#if defined(__i386__) || defined(__x86_64__)
  // On x86 the units are saved and set directly: not every C library's fesetenv gives back the
  // status flags, or resets the SSE unit's rounding and flushing with FE_DFL_ENV.
  CoreEnvironment() {
    __asm__ volatile("fnstenv %0" : "=m"(x87_));
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr_));
    // 64-bit precision, round to nearest, every exception masked; flags cleared.
    const std::uint16_t control = 0x037F;
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(control));
    // Round to nearest, no flush to zero, no denormals as zero, every exception masked.
    const std::uint32_t mxcsr = 0x1F80;
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
  }
  ~CoreEnvironment() {
    __asm__ volatile("fldenv %0" : : "m"(x87_));
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr_));
  }
#else
  CoreEnvironment() {
    std::fegetenv(&caller_);
    std::fesetenv(FE_DFL_ENV);
  }
  ~CoreEnvironment() { std::fesetenv(&caller_); }
#endif
  CoreEnvironment(const CoreEnvironment&) = delete;
  CoreEnvironment& operator=(const CoreEnvironment&) = delete;

 private:
#if defined(__i386__) || defined(__x86_64__)
  // The x87 environment as fnstenv stores it: 28 bytes, control and status words and the tags.
  struct X87Environment {
    std::uint32_t words[7];
  };
  X87Environment x87_;
  std::uint32_t mxcsr_;
#else
  std::fenv_t caller_;
#endif
};

}  // namespace zirkona
