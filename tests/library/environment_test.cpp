// The library computes in the environment it needs whatever the caller's is, and gives the
// caller's back on every path.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/floating.h"
#include "base/types.h"
#include "library/point_sets.h"
#include "solver/search.h"
#include "zirkona/zirkona.h"
#include "zirkona/zirkona.hpp"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define ZIRKONA_TEST_X86 1
#else
#define ZIRKONA_TEST_X86 0
#endif

namespace zirkona::testing {
namespace {

// The state a call must leave as it found it.
struct FloatState {
  int rounding = 0;
  int flags = 0;
  std::uint16_t x87_control = 0;
  std::uint16_t x87_flags = 0;
  std::uint32_t mxcsr = 0;
  friend bool operator==(const FloatState&, const FloatState&) = default;
};

FloatState float_state() {
  FloatState state;
  state.rounding = std::fegetround();
  state.flags = std::fetestexcept(FE_ALL_EXCEPT);
#if ZIRKONA_TEST_X86
  std::uint16_t status = 0;
  __asm__ volatile("fnstcw %0" : "=m"(state.x87_control));
  __asm__ volatile("fnstsw %0" : "=m"(status));
  state.x87_flags = static_cast<std::uint16_t>(status & 0x3F);
  state.mxcsr = _mm_getcsr();
#endif
  return state;
}

#if ZIRKONA_TEST_X86
void set_x87_precision(std::uint16_t bits) {
  std::uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  word = static_cast<std::uint16_t>((word & ~0x0300) | bits);
  __asm__ volatile("fldcw %0" : : "m"(word));
}
#endif

struct CallerEnvironment {
  const char* name;
  void (*set)();
  // Whether the core, left in this environment, gives other bits on the test's sets: so the
  // library's own environment is what makes them equal.
  bool changes_the_core;
};

const CallerEnvironment kEnvironments[] = {
#if ZIRKONA_TEST_X86
    {"x87 at 24 bits", [] { set_x87_precision(0x0000); }, true},
    {"x87 at 53 bits", [] { set_x87_precision(0x0200); }, true},
    {"subnormals flushed to zero", [] { _mm_setcsr(_mm_getcsr() | 0x8040); }, true},
#endif
    {"rounding upward", [] { std::fesetround(FE_UPWARD); }, true},
    {"rounding toward zero", [] { std::fesetround(FE_TOWARDZERO); }, true},
    {"inexact flag raised", [] { std::feraiseexcept(FE_INEXACT); }, false},
};

bool same_bits(const Result& a, const Result& b) {
  const auto bits = [](double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
  };
  bool same = bits(a.centre.x) == bits(b.centre.x) && bits(a.centre.y) == bits(b.centre.y) &&
              bits(a.radius) == bits(b.radius) && a.count == b.count && a.ending == b.ending &&
              a.message == b.message;
  for (std::size_t k = 0; k < 3; ++k) {
    same = same && bits(a.triangle[k].x) == bits(b.triangle[k].x) &&
           bits(a.triangle[k].y) == bits(b.triangle[k].y);
  }
  return same;
}

// The core's search called directly, in whatever environment the thread is in.
Result core_search(const std::vector<Point>& points) {
  std::vector<TRealPoint> records;
  for (const Point& p : points) records.push_back(TRealPoint{p.x, p.y});
  ResultRecord record;
  Result result;
  try {
    result.ending = drawshape(records, record).end == SearchEnd::Found ? Ending::Found : Ending::Repeated;
  } catch (const FloatError&) {
    result.ending = Ending::FloatError;
    return result;
  }
  result.centre = Point{record.resultcircle.center.x, record.resultcircle.center.y};
  result.radius = record.resultcircle.radius;
  return result;
}

TEST(FloatEnvironment, TheCallersGivesTheSameBitsAndIsGivenBack) {
  const std::vector<std::vector<Point>> sets = library_point_sets(200);
  std::vector<Result> expected;
  std::vector<Result> expected_core;
  for (const auto& set : sets) {
    expected.push_back(enclosing_circle(set));
    expected_core.push_back(core_search(set));
  }
  // The core's own search runs only on the first small sets: in a wrong environment a search may
  // take all its restarts and end in the exact circle, whose arithmetic at 24 bits is slow.
  const auto small = [&sets](std::size_t i) { return i < 120 && sets[i].size() <= 4; };
  for (const CallerEnvironment& environment : kEnvironments) {
    SCOPED_TRACE(environment.name);
    // Each environment in a thread of its own, which starts with the default one.
    std::vector<Result> results;
    std::vector<Result> core_results;
    std::vector<zirkona_result> c_results(sets.size());
    std::vector<int> c_codes;
    FloatState before;
    FloatState after;
    std::thread caller([&] {
      std::feclearexcept(FE_ALL_EXCEPT);
      environment.set();
      before = float_state();
      for (const auto& set : sets) {
        results.push_back(enclosing_circle(set));
        std::vector<double> xy;
        for (const Point& p : set) xy.insert(xy.end(), {p.x, p.y});
        c_codes.push_back(zirkona_enclosing_circle(xy.data(), set.size(), &c_results[results.size() - 1]));
      }
      after = float_state();
      for (std::size_t i = 0; i < sets.size(); ++i)
        core_results.push_back(small(i) ? core_search(sets[i]) : Result{});
    });
    caller.join();
    EXPECT_EQ(after, before);
    int differing = 0;
    int core_differing = 0;
    for (std::size_t i = 0; i < sets.size(); ++i) {
      differing += same_bits(results[i], expected[i]) ? 0 : 1;
      if (small(i)) core_differing += same_bits(core_results[i], expected_core[i]) ? 0 : 1;
      Result from_c;
      from_c.centre = Point{c_results[i].x, c_results[i].y};
      from_c.radius = c_results[i].radius;
      from_c.count = c_results[i].count;
      for (std::size_t k = 0; k < 3; ++k) {
        from_c.triangle[k] = Point{c_results[i].triangle[2 * k], c_results[i].triangle[2 * k + 1]};
      }
      from_c.ending = static_cast<Ending>(c_results[i].ending);
      from_c.message = expected[i].message;
      EXPECT_TRUE(same_bits(from_c, expected[i])) << "set " << i << " through the C face";
    }
    EXPECT_EQ(differing, 0);
    // The software extended type rounds by itself, whatever the units are set to.
    if (environment.changes_the_core && !kSoftExtended) {
      EXPECT_GT(core_differing, 0) << "the sets cannot tell";
    }
  }
}

// An exception inside (a line the reader refuses, a coordinate beyond the double range) leaves
// the caller's environment as it was too.
TEST(FloatEnvironment, IsGivenBackWhenTheReaderThrows) {
  for (const CallerEnvironment& environment : kEnvironments) {
    SCOPED_TRACE(environment.name);
    FloatState before;
    FloatState after;
    bool threw = false;
    std::thread caller([&] {
      std::feclearexcept(FE_ALL_EXCEPT);
      environment.set();
      before = float_state();
      try {
        read_points("1 2\n3 1" + std::string(309, '0') + "\n");
      } catch (const Error&) {
        threw = true;
      }
      after = float_state();
    });
    caller.join();
    EXPECT_TRUE(threw);
    EXPECT_EQ(after, before);
  }
}

// A caller that traps floating-point errors does not trap on the search's own, which the library
// reads from the values.
TEST(FloatEnvironment, ACallerThatTrapsErrorsGetsTheErrorAsAValue) {
#if defined(FE_INVALID) && defined(__GLIBC__)
  const std::vector<std::vector<Point>> sets = library_point_sets(0);
  const std::vector<Point>& far_pair = sets[0];
  zirkona_result out{};
  std::vector<double> xy;
  for (const Point& p : far_pair) xy.insert(xy.end(), {p.x, p.y});
  int code = -1;
  std::thread caller([&] {
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    code = zirkona_enclosing_circle(xy.data(), far_pair.size(), &out);
    fedisableexcept(FE_ALL_EXCEPT);
  });
  caller.join();
  EXPECT_EQ(code, ZIRKONA_ERROR_INVALID_OPERATION);
#else
  GTEST_SKIP() << "no way to unmask floating-point traps here";
#endif
}

}  // namespace
}  // namespace zirkona::testing
