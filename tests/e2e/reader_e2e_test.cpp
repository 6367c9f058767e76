// The point file as the program reads it: the reader's and the parser's messages on standard
// error, and the exit status they lead to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"

// The byte tables below read best one case a line, with their literals split where the bytes change
// meaning, so this file keeps its own layout.
// clang-format off

namespace zirkona::testing {
namespace {

using namespace std::string_literals;

struct RunCase {
  const char* name;
  std::string input;
  int exit_status;
  std::string err;
  bool result_written;  // else the old result stays
  bool piped = false;   // read from a pipe, in pieces, rather than from the file at once
};

// A point line of `characters` characters: 1, blanks, 2.
std::string wide_point(std::size_t characters) {
  std::string line(characters, ' ');
  line.front() = '1';
  line.back() = '2';
  return line += '\n';
}

// "1 2" and blanks after it, `characters` in all.
std::string padded_point(std::size_t characters) {
  std::string line(characters, ' ');
  line.replace(0, 3, "1 2");
  return line += '\n';
}

std::string lines(std::size_t count, std::size_t characters) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += wide_point(characters);
  return text;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;
const std::string kAllLinesBound = "hold more than 4194304 characters; the file is not read.\n";

TEST(ReaderRun, MessagesAndExitStatus) {
  std::string capped = "0 0\n2 0\n1 2\n";
  for (int i = 0; i < 3497; ++i) capped += i % 2 == 0 ? "\n" : " \r\n";
  capped += "x\n";  // line 3501: it would be a bad point, were it read
  const RunCase kRuns[] = {
      {"a bad third line", "0 0\n2 0\n1;2\n", 1, "zirkona: Invalid character ; in line 3\n1;2\nCorrect and try again\n",
       true},
      {"only one coordinate", "0 0\r\n\r\n5\r\n", 1,
       "zirkona: Y value '' in line 2 not a valid real number.\nCorrect and try again\n", true},
      {"an ill-formed UTF-8 character", "\xEF\xBB\xBF" "0 0\n1 2\xE2\x82\n", 1,
       "zirkona: Invalid character ? in line 2\n1 2?\nCorrect and try again\n", true},
      {"more than 3500 lines", capped, 0, "zirkona: System error - max. 3500 Punkte werden berücksichtigt.\n", true},
      {"a NUL with more after it", "0 0\n2 0\n1 2\n\0garbage\n"s, 0,
       "zirkona: NUL character in line 4 ends the text; the rest of the file is not read.\n", true},
      {"a NUL at the end", "0 0\n2 0\n1 2\n\0"s, 0, "", true},
      {"a coordinate of 400 digits", "0 0\n" + std::string(400, '7') + " 1\n", 1, "zirkona: Gleitkommaüberlauf.\n",
       false},
      // The bound of all lines together, counted in characters on every path.
      {"five UTF-8 lines just below the line bound", "\xEF\xBB\xBF" + lines(5, kMiB - 1), 1,
       "zirkona: Lines 1 to 5 " + kAllLinesBound, false},
      {"five ANSI lines just below the line bound", lines(5, kMiB - 1), 1, "zirkona: Lines 1 to 5 " + kAllLinesBound,
       false},
      {"the bound met inside a line that came in pieces",
       lines(3, kMiB) + wide_point(kMiB / 2) + padded_point(629'149), 1,
       "zirkona: Lines 1 to 5 " + kAllLinesBound, false, true},
      {"the same from the file at once", lines(3, kMiB) + wide_point(kMiB / 2) + padded_point(629'149),
       1, "zirkona: Lines 1 to 5 " + kAllLinesBound, false},
      // Both bounds break at the same character: the line's is the one to tell.
      {"a line past its bound where the lines reach theirs", lines(3, kMiB) + wide_point(kMiB + 1), 1,
       "zirkona: Line 4 is longer than 1048576 characters; the file is not read.\n", false},
  };
  for (const RunCase& run : kRuns) {
    SCOPED_TRACE(run.name);
    TempDir dir;
    write_file(dir / "in.txt", run.input);
    write_file(dir / "out.txt", "old");
    ProcessResult result;
    if (run.piped) {
      std::string command = "cat in.txt | exec";
      for (const std::string& word : zirkona_command()) command += " '" + word + "'";
      result = run_process("/bin/sh", {"-c", command + " /dev/stdin out.txt"}, dir.path());
    } else {
      result = run_zirkona({"in.txt", "out.txt"}, dir.path());
    }
    EXPECT_EQ(result.exit_status, run.exit_status);
    EXPECT_EQ(result.err, run.err);
    EXPECT_EQ(read_file(dir / "out.txt") != "old", run.result_written);
  }
}

}  // namespace
}  // namespace zirkona::testing
// clang-format on
