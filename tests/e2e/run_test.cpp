// The command line, the messages on standard error and the exit status of whole runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"

namespace zirkona::testing {
namespace {

// The message, and on the console how to call the program, with the build's version.
constexpr const char* kWrongParameters =
    "zirkona: Das Programm erwartet die Parameter Eingabedateiname und Ausgabedateiname.\n"
    "usage: zirkona POINTS RESULT (zirkona " ZIRKONA_VERSION "; see man zirkona)\n";

TEST(Run, TheExampleTriangleSucceeds) {
  TempDir dir;
  // The input is named by its full path because the run starts in the temporary folder, where the
  // relative name out.txt then lands.
  const auto result =
      run_zirkona({(source_dir() / "examples" / "triangle.txt").string(), "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(std::filesystem::exists(dir / "out.txt"));
}

TEST(Run, AWrongParameterCountIsReportedWithExitTwoAndTouchesNoFile) {
  // Options get no special treatment: --help and --version each count as one parameter and so fail
  // like a lone in.txt. A repeated out.txt still counts as a third.
  const std::vector<std::vector<std::string>> counts = {
      {},         {"in.txt"},   {"in.txt", "out.txt", "third"}, {"in.txt", "out.txt", "out.txt"},
      {"--help"}, {"--version"}};
  for (const auto& args : counts) {
    TempDir dir;
    // The points are valid, so a run that wrongly went ahead would overwrite "previous" and be
    // noticed.
    write_file(dir / "in.txt", "0 0\n2 0\n1 2\n");
    write_file(dir / "out.txt", "previous");
    const auto result = run_zirkona(args, dir.path());
    EXPECT_EQ(result.exit_status, 2) << args.size() << " parameters";
    EXPECT_EQ(result.err, kWrongParameters);
    EXPECT_EQ(read_file(dir / "out.txt"), "previous");
    // The empty braces make the end iterator, so this counts folder entries: in.txt and out.txt,
    // with nothing left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  }
}

TEST(Run, EmptyArgumentsAreSkipped) {
  TempDir dir;
  write_file(dir / "in.txt", "0 0\n2 0\n1 2\n");
  // Five arguments go in and two remain once the empty ones are dropped, which is the count the
  // program accepts.
  const auto result = run_zirkona({"", "in.txt", "", "out.txt", ""}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "out.txt"));
}

TEST(Run, AQuotedPathWithBlanksIsOneParameter) {
  TempDir dir;
  write_file(dir / "my points.txt", "0 0\n2 0\n1 2\n");
  // After -c and the script, the shell takes "sh" as $0 and the words appended below as $@. The
  // script thus runs the program's command with the two quoted names as its last arguments.
  std::vector<std::string> args = {"-c", "exec \"$@\" \"my points.txt\" 'my result.txt'", "sh"};
  for (const std::string& word : zirkona_command()) args.push_back(word);
  const auto result = run_process("/bin/sh", args, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "my result.txt"));
}

TEST(Run, AMissingInputShowsItsAbsolutePathAndLeavesTheResultAlone) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  write_file(dir / "out.txt", "previous\r\n");
  const auto result = run_zirkona({"sub/../sub/./missing.txt", "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  // Only the folder goes through canonical, which fails on a path that does not exist. The
  // expected tail shows that "sub/../sub/./missing.txt" is reduced to "sub/missing.txt".
  const std::string full_path = std::filesystem::canonical(dir.path()).string() + "/sub/missing.txt";
  EXPECT_EQ(result.err,
            "zirkona: Datei " + full_path + " kann nicht geöffnet werden. No such file or directory.\n");
  EXPECT_EQ(read_file(dir / "out.txt"), "previous\r\n");
}

TEST(Run, AFolderAsInputCannotBeOpened) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  const auto result = run_zirkona({"folder", "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  // Only the end of the message is compared, so the folder's absolute path does not matter here.
  EXPECT_NE(result.err.find("folder kann nicht geöffnet werden. Is a directory.\n"), std::string::npos)
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
}

TEST(Run, TheTitleComesFromTheProgramFileName) {
  TempDir dir;
  std::filesystem::copy_file(zirkona_binary(), dir / "Points.V2.bin");
  // Running without parameters is enough, since the wrong-count message carries the title both in
  // front and in its usage line.
  const auto result = run_built_program((dir / "Points.V2.bin").string(), {}, dir.path());
  EXPECT_EQ(result.exit_status, 2);
  // The title ends at the first dot: "Points.V2.bin" gives "Points", not "Points.V2". With colon
  // and blank that makes the 8 characters compared.
  EXPECT_EQ(result.err.substr(0, 8), "Points: ");
  EXPECT_NE(result.err.find("\nusage: Points POINTS RESULT (zirkona "), std::string::npos) << result.err;
}

}  // namespace
}  // namespace zirkona::testing
