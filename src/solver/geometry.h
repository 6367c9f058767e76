// Triangle geometry in 80-bit extended arithmetic, rounded to double where noted.
// Floating-point errors are thrown as FloatError.
#pragma once

#include <cstdint>
#include <span>

#include "platform/floating.h"
#include "types.h"

namespace zirkona {

// The angle in radians at Q between the lines Q-P and Q-R, folded into [0, pi/2], rounded to double.
double vertexangle(TRealPoint P, TRealPoint Q, TRealPoint R);

// True whenever it completes (every triangle counts as acute); sets q1 and q2 to 0.
bool IsAcute(std::span<const TRealPoint> points, std::int64_t p1, std::int64_t p2, std::int64_t p3,
             std::int64_t& q1, std::int64_t& q2);

void swappoints(TRealPoint& a, TRealPoint& b);

// The centre of the circle through A, B, C by the chord slopes. False leaves `circle` untouched.
bool circlecenter(TRealPoint A, TRealPoint B, TRealPoint C, TCircle& circle);

// The circle through A, B, C, its radius measured from A. On success `resulttriangle` := (A, B, C);
// on failure the radius becomes 0 and the centre and `resulttriangle` stay.
bool circumcircle(TRealPoint A, TRealPoint B, TRealPoint C, TCircle& circle, TTriangle& resulttriangle);

// Positive when P and Q lie strictly on the same side of the line L, negative on opposite sides,
// zero when either lies on it.
double sideproduct(TRealLine L, TRealPoint P, TRealPoint Q);

}  // namespace zirkona
