// The plain records that the reader, the search and the writer share.
#pragma once

#include <array>
#include <cstdint>

namespace zirkona {

struct TRealPoint {
  double x = 0;
  double y = 0;
};

struct TCircle {
  TRealPoint center;
  double radius = 0;
};

// A line through two points.
struct TRealLine {
  TRealPoint first;
  TRealPoint second;
};

using TTriangle = std::array<TRealPoint, 3>;

// What the search leaves for the writer. All zero until the search writes it.
struct ResultRecord {
  TCircle resultcircle;      // the circle the search ended with
  TTriangle resulttriangle;  // the last circle built through three points, in the order passed
  std::int64_t resultcount = 0;
};

}  // namespace zirkona
