#include "hull/convex_hull.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

namespace zirkona {

namespace {

// A double as m * 2^e with an integer m below 2^53, subnormals included.
struct Binary {
  std::uint64_t m;
  int e;
  bool negative;
};

Binary binary(double value) {
  assert(std::isfinite(value) && "the parser gives finite coordinates");
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) return Binary{fraction, -1074, (bits >> 63) != 0};
  return Binary{fraction | (std::uint64_t{1} << 52), biased - 1075, (bits >> 63) != 0};
}

// A fixed-point sum of products of two doubles in two's complement: bit 0 stands for 2^-2148,
// the least a product can be; the greatest product is below 2^2048, and six of them need three
// bits more and a sign.
class ProductSum {
 public:
  // Adds (or takes away) a * b exactly.
  void add(double a, double b, bool subtract) {
    const Binary x = binary(a);
    const Binary y = binary(b);
    if (x.m == 0 || y.m == 0) return;
    const bool negative = (x.negative != y.negative) != subtract;
    const auto offset = static_cast<std::size_t>(x.e + y.e + 2148);
    const std::uint64_t x0 = x.m & 0xFFFFFFFFu, x1 = x.m >> 32;
    const std::uint64_t y0 = y.m & 0xFFFFFFFFu, y1 = y.m >> 32;
    add_shifted(x0 * y0, offset, negative);
    add_shifted(x0 * y1, offset + 32, negative);
    add_shifted(x1 * y0, offset + 32, negative);
    add_shifted(x1 * y1, offset + 64, negative);
  }

  int sign() const {
    if ((limbs_.back() >> 31) != 0) return -1;
    return std::any_of(limbs_.begin(), limbs_.end(), [](std::uint32_t limb) { return limb != 0; }) ? 1 : 0;
  }

 private:
  static constexpr std::size_t kLimbs = 132;  // 4224 bits

  // Adds or subtracts `value` * 2^`offset` (in units of bit 0).
  void add_shifted(std::uint64_t value, std::size_t offset, bool negative) {
    if (value == 0) return;
    const std::size_t first = offset / 32;
    const unsigned shift = offset % 32;
    // The value shifted, as three limbs.
    const std::uint32_t pieces[3] = {
        static_cast<std::uint32_t>(value << shift),
        static_cast<std::uint32_t>(shift == 0 ? value >> 32 : value >> (32 - shift)),
        static_cast<std::uint32_t>(shift == 0 ? 0 : value >> (64 - shift))};
    std::uint64_t carry = 0;  // a carry when adding, a borrow when subtracting
    for (std::size_t k = first; k < kLimbs && (k - first < 3 || carry != 0); ++k) {
      const std::uint64_t piece = k - first < 3 ? pieces[k - first] : 0;
      if (!negative) {
        const std::uint64_t t = std::uint64_t{limbs_[k]} + piece + carry;
        limbs_[k] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      } else {
        const std::uint64_t take = piece + carry;
        carry = std::uint64_t{limbs_[k]} < take ? 1 : 0;
        limbs_[k] = static_cast<std::uint32_t>(std::uint64_t{limbs_[k]} - take);
      }
    }
  }

  std::array<std::uint32_t, kLimbs> limbs_{};
};

bool before(TRealPoint p, TRealPoint q) { return p.x < q.x || (p.x == q.x && p.y < q.y); }
bool same(TRealPoint p, TRealPoint q) { return p.x == q.x && p.y == q.y; }

void append_value(std::string& text, double value) {
  // The longest shortest fixed form of a double (5e-324) has 327 characters; 400 is room enough.
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  assert(error == std::errc() && "room for every double");
  text.append(buffer, end);
}

}  // namespace

int exact_orientation(TRealPoint a, TRealPoint b, TRealPoint c) {
  // (b - a) x (c - a) = ax by - ay bx + bx cy - by cx + cx ay - cy ax, each product exact.
  ProductSum sum;
  sum.add(a.x, b.y, false);
  sum.add(a.y, b.x, true);
  sum.add(b.x, c.y, false);
  sum.add(b.y, c.x, true);
  sum.add(c.x, a.y, false);
  sum.add(c.y, a.x, true);
  return sum.sign();
}

int orientation(TRealPoint a, TRealPoint b, TRealPoint c) {
  // The determinant in doubles decides when it lies farther from zero than its rounding error can
  // reach: the relative bound (3 + 16 eps) eps of the sum of the two products' magnitudes, and an
  // absolute margin for products that fall below the normal range. Anything else, overflow
  // included, is summed exactly.
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon() / 2;
  constexpr double kRelative = (3.0 + 16.0 * kEpsilon) * kEpsilon;
  const double left = (a.x - c.x) * (b.y - c.y);
  const double right = (a.y - c.y) * (b.x - c.x);
  const double det = left - right;
  const double bound = kRelative * (std::fabs(left) + std::fabs(right)) + 0x1p-1060;
  if (std::isfinite(det) && std::isfinite(bound)) {
    if (det > bound) return 1;
    if (-det > bound) return -1;
  }
  return exact_orientation(a, b, c);
}

std::vector<TRealPoint> convex_hull(std::span<const TRealPoint> points) {
  std::vector<TRealPoint> sorted(points.begin(), points.end());
  std::sort(sorted.begin(), sorted.end(), before);
  sorted.erase(std::unique(sorted.begin(), sorted.end(), same), sorted.end());
  if (sorted.size() < 3) return sorted;
  // The lower chain from left to right, then the upper chain back; a point that does not turn
  // counterclockwise from the last two is no corner.
  std::vector<TRealPoint> hull;
  hull.reserve(sorted.size() + 1);
  const auto chain = [&](auto first, auto last, std::size_t floor) {
    for (auto it = first; it != last; ++it) {
      while (hull.size() >= floor + 2 && orientation(hull[hull.size() - 2], hull.back(), *it) <= 0)
        hull.pop_back();
      hull.push_back(*it);
    }
  };
  chain(sorted.begin(), sorted.end(), 0);
  const std::size_t lower = hull.size() - 1;
  chain(sorted.rbegin() + 1, sorted.rend(), lower);
  hull.pop_back();  // the first point again; points on one line leave their two ends
  return hull;
}

std::vector<TRealPoint> hull_file_points(std::span<const TRealPoint> points) {
  std::vector<TRealPoint> hull = convex_hull(points);
  if (points.size() >= 3)
    while (hull.size() < 3) hull.push_back(hull.front());
  return hull;
}

std::string point_file_text(std::span<const TRealPoint> points) {
  std::string text;
  for (const TRealPoint& p : points) {
    append_value(text, p.x);
    text += ' ';
    append_value(text, p.y);
    text += '\n';
  }
  return text;
}

}  // namespace zirkona
