// Whole runs whose search fails or repeats itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "solver/search.h"
#include "support/fixtures.h"
#include "support/process.h"

namespace zirkona::testing {
namespace {

TEST(SearchRun, AnInvalidOperationInTheSearchReachesTheErrorBoxAndWritesNoResult) {
  // Points near a circle of radius 1e11 whose second restart takes rule 3 with the farthest
  // vertex as the third point; the next triangle names that point twice.
  TempDir dir;
  const auto result = run_zirkona({fixture_path("invalid_operation.txt").string(), "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("zirkona: Ungültige Gleitkommaoperation.\n"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
}

TEST(SearchRun, ARepeatingSearchTellsWhichCircleItEndedWithAndWritesIt) {
  struct Case {
    const char* fixture;
    const char* message;
    const char* result_file;
  };
  const Case kCases[] = {
      {"cycle_last_circle.txt", kCycledMessage,
       "-0.232\r\n-0.068\r\n759999999999.979\r\n6\r\n363634381917.000\r\n667360499496.000\r\n"
       "-759292736845.000\r\n-32780173501.000\r\n737929463320.000\r\n-181824385504.000\r\n"},
      {"cycle_smallest_circle.txt", kCycledSmallestMessage,
       "1.440\r\n2.384\r\n9999999997.555\r\n6\r\n-1201513934.000\r\n9927555805.000\r\n8061043138.000\r\n"
       "5917734662.000\r\n4249263232.000\r\n9052279381.000\r\n"},
      // The circle anyone can check by hand, radius about 78.125, on all three points.
      {"cycle_exact_circle.txt", kCycledExactMessage,
       "98259481840702.406\r\n-181792728995.134\r\n78.128\r\n3\r\n98259481840632.000\r\n-181792729029.000\r\n"
       "98259481840775.000\r\n-181792729024.000\r\n98259481840690.000\r\n-181792728918.000\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    const auto result = run_zirkona({fixture_path(c.fixture).string(), "out.txt"}, dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, std::string("zirkona: ") + c.message + "\n");
    ASSERT_TRUE(std::filesystem::exists(dir / "out.txt"));
    EXPECT_EQ(read_file(dir / "out.txt"), c.result_file);
  }
}

}  // namespace
}  // namespace zirkona::testing
