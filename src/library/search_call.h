// The search as both faces of the library call it.
#pragma once

#include <optional>
#include <span>

#include "base/floating.h"
#include "base/types.h"
#include "zirkona/zirkona.hpp"

namespace zirkona {

// The index of the first point with a coordinate that is not finite, or -1.
std::int64_t first_not_finite(std::span<const TRealPoint> points);

// The search of `points` (all finite) in the core's environment. For Ending::FloatError,
// `float_error` receives the kind.
Result search_circle(std::span<const TRealPoint> points, std::optional<FloatError::Kind>& float_error);

}  // namespace zirkona
