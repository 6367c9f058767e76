// A project of a caller's, built against the installed files with CMake and with pkg-config: the
// examples of the README, run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"

namespace zirkona::testing {
namespace {

namespace fs = std::filesystem;

// The circle with centre (1, 0.75) and radius 1.25, then the count of three points. Each example
// program has to print this line first.
const char kFirstLine[] = "1.000 0.750 1.250 3\n";

// Installs once for the whole suite into a directory both tests share, each writing its own build
// output beside the prefix. The helpers use dir_, which is set only between the suite's set-up and
// tear-down.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const auto installed =
        run_process(ZIRKONA_CMAKE, {"--install", ZIRKONA_BUILD_DIR, "--prefix", (*dir_ / "prefix").string()},
                    dir_->path());
    ASSERT_EQ(installed.exit_status, 0) << installed.out << installed.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path prefix() { return *dir_ / "prefix"; }
  static fs::path examples() { return source_dir() / "examples" / "library"; }
  static TempDir* dir_;
};
TempDir* Installed::dir_ = nullptr;

TEST_F(Installed, AProjectFindsThePackageWithCMake) {
  const fs::path build = *dir_ / "cmake-build";
  // CMAKE_PREFIX_PATH leads find_package to the tree just installed.
  const auto configured = run_process(
      ZIRKONA_CMAKE,
      {"-S", examples().string(), "-B", build.string(), "-DCMAKE_PREFIX_PATH=" + prefix().string(),
       "-DCMAKE_CXX_COMPILER=" ZIRKONA_CXX, "-DCMAKE_C_COMPILER=" ZIRKONA_CC},
      dir_->path());
  ASSERT_EQ(configured.exit_status, 0) << configured.out << configured.err;
  const auto built = run_process(ZIRKONA_CMAKE, {"--build", build.string()}, dir_->path());
  ASSERT_EQ(built.exit_status, 0) << built.out << built.err;
  for (const char* program : {"circle_cpp", "circle_c", "circle_cpp_static"}) {
    SCOPED_TRACE(program);
    const auto run = run_process((build / program).string(), {}, dir_->path());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The array's size counts the closing NUL, so one is taken off and 20 characters are compared.
    // Whatever a program prints after its first line is not checked.
    EXPECT_EQ(run.out.substr(0, sizeof kFirstLine - 1), kFirstLine);
  }
  // The static one carries the core; the shared ones load the installed library.
  EXPECT_EQ(run_process("/bin/sh", {"-c", "ldd ./circle_cpp_static"}, build).out.find("libzirkona"),
            std::string::npos);
  EXPECT_NE(run_process("/bin/sh", {"-c", "ldd ./circle_c"}, build).out.find("libzirkona.so.1"),
            std::string::npos);
}

TEST_F(Installed, AProgramBuildsWithPkgConfig) {
  const std::string pkg_config = find_program("pkg-config");
  if (pkg_config.empty()) GTEST_SKIP() << "no pkg-config (Debian: pkgconf)";
  const std::string libdir = (prefix() / ZIRKONA_LIBDIR).string();
  // The shell is needed to put the output of pkg-config into the compiler's arguments.
  // PKG_CONFIG_PATH points at the installed description of the library.
  const auto built = run_process("/bin/sh",
                                 {"-c", std::string(ZIRKONA_CC) + " " + (examples() / "circle.c").string() +
                                            " -o circle $(pkg-config --cflags --libs zirkona)"},
                                 dir_->path(), {"PKG_CONFIG_PATH=" + libdir + "/pkgconfig"});
  ASSERT_EQ(built.exit_status, 0) << built.out << built.err;
  // The loader gets the library's directory through the environment, because the prefix is not one
  // it searches by default.
  const auto run = run_process((*dir_ / "circle").string(), {}, dir_->path(), {"LD_LIBRARY_PATH=" + libdir});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, kFirstLine);
}

}  // namespace
}  // namespace zirkona::testing
