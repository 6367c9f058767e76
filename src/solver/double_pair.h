// Two doubles at a time, for the estimates of the fast scans: SSE2 where the target has it, plain
// C++ elsewhere (aarch64 and the like). Each lane is one IEEE double operation, rounded alike on
// both paths, so the scans decide the same everywhere.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>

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

#endif

}  // namespace zirkona::double_pair
