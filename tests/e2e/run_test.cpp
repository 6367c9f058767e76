#include <gtest/gtest.h>

#include "support/process.h"

namespace zirkona::testing {
namespace {

TEST(Run, TheExampleTriangle) {
  TempDir dir;
  const auto result = run_zirkona({(source_dir() / "examples" / "triangle.txt").string(), "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
}

}  // namespace
}  // namespace zirkona::testing
