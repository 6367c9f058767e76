// The enclosing-circle search.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "types.h"

namespace zirkona {

// The index of the first point that lies outside `circle` by more than the tolerance, or -1.
std::int64_t containsall(std::span<const TRealPoint> points, const TCircle& circle);

enum class SearchEnd {
  TooFewPoints,  // fewer than three points: nothing written
  Found,         // a circle that contains every point
  Cycled,        // the restarts repeat; the last circle contains every point within a tiny margin
};

struct SearchOutcome {
  SearchEnd end = SearchEnd::TooFewPoints;
  // For Cycled: the message box text that tells the user.
  std::string message;
};

// The search could not end with a circle that holds every point (the restarts repeat and a point
// lies clearly outside the last circle).
class SearchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Searches the smallest enclosing circle of `points` and leaves it in `result`. Floating-point
// errors are thrown as FloatError, a search that cannot end as SearchError.
SearchOutcome drawshape(std::span<const TRealPoint> points, ResultRecord& result);

}  // namespace zirkona
