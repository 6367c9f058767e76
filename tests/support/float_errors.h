// Which floating-point error an operation raises.
#pragma once

#include <optional>

#include "base/floating.h"

namespace zirkona::testing {

// The kind of floating-point error that `operation` raises, or nullopt when it completes.
std::optional<FloatError::Kind> error_of(auto&& operation) {
  try {
    operation();
  } catch (const FloatError& error) {
    return error.kind();
  }
  return std::nullopt;
}

}  // namespace zirkona::testing
