// The build without FLTK: the desktop program is left out with a message that says how to get it,
// and everything else still configures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"

namespace zirkona::testing {
namespace {

namespace fs = std::filesystem;

TEST(Configure, WithoutFltkTheDesktopProgramIsLeftOutAndTheMessageNamesItsPackages) {
  TempDir dir;
  fs::create_directory(dir / "no-fltk");  // FLTK's headers looked for here, and not found
  const auto result =
      run_process(ZIRKONA_CMAKE,
                  {"-S", source_dir().string(), "-B", (dir / "build").string(),
                   "-DCMAKE_CXX_COMPILER=" ZIRKONA_CXX, "-DZIRKONA_TESTS=OFF", "-DZIRKONA_BENCH=OFF",
                   "-DZIRKONA_FLTK_INCLUDE_DIR=" + (dir / "no-fltk").string()},
                  dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("zirkona.window (the desktop program) is not built: it needs FLTK 1.3 and Xlib "
                            "(Debian and Ubuntu: apt-get install libfltk1.3-dev libx11-dev)"),
            std::string::npos)
      << result.out;
  const auto targets =
      run_process(ZIRKONA_CMAKE, {"--build", (dir / "build").string(), "--target", "help"}, dir.path());
  EXPECT_EQ(targets.out.find("zirkona.window"), std::string::npos) << "no desktop program to build";
  EXPECT_NE(targets.out.find("zirkona"), std::string::npos) << targets.out;
}

}  // namespace
}  // namespace zirkona::testing
