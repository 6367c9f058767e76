#include "solver/geometry.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace zirkona {

double vertexangle(TRealPoint P, TRealPoint Q, TRealPoint R) {
  // The lengths of both legs. The second leg runs from R to Q.
  const Extended l1 = distance(P, Q);
  const Extended l2 = distance(Q, R);
  // The dot product of P - Q and Q - R.
  const Extended d = (Extended{P.x} - Extended{Q.x}) * (Extended{Q.x} - Extended{R.x}) +
                     (Extended{P.y} - Extended{Q.y}) * (Extended{Q.y} - Extended{R.y});
  // The cosine of the angle between the lines; 0/0 when a leg has no length. The absolute
  // value folds an obtuse angle into its acute supplement.
  const Extended c = absolute_value(checked_div(d, l1 * l2));
  // The arc cosine. Rounding can push c just above 1; the root of the negative product is
  // then the invalid operation.
  const Extended one_plus = 1 + c;
  const Extended one_minus = 1 - c;
  const Extended sine = checked_sqrt(one_plus * one_minus);
  // The arc tangent decides nothing: every angle it can give passes the acute test, so only the
  // errors above count, and with sine and c finite and non-negative it has none.
  const Extended angle = arc_tangent(sine, c);
  return to_double(angle);
}

bool IsAcute(std::span<const TRealPoint> points, std::int64_t p1, std::int64_t p2, std::int64_t p3,
             std::int64_t& q1, std::int64_t& q2) {
  const TRealPoint X1 = points[static_cast<std::size_t>(p1)];
  const TRealPoint X2 = points[static_cast<std::size_t>(p2)];
  const TRealPoint X3 = points[static_cast<std::size_t>(p3)];
  // The double angles are compared with the extended threshold; the largest double angle lies
  // below it, so every angle passes and the test is true whenever the angles can be computed.
  const bool acute = vertexangle(X2, X1, X3) < kAcuteThreshold && vertexangle(X1, X2, X3) < kAcuteThreshold &&
                     vertexangle(X1, X3, X2) < kAcuteThreshold;
  assert(acute && "vertexangle never reaches the extended pi/2");
  q1 = 0;
  q2 = 0;
  return acute;
}

void swappoints(TRealPoint& a, TRealPoint& b) { std::swap(a, b); }

bool circlecenter(TRealPoint A, TRealPoint B, TRealPoint C, TCircle& circle) {
  bool ok = true;
  double m1 = 0;
  double m2 = 0;
  // The two reorderings, each tested once, in this order.
  if (A.x == B.x || A.y == B.y) swappoints(A, C);
  if (B.x == C.x) swappoints(A, B);
  // The chord slopes, rounded to double. The divisors are differences of distinct
  // doubles, never zero.
  if (A.x != B.x) {
    m1 = to_double((Extended{B.y} - Extended{A.y}) / (Extended{B.x} - Extended{A.x}));
  } else {
    ok = false;
  }
  if (B.x != C.x) {
    m2 = to_double((Extended{C.y} - Extended{B.y}) / (Extended{C.x} - Extended{B.x}));
  } else {
    ok = false;
  }
  // Parallel chords, compared on the double slopes.
  if (m1 == 0 && m2 == 0) ok = false;
  if (m1 == m2) ok = false;
  if (!ok) return false;
  // m1 and m2 differ, so the divisor is not zero.
  const Extended numerator = Extended{m1} * Extended{m2} * (Extended{A.y} - Extended{C.y}) +
                             (Extended{A.x} + Extended{B.x}) * Extended{m2} -
                             (Extended{B.x} + Extended{C.x}) * Extended{m1};
  const double cx = to_double(numerator / ((Extended{m2} - Extended{m1}) * 2));
  // Through a chord whose slope is not zero; the test above leaves at least one.
  double cy;
  if (m1 != 0) {
    cy = to_double((Extended{A.y} + Extended{B.y}) / 2 -
                   (Extended{cx} - (Extended{A.x} + Extended{B.x}) / 2) / Extended{m1});
  } else {
    cy = to_double((Extended{B.y} + Extended{C.y}) / 2 -
                   (Extended{cx} - (Extended{B.x} + Extended{C.x}) / 2) / Extended{m2});
  }
  circle.center = TRealPoint{cx, cy};
  return true;
}

bool circumcircle(TRealPoint A, TRealPoint B, TRealPoint C, TCircle& circle, TTriangle& resulttriangle) {
  if (!circlecenter(A, B, C, circle)) {
    circle.radius = +0.0;
    return false;
  }
  // From the double centre just stored.
  circle.radius = to_double(distance(A, circle.center));
  resulttriangle = TTriangle{A, B, C};
  return true;
}

double sideproduct(TRealLine L, TRealPoint P, TRealPoint Q) {
  // Each difference rounded to double.
  const double dx = to_double(Extended{L.second.x} - Extended{L.first.x});
  const double dy = to_double(Extended{L.second.y} - Extended{L.first.y});
  const double px = to_double(Extended{P.x} - Extended{L.first.x});
  const double py = to_double(Extended{P.y} - Extended{L.first.y});
  const double qx = to_double(Extended{Q.x} - Extended{L.second.x});
  const double qy = to_double(Extended{Q.y} - Extended{L.second.y});
  // The cross products stay in extended.
  const Extended cp = Extended{dx} * Extended{py} - Extended{dy} * Extended{px};
  const Extended cq = Extended{dx} * Extended{qy} - Extended{dy} * Extended{qx};
  return to_double(cp * cq);
}

}  // namespace zirkona
