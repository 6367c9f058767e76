/*
 * Checks what a user meets around the programs: the installed tree, the man page, the README's
 * commands, the desktop launcher and the messages of a failed configure. The tests share no state;
 * they drive outside programs through run_process and compare what comes back with texts and files
 * of the source tree. Two helpers feed several tests: rendered_man_page turns the man page into
 * searchable text, and readme_recipes pulls the commands out of the README, so that one list is
 * both run on the samples and looked up in the man page. A missing groff or recipe tool leads to a
 * skip, not a failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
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
  // The install step copies what the build tree already holds and compiles nothing, so the
  // programs must have been built before this test runs.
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
  // Run inside the man directory, so the bare file name resolves there. With -dc the text goes to
  // standard output, and the installed file stays as it is for the link checks below.
  const auto unpacked = run_process("/bin/sh", {"-c", "gzip -dc zirkona.1.gz"}, man);
  EXPECT_EQ(unpacked.out, read_file(source_dir() / "zirkona.1")) << unpacked.err;
  for (const char* link : {"zirkona-plot.1.gz", "zirkona-hull.1.gz"}) {
    // Asserted first because read_symlink throws on a path that is not a link. The target is a
    // bare name, so the link still resolves when the whole tree is moved to another prefix.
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
  // The lines are made 2000 characters wide and hyphenation is turned off, so a message the tests
  // look for is not broken in two. The options handed on with -P keep bold and underlined text
  // free of overstriking and escape sequences, which would also break a plain search. With -ww
  // every groff warning is enabled, for the test that wants none.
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
       {"NAME", "SYNOPSIS", "DESCRIPTION", "THE POINT FILE", "PREPARING A POINT FILE", "THE RESULT FILE",
        "THE PICTURE", "MORE THAN 3500 POINTS", "MESSAGES", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES",
        "DIFFERENCES FROM THE DESKTOP PROGRAM"}) {
    // Built up in steps: gcc 12 warns falsely about "\n" + std::string(...).
    std::string heading(1, '\n');
    // With a newline on both sides the name must fill a line of its own from the first column:
    // FILES within a sentence, or in a longer heading, does not count.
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
  // Messages that carry a value are built with 7 and cut at the first 7, so the wording before and
  // after the value is looked up separately and the page may write anything in between. This needs
  // wording without a 7 of its own ahead of the value.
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

// The commands of the README's "Preparing a point file": each line of its sh blocks.
std::vector<std::string> readme_recipes() {
  const std::string readme = read_file(source_dir() / "README.md");
  const auto begin = readme.find("\n## Preparing a point file\n");
  if (begin == std::string::npos) return {};
  // The search for the next heading starts one past begin, or it would find this heading again.
  // When this is the last section, find returns npos, and the huge count that results makes substr
  // run to the end of the file.
  const std::string section = readme.substr(begin, readme.find("\n## ", begin + 1) - begin);
  std::vector<std::string> commands;
  const std::string fence = "\n```sh\n";
  for (auto at = section.find(fence); at != std::string::npos; at = section.find(fence, at + 1)) {
    const auto body = at + fence.size();
    // The block ends before the newline that precedes the closing fence; getline still returns
    // that last line without its newline. Every line left that is neither empty nor a # comment
    // counts as one whole command, so a command must not be continued over two lines.
    std::istringstream lines(section.substr(body, section.find("\n```", body) - body));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] != '#') commands.push_back(line);
  }
  return commands;
}

TEST(Recipes, EachCommandOfTheReadmeMakesItsSampleFileGiveTheCircleOfTheCleanFile) {
  const fs::path samples = source_dir() / "tests" / "data" / "recipes";
  TempDir reference;
  ASSERT_EQ(run_zirkona({(samples / "truth.txt").string(), "result.txt"}, reference.path()).exit_status, 0);
  const std::string truth = read_file(reference / "result.txt");

  // Starts with every sample that needs a command; each command strikes out the one it reads. What
  // is left at the end is a sample the README does not mention.
  std::set<std::string> unused;
  for (const auto& entry : fs::directory_iterator(samples)) {
    const std::string name = entry.path().filename().string();
    if (name != "truth.txt" && name.find(".expected.") == std::string::npos) unused.insert(name);
  }
  const std::vector<std::string> commands = readme_recipes();
  ASSERT_FALSE(commands.empty()) << "no commands under \"Preparing a point file\"";
  std::string missing_tools;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    std::vector<std::string> named;
    for (const auto& entry : fs::directory_iterator(samples)) {
      const std::string name = entry.path().filename().string();
      // The space in front ties the match to the start of an argument, so a file name that merely
      // ends in a sample's name is not taken for it.
      if (name != "truth.txt" && command.find(" " + name) != std::string::npos) named.push_back(name);
    }
    ASSERT_EQ(named.size(), 1u) << "each command reads one sample file of tests/data/recipes";
    const std::string& sample = named[0];
    // Struck out before the tool is looked for, so a sample whose command cannot run here is not
    // reported as having none.
    unused.erase(sample);
    const std::string tool = command.substr(0, command.find(' '));
    // Only the command's first word is looked up. A missing tool is noted and the loop goes on, so
    // the other commands are still tested.
    if (find_program(tool).empty()) {
      missing_tools += " " + tool;
      continue;
    }
    // The circle it should give: that of the clean file, or of the sample's own expected file.
    const fs::path expected = samples / (sample.substr(0, sample.find('.')) + ".expected.txt");
    // The expected file is named after the part of the sample's name before its first dot: a
    // sample a.b.csv would use a.expected.txt. Without such a file the circle of truth.txt
    // applies.
    std::string wanted = truth;
    if (fs::exists(expected)) {
      TempDir own;
      ASSERT_EQ(run_zirkona({expected.string(), "result.txt"}, own.path()).exit_status, 0);
      wanted = read_file(own / "result.txt");
    }
    TempDir dir;
    fs::copy_file(samples / sample, dir / sample);
    // Read as it is, the sample does not give that circle: the command is needed.
    const auto as_is = run_zirkona({sample, "as_is.txt"}, dir.path());
    // A refusal is enough; as_is.txt is read only when the run succeeded, since the left side
    // decides first.
    EXPECT_TRUE(as_is.exit_status != 0 || read_file(dir / "as_is.txt") != wanted);
    // The shell runs the line just as the README prints it, in the directory with the copied
    // sample. The command has to leave its output in points.txt, which the next run reads.
    const auto converted = run_process("/bin/sh", {"-c", command}, dir.path());
    ASSERT_EQ(converted.exit_status, 0) << converted.err;
    const auto circled = run_zirkona({"points.txt", "result.txt"}, dir.path());
    EXPECT_EQ(circled.exit_status, 0) << circled.err;
    EXPECT_EQ(circled.err, "");
    EXPECT_EQ(read_file(dir / "result.txt"), wanted);
  }
  // The text after << is evaluated only when the check fails, so begin() is dereferenced only on a
  // set that has an element.
  EXPECT_TRUE(unused.empty()) << "a sample file without its command: " << *unused.begin();
  if (!missing_tools.empty()) GTEST_SKIP() << "not installed, its command not run:" << missing_tools;
}

TEST(Recipes, TheManPageGivesTheReadmesCommands) {
  std::string warnings, why;
  const std::string page = rendered_man_page(warnings, why);
  if (page.empty()) GTEST_SKIP() << why;
  for (const std::string& command : readme_recipes())
    EXPECT_NE(page.find(command), std::string::npos) << command;
}

// The command line a desktop runs for the launcher's Exec key, with `file` for its %f: the
// value's escapes undone, the words split and unquoted, the field codes replaced (the rules of the
// desktop entry format); empty when a word holds a field code other than %f and %%.
std::vector<std::string> launcher_command(const std::string& exec, const std::string& file) {
  // The escapes are undone before the quoting is read, so a backslash meant for the quoting is
  // written twice in the file: "\\$0" in quotes becomes "\$0" in this pass and the word $0 in the
  // next.
  std::string value;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '\\' && i + 1 < exec.size()) {
      const char next = exec[++i];
      value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    } else {
      value += exec[i];
    }
  }
  std::vector<std::string> words;
  std::string word;
  // Whether a word has begun is kept apart from its text, so that a pair of quotes with nothing
  // between them still yields an empty argument.
  bool in_word = false, quoted = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < value.size()) {
        word += value[++i];
      } else {
        word += c;
      }
    } else if (c == '"') {
      // A quote does not end the word it stands in: a"b c"d is the single word ab cd.
      quoted = in_word = true;
    } else if (c == ' ') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  for (std::string& each : words) {
    // The file name goes in whole and skips the scan below, so a percent sign or a space in it
    // stays as it is and cannot split the word or count as a field code.
    if (each == "%f") {
      each = file;
      continue;
    }
    std::string replaced;
    for (std::size_t i = 0; i < each.size(); ++i) {
      if (each[i] == '%') {
        if (i + 1 == each.size() || each[i + 1] != '%') return {};  // a field code of no meaning here
        // Steps onto the second percent sign, which is then appended once: 100%% becomes 100%.
        ++i;
      }
      replaced += each[i];
    }
    each = replaced;
  }
  return words;
}

TEST(Desktop, TheLauncherGivesTheWindowProgramThePointFileAndAResultBesideIt) {
  const std::string entry = read_file(source_dir() / "packaging" / "zirkona-window.desktop");
  const auto exec_at = entry.find("\nExec=");
  ASSERT_NE(exec_at, std::string::npos);
  // exec_at is the newline before the key and 6 is the length of that newline plus Exec=. With the
  // newline at 10 and the line's end at 40, the value starts at 16 and has 24 characters.
  const std::string exec = entry.substr(exec_at + 6, entry.find('\n', exec_at + 1) - exec_at - 6);
  EXPECT_NE(entry.find("\nMimeType=text/plain;\n"), std::string::npos);
  // Not in the menus: started without a file it could only show the parameter box.
  EXPECT_NE(entry.find("\nNoDisplay=true\n"), std::string::npos);

  // A stand-in for the window program on PATH that writes down what it was given.
  TempDir dir;
  fs::create_directory(dir / "bin");
  write_file(dir / "bin" / "zirkona.window",
             "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ARGS\"\n");
  fs::permissions(dir / "bin" / "zirkona.window", fs::perms::owner_all);
  struct Case {
    const char* file;
    const char* result;
  };
  // The result's name drops a final .txt and keeps any other ending, and a dot in a directory name
  // plays no part. The last row holds characters a shell would expand or unquote, which must
  // arrive unchanged.
  const Case cases[] = {
      {"/data/points.txt", "/data/points.circle.txt"},
      {"/data/my points.txt", "/data/my points.circle.txt"},
      {"/data/v1.2/points", "/data/v1.2/points.circle.txt"},
      {"/data/points.csv", "/data/points.csv.circle.txt"},
      {"/data/$HOME `x` \"q\" \\ %f.txt", "/data/$HOME `x` \"q\" \\ %f.circle.txt"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.file);
    const std::vector<std::string> command = launcher_command(exec, row.file);
    ASSERT_FALSE(command.empty());
    const std::vector<std::string> args(command.begin() + 1, command.end());
    // The directory with the script comes first on PATH, so its zirkona.window is the one found by
    // name; the system directories follow for the tools the launcher's command may call.
    const auto ran = run_process(
        find_program(command[0]), args, dir.path(),
        {"PATH=" + (dir / "bin").string() + ":/usr/bin:/bin", "ARGS=" + (dir / "args.txt").string()});
    ASSERT_EQ(ran.exit_status, 0) << ran.err;
    // One line for each argument, so a name split at its space or an extra argument would show as
    // an additional line.
    EXPECT_EQ(read_file(dir / "args.txt"), std::string(row.file) + "\n" + row.result + "\n");
  }
}

// Configures the project into `dir` with `options`; the output with runs of blanks folded, since
// CMake wraps its messages.
ProcessResult configure(const fs::path& dir, std::vector<std::string> options) {
  // Put in front, so that the options of the test come later on the command line.
  options.insert(options.begin(), {"-S", source_dir().string(), "-B", (dir / "build").string(),
                                   "-DCMAKE_CXX_COMPILER=" ZIRKONA_CXX});
  ProcessResult result = run_process(ZIRKONA_CMAKE, options, dir);
  std::string folded;
  for (const char c : result.out + result.err) {
    const bool blank = c == ' ' || c == '\n';
    // A blank is added only after a character that is not one, and none at the start: a newline
    // and three spaces between two words become one space. A package name or option can then be
    // found wherever CMake broke the line.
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
  // Disabling find_package makes a library count as absent even where it is installed. The second
  // row also turns the tests off, so its outcome does not hang on GoogleTest.
  const Case cases[] = {
      {"GoogleTest", {"-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"}, "libgtest-dev", "-DZIRKONA_TESTS=OFF"},
      {"Google Benchmark",
       {"-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON", "-DZIRKONA_TESTS=OFF"},
       "libbenchmark-dev",
       "-DZIRKONA_BENCH=OFF"},
  };
  for (const Case& row : cases) {
    // A new directory for each row, since the cache of an earlier configure would carry its
    // options and findings over.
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
