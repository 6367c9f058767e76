// The convex hull of a point set, decided by exact orientation tests: the points that the smallest
// enclosing circle of the whole set depends on, so that a file of any size can be brought within
// the result program's 3500 lines.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/types.h"

namespace zirkona {

// The sign of the turn from a over b to c on the exact values of the doubles: 1 counterclockwise,
// -1 clockwise, 0 when the three lie on one line. Any finite doubles, with no overflow or
// underflow on the way.
int orientation(TRealPoint a, TRealPoint b, TRealPoint c);

// The same without the quick test in doubles that decides most turns: always the exact sum.
int exact_orientation(TRealPoint a, TRealPoint b, TRealPoint c);

// The corners of the convex hull of `points`, counterclockwise from the one with the least x (of
// those, the least y). Points on an edge between two corners and repeated points are left out;
// -0 and +0 are the same value. All points on one line give its two ends, all points equal one.
std::vector<TRealPoint> convex_hull(std::span<const TRealPoint> points);

// The points a hull file lists for `points`: the corners of the hull, and where there are fewer
// than three corners of three points or more, the first corner repeated up to three, so that the
// result program computes the circle (it writes zeros for fewer than three points).
std::vector<TRealPoint> hull_file_points(std::span<const TRealPoint> points);

// A point file of `points`: one line "x y" each, ended by LF, every value in the shortest decimal
// without exponent that reads back as the same double (-0 as "-0").
std::string point_file_text(std::span<const TRealPoint> points);

}  // namespace zirkona
