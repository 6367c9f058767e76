// Whole runs whose search fails or repeats itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "solver/search.h"
#include "support/process.h"

namespace zirkona::testing {
namespace {

// Points near a circle of radius 1e11 whose second restart takes rule 3 with the farthest vertex
// as the third point; the next triangle names that point twice.
constexpr const char* kInvalidOperationSet =
    "-99924132077 -3894589677\n"
    "11816133753 -99299441001\n"
    "-69803045574 71606807138\n"
    "-88752927453 46075132865\n"
    "71157982460 -70260526131\n";

// Points near a circle of radius 7.6e11 whose restarts repeat.
constexpr const char* kCyclingSet =
    "-136375364395 -747664202691\n"
    "-759292736845 -32780173501\n"
    "246253714644 718998684299\n"
    "363634381917 667360499496\n"
    "737929463320 -181824385504\n"
    "-515668751404 -558288222002\n";

// Restarts that repeat while the last circle misses a point by 200.
constexpr const char* kFailingCycleSet =
    "4249263232 9052279381\n"
    "-1201513934 9927555805\n"
    "8061043138 5917734662\n"
    "1239741828 -9922854438\n"
    "4252106880 9050943989\n"
    "-5676517940 -8232687537\n";

TEST(SearchRun, AnInvalidOperationInTheSearchReachesTheErrorBoxAndWritesNoResult) {
  TempDir dir;
  write_file(dir / "in.txt", kInvalidOperationSet);
  const auto result = run_zirkona({"in.txt", "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("zirkona: Ungültige Gleitkommaoperation.\n"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
}

TEST(SearchRun, RepeatingRestartsAreToldAndTheResultIsWritten) {
  TempDir dir;
  write_file(dir / "in.txt", kCyclingSet);
  const auto result = run_zirkona({"in.txt", "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, std::string("zirkona: ") + kCycledMessage + "\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "out.txt"));
}

TEST(SearchRun, RepeatingRestartsWithoutAGoodCircleFailWithoutAResult) {
  TempDir dir;
  write_file(dir / "in.txt", kFailingCycleSet);
  const auto result = run_zirkona({"in.txt", "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("zirkona: The search repeats itself"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
}

}  // namespace
}  // namespace zirkona::testing
