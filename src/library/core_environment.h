// The floating-point environment the core computes in, for the length of one call.
#pragma once

#include <cfenv>

#include "base/x87_control.h"

namespace zirkona {

// Saves the caller's floating-point environment (control words and status flags), sets the
// default one (round to nearest, no flushing of subnormals, every exception masked) with the x87
// at 64-bit precision, and gives the caller's back when it goes out of scope, also when an
// exception leaves the scope.
class CoreEnvironment {
 public:
  CoreEnvironment() {
    std::fegetenv(&caller_);
    std::fesetenv(FE_DFL_ENV);
#if defined(__i386__) || defined(__x86_64__)
    set_x87_extended_precision();
#endif
  }
  ~CoreEnvironment() { std::fesetenv(&caller_); }
  CoreEnvironment(const CoreEnvironment&) = delete;
  CoreEnvironment& operator=(const CoreEnvironment&) = delete;

 private:
  std::fenv_t caller_;
};

}  // namespace zirkona
