#include "solver/exact_circle.h"

#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "base/floating.h"

namespace zirkona {

namespace {

// An estimate of a value too large or small for a floating-point type: fraction * 2^exponent.
struct Scaled {
  long double fraction = 0;
  int exponent = 0;
};

// A signed integer of any size: sign and magnitude in base 2^32, least significant limb first,
// without leading zero limbs (zero has no limbs and no sign).
class Integer {
 public:
  Integer() = default;
  explicit Integer(std::int64_t value) : negative_(value < 0) {
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    for (; magnitude != 0; magnitude >>= 32) limbs_.push_back(static_cast<std::uint32_t>(magnitude));
  }

  int sign() const { return limbs_.empty() ? 0 : negative_ ? -1 : 1; }

  Integer operator-() const {
    Integer negated = *this;
    negated.negative_ = !limbs_.empty() && !negative_;
    return negated;
  }

  friend Integer operator+(const Integer& a, const Integer& b) {
    if (a.negative_ == b.negative_) return Integer(a.negative_, add(a.limbs_, b.limbs_));
    // Opposite signs: the larger magnitude keeps its sign.
    const int order = compare(a.limbs_, b.limbs_);
    if (order == 0) return Integer();
    return order > 0 ? Integer(a.negative_, subtract(a.limbs_, b.limbs_))
                     : Integer(b.negative_, subtract(b.limbs_, a.limbs_));
  }

  friend Integer operator*(const Integer& a, const Integer& b) {
    if (a.limbs_.empty() || b.limbs_.empty()) return Integer();
    std::vector<std::uint32_t> product(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        const std::uint64_t t = std::uint64_t{a.limbs_[i]} * b.limbs_[j] + product[i + j] + carry;
        product[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      product[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    return Integer(a.negative_ != b.negative_, std::move(product));
  }

  Integer shifted_left(int bits) const {
    assert(bits >= 0 && "a left shift");
    if (limbs_.empty()) return *this;
    const auto whole = static_cast<std::size_t>(bits / 32);
    const int part = bits % 32;
    std::vector<std::uint32_t> shifted(whole + limbs_.size() + 1, 0);
    for (std::size_t k = 0; k < limbs_.size(); ++k) {
      const std::uint64_t moved = std::uint64_t{limbs_[k]} << part;
      shifted[whole + k] |= static_cast<std::uint32_t>(moved);
      shifted[whole + k + 1] |= static_cast<std::uint32_t>(moved >> 32);
    }
    return Integer(negative_, std::move(shifted));
  }

  // The value as fraction * 2^exponent, from its leading 64 bits: a relative error below 2^-63
  // (2^-52 where long double is double), with the exponent apart so that no size overflows.
  Scaled scaled() const {
    if (limbs_.empty()) return Scaled{};
    std::uint64_t leading = 0;
    int taken = 0;
    for (std::size_t k = limbs_.size(); k > 0 && taken < 64; --k, taken += 32) {
      leading = (leading << 32) | limbs_[k - 1];
    }
    // The limbs below the leading ones only lower the error further.
    const int below = static_cast<int>(limbs_.size()) * 32 - taken;
    int exponent = 0;
    const long double fraction = std::frexp(static_cast<long double>(leading), &exponent);
    return Scaled{negative_ ? -fraction : fraction, exponent + below};
  }

 private:
  Integer(bool negative, std::vector<std::uint32_t> limbs) : limbs_(std::move(limbs)) {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    negative_ = negative && !limbs_.empty();
  }

  static int compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t k = a.size(); k > 0; --k) {
      if (a[k - 1] != b[k - 1]) return a[k - 1] < b[k - 1] ? -1 : 1;
    }
    return 0;
  }

  static std::vector<std::uint32_t> add(const std::vector<std::uint32_t>& a,
                                        const std::vector<std::uint32_t>& b) {
    const std::vector<std::uint32_t>& longer = a.size() >= b.size() ? a : b;
    const std::vector<std::uint32_t>& shorter = a.size() >= b.size() ? b : a;
    std::vector<std::uint32_t> sum(longer.size() + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < longer.size(); ++k) {
      const std::uint64_t t = std::uint64_t{longer[k]} + (k < shorter.size() ? shorter[k] : 0) + carry;
      sum[k] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    sum[longer.size()] = static_cast<std::uint32_t>(carry);
    return sum;
  }

  // a - b for magnitudes with a >= b.
  static std::vector<std::uint32_t> subtract(const std::vector<std::uint32_t>& a,
                                             const std::vector<std::uint32_t>& b) {
    std::vector<std::uint32_t> difference(a.size(), 0);
    std::int64_t borrow = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
      std::int64_t t = std::int64_t{a[k]} - (k < b.size() ? b[k] : 0) - borrow;
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += std::int64_t{1} << 32;
      difference[k] = static_cast<std::uint32_t>(t);
    }
    return difference;
  }

  bool negative_ = false;
  std::vector<std::uint32_t> limbs_;
};

// A dyadic rational m * 2^e: every double is one, and sums, differences and products of them
// stay exact.
struct Dyadic {
  Integer m;
  int e = 0;

  static Dyadic of(double value) {
    if (value == 0) return Dyadic{};
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    // 53 bits of significand make an integer, subnormals included.
    return Dyadic{Integer(static_cast<std::int64_t>(std::ldexp(fraction, 53))), exponent - 53};
  }

  int sign() const { return m.sign(); }
  Scaled scaled() const {
    Scaled estimate = m.scaled();
    estimate.exponent += e;
    return estimate;
  }
};

Dyadic operator+(const Dyadic& a, const Dyadic& b) {
  if (a.sign() == 0) return b;
  if (b.sign() == 0) return a;
  if (a.e <= b.e) return Dyadic{a.m + b.m.shifted_left(b.e - a.e), a.e};
  return Dyadic{a.m.shifted_left(a.e - b.e) + b.m, b.e};
}

Dyadic operator-(const Dyadic& a) { return Dyadic{-a.m, a.e}; }
Dyadic operator-(const Dyadic& a, const Dyadic& b) { return a + -b; }
Dyadic operator*(const Dyadic& a, const Dyadic& b) { return Dyadic{a.m * b.m, a.e + b.e}; }
Dyadic twice(const Dyadic& a) { return Dyadic{a.m, a.e + 1}; }
Dyadic half(const Dyadic& a) { return Dyadic{a.m, a.e - 1}; }
int compare(const Dyadic& a, const Dyadic& b) { return (a - b).sign(); }

struct ExactPoint {
  Dyadic x, y;
};

// The sign of (b - a) x (c - a): positive when a, b, c turn counterclockwise.
int orientation(const ExactPoint& a, const ExactPoint& b, const ExactPoint& c) {
  return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)).sign();
}

// True when p lies inside or on the circle with diameter ab: the angle apb is not acute.
bool in_diametral_circle(const ExactPoint& a, const ExactPoint& b, const ExactPoint& p) {
  return ((p.x - a.x) * (p.x - b.x) + (p.y - a.y) * (p.y - b.y)).sign() <= 0;
}

// Positive when p lies inside the circle through a, b, c taken counterclockwise, zero on it.
int incircle(const ExactPoint& a, const ExactPoint& b, const ExactPoint& c, const ExactPoint& p) {
  const Dyadic ax = a.x - p.x, ay = a.y - p.y;
  const Dyadic bx = b.x - p.x, by = b.y - p.y;
  const Dyadic cx = c.x - p.x, cy = c.y - p.y;
  const Dyadic al = ax * ax + ay * ay;
  const Dyadic bl = bx * bx + by * by;
  const Dyadic cl = cx * cx + cy * cy;
  return (ax * (by * cl - bl * cy) - ay * (bx * cl - bl * cx) + al * (bx * cy - by * cx)).sign();
}

// A circle by the points on it that determine it.
struct Support {
  int count = 0;
  std::size_t index[3] = {0, 0, 0};
  int turn = 0;  // the orientation of three support points
};

class Enclosing {
 public:
  explicit Enclosing(std::span<const TRealPoint> points) : points_(points) {
    exact_.reserve(points.size());
    for (const TRealPoint& p : points) exact_.push_back(ExactPoint{Dyadic::of(p.x), Dyadic::of(p.y)});
  }

  // Welzl's algorithm in its iterative form over a fixed shuffle, which makes its expected time
  // linear and its support the same on every run.
  Support smallest() const {
    const std::vector<std::size_t> order = shuffled_indexes();
    Support circle = on(order[0]);
    for (std::size_t i = 1; i < order.size(); ++i) {
      if (holds(circle, order[i])) continue;
      circle = on(order[i]);
      for (std::size_t j = 0; j < i; ++j) {
        if (holds(circle, order[j])) continue;
        circle = on(order[i], order[j]);
        for (std::size_t k = 0; k < j; ++k) {
          if (!holds(circle, order[k])) circle = on(order[i], order[j], order[k]);
        }
      }
    }
    return circle;
  }

  // The exact centre of `circle` rounded to the nearest doubles.
  TRealPoint centre(const Support& circle) const {
    const ExactPoint& a = exact_[circle.index[0]];
    if (circle.count == 1) return points_[circle.index[0]];
    const ExactPoint& b = exact_[circle.index[1]];
    if (circle.count == 2) {
      return TRealPoint{nearest(half(a.x + b.x), Dyadic::of(1)), nearest(half(a.y + b.y), Dyadic::of(1))};
    }
    // The circumcentre relative to a: u = (c'y |b'|^2 - b'y |c'|^2, b'x |c'|^2 - c'x |b'|^2) / d
    // with b' = b - a, c' = c - a and d = 2 (b' x c').
    const ExactPoint& c = exact_[circle.index[2]];
    const Dyadic bx = b.x - a.x, by = b.y - a.y;
    const Dyadic cx = c.x - a.x, cy = c.y - a.y;
    const Dyadic bl = bx * bx + by * by;
    const Dyadic cl = cx * cx + cy * cy;
    Dyadic d = twice(bx * cy - by * cx);
    Dyadic ux = cy * bl - by * cl;
    Dyadic uy = bx * cl - cx * bl;
    if (d.sign() < 0) {
      d = -d;
      ux = -ux;
      uy = -uy;
    }
    return TRealPoint{nearest(a.x * d + ux, d), nearest(a.y * d + uy, d)};
  }

  // The smallest double radius about `centre` that reaches every point exactly.
  double radius(TRealPoint centre) const {
    const Dyadic cx = Dyadic::of(centre.x);
    const Dyadic cy = Dyadic::of(centre.y);
    Dyadic farthest;
    for (const ExactPoint& p : exact_) {
      const Dyadic dx = p.x - cx;
      const Dyadic dy = p.y - cy;
      Dyadic square = dx * dx + dy * dy;
      if (compare(square, farthest) > 0) farthest = std::move(square);
    }
    const auto reaches = [&](double r) {
      const Dyadic exact = Dyadic::of(r);
      return compare(exact * exact, farthest) >= 0;
    };
    // From the estimate of the square, its exponent made even.
    Scaled square = farthest.scaled();
    if (square.exponent % 2 != 0) {
      square.fraction *= 2;
      square.exponent -= 1;
    }
    // The estimate is the host's long double, not the number model's extended type: rounded to
    // double with the overflow it can meet.
    double r = static_cast<double>(std::ldexp(std::sqrt(square.fraction), square.exponent / 2));
    if (std::isinf(r)) raise_float_error(FloatError::Kind::Overflow);
    while (!reaches(r)) {
      r = std::nextafter(r, std::numeric_limits<double>::infinity());
      if (std::isinf(r)) raise_float_error(FloatError::Kind::Overflow);
    }
    while (r > 0 && reaches(std::nextafter(r, 0.0))) r = std::nextafter(r, 0.0);
    return r;
  }

  TTriangle triangle(const Support& circle) const {
    // In index order; the last one repeated where fewer than three support the circle.
    std::array<std::size_t, 3> index = {circle.index[0], circle.index[1], circle.index[2]};
    const auto supporting = static_cast<std::size_t>(circle.count);
    for (std::size_t k = 1; k < supporting; ++k) {
      for (std::size_t j = k; j > 0 && index[j - 1] > index[j]; --j) std::swap(index[j - 1], index[j]);
    }
    for (std::size_t k = supporting; k < 3; ++k) index[k] = index[supporting - 1];
    return TTriangle{points_[index[0]], points_[index[1]], points_[index[2]]};
  }

 private:
  Support on(std::size_t a) const { return Support{1, {a, a, a}, 0}; }
  Support on(std::size_t a, std::size_t b) const { return Support{2, {a, b, b}, 0}; }
  Support on(std::size_t a, std::size_t b, std::size_t c) const {
    const int turn = orientation(exact_[a], exact_[b], exact_[c]);
    // a and b lie on the smallest circle of the points so far and c lies outside it, so the
    // three are distinct and not on one line.
    assert(turn != 0 && "three support points on one line");
    return Support{3, {a, b, c}, turn};
  }

  bool holds(const Support& circle, std::size_t k) const {
    const ExactPoint& p = exact_[k];
    const ExactPoint& a = exact_[circle.index[0]];
    switch (circle.count) {
      case 1: return points_[k].x == points_[circle.index[0]].x && points_[k].y == points_[circle.index[0]].y;
      case 2: return in_diametral_circle(a, exact_[circle.index[1]], p);
      default: return incircle(a, exact_[circle.index[1]], exact_[circle.index[2]], p) * circle.turn >= 0;
    }
  }

  // 0 to n - 1 in an order fixed by a seeded generator (splitmix64).
  std::vector<std::size_t> shuffled_indexes() const {
    std::vector<std::size_t> order(points_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::uint64_t state = 0x5EC0DE;
    const auto next = [&state] {
      std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
      return z ^ (z >> 31);
    };
    for (std::size_t k = order.size(); k > 1; --k) std::swap(order[k - 1], order[next() % k]);
    return order;
  }

  // The double nearest to n / d (d > 0), ties to even. The quotient lies in the hull of the
  // points, so in the double range.
  static double nearest(const Dyadic& n, const Dyadic& d) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // The sign of c - n / d.
    const auto side = [&](double c) { return (Dyadic::of(c) * d - n).sign(); };
    // The estimate lies within a step or two; walk to the double at or just below the quotient.
    const Scaled numerator = n.scaled();
    const Scaled divisor = d.scaled();
    double below = static_cast<double>(
        std::ldexp(numerator.fraction / divisor.fraction, numerator.exponent - divisor.exponent));
    while (side(below) > 0) below = std::nextafter(below, -kInfinity);
    for (double up = std::nextafter(below, kInfinity); !std::isinf(up) && side(up) <= 0;
         up = std::nextafter(below, kInfinity)) {
      below = up;
    }
    const double above = std::nextafter(below, kInfinity);
    if (side(below) == 0 || std::isinf(above)) return below;
    // Against the midpoint of the two: the sign of (below + above) d - 2 n.
    const int middle = ((Dyadic::of(below) + Dyadic::of(above)) * d - twice(n)).sign();
    if (middle != 0) return middle > 0 ? below : above;
    return (std::bit_cast<std::uint64_t>(below) & 1) == 0 ? below : above;
  }

  std::span<const TRealPoint> points_;
  std::vector<ExactPoint> exact_;
};

}  // namespace

ExactCircle exact_enclosing_circle(std::span<const TRealPoint> points) {
  assert(!points.empty() && "a circle needs a point");
  const Enclosing enclosing(points);
  const Support support = enclosing.smallest();
  ExactCircle result;
  result.circle.center = enclosing.centre(support);
  result.circle.radius = enclosing.radius(result.circle.center);
  result.support = enclosing.triangle(support);
  return result;
}

}  // namespace zirkona
