// The Windows program as its users' scripts run it: under Wine, through winrun, which confirms
// each box and writes it to standard error as the Linux program does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"

namespace zirkona::testing {
namespace {

constexpr const char* kTriangleFile =
    "1.000\r\n0.750\r\n1.250\r\n3\r\n0.000\r\n0.000\r\n1.000\r\n2.000\r\n2.000\r\n0.000\r\n";
constexpr const char* kWrongParameters =
    "zirkona: Das Programm erwartet die Parameter Eingabedateiname und Ausgabedateiname.\n";
constexpr const char* kClosedIdleWindow = "winrun: closed the window Zirkona left open\n";

constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";

std::string windows_build() { return ZIRKONA_WINDOWS_BUILD; }

// ASCII text as UTF-16 little-endian bytes after their byte-order mark.
std::string utf16le_with_mark(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

// winrun OPTIONS... zirkona.exe ARGS... under Wine, in `cwd`.
ProcessResult run_windows(const std::vector<std::string>& winrun_args, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd, const std::vector<std::string>& env = {}) {
  const std::string wine = find_program("wine");
  EXPECT_FALSE(wine.empty()) << "no wine on PATH";
  EXPECT_NE(std::getenv("WINEPREFIX"), nullptr) << "run inside tests/under_wine/wine_session.sh";
  std::vector<std::string> all = {windows_build() + "/winrun.exe"};
  all.insert(all.end(), winrun_args.begin(), winrun_args.end());
  all.push_back(windows_build() + "/zirkona.exe");
  all.insert(all.end(), args.begin(), args.end());
  return run_process(wine, all, cwd, env);
}

// The Windows name of a folder on Linux: Wine's drive Z: is the root.
std::string windows_path(const std::filesystem::path& path) {
  std::string name = "Z:" + std::filesystem::canonical(path).string();
  for (char& c : name) c = c == '/' ? '\\' : c;
  return name;
}

TEST(WineRun, TheTypicalFileGivesTheTenLinesByteForByte) {
  TempDir dir;
  write_file(dir / "in.txt", "0 0\n2 0\n1 2\n");
  write_file(dir / "out.txt", "previous contents\r\n");
  const auto result = run_windows({}, {"in.txt", "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(dir / "out.txt"), kTriangleFile);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"in.txt", "out.txt"}));
}

// Without a display Wine makes no windows: the run still happens, with no box to show. In a prefix
// of its own: the first program of a prefix sets up the display for all that follow.
TEST(WineRun, WithoutADisplayTheRunStillHappens) {
  TempDir dir;
  write_file(dir / "in.txt", "0 0\n2 0\n1 2\n");
  const std::vector<std::string> env = {"DISPLAY=", "WINEPREFIX=" + (dir / "prefix").string()};
  const auto result = run_windows({"--timeout", "60"}, {"in.txt", "out.txt"}, dir.path(), env);
  run_process(find_program("wineserver"), {"-k"}, dir.path(), env);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(dir / "out.txt"), kTriangleFile);
}

// The Windows and the Linux program on the same inputs: the same result file (or none), the same
// boxes and the same exit code.
TEST(WineRun, AgreesWithTheLinuxProgram) {
  std::string many_lines;
  for (int i = 0; i < 3501; ++i) many_lines += std::to_string(i % 97) + " " + std::to_string(i % 89) + "\r\n";
  const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"a rejected line", "1 2\n3;4\n5 6\n"},
      {"a bad y value", "1 2\n3 --4\n"},
      {"the line cap", many_lines},
      {"decimal commas", "1,5 2,5\n-3,25\t4\n0 0\n"},
      {"an empty file", ""},
      {"a NUL", std::string("0 0\n2 0\n") + '\0' + "1 2\n"},
      {"UTF-16 with its mark", utf16le_with_mark("1 2\n5 7\n9 1")},
      {"an overflow", "1 2\n" + std::string(400, '9') + " 1\n"},
      {"a right triangle", "0 0\n4 0\n0 3\n"},
      {"an exponent", "1e0 0\n"},
      {"six points", "0 0\n10 0\n5 8\n3 3\n7 1\n5 -2\n"},
      {"beyond ASCII", std::string(kUtf8Mark) + "1 2\n3 \xC3\xA4\n"},
      // The search in extended precision: an invalid operation, restarts that repeat, and
      // restarts that repeat while the circle misses a point.
      {"an invalid operation in the search",
       "-99924132077 -3894589677\n11816133753 -99299441001\n-69803045574 71606807138\n"
       "-88752927453 46075132865\n71157982460 -70260526131\n"},
      {"a cycling search",
       "-136375364395 -747664202691\n-759292736845 -32780173501\n246253714644 718998684299\n"
       "363634381917 667360499496\n737929463320 -181824385504\n-515668751404 -558288222002\n"},
      {"a failing cycle",
       "4249263232 9052279381\n-1201513934 9927555805\n8061043138 5917734662\n"
       "1239741828 -9922854438\n4252106880 9050943989\n-5676517940 -8232687537\n"},
  };
  for (const auto& c : cases) {
    TempDir linux_dir;
    TempDir windows_dir;
    write_file(linux_dir / "in.txt", c.input);
    write_file(windows_dir / "in.txt", c.input);
    const auto linux_run = run_zirkona({"in.txt", "out.txt"}, linux_dir.path());
    const auto windows_run = run_windows({}, {"in.txt", "out.txt"}, windows_dir.path());
    EXPECT_EQ(windows_run.exit_status, linux_run.exit_status) << c.name;
    EXPECT_EQ(windows_run.err, linux_run.err) << c.name;
    const bool written = std::filesystem::exists(linux_dir / "out.txt");
    ASSERT_EQ(std::filesystem::exists(windows_dir / "out.txt"), written) << c.name;
    if (written) {
      EXPECT_EQ(read_file(windows_dir / "out.txt"), read_file(linux_dir / "out.txt")) << c.name;
    }
  }
}

// Runs at once on one result file: each replaces it whole or says it could not, and a reader never
// sees a mixed or an empty file.
TEST(WineRun, ManyRunsAtOnceOnOneResultFileNeverMixIt) {
  constexpr const char* kRightTriangleFile =
      "2.000\r\n1.500\r\n2.500\r\n3\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n";
  TempDir dir;
  write_file(dir / "a.txt", "0 0\n2 0\n1 2\n");
  write_file(dir / "b.txt", "0 0\n4 0\n0 3\n");
  const std::string previous = "previous\r\n";
  const std::string create_failure =
      "zirkona: Datei " + windows_path(dir.path()) + "\\out.txt kann nicht erstellt werden. ";
  for (int round = 0; round < 2; ++round) {
    write_file(dir / "out.txt", previous);
    std::atomic<bool> done = false;
    std::vector<std::string> mixed;
    std::thread reader([&] {
      while (!done) {
        std::ifstream in(dir / "out.txt", std::ios::binary);
        if (!in) {
          if (mixed.size() < 5) mixed.push_back("(no file)");
          continue;
        }
        const std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (seen != previous && seen != kTriangleFile && seen != kRightTriangleFile && mixed.size() < 5)
          mixed.push_back(seen);
      }
    });
    std::vector<ProcessResult> results(24);
    std::vector<std::thread> runs;
    for (std::size_t i = 0; i < results.size(); ++i) {
      runs.emplace_back([&, i] {
        results[i] =
            run_windows({"--timeout", "120"}, {i % 2 == 0 ? "a.txt" : "b.txt", "out.txt"}, dir.path());
      });
    }
    for (std::thread& run : runs) run.join();
    done = true;
    reader.join();
    EXPECT_EQ(mixed, std::vector<std::string>{}) << "round " << round;
    for (const ProcessResult& result : results) {
      const bool replaced = result.exit_status == 0 && result.err.empty();
      const bool refused = result.exit_status == 1 && result.err.starts_with(create_failure);
      EXPECT_TRUE(replaced || refused)
          << "round " << round << ": " << result.exit_status << " " << result.err;
    }
    const std::string last = read_file(dir / "out.txt");
    EXPECT_TRUE(last == kTriangleFile || last == kRightTriangleFile) << last;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.txt", "b.txt", "out.txt"}));
  }
}

TEST(WineRun, AnyCountButTwoParametersIsReportedAndTouchesNoFile) {
  const std::vector<std::vector<std::string>> counts = {{}, {"in.txt"}, {"in.txt", "out.txt", "third"}};
  for (const auto& args : counts) {
    TempDir dir;
    write_file(dir / "in.txt", "0 0\n2 0\n1 2\n");
    // With -v: a box without the error icon leaves no window for winrun to close.
    const auto result = run_windows({"-v"}, args, dir.path());
    EXPECT_EQ(result.exit_status, 2) << args.size() << " parameters";
    EXPECT_EQ(result.err, kWrongParameters);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"in.txt"});
  }
}

// Command lines as the system hands them over, split by the program's own rules.
TEST(WineRun, TheCommandLineIsSplitByTheProgramsRules) {
  const struct {
    const char* line;
    const char* result_file;  // nullptr: the wrong-parameter message
  } cases[] = {
      {"in.txt out.txt", "out.txt"},
      {"\t in.txt \t out.txt  ", "out.txt"},
      {"\"my points.txt\" \"my result.txt\"", "my result.txt"},
      {"in.txt my\" res\"ult.txt", "my result.txt"},  // quoted stretches join
      {"\"\" in.txt \"\" out.txt", "out.txt"},        // a lone pair is skipped
      {"in.txt \"out file", "out file"},              // an unclosed quote takes the rest
      {"in.txt out.txt \"", "out.txt"},               // a lone quote is an empty parameter
      {"in.txt sub\\\"a b\".txt", "sub/a b.txt"},     // a backslash escapes nothing
      {"in.txt out.txt third", nullptr},
      {"\"in.txt out.txt\"", nullptr},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "in.txt", "0 0\n2 0\n1 2\n");
    write_file(dir / "my points.txt", "0 0\n2 0\n1 2\n");
    std::filesystem::create_directory(dir / "sub");
    const auto result = run_windows({"--command-line", c.line}, {}, dir.path());
    if (c.result_file == nullptr) {
      EXPECT_EQ(result.exit_status, 2) << c.line;
      EXPECT_EQ(result.err, kWrongParameters) << c.line;
      continue;
    }
    EXPECT_EQ(result.exit_status, 0) << c.line << "\n" << result.err;
    EXPECT_EQ(read_file(dir / c.result_file), kTriangleFile) << c.line;
  }
}

TEST(WineRun, AnInputThatCannotBeOpenedIsShownWithItsFullPathAndTheWindowStaysOpen) {
  TempDir dir;
  write_file(dir / "held.txt", "0 0\n2 0\n1 2\n");
  write_file(dir / "out.txt", "previous\r\n");
  const struct {
    std::vector<std::string> winrun_args;
    const char* input;
    const char* reason;
  } cases[] = {
      {{"-v"}, "missing.txt", "File not found"},
      {{"-v", "--hold", "held.txt"}, "held.txt", "Sharing violation"},  // held open for writing
  };
  for (const auto& c : cases) {
    const auto result = run_windows(c.winrun_args, {c.input, "out.txt"}, dir.path());
    EXPECT_EQ(result.exit_status, 1) << c.input;
    EXPECT_EQ(result.err, "zirkona: Datei " + windows_path(dir.path()) + "\\" + c.input +
                              " kann nicht geöffnet werden. " + c.reason + ".\n" + kClosedIdleWindow);
    EXPECT_EQ(read_file(dir / "out.txt"), "previous\r\n");
  }
}

TEST(WineRun, AFloatingPointErrorLeavesTheWindowOpenAndWritesNoResult) {
  TempDir dir;
  write_file(dir / "in.txt", "1 2\n" + std::string(400, '9') + " 1\n");
  const auto result = run_windows({"-v"}, {"in.txt", "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, std::string("zirkona: Gleitkommaüberlauf.\n") + kClosedIdleWindow);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"in.txt"});
}

// The pixels per inch the Wine prefix gives its programs: 96 unless the prefix says otherwise.
int prefix_dpi() {
  TempDir dir;
  const auto query = run_process(
      find_program("wine"), {"reg", "query", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels"}, dir.path());
  const auto at = query.out.find("REG_DWORD");
  if (at == std::string::npos) return 96;
  return static_cast<int>(std::stoul(query.out.substr(query.out.find("0x", at)), nullptr, 16));
}

// The client area is the design's 323 × 169 pixels at 96 per inch, in the screen's pixels: the
// program declares that it scales itself, so the system leaves it alone.
TEST(WineRun, TheWindowHasTheDesignSizeAtTheScreensPixelsPerInch) {
  TempDir dir;
  write_file(dir / "in.txt", "1 2\n3;4\n");  // a box holds the window open until it is measured
  const int dpi = prefix_dpi();
  const auto result = run_windows({"--size"}, {"in.txt", "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  // Rounded as the system's MulDiv rounds: half away from zero.
  const auto scaled = [&](int length) { return std::to_string((length * dpi + 48) / 96); };
  EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1),
            "winrun: the window Zirkona has a client area of " + scaled(323) + "x" + scaled(169) + "\n")
      << "at " << dpi << " pixels per inch";
}

TEST(WineRun, TheTitleComesFromTheProgramFileName) {
  TempDir dir;
  std::filesystem::copy_file(windows_build() + "/zirkona.exe", dir / "POINTS.V2.EXE");
  const std::string wine = find_program("wine");
  const auto result = run_process(wine, {windows_build() + "/winrun.exe", "POINTS.V2.EXE"}, dir.path());
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.err,
            "Points: Das Programm erwartet die Parameter Eingabedateiname und Ausgabedateiname.\n");
}

// The regional settings and the code page come from the user's locale, which Wine takes from LANG.
class WineLocale : public ::testing::Test {
 protected:
  // The environment of a run in `locale` (made in the test's folder), or empty when it cannot be made.
  std::vector<std::string> locale_env(const std::string& locale) {
    const std::string localedef = find_program("localedef");
    if (localedef.empty()) return {};
    const std::string language = locale.substr(0, locale.find('.'));
    const auto made =
        run_process(localedef, {"-i", language, "-f", "UTF-8", (dir_ / locale).string()}, dir_.path());
    if (made.exit_status != 0) return {};
    return {"LOCPATH=" + dir_.path().string(), "LANG=" + locale, "LC_ALL=" + locale};
  }
  TempDir dir_;
};

TEST_F(WineLocale, AGermanUserGetsFullStopsInTheResultAndGermanSystemTexts) {
  const auto env = locale_env("de_DE.UTF-8");
  if (env.empty()) GTEST_SKIP() << "cannot make the de_DE locale";
  write_file(dir_ / "in.txt", "0 0\n2 0\n1 2\n");
  const auto result = run_windows({}, {"in.txt", "out.txt"}, dir_.path(), env);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(dir_ / "out.txt"), kTriangleFile);
  // The German locale is in effect: the system's own texts are German.
  const auto missing = run_windows({}, {"missing.txt", "out.txt"}, dir_.path(), env);
  EXPECT_NE(missing.err.find("kann nicht geöffnet werden. Datei nicht gefunden.\n"), std::string::npos)
      << missing.err;
}

TEST_F(WineLocale, ACyrillicCodePageReadsAnsiBytesAsWindows1251) {
  const auto env = locale_env("ru_RU.UTF-8");
  if (env.empty()) GTEST_SKIP() << "cannot make the ru_RU locale";
  const struct {
    const char* name;
    std::string input;
    const char* shown;
  } cases[] = {
      {"ANSI byte C6", "1 2\n3 \xC6\n", "\xD0\x96"},                            // Zhe, not AE
      {"UTF-8 Zhe", std::string(kUtf8Mark) + "1 2\n3 \xD0\x96\n", "\xD0\x96"},  // in the code page
      {"UTF-8 AE", std::string(kUtf8Mark) + "1 2\n3 \xC3\x86\n", "?"},          // not in it
  };
  for (const auto& c : cases) {
    write_file(dir_ / "in.txt", c.input);
    const auto result = run_windows({}, {"in.txt", "out.txt"}, dir_.path(), env);
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.err, std::string("zirkona: Invalid character ") + c.shown + " in line 2\n3 " + c.shown +
                              "\nCorrect and try again\n")
        << c.name;
  }
}

// A double-byte code page: the characters its pairs make, each shown whole; a marked UTF-8 file's
// characters as that code page has them.
TEST_F(WineLocale, AJapaneseCodePageReadsShiftJisPairsAndShowsThemWhole) {
  const auto env = locale_env("ja_JP.UTF-8");
  if (env.empty()) GTEST_SKIP() << "cannot make the ja_JP locale";
  const struct {
    const char* name;
    std::string input;
    const char* shown;
  } cases[] = {
      {"a pair", "1 2\n3 \x93\x5F\n", "\xE7\x82\xB9"},     // U+70B9
      {"a single byte", "1 2\n3 \xC6\n", "\xEF\xBE\x86"},  // U+FF86, not AE
      {"UTF-8 in the code page", std::string(kUtf8Mark) + "1 2\n3 \xE7\x82\xB9\n", "\xE7\x82\xB9"},
      {"UTF-8 not in it", std::string(kUtf8Mark) + "1 2\n3 \xC3\xA4\n", "?"},
  };
  for (const auto& c : cases) {
    write_file(dir_ / "in.txt", c.input);
    const auto result = run_windows({}, {"in.txt", "out.txt"}, dir_.path(), env);
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.err, std::string("zirkona: Invalid character ") + c.shown + " in line 2\n3 " + c.shown +
                              "\nCorrect and try again\n")
        << c.name;
  }
  // A lead byte before the line end ends nothing but itself: the line after it is read.
  write_file(dir_ / "in.txt", "0 0\r\n2 0\x93\r\n1 2\r\n");
  const auto result = run_windows({}, {"in.txt", "out.txt"}, dir_.path(), env);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find(" in line 2\n2 0"), std::string::npos) << result.err;
}

// UTF-8 as the system's code page (Wine gives it to a locale without an ANSI code page of its own,
// as Windows gives it when asked to): text without a mark is UTF-8, a byte that makes no
// character is the replacement character.
TEST_F(WineLocale, UtfEightAsTheSystemsCodePageReadsUnmarkedTextAsUtfEight) {
  const auto env = locale_env("hi_IN.UTF-8");
  if (env.empty()) GTEST_SKIP() << "cannot make the hi_IN locale";
  const struct {
    const char* name;
    std::string input;
    const char* shown;
  } cases[] = {
      {"a character of three bytes", "1 2\n3 \xE7\x82\xB9\n", "\xE7\x82\xB9"},
      {"a byte that makes none", "1 2\n3 \xFF\n", "\xEF\xBF\xBD"},
      {"UTF-16 with its mark", utf16le_with_mark("1 2\n3 ") + "\xB9\x70", "\xE7\x82\xB9"},
  };
  for (const auto& c : cases) {
    write_file(dir_ / "in.txt", c.input);
    const auto result = run_windows({}, {"in.txt", "out.txt"}, dir_.path(), env);
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.err, std::string("zirkona: Invalid character ") + c.shown + " in line 2\n3 " + c.shown +
                              "\nCorrect and try again\n")
        << c.name;
  }
}

}  // namespace
}  // namespace zirkona::testing
