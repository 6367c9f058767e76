#include "solver/geometry.h"

namespace zirkona {
// Provisional.
bool IsAcute(std::span<const TRealPoint>, std::int64_t, std::int64_t, std::int64_t, std::int64_t& q1,
             std::int64_t& q2) {
  q1 = q2 = 0;
  return true;
}
}  // namespace zirkona
