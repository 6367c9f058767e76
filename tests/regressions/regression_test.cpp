// Replays the kept fuzz inputs through the rules the fuzz targets check, so that an input that
// once broke a rule (or sat at a corner worth keeping) is checked on every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "invariants.h"

namespace zirkona {
namespace {

namespace fs = std::filesystem;

TEST(FuzzRegressions, EveryKeptInputKeepsEveryRule) {
  const fs::path folder = fs::path(ZIRKONA_SOURCE_DIR) / "tests" / "regressions" / "inputs";
  int replayed = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(fuzzing::input_path_violation(data), "") << name;
    EXPECT_EQ(fuzzing::whole_run_violation(data), "") << name;
    EXPECT_EQ(fuzzing::scans_violation(data), "") << name;
    ++replayed;
  }
  EXPECT_GT(replayed, 0) << "no kept inputs in " << folder;
}

}  // namespace
}  // namespace zirkona
