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

TEST(SearchRun, ARepeatingSearchSaysSoAndWritesTheExactCircleWithThePointsOnIt) {
  struct Case {
    const char* fixture;
    const char* result_file;
  };
  const Case kCases[] = {
      // Eight points near a circle of radius 1.9e10: the search's last circle leaves a point 1.566
      // outside; the smallest circle, on points 6 to 8, is 1.32 smaller.
      {"cycle_eight_points_2e10.txt",
       "-0.029\r\n-0.138\r\n19168715597.417\r\n8\r\n1110374706.000\r\n-19136528569.000\r\n"
       "-16108824173.000\r\n-10389679563.000\r\n14040442059.000\r\n13050120476.000\r\n"},
      // Six points near 7e20: the search's last circle leaves a point 5.8e8 outside.
      {"cycle_six_points_7e20.txt",
       "-1.7496391588225587E017\r\n6.229874028739008E017\r\n6.8551214664079494E020\r\n6\r\n"
       "-6.1099307423400002E020\r\n3.1179518940600002E020\r\n6.8533015998000005E020\r\n3.725938347E018\r\n"
       "3.8451355227700003E020\r\n-5.6677603330600003E020\r\n"},
      // The circle anyone can check by hand, radius about 78.128, on all three points.
      {"cycle_small_spread_1e14.txt",
       "98259481840702.406\r\n-181792728995.134\r\n78.128\r\n3\r\n98259481840632.000\r\n-181792729029.000\r\n"
       "98259481840775.000\r\n-181792729024.000\r\n98259481840690.000\r\n-181792728918.000\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    const auto result = run_zirkona({fixture_path(c.fixture).string(), "out.txt"}, dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, std::string("zirkona: ") + kCycledMessage + "\n");
    ASSERT_TRUE(std::filesystem::exists(dir / "out.txt"));
    EXPECT_EQ(read_file(dir / "out.txt"), c.result_file);
  }
}

}  // namespace
}  // namespace zirkona::testing
