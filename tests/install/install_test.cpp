#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/floating.h"
#include "hull/hull_form.h"
#include "input/reader.h"
#include "main/input_step.h"
#include "plot/plot_form.h"
#include "solver/search.h"
#include "support/process.h"

namespace zirkona::testing {
namespace {

namespace fs = std::filesystem;

TEST(Install, PutsBothProgramsAndTheManPageInPlace) {
  TempDir dir;
  const auto installed = run_process(
      ZIRKONA_CMAKE, {"--install", ZIRKONA_BUILD_DIR, "--prefix", dir.path().string()}, dir.path());
  ASSERT_EQ(installed.exit_status, 0) << installed.out << installed.err;
  for (const char* program : {"bin/zirkona", "bin/zirkona-plot", "bin/zirkona-hull"}) {
    const fs::path path = dir / program;
    ASSERT_TRUE(fs::exists(path)) << program;
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  }
  // Compressed, and found under both names.
  const fs::path man = dir / "share/man/man1";
  const auto unpacked = run_process("/bin/sh", {"-c", "gzip -dc zirkona.1.gz"}, man);
  EXPECT_EQ(unpacked.out, read_file(source_dir() / "zirkona.1")) << unpacked.err;
  for (const char* link : {"zirkona-plot.1.gz", "zirkona-hull.1.gz"}) {
    ASSERT_TRUE(fs::is_symlink(man / link)) << link;
    EXPECT_EQ(fs::read_symlink(man / link), "zirkona.1.gz");
  }
}

// The man page as text, one paragraph a line (no wrapping, no hyphenation, no overstriking), or
// empty with `why` set when no formatter is installed.
std::string rendered_man_page(std::string& warnings, std::string& why) {
  const std::string groff = find_program("groff");
  if (groff.empty()) {
    why = "no groff (Debian: groff-base) to render the man page with";
    return {};
  }
  const auto result = run_process(
      groff,
      {"-man", "-Tutf8", "-P-cbou", "-rLL=2000n", "-rHY=0", "-ww", (source_dir() / "zirkona.1").string()},
      source_dir());
  warnings = result.err;
  return result.out;
}

TEST(ManPage, RendersWithoutAWarning) {
  std::string warnings, why;
  const std::string page = rendered_man_page(warnings, why);
  if (page.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(warnings, "");
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "THE POINT FILE", "THE RESULT FILE", "THE PICTURE", "MESSAGES",
        "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES", "DIFFERENCES FROM THE DESKTOP PROGRAM"}) {
    // Built up in steps: gcc 12 warns falsely about "\n" + std::string(...).
    std::string heading(1, '\n');
    heading.append(section).push_back('\n');
    EXPECT_NE(page.find(heading), std::string::npos) << section;
  }
}

// Every fixed text the programs can show stands in the man page, word for word, so a reworded
// message cannot leave its explanation behind.
TEST(ManPage, ExplainsEveryMessageTheProgramsShow) {
  std::string warnings, why;
  const std::string page = rendered_man_page(warnings, why);
  if (page.empty()) GTEST_SKIP() << why;
  const std::string nul = nul_message(7);
  const std::string large_hull = large_hull_message(7);
  const std::string not_svg = not_svg_message("7");
  const std::vector<std::string> texts = {
      "Das Programm erwartet die Parameter Eingabedateiname und Ausgabedateiname.",
      line_cap_message(),
      nul.substr(0, nul.find('7')),
      nul.substr(nul.find('7') + 1),
      "Invalid character ",
      "X value '",
      "Y value '",
      "' in line N not a valid real number.",
      "Correct and try again",
      kCycledMessage,
      kCycledSmallestMessage,
      kCycledExactMessage,
      " kann nicht geöffnet werden. ",
      " kann nicht erstellt werden. ",
      std::string(kOverflowMessage) + ".",
      std::string(kInvalidOperationMessage) + ".",
      std::string(kDivisionByZeroMessage) + ".",
      std::string(kOutOfMemoryMessage) + ".",
      "usage: zirkona POINTS RESULT (zirkona " ZIRKONA_VERSION "; see man zirkona)",
      too_many_lines_message(kHullBounds.lines),
      too_large_message(7, kHullBounds.text_characters).substr(too_large_message(7).find('7') + 1),
      large_hull.substr(0, large_hull.find('7')),
      large_hull.substr(large_hull.find('7') + 1),
      not_svg.substr(0, not_svg.find('7')),
      not_svg.substr(not_svg.find('7') + 1),
  };
  for (const std::string& text : texts) EXPECT_NE(page.find(text), std::string::npos) << text;
}

// Configures the project into `dir` with `options`; the output with runs of blanks folded, since
// CMake wraps its messages.
ProcessResult configure(const fs::path& dir, std::vector<std::string> options) {
  options.insert(options.begin(), {"-S", source_dir().string(), "-B", (dir / "build").string(),
                                   "-DCMAKE_CXX_COMPILER=" ZIRKONA_CXX});
  ProcessResult result = run_process(ZIRKONA_CMAKE, options, dir);
  std::string folded;
  for (const char c : result.out + result.err) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || (!folded.empty() && folded.back() != ' ')) folded += blank ? ' ' : c;
  }
  result.out = folded;
  return result;
}

TEST(Configure, AMissingLibraryNamesItsPackageAndTheOptionThatSkipsIt) {
  struct Case {
    const char* library;
    std::vector<std::string> options;
    const char* package;
    const char* option;
  };
  const Case cases[] = {
      {"GoogleTest", {"-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"}, "libgtest-dev", "-DZIRKONA_TESTS=OFF"},
      {"Google Benchmark",
       {"-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON", "-DZIRKONA_TESTS=OFF"},
       "libbenchmark-dev",
       "-DZIRKONA_BENCH=OFF"},
  };
  for (const Case& row : cases) {
    TempDir dir;
    const auto result = configure(dir.path(), row.options);
    EXPECT_NE(result.exit_status, 0) << row.library;
    EXPECT_NE(result.out.find(row.package), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(row.option), std::string::npos) << result.out;
  }
  // Neither is needed for the programs alone.
  TempDir dir;
  const auto program_only = configure(
      dir.path(), {"-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
                   "-DZIRKONA_TESTS=OFF", "-DZIRKONA_BENCH=OFF"});
  EXPECT_EQ(program_only.exit_status, 0) << program_only.out;
}

}  // namespace
}  // namespace zirkona::testing
