#include "solver/search.h"

namespace zirkona {

// Provisional.
std::int64_t containsall(std::span<const TRealPoint>, const TCircle&) { return -1; }
SearchOutcome drawshape(std::span<const TRealPoint>, ResultRecord&) { return {}; }

}  // namespace zirkona
