// Memory running out inside a call of the C face is a code, never an exception that leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "support/fixtures.h"
#include "zirkona/zirkona.h"

namespace {

// The allocations of this thread from now on that succeed before one fails; -1: none fails.
thread_local long allocations_left = -1;
thread_local long allocations_made = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (allocations_left == 0) throw std::bad_alloc();
  if (allocations_left > 0) --allocations_left;
  ++allocations_made;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace zirkona::testing {
namespace {

TEST(CFace, MemoryRunningOutAnywhereIsItsCodeAndLeavesTheResultAlone) {
  // The far pair's error message, and the exact circle of a repeating search, allocate.
  for (const char* fixture :
       {"invalid_operation.txt", "cycle_radius_7e11.txt", "cycle_small_spread_1e14.txt"}) {
    SCOPED_TRACE(fixture);
    const std::vector<TRealPoint> set = fixture_points(fixture);
    std::vector<double> xy;
    for (const TRealPoint& p : set) xy.insert(xy.end(), {p.x, p.y});
    zirkona_result expected{};
    allocations_made = 0;
    const int expected_code = zirkona_enclosing_circle(xy.data(), set.size(), &expected);
    const long needed = allocations_made;
    ASSERT_GT(needed, 0);
    // The first allocations one by one, then a spread over all of them.
    std::vector<long> failing;
    for (long k = 0; k < std::min(needed, 40L); ++k) failing.push_back(k);
    for (long k = 1; k <= 100; ++k) failing.push_back(needed * k / 101);
    int ran_out = 0;
    for (const long left : failing) {
      SCOPED_TRACE(left);
      zirkona_result out{};
      out.count = -5;
      allocations_left = left;
      const int code = zirkona_enclosing_circle(xy.data(), set.size(), &out);
      allocations_left = -1;
      if (code == ZIRKONA_ERROR_OUT_OF_MEMORY) {
        EXPECT_EQ(out.count, -5);
        ++ran_out;
        continue;
      }
      EXPECT_EQ(code, expected_code);
      EXPECT_EQ(out.count, expected.count);
    }
    EXPECT_GT(ran_out, 0);
  }
}

}  // namespace
}  // namespace zirkona::testing
