#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "support/fixtures.h"
#include "support/process.h"

namespace zirkona::testing {
namespace {

namespace fs = std::filesystem;

const std::string kZeroFile = read_fixture("zero_result.txt");
const std::string kTriangleFile =
    "1.000\r\n0.750\r\n1.250\r\n3\r\n0.000\r\n0.000\r\n1.000\r\n2.000\r\n2.000\r\n0.000\r\n";

TEST(Writer, TheTriangleExample) {
  TempDir dir;
  const auto result =
      run_zirkona({(source_dir() / "examples" / "triangle.txt").string(), "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(dir / "out.txt"), kTriangleFile);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.txt"});
}

TEST(Writer, DiameterCircleLeavesTheTriangleLinesZero) {
  TempDir dir;
  write_file(dir / "points.txt", "0 0\n4 0\n0 3\n");
  const auto result = run_zirkona({"points.txt", "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(dir / "out.txt"),
            "2.000\r\n1.500\r\n2.500\r\n3\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n");
}

TEST(Writer, RejectedLineReplacesAnOldFileByZeros) {
  TempDir dir;
  write_file(dir / "points.txt", "x\n");
  write_file(dir / "out.txt", std::string(500, '#'));
  const auto result = run_zirkona({"points.txt", "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 1);  // the rejection is told, the file is still written
  EXPECT_EQ(read_file(dir / "out.txt"), kZeroFile);
  EXPECT_EQ(kZeroFile.size(), 66u);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"out.txt", "points.txt"}));
}

// The result never replaces the file it was computed from, however the name reaches it: two
// swapped or repeated arguments would otherwise lose the only copy of the points.
TEST(Writer, TheInputFileIsNeverReplaced) {
  struct Case {
    const char* what;
    std::string input;
    std::string output;
    std::string shown;  // the output name as the message shows it, below the folder
  };
  const Case cases[] = {
      {"the same name", "points.txt", "points.txt", "points.txt"},
      {"the same file by ./", "points.txt", "./points.txt", "points.txt"},
      {"the same file by a detour", "./points.txt", "sub/../points.txt", "points.txt"},
      {"a hard link", "points.txt", "hard.txt", "hard.txt"},
      {"a symbolic link", "points.txt", "soft.txt", "soft.txt"},
      {"a symbolic link as the input", "soft.txt", "points.txt", "points.txt"},
      {"a link to a link in another folder", "points.txt", "sub/chain.txt", "sub/chain.txt"},
  };
  for (const Case& c : cases) {
    for (const std::string points : {"0 0\n2 0\n1 2\n", "x y\n"}) {  // a rejected line writes zeros
      TempDir dir;
      write_file(dir / "points.txt", points);
      fs::create_directory(dir / "sub");
      fs::create_hard_link(dir / "points.txt", dir / "hard.txt");
      fs::create_symlink("points.txt", dir / "soft.txt");
      fs::create_symlink("../soft.txt", dir / "sub" / "chain.txt");
      const auto before = names_in(dir.path());
      const auto result = run_zirkona({c.input, c.output}, dir.path());
      const std::string full_path = fs::canonical(dir.path()).string() + "/" + c.shown;
      const std::string refusal =
          "zirkona: Datei " + full_path + " kann nicht erstellt werden. It is the input file.\n";
      EXPECT_EQ(result.exit_status, 1) << c.what;
      EXPECT_TRUE(result.err.ends_with(refusal)) << c.what << ": " << result.err;
      EXPECT_EQ(read_file(dir / "points.txt"), points) << c.what;
      EXPECT_EQ(names_in(dir.path()), before) << c.what;
      EXPECT_TRUE(fs::is_symlink(dir / "soft.txt")) << c.what;
    }
  }
  // A copy is another file, and is replaced.
  TempDir dir;
  write_file(dir / "points.txt", "0 0\n2 0\n1 2\n");
  write_file(dir / "copy.txt", "0 0\n2 0\n1 2\n");
  const auto result = run_zirkona({"points.txt", "copy.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(dir / "copy.txt"), kTriangleFile);
}

// A link that leads nowhere yet makes its target, counted from the link's own folder.
TEST(Writer, ADanglingLinkCreatesItsTargetBesideItself) {
  struct Case {
    const char* what;
    std::string link;    // made in the run's folder
    std::string target;  // what it holds
    std::string output;
    std::string created;  // the file that must hold the result
  };
  const Case cases[] = {
      {"a relative link in a subfolder", "dir/link", "res.txt", "dir/link", "dir/res.txt"},
      {"a relative link up and across", "dir/link", "../other/res.txt", "dir/link", "other/res.txt"},
      {"a link to a relative link", "dir/first", "../other/second", "dir/first", "dir/res.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "points.txt", "0 0\n2 0\n1 2\n");
    fs::create_directory(dir / "dir");
    fs::create_directory(dir / "other");
    fs::create_symlink(c.target, dir / c.link);
    if (c.link == "dir/first") fs::create_symlink("../dir/res.txt", dir / "other" / "second");
    const auto result = run_zirkona({"points.txt", c.output}, dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir / c.link));
    EXPECT_EQ(fs::exists(dir / c.created) ? read_file(dir / c.created) : "(none)", kTriangleFile);
    EXPECT_FALSE(fs::exists(dir / "res.txt"));
  }
}

// The replaced file keeps its owner, its group and every permission bit, the set-id bits too,
// which changing the owner would clear if the bits came first.
TEST(Writer, AnotherUsersSetIdFileKeepsItsOwnerAndBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "not root: no file of another user can be made";
  for (const unsigned mode : {06755u, 04750u, 02770u, 01644u}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    write_file(dir / "points.txt", "0 0\n2 0\n1 2\n");
    write_file(dir / "out.txt", "old");
    ASSERT_EQ(::chown((dir / "out.txt").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((dir / "out.txt").c_str(), mode), 0);
    const auto result = run_zirkona({"points.txt", "out.txt"}, dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_file(dir / "out.txt"), kTriangleFile);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "out.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
}

TEST(Writer, MissingFolderIsReportedAndLeavesNothing) {
  TempDir dir;
  write_file(dir / "points.txt", "0 0\n2 0\n1 2\n");
  const auto result = run_zirkona({"points.txt", "missing/out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  const std::string full_path = fs::canonical(dir.path()).string() + "/missing/out.txt";
  EXPECT_EQ(result.err,
            "zirkona: Datei " + full_path + " kann nicht erstellt werden. No such file or directory.\n");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"points.txt"});
}

TEST(Writer, FullDeviceIsReported) {
  TempDir dir;
  write_file(dir / "points.txt", "0 0\n2 0\n1 2\n");
  const auto result = run_zirkona({"points.txt", "/dev/full"}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "zirkona: Datei /dev/full kann nicht erstellt werden. No space left on device.\n");
}

TEST(Writer, StandardOutputIsWrittenNotReplaced) {
  TempDir dir;
  write_file(dir / "points.txt", read_file(source_dir() / "examples" / "triangle.txt"));
  const auto result = run_zirkona({"points.txt", "/dev/stdout"}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kTriangleFile);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"points.txt"});
}

// Regional settings whose decimal separator is not a full stop, each compiled into the test's
// folder: a comma, and one outside the code page, which once reached the file as '?'.
struct SeparatorLocale {
  const char* source;     // the locale definition
  const char* name;       // the compiled name, for LC_ALL
  const char* separator;  // what `locale decimal_point` must print, or the test proves nothing
};
const SeparatorLocale kSeparatorLocales[] = {
    {"de_DE", "de_DE.UTF-8", ",\n"},
    {"ps_AF", "ps_AF.UTF-8", "\u066B\n"},
};

TEST(Writer, EveryLocaleStillWritesFullStops) {
  const std::string localedef = find_program("localedef");
  const std::string locale = find_program("locale");
  if (localedef.empty() || locale.empty()) GTEST_SKIP() << "no localedef";
  for (const SeparatorLocale& row : kSeparatorLocales) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const auto made =
        run_process(localedef, {"-i", row.source, "-f", "UTF-8", (dir / row.name).string()}, dir.path());
    if (made.exit_status != 0) GTEST_SKIP() << "localedef failed for " << row.source << ": " << made.err;
    // Loading a locale from LOCPATH leaks a few bytes inside the C library, which a leak-checking
    // build would otherwise count against the program.
    write_file(dir / "leaks.supp", "leak:__argz_add_sep\n");
    const std::vector<std::string> env = {"LOCPATH=" + dir.path().string(), std::string("LC_ALL=") + row.name,
                                          "LSAN_OPTIONS=suppressions=" + (dir / "leaks.supp").string()};
    const auto separator = run_process(locale, {"decimal_point"}, dir.path(), env);
    ASSERT_EQ(separator.out, row.separator) << separator.err;

    write_file(dir / "points.txt", read_file(source_dir() / "examples" / "triangle.txt"));
    const auto result = run_zirkona({"points.txt", "out.txt"}, dir.path(), env);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_file(dir / "out.txt"), kTriangleFile);
  }
}

}  // namespace
}  // namespace zirkona::testing
