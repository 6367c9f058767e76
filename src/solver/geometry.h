// Triangle geometry in 80-bit extended arithmetic, rounded to double where noted.
// Floating-point errors are thrown as FloatError.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "base/floating.h"
#include "base/types.h"

namespace zirkona {

// pi/2 rounded to the nearest extended value (0xC.90FDAA22168C235p-3 = 1.57079632679489661926,
// 2.5e-20 above pi/2). Never rounded to double: every double angle up to pi/2 rounded to double
// lies below it.
inline constexpr Extended kAcuteThreshold = extended_constant(0xC90FDAA22168C235, -63);

// The square of the distance from P to Q as distance() takes its root: differences, squares and
// sum in extended, not rounded.
inline Extended squared_distance(TRealPoint P, TRealPoint Q) {
  const Extended dx = Extended{P.x} - Extended{Q.x};
  const Extended dy = Extended{P.y} - Extended{Q.y};
  return dx * dx + dy * dy;
}

// The distance from P to Q: differences, squares, sum and root all in extended, not rounded.
// Cannot fail: the squares of double differences stay far inside the extended range.
inline Extended distance(TRealPoint P, TRealPoint Q) { return square_root(squared_distance(P, Q)); }

// The angle in radians at Q between the lines Q-P and Q-R, folded into [0, pi/2], rounded to double.
// Invalid operation when P = Q or Q = R, and when the lines (nearly) coincide so that the cosine
// rounds above 1.
double vertexangle(TRealPoint P, TRealPoint Q, TRealPoint R);

// True whenever it completes (every triangle counts as acute); sets q1 and q2 to 0. The angles
// are only computed for their floating-point errors: two equal points always raise the invalid
// operation, three points on or very near one line may.
bool IsAcute(std::span<const TRealPoint> points, std::int64_t p1, std::int64_t p2, std::int64_t p3,
             std::int64_t& q1, std::int64_t& q2);

void swappoints(TRealPoint& a, TRealPoint& b);

// The centre of the circle through A, B, C by the chord slopes. False leaves `circle` untouched.
// The points are reordered at most twice on the way, so the result depends on the order given.
bool circlecenter(TRealPoint A, TRealPoint B, TRealPoint C, TCircle& circle);

// The circle through A, B, C, its radius measured from A. On success `resulttriangle` := (A, B, C);
// on failure the radius becomes 0 and the centre and `resulttriangle` stay.
bool circumcircle(TRealPoint A, TRealPoint B, TRealPoint C, TCircle& circle, TTriangle& resulttriangle);

// Positive when P and Q lie strictly on the same side of the line L, negative on opposite sides,
// zero when either lies on it. P is taken relative to L.first, Q relative to L.second.
double sideproduct(TRealLine L, TRealPoint P, TRealPoint Q);

}  // namespace zirkona
