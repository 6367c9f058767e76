#include "base/floating.h"

namespace zirkona {

// Out of line so that the inline checks stay small in the hot loops.
void raise_float_error(FloatError::Kind kind) { throw FloatError(kind); }

}  // namespace zirkona
