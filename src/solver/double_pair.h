// Two doubles at a time, for the estimates of the fast scans: SSE2 where the target has it, plain
// C++ elsewhere (aarch64 and the like). Each lane is one IEEE double operation, rounded alike on
// both paths, so the scans decide the same everywhere.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/types.h"

namespace zirkona::double_pair {

#if defined(__SSE2__)

using Pair = __m128d;

inline Pair both(double v) { return _mm_set1_pd(v); }
// From two adjacent doubles; `p` needs no alignment.
inline Pair load(const double* p) { return _mm_loadu_pd(p); }
inline void store(double* p, Pair v) { _mm_storeu_pd(p, v); }
// (x, y): the fields lie next to each other.
inline Pair load(const TRealPoint& p) { return _mm_loadu_pd(&p.x); }
inline Pair add(Pair a, Pair b) { return _mm_add_pd(a, b); }
inline Pair sub(Pair a, Pair b) { return _mm_sub_pd(a, b); }
inline Pair mul(Pair a, Pair b) { return _mm_mul_pd(a, b); }
// (a.low, b.low) and (a.high, b.high).
inline Pair lows(Pair a, Pair b) { return _mm_unpacklo_pd(a, b); }
inline Pair highs(Pair a, Pair b) { return _mm_unpackhi_pd(a, b); }
// Bit 0 for the low lane, bit 1 for the high lane: a >= b (false for a NaN), and !(a <= b) (true
// for a NaN).
inline int mask_at_least(Pair a, Pair b) { return _mm_movemask_pd(_mm_cmpge_pd(a, b)); }
inline int mask_not_at_most(Pair a, Pair b) { return _mm_movemask_pd(_mm_cmpnle_pd(a, b)); }
// a > b (false for a NaN); |a|.
inline int mask_greater(Pair a, Pair b) { return _mm_movemask_pd(_mm_cmpgt_pd(a, b)); }
inline Pair magnitude(Pair a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
// As the instructions: a < b ? a : b and a > b ? a : b, so b where either is a NaN.
inline Pair minimum(Pair a, Pair b) { return _mm_min_pd(a, b); }
inline Pair maximum(Pair a, Pair b) { return _mm_max_pd(a, b); }
// Rounded toward zero to an integer, for values of at most 2^31 in magnitude; and the same as two
// ints, the low lane first.
inline Pair truncated(Pair a) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(a)); }
inline void to_ints(Pair a, int& low, int& high) {
  const __m128i whole = _mm_cvttpd_epi32(a);
  low = _mm_cvtsi128_si32(whole);
  high = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
}
// Lanes of all ones where a <= b, a > b; and the bitwise operations on such masks and values.
inline Pair at_most(Pair a, Pair b) { return _mm_cmple_pd(a, b); }
inline Pair above(Pair a, Pair b) { return _mm_cmpgt_pd(a, b); }
inline Pair bits_and(Pair a, Pair b) { return _mm_and_pd(a, b); }
inline Pair bits_and_not(Pair a, Pair b) { return _mm_andnot_pd(a, b); }  // ~a & b
inline Pair bits_or(Pair a, Pair b) { return _mm_or_pd(a, b); }
inline Pair bits_xor(Pair a, Pair b) { return _mm_xor_pd(a, b); }

#else

struct Pair {
  double low;
  double high;
};

inline Pair both(double v) { return Pair{v, v}; }
inline Pair load(const double* p) { return Pair{p[0], p[1]}; }
inline void store(double* p, Pair v) {
  p[0] = v.low;
  p[1] = v.high;
}
inline Pair load(const TRealPoint& p) { return Pair{p.x, p.y}; }
inline Pair add(Pair a, Pair b) { return Pair{a.low + b.low, a.high + b.high}; }
inline Pair sub(Pair a, Pair b) { return Pair{a.low - b.low, a.high - b.high}; }
inline Pair mul(Pair a, Pair b) { return Pair{a.low * b.low, a.high * b.high}; }
inline Pair lows(Pair a, Pair b) { return Pair{a.low, b.low}; }
inline Pair highs(Pair a, Pair b) { return Pair{a.high, b.high}; }
inline int mask_at_least(Pair a, Pair b) { return (a.low >= b.low ? 1 : 0) | (a.high >= b.high ? 2 : 0); }
inline int mask_not_at_most(Pair a, Pair b) {
  return (!(a.low <= b.low) ? 1 : 0) | (!(a.high <= b.high) ? 2 : 0);
}
inline int mask_greater(Pair a, Pair b) { return (a.low > b.low ? 1 : 0) | (a.high > b.high ? 2 : 0); }
inline Pair magnitude(Pair a) { return Pair{std::fabs(a.low), std::fabs(a.high)}; }
inline Pair truncated(Pair a) { return Pair{std::trunc(a.low), std::trunc(a.high)}; }
inline void to_ints(Pair a, int& low, int& high) {
  low = static_cast<int>(a.low);
  high = static_cast<int>(a.high);
}
inline Pair minimum(Pair a, Pair b) {
  return Pair{a.low < b.low ? a.low : b.low, a.high < b.high ? a.high : b.high};
}
inline Pair maximum(Pair a, Pair b) {
  return Pair{a.low > b.low ? a.low : b.low, a.high > b.high ? a.high : b.high};
}
namespace detail {
inline double mask(bool set) { return std::bit_cast<double>(set ? ~std::uint64_t{0} : std::uint64_t{0}); }
template <class Op>
inline Pair bitwise(Pair a, Pair b, Op op) {
  const auto lane = [op](double u, double v) {
    return std::bit_cast<double>(op(std::bit_cast<std::uint64_t>(u), std::bit_cast<std::uint64_t>(v)));
  };
  return Pair{lane(a.low, b.low), lane(a.high, b.high)};
}
}  // namespace detail
inline Pair at_most(Pair a, Pair b) {
  return Pair{detail::mask(a.low <= b.low), detail::mask(a.high <= b.high)};
}
inline Pair above(Pair a, Pair b) { return Pair{detail::mask(a.low > b.low), detail::mask(a.high > b.high)}; }
inline Pair bits_and(Pair a, Pair b) {
  return detail::bitwise(a, b, [](std::uint64_t u, std::uint64_t v) { return u & v; });
}
inline Pair bits_and_not(Pair a, Pair b) {
  return detail::bitwise(a, b, [](std::uint64_t u, std::uint64_t v) { return ~u & v; });
}
inline Pair bits_or(Pair a, Pair b) {
  return detail::bitwise(a, b, [](std::uint64_t u, std::uint64_t v) { return u | v; });
}
inline Pair bits_xor(Pair a, Pair b) {
  return detail::bitwise(a, b, [](std::uint64_t u, std::uint64_t v) { return u ^ v; });
}

#endif

}  // namespace zirkona::double_pair
