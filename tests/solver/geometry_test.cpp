// The triangle geometry: angles, the acute test, circle centres and radii, and the side test,
// each with the roundings that decide its outcome.
#include "solver/geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/extended_bits.h"
#include "support/float_errors.h"

namespace zirkona {
namespace {

using Kind = FloatError::Kind;

using testing::bits_of;
using testing::ExtendedBits;

// Comparing bit patterns tells +0.0 from -0.0, which compare equal with ==, and admits no rounding
// slack.
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

using testing::error_of;

// Labels a trace only: std::to_string keeps six decimals, so nearby points can print alike.
std::string show(TRealPoint p) {
  std::string text = "(";
  text += std::to_string(p.x);
  text += ", ";
  text += std::to_string(p.y);
  text += ")";
  return text;
}

// The bits of pi/2 go on past the 64-bit significand with C4..., more than half a unit, so
// rounding to nearest carries the last digit from 4 to 5. The threshold therefore lies slightly
// above pi/2, while the nearest double lies below it.
TEST(AcuteThreshold, IsPiHalfRoundedToExtended) {
  const ExtendedBits threshold = bits_of(kAcuteThreshold);
  EXPECT_EQ(threshold.significand, 0xC90FDAA22168C235u);
  EXPECT_EQ(threshold.sign_and_exponent, 0x3FFF);  // [1, 2)
  // Above the double nearest pi/2, which lies below pi/2.
  EXPECT_EQ(bits(1.5707963267948966), 0x3FF921FB54442D18u);
  EXPECT_LT(Extended{1.5707963267948966}, kAcuteThreshold);
}

// The angle is the one at Q, between the legs to P and R. Expected values are bit patterns, so a
// zero angle must be +0.
struct AngleCase {
  const char* name;
  TRealPoint P, Q, R;
  std::optional<std::uint64_t> angle_bits;  // nullopt: the invalid operation
};

// An angle above pi/2 comes out as its supplement: 135 degrees gives pi/4 and the straight angle
// at (1,0) gives 0. The bits of pi/4 are those of pi/2 with the exponent one lower. A leg of
// length zero makes the cosine 0/0, the invalid operation, as an arc cosine of more than 1 is.
const AngleCase kAngles[] = {
    {"right angle gives pi/2 rounded down to double", {1, 0}, {0, 0}, {0, 1}, 0x3FF921FB54442D18u},
    {"the legs are the other way round", {0, 1}, {0, 0}, {1, 0}, 0x3FF921FB54442D18u},
    {"an obtuse angle folds into pi/4", {1, 0}, {0, 0}, {-1, 1}, 0x3FE921FB54442D18u},
    {"the second leg runs from R to Q", {2, 0}, {0, 0}, {1, 1}, 0x3FE921FB54442D18u},
    {"the exact quotient 1 gives +0", {0, 0}, {1, 0}, {2, 0}, 0},
    {"P = R with an exact quotient gives +0", {1, 0}, {0, 0}, {1, 0}, 0},
    {"a cosine rounded above 1", {0, 0}, {1, 1}, {3, 3}, std::nullopt},
    {"P = R with a cosine above 1", {1, 1}, {0, 0}, {1, 1}, std::nullopt},
    {"P = Q is 0/0", {2, 3}, {2, 3}, {5, 1}, std::nullopt},
    {"Q = R is 0/0", {5, 1}, {2, 3}, {2, 3}, std::nullopt},
    {"all three equal", {4, 4}, {4, 4}, {4, 4}, std::nullopt},
};

TEST(VertexAngle, RoundsTheExtendedArcCosineOrFailsOnACosineAboveOne) {
  for (const AngleCase& c : kAngles) {
    SCOPED_TRACE(c.name);
    if (c.angle_bits) {
      EXPECT_EQ(bits(vertexangle(c.P, c.Q, c.R)), *c.angle_bits);
    } else {
      EXPECT_EQ(error_of([&] { vertexangle(c.P, c.Q, c.R); }), Kind::InvalidOperation);
    }
  }
}

// These are the legs of the case (0,0) (1,1) (3,3), whose dot product is 4. The product falls one
// extended step, 2^-62, short of 4. The quotient is then 1 + 2^-64 + 2^-128 and a little more,
// just past halfway to the next extended value, so it rounds up to 1 + 2^-63, outside the domain
// of the arc cosine.
TEST(VertexAngle, TheCollinearFailureComesFromTheExtendedProductOfTheLengths) {
  // sqrt(2) and sqrt(8) round down in extended; their product lies just below 4.
  const Extended product = square_root(Extended{2}) * square_root(Extended{8});
  EXPECT_EQ(product, 4 - Extended{0x1p-62});
  EXPECT_EQ(4 / product, 1 + Extended{0x1p-63});
}

// Obtuse triples pass as well, because the angles arrive folded to at most pi/2 rounded down,
// which is below the threshold.
TEST(IsAcute, IsTrueWheneverItsAnglesCanBeComputedAndRaisesTheInvalidOperationOtherwise) {
  const std::vector<TRealPoint> points = {{0, 0}, {1, 0}, {0, 1}, {4, 0}, {1, 1},
                                          {0, 2}, {3, 3}, {2, 5}, {2, 5}};
  // The indexes in the triples count from 0. Entries 7 and 8 are both (2,5), so equal coordinates
  // under different indexes can be told from one index used twice.
  struct Triple {
    const char* name;
    std::int64_t p1, p2, p3;
    bool fails;  // with the invalid operation, q1 and q2 untouched
  };
  const Triple kTriples[] = {
      {"right angle at the first point", 0, 1, 2, false},
      {"right angle at the second point", 1, 0, 2, false},
      {"obtuse (0,0) (4,0) (1,1)", 0, 3, 4, false},
      {"obtuse, other order", 4, 3, 0, false},
      {"three points on an axis whose cosines stay at 1", 0, 2, 5, false},
      {"p1 = p3", 0, 7, 0, true},
      {"p1 = p2", 7, 7, 0, true},
      {"p2 = p3", 0, 7, 7, true},
      {"two stored points with equal coordinates", 7, 0, 8, true},
      {"collinear (0,0) (1,1) (3,3)", 0, 4, 6, true},
  };
  for (const Triple& t : kTriples) {
    SCOPED_TRACE(t.name);
    // Neither start value is the 0 that a successful call writes, so the checks below show whether
    // the outputs were written or left alone.
    std::int64_t q1 = 7;
    std::int64_t q2 = -9;
    if (t.fails) {
      EXPECT_EQ(error_of([&] { IsAcute(points, t.p1, t.p2, t.p3, q1, q2); }), Kind::InvalidOperation);
      EXPECT_EQ(q1, 7);
      EXPECT_EQ(q2, -9);
    } else {
      EXPECT_TRUE(IsAcute(points, t.p1, t.p2, t.p3, q1, q2));
      EXPECT_EQ(q1, 0);
      EXPECT_EQ(q2, 0);
    }
  }
}

TEST(IsAcute, TheRightAnglePassesTheExtendedThreshold) {
  // The double angle is compared unrounded against the extended pi/2: a threshold rounded to
  // double would be equal to it and fail the right angle.
  const double right = vertexangle({1, 0}, {0, 0}, {0, 1});
  EXPECT_LT(right, kAcuteThreshold);
  EXPECT_EQ(right, static_cast<double>(kAcuteThreshold));
}

// Consecutive Fibonacci ratios differ by 1/(F40 F41), less than half a double step.
constexpr double F40 = 102334155;
constexpr double F41 = 165580141;
constexpr double F42 = 267914296;
constexpr double F43 = 433494437;

struct CenterCase {
  const char* name;
  TRealPoint A, B, C;
  std::optional<TRealPoint> center;  // nullopt: false
};

// The order of the points matters: (0,0) (1,0) (1,1) fails, yet two other orders of the same
// points give (0.5, 0.5). In the Fibonacci case the legs A to B and B to C have the slopes F41/F40
// and F42/F41, about 5.9e-17 apart, against half a double step of 1.1e-16, so the triple counts as
// collinear.
const CenterCase kCenters[] = {
    {"right angle at A", {0, 0}, {2, 0}, {0, 2}, TRealPoint{1, 1}},
    {"obtuse", {0, 0}, {4, 0}, {1, 1}, TRealPoint{2, -1}},
    {"horizontal then vertical leg at B", {0, 0}, {1, 0}, {1, 1}, std::nullopt},
    {"the same points from (1,1)", {1, 1}, {1, 0}, {0, 0}, TRealPoint{0.5, 0.5}},
    {"the same points with B and C exchanged", {0, 0}, {1, 1}, {1, 0}, TRealPoint{0.5, 0.5}},
    {"both reorderings, then the second slope", {0, 0}, {0, 1}, {2, 1}, TRealPoint{1, 0.5}},
    {"collinear on the x axis", {0, 0}, {1, 0}, {2, 0}, std::nullopt},
    {"collinear on the y axis", {0, 0}, {0, 1}, {0, 2}, std::nullopt},
    {"collinear on the diagonal", {0, 0}, {1, 1}, {2, 2}, std::nullopt},
    {"slopes that differ but round to one double", {0, 0}, {F40, F41}, {F42, F43}, std::nullopt},
    {"A = B", {1, 2}, {1, 2}, {3, 5}, std::nullopt},
    {"A = C", {1, 2}, {3, 5}, {1, 2}, std::nullopt},
    {"B = C", {3, 5}, {1, 2}, {1, 2}, std::nullopt},
    {"all three equal", {3, 5}, {3, 5}, {3, 5}, std::nullopt},
};

TEST(CircleCenter, FollowsTheFixedReorderingAndTheDoubleSlopes) {
  for (const CenterCase& c : kCenters) {
    SCOPED_TRACE(c.name);
    // Values that no expected centre has. The radius must still be 9 after success and failure
    // alike, since circlecenter sets the centre alone.
    TCircle circle{{7, 8}, 9};
    const bool ok = circlecenter(c.A, c.B, c.C, circle);
    // Must stop the test on a mismatch: the success branch dereferences the optional, which is
    // empty when failure was expected.
    ASSERT_EQ(ok, c.center.has_value());
    if (ok) {
      EXPECT_EQ(circle.center.x, c.center->x);
      EXPECT_EQ(circle.center.y, c.center->y);
    } else {
      EXPECT_EQ(circle.center.x, 7);
      EXPECT_EQ(circle.center.y, 8);
    }
    EXPECT_EQ(circle.radius, 9);
  }
}

// The slopes 10946/6765 and 17711/10946 differ by 1/(6765 * 10946), about 1.4e-8, far more than a
// double step. Twice the triangle's area is only 1, so the radius, half the product of the sides,
// is about 4.5e12; the centre is that far from A, the origin.
TEST(CircleCenter, ANearlyCollinearTripleWithDistinctSlopesGetsAFarCentre) {
  // Fibonacci numbers further down: the ratios still differ as doubles.
  TCircle circle;
  ASSERT_TRUE(circlecenter({0, 0}, {6765, 10946}, {17711, 28657}, circle));
  EXPECT_GT(std::hypot(circle.center.x, circle.center.y), 1e12);
}

// The first slope is 1e300 / 1e-300 = 1e600. In the second call the slopes are 1 and about 1 +
// 2^-50, which puts the centre at the order of 1e315. Both exceed the largest double, about
// 1.8e308, and the circle must keep its old centre.
TEST(CircleCenter, OverflowsWhenASlopeOrTheCentreLeavesTheDoubleRange) {
  TCircle circle{{7, 8}, 9};
  EXPECT_EQ(error_of([&] { circlecenter({0, 0}, {1e-300, 1e300}, {1, 0}, circle); }), Kind::Overflow);
  EXPECT_EQ(error_of([&] {
              circlecenter({0, 0}, {1e300, 1e300}, {2e300, 2e300 * (1 + 0x1p-51)}, circle);
            }),
            Kind::Overflow);
  EXPECT_EQ(circle.center.x, 7);
  EXPECT_EQ(circle.center.y, 8);
}

// The radii are sqrt(2), sqrt(5) and sqrt(0.5) rounded to double. The triangle must hold A, B and
// C as passed, whatever reordering the centre needed.
TEST(Circumcircle, SetsCentreAndRadiusAndRecordsTheTriangleInTheCallersOrder) {
  struct Case {
    TRealPoint A, B, C;
    TCircle circle;
  };
  const Case kCases[] = {
      {{0, 0}, {2, 0}, {0, 2}, {{1, 1}, 1.4142135623730951}},
      {{0, 0}, {4, 0}, {1, 1}, {{2, -1}, 2.23606797749979}},
      {{1, 1}, {1, 0}, {0, 0}, {{0.5, 0.5}, 0.7071067811865476}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(show(c.A) + show(c.B) + show(c.C));
    TCircle circle{{7, 8}, 9};
    TTriangle triangle{};
    ASSERT_TRUE(circumcircle(c.A, c.B, c.C, circle, triangle));
    EXPECT_EQ(circle.center.x, c.circle.center.x);
    EXPECT_EQ(circle.center.y, c.circle.center.y);
    EXPECT_EQ(circle.radius, c.circle.radius);
    const TRealPoint expected[] = {c.A, c.B, c.C};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(triangle[static_cast<std::size_t>(k)].x, expected[k].x);
      EXPECT_EQ(triangle[static_cast<std::size_t>(k)].y, expected[k].y);
    }
  }
}

// The rounded centre is not equally far from all three vertices, so the choice of vertex shows in
// the last digits. Measuring from B instead of A would change the stored radius.
TEST(Circumcircle, MeasuresTheRadiusFromTheFirstPoint) {
  const TRealPoint A{0.1, 0};
  const TRealPoint B{0, 3};
  const TRealPoint C{-0.7, -0.1};
  TCircle circle;
  TTriangle triangle{};
  ASSERT_TRUE(circumcircle(A, B, C, circle, triangle));
  EXPECT_EQ(circle.radius, 1.5956319451506527);
  EXPECT_EQ(static_cast<double>(distance(B, circle.center)), 1.5956319451506524);
}

// The points are in the order that circlecenter rejects. Unlike circlecenter, which leaves the
// radius alone, circumcircle sets it to zero here; the bit comparison requires +0.
TEST(Circumcircle, AFailureZeroesTheRadiusAndKeepsCentreAndTriangle) {
  TCircle circle{{7, 8}, 9};
  TTriangle triangle{{{1, 2}, {3, 4}, {5, 6}}};
  EXPECT_FALSE(circumcircle({0, 0}, {1, 0}, {1, 1}, circle, triangle));
  EXPECT_EQ(circle.center.x, 7);
  EXPECT_EQ(circle.center.y, 8);
  EXPECT_EQ(bits(circle.radius), bits(+0.0));
  EXPECT_EQ(triangle[0].x, 1);
  EXPECT_EQ(triangle[2].y, 6);
}

// The right angle is at the third point, so the centre is the midpoint of the first two. The
// radius would be about 2.12e308, above the largest double, and the triangle must not be recorded
// before that is found out.
TEST(Circumcircle, ARadiusBeyondTheDoubleRangeOverflowsAndRecordsNothing) {
  TCircle circle;
  TTriangle triangle{{{1, 2}, {3, 4}, {5, 6}}};
  // The centre (0, 0) is fine; the radius 1.5e308 * sqrt(2) is not.
  EXPECT_EQ(error_of([&] {
              circumcircle({-1.5e308, -1.5e308}, {1.5e308, 1.5e308}, {1.5e308, -1.5e308}, circle, triangle);
            }),
            Kind::Overflow);
  EXPECT_EQ(triangle[0].x, 1);
}

// Each point contributes a cross product with the line's direction (1, 0): 1 for P and 2, -2 or 0
// for Q. Their product is positive on the same side, negative on opposite sides and zero when a
// point is on the line.
TEST(SideProduct, ItsSignTellsTheSides) {
  const TRealLine L{{0, 0}, {1, 0}};
  const TRealPoint P{0, 1};
  EXPECT_EQ(sideproduct(L, P, {5, 2}), 2);
  EXPECT_EQ(sideproduct(L, P, {5, -2}), -2);
  EXPECT_EQ(sideproduct(L, P, {7, 0}), 0);
}

TEST(SideProduct, EachOfTheSixDifferencesIsRoundedToDouble) {
  // In each case one difference loses 2^-60 when rounded to double, which makes a cross product
  // exactly zero; kept in extended, the product would be about 2^-60 and the side would change.
  constexpr double kBit = 0x1p-60;
  struct Case {
    const char* name;
    TRealLine L;
    TRealPoint P, Q;
    std::uint64_t product_bits;
  };
  // P is measured from the line's first point and Q from its second. In the case dx, 1 - 2^-60
  // rounds to 1, so the direction is (1, 1); Q is at (1, 1) from the second point and its cross
  // product is 1 - 1 = 0. P's is 1, which gives +0. In the case dy P's is -1, which gives -0.
  const Case kCases[] = {
      {"dx", {{kBit, 0}, {1, 1}}, {kBit, 1}, {2, 2}, bits(+0.0)},
      {"dy", {{0, kBit}, {1, 1}}, {1, kBit}, {2, 2}, bits(-0.0)},
      {"px", {{kBit, 0}, {1, 1}}, {1, 1}, {2, 0}, bits(-0.0)},
      {"py", {{0, kBit}, {1, 1}}, {1, 1}, {0, 2}, bits(+0.0)},
      {"qx", {{0, 0}, {1, 1}}, {0, 1}, {kBit, 0}, bits(+0.0)},
      {"qy", {{0, 0}, {1, 1}}, {0, 1}, {0, kBit}, bits(+0.0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bits(sideproduct(c.L, c.P, c.Q)), c.product_bits);
  }
}

// The cross products are -1e-200 and 1e-200. Their product, -1e-400, is far below the smallest
// subnormal double, about 4.9e-324, and rounds to -0.0. A test for a negative product then fails
// although the points lie on opposite sides.
TEST(SideProduct, ATinyProductBecomesASignedZeroOnTheLine) {
  const double product = sideproduct(TRealLine{{0, 0}, {1e-100, 0}}, {0, -1e-100}, {0, 1e-100});
  EXPECT_EQ(bits(product), bits(-0.0));
  EXPECT_FALSE(product < 0);
}

// The largest double is about 1.8e308, so a difference of 2e308 in the line's direction already
// overflows.
TEST(SideProduct, OverflowsInADifferenceOrInTheProduct) {
  EXPECT_EQ(error_of([] {
              sideproduct(TRealLine{{-1e308, 0}, {1e308, 0}}, {0, 1}, {0, 1});
            }),
            Kind::Overflow);
  // Raised at the difference itself, before an infinite dx could meet py = 0 as an invalid 0 * inf.
  EXPECT_EQ(error_of([] {
              sideproduct(TRealLine{{-1e308, 0}, {1e308, 0}}, {5, 0}, {0, 1});
            }),
            Kind::Overflow);
  // Here the direction is in range and the difference from the line to P, -2e308, overflows.
  EXPECT_EQ(error_of([] {
              sideproduct(TRealLine{{1e308, 0}, {1e308, 1}}, {-1e308, 0}, {0, 1});
            }),
            Kind::Overflow);
  // All differences fit, and so does each cross product, 1e200; only their product, 1e400, does
  // not. With 1e70 the product is 1e280.
  EXPECT_EQ(error_of([] {
              sideproduct(TRealLine{{0, 0}, {1e100, 0}}, {0, 1e100}, {0, 1e100});
            }),
            Kind::Overflow);
  // The same at 1e70 stays in range.
  EXPECT_EQ(sideproduct(TRealLine{{0, 0}, {1e70, 0}}, {0, 1e70}, {0, 1e70}) > 0, true);
}

}  // namespace
}  // namespace zirkona
