// The C face: codes instead of exceptions, none of which leaves a call.
#include <cstring>
#include <new>
#include <stdexcept>

#include "library/search_call.h"
#include "zirkona/zirkona.h"
#include "zirkona/zirkona.hpp"

namespace {

using zirkona::FloatError;

// Only the three listed kinds have a code of their own; a value outside them becomes the internal
// error, so a failed search cannot come back as ZIRKONA_OK.
int code_of(FloatError::Kind kind) {
  switch (kind) {
    case FloatError::Kind::InvalidOperation: return ZIRKONA_ERROR_INVALID_OPERATION;
    case FloatError::Kind::DivisionByZero: return ZIRKONA_ERROR_DIVISION_BY_ZERO;
    case FloatError::Kind::Overflow: return ZIRKONA_ERROR_OVERFLOW;
  }
  return ZIRKONA_ERROR_INTERNAL;
}

int ending_code(zirkona::Ending ending) {
  switch (ending) {
    case zirkona::Ending::Found: return ZIRKONA_ENDING_FOUND;
    case zirkona::Ending::Repeated: return ZIRKONA_ENDING_REPEATED;
    case zirkona::Ending::TooFewPoints: return ZIRKONA_ENDING_TOO_FEW_POINTS;
    case zirkona::Ending::FloatError: return ZIRKONA_ENDING_FLOAT_ERROR;
  }
  return ZIRKONA_ENDING_FLOAT_ERROR;
}

}  // namespace

extern "C" int zirkona_enclosing_circle(const double* xy, size_t n, zirkona_result* out) {
  // A null array is accepted when n is 0: the span is then empty, passes the finiteness check and
  // goes on to the search. Both early returns leave *out unwritten.
  if (out == nullptr || (xy == nullptr && n != 0)) return ZIRKONA_ERROR_ARGUMENT;
  // x0, y0, x1, y1, ... are the core's point records, read in place.
  const std::span<const zirkona::TRealPoint> points(reinterpret_cast<const zirkona::TRealPoint*>(xy), n);
  // search_circle requires finite points, so this check has to come before it.
  if (zirkona::first_not_finite(points) >= 0) return ZIRKONA_ERROR_NOT_FINITE;
  try {
    std::optional<FloatError::Kind> float_error;
    const zirkona::Result result = zirkona::search_circle(points, float_error);
    // The values are gathered here and copied to *out in one step at the end, so an exception on
    // the way leaves the caller's struct as it was.
    zirkona_result values{};
    values.x = result.centre.x;
    values.y = result.centre.y;
    values.radius = result.radius;
    values.count = result.count;
    // Corner k takes the places 2k and 2k + 1, so corner 2 lands in triangle[4] and triangle[5].
    for (int k = 0; k < 3; ++k) {
      values.triangle[2 * k] = result.triangle[static_cast<std::size_t>(k)].x;
      values.triangle[2 * k + 1] = result.triangle[static_cast<std::size_t>(k)].y;
    }
    values.ending = ending_code(result.ending);
    *out = values;
    // A floating-point error arrives here through float_error, not as an exception. *out has then
    // been written too, with the ending ZIRKONA_ENDING_FLOAT_ERROR beside the error code.
    return float_error ? code_of(*float_error) : ZIRKONA_OK;
  } catch (const std::bad_alloc&) {
    return ZIRKONA_ERROR_OUT_OF_MEMORY;
  } catch (...) {
    return ZIRKONA_ERROR_INTERNAL;
  }
}

extern "C" const char* zirkona_message(int code) {
  switch (code) {
    case ZIRKONA_OK: return "";
    case ZIRKONA_ERROR_ARGUMENT: return "a null pointer where an array or a result is needed";
    case ZIRKONA_ERROR_NOT_FINITE: return "a coordinate is infinite or not a number";
    case ZIRKONA_ERROR_OUT_OF_MEMORY: return zirkona::kOutOfMemoryMessage;
    case ZIRKONA_ERROR_INVALID_OPERATION: return zirkona::kInvalidOperationMessage;
    case ZIRKONA_ERROR_DIVISION_BY_ZERO: return zirkona::kDivisionByZeroMessage;
    case ZIRKONA_ERROR_OVERFLOW: return zirkona::kOverflowMessage;
    case ZIRKONA_ERROR_INTERNAL: return "an unexpected failure inside the library";
    default: return "not a code of the library";
  }
}

// Returns the text's length without the terminating NUL, whether or not it was copied. A caller
// can pass a null text to learn the length and then call again with a buffer one byte larger.
extern "C" size_t zirkona_result_text(const zirkona_result* result, char* text, size_t size) {
  if (result == nullptr) return 0;
  try {
    zirkona::Result values;
    values.centre = zirkona::Point{result->x, result->y};
    values.radius = result->radius;
    values.count = result->count;
    for (int k = 0; k < 3; ++k) {
      values.triangle[static_cast<std::size_t>(k)] =
          zirkona::Point{result->triangle[2 * k], result->triangle[2 * k + 1]};
    }
    const std::string lines = zirkona::result_text(values);
    // The strict comparison keeps room for the NUL: a text of 120 characters needs a size of at
    // least 121. A smaller buffer is left untouched, not filled with a cut text.
    if (text != nullptr && lines.size() < size) std::memcpy(text, lines.c_str(), lines.size() + 1);
    return lines.size();
  } catch (...) {
    // Only memory can run out here; the text of any result fits in 512 bytes.
    return 512;
  }
}

extern "C" const char* zirkona_version(void) { return ZIRKONA_VERSION_TEXT; }
