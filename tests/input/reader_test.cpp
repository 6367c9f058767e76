// The input step on whole files: encodings, line ends, the NUL, the line cap, the messages.
#include "input/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "input/parser.h"
#include "sources.h"

// The byte tables below read best one case a line, with their literals split where the bytes change
// meaning, so this file keeps its own layout.
// clang-format off

namespace zirkona::testing {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using Lines = std::vector<std::string>;

std::string repeated(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// Reads `bytes` whole and in pieces of several sizes, expects every way to agree, and returns the
// whole-file result.
LoadedLines load_every_way(std::string_view bytes) {
  const LoadedLines whole = decode_lines(bytes);
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{65536}}) {
    MemorySource source(bytes, SIZE_MAX);
    const LoadedLines loaded = load_lines(source, chunk);
    EXPECT_EQ(loaded.lines, whole.lines) << "chunks of " << chunk;
    EXPECT_EQ(loaded.capped, whole.capped) << "chunks of " << chunk;
    EXPECT_EQ(loaded.nul_line, whole.nul_line) << "chunks of " << chunk;
    EXPECT_EQ(loaded.too_long_line, whole.too_long_line) << "chunks of " << chunk;
    EXPECT_EQ(loaded.too_large_line, whole.too_large_line) << "chunks of " << chunk;
  }
  return whole;
}

struct FileCase {
  const char* name;
  std::string_view bytes;
  Lines lines;
  std::int64_t nul_line = 0;
};

void check_files(const std::vector<FileCase>& cases) {
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedLines loaded = load_every_way(c.bytes);
    EXPECT_EQ(loaded.lines, c.lines);
    EXPECT_EQ(loaded.nul_line, c.nul_line);
    EXPECT_FALSE(loaded.capped);
  }
}

TEST(ReaderEncoding, FollowsTheByteOrderMark) {
  check_files({
      {"empty file", ""sv, {}},
      {"UTF-8 mark only", "\xEF\xBB\xBF"sv, {}},
      {"UTF-16 LE mark only", "\xFF\xFE"sv, {}},
      {"UTF-16 BE mark only", "\xFE\xFF"sv, {}},
      {"UTF-8", "\xEF\xBB\xBF" "1 2\r\n3 4"sv, {"1 2", "3 4"}},
      {"UTF-8 into the code page", "\xEF\xBB\xBF" "\xC3\xA4\xE2\x82\xAC\xC5\xA0"sv, {"\xE4\x80\x8A"}},
      {"UTF-8 outside the code page", "\xEF\xBB\xBF" "\xC4\x80|\xE2\x9C\x93|\xF0\x9F\x98\x80|\xF4\x8F\xBF\xBF"sv,
       {"?|?|?|?"}},
      {"UTF-16 LE", "\xFF\xFE" "1\0 \0" "2\0\r\0\n\0" "3\0\t\0" "4\0"sv, {"1 2", "3\t4"}},
      {"UTF-16 BE", "\xFE\xFF" "\0" "1\0 \0" "2\0\n\0" "3"sv, {"1 2", "3"}},
      {"UTF-16 into the code page", "\xFF\xFE" "\xE4\0" "\xAC\x20"sv, {"\xE4\x80"}},
      {"UTF-16 surrogate pair is one character", "\xFF\xFE" "\x3D\xD8\x00\xDE" "1\0"sv, {"?1"}},
      {"UTF-16 BE surrogate pair", "\xFE\xFF" "\xD8\x3D\xDE\x00" "\0" "1"sv, {"?1"}},
      {"UTF-16 lone high surrogate", "\xFF\xFE" "\x3D\xD8" "1\0"sv, {"?1"}},
      {"UTF-16 two high surrogates", "\xFF\xFE" "\x3D\xD8\x3D\xD8\x00\xDE"sv, {"??"}},
      {"UTF-16 lone low surrogate", "\xFF\xFE" "\x00\xDE" "1\0"sv, {"?1"}},
      {"UTF-16 high surrogate at the end", "\xFF\xFE" "1\0" "\x3D\xD8"sv, {"1?"}},
      {"UTF-16 odd last byte", "\xFF\xFE" "1\0" "2"sv, {"1?"}},
      {"UTF-16 high surrogate and odd byte", "\xFF\xFE" "\x3D\xD8" "\x00"sv, {"??"}},
      {"UTF-8 mark wins over UTF-16", "\xEF\xBB\xBF" "\xFF\xFE"sv, {"??"}},
      {"ANSI: every byte is a character", "\x80\x81\x9F\xA0\xE4\xFF"sv, {"\x80\x81\x9F\xA0\xE4\xFF"}},
      {"ANSI: half a UTF-8 mark", "\xEF\xBB"sv, {"\xEF\xBB"}},
      {"ANSI: a UTF-8 mark cut short", "\xEF\xBB" "1 2"sv, {"\xEF\xBB" "1 2"}},
      {"ANSI: a single FF", "\xFF"sv, {"\xFF"}},
      {"ANSI: FE FE", "\xFE\xFE"sv, {"\xFE\xFE"}},
      {"ANSI: UTF-8 without its mark", "\xC3\xA4"sv, {"\xC3\xA4"}},
  });
}

TEST(ReaderEncoding, Utf16WithoutItsMarkEndsAtTheFirstZeroByte) {
  check_files({
      // The little-endian "1 2" keeps its first character; the zero byte after it ends the text.
      {"LE without mark", "1\0 \0" "2\0"sv, {"1"}, 1},
      {"BE without mark", "\0" "1\0 \0" "2"sv, {}, 1},
  });
}

// Each maximal ill-formed subsequence is one U+FFFD, so one '?'; the byte that breaks a sequence
// starts afresh.
TEST(ReaderEncoding, InvalidUtf8IsReplacedByMaximalSubpart) {
  struct Utf8Case {
    std::string_view after_mark;
    const char* line;
  };
  const Utf8Case kCases[] = {
      {"1 \x80"sv, "1 ?"},                        // a lone continuation byte
      {"\x80\xBF"sv, "??"},                       // each stray continuation byte on its own
      {"\xC0\xAF"sv, "??"},                       // C0 and C1 are never leads
      {"\xC1\xBF"sv, "??"},
      {"\xF5\x80"sv, "??"},                       // nor are F5 to FF
      {"\xFF"sv, "?"},
      {"\xE0\x80\x80"sv, "???"},                  // overlong: E0 takes A0..BF only
      {"\xE0\xA0\x80"sv, "?"},                    // U+0800, the smallest three-byte character
      {"\xED\xA0\x80"sv, "???"},                  // a surrogate: ED takes 80..9F only
      {"\xED\x9F\xBF"sv, "?"},                    // U+D7FF is fine, and outside the code page
      {"\xF0\x80\x80\x80"sv, "????"},             // overlong: F0 takes 90..BF only
      {"\xF4\x90\x80\x80"sv, "????"},             // above U+10FFFF: F4 takes 80..8F only
      {"\xE2\x82" "1"sv, "?1"},                   // cut short by an ordinary character
      {"\xF0\x9F\x98" "x"sv, "?x"},               // three of four bytes are still one
      {"\xE2\x82\xE2\x82\xAC"sv, "?\x80"},        // a new lead breaks the sequence and starts one
      {"\xC2\xC3\xA4"sv, "?\xE4"},
      {"1\xE2\x82"sv, "1?"},                      // cut off by the end of the file
      {"\xF4\x8F\xBF"sv, "?"},
      // The standard's own example of maximal subparts.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64"sv, "a???b?c??d"},
  };
  for (const Utf8Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.after_mark)));
    const LoadedLines loaded = load_every_way(std::string("\xEF\xBB\xBF") + std::string(c.after_mark));
    EXPECT_EQ(loaded.lines, Lines{c.line});
  }
}

TEST(ReaderEncoding, AnIllFormedSequenceEndsAtALineBreak) {
  const LoadedLines loaded = load_every_way("\xEF\xBB\xBF" "1 \xE2\x82\r\n\xC2\n" "3 4"sv);
  EXPECT_EQ(loaded.lines, (Lines{"1 ?", "?", "3 4"}));
}

TEST(ReaderLineEnds, CrLfLfAndCrEndLines) {
  check_files({
      {"CR LF", "a\r\nb"sv, {"a", "b"}},
      {"LF", "a\nb"sv, {"a", "b"}},
      {"CR", "a\rb"sv, {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd"sv, {"a", "b", "c", "d"}},
      {"LF CR is two line ends", "a\n\rb"sv, {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb"sv, {"a", "", "b"}},
      {"a final line break adds no line", "a\r\n"sv, {"a"}},
      {"a final CR adds no line", "a\r"sv, {"a"}},
      {"two final breaks give one empty line", "a\n\n"sv, {"a", ""}},
      {"one line break only", "\r\n"sv, {""}},
      {"blank lines stay for the parser", "\n \n\t\r\n1 2"sv, {"", " ", "\t", "1 2"}},
  });
}

TEST(ReaderNul, ANulEndsTheTextAndIsReportedWhenMoreFollows) {
  check_files({
      {"in the second line", "1 2\n3 4\0junk\n5 6"sv, {"1 2", "3 4"}, 2},
      {"at the start of a line", "1 2\n\0" "5 6"sv, {"1 2"}, 2},
      {"after a lone CR", "1 2\r\0x"sv, {"1 2"}, 2},
      {"blank lines count", "\n\n\0x"sv, {"", ""}, 3},
      {"first byte", "\0" "1 2"sv, {}, 1},
      {"only a second NUL follows", "1 2\0\0"sv, {"1 2"}, 1},
      {"with nothing after it", "1 2\n3 4\0"sv, {"1 2", "3 4"}, 0},
      {"at the very end after a line break", "1 2\n\0"sv, {"1 2"}, 0},
      {"UTF-8", "\xEF\xBB\xBF" "1 2\n\0" "x"sv, {"1 2"}, 2},
      {"UTF-8 after a cut sequence", "\xEF\xBB\xBF" "1\xE2\0" "x"sv, {"1?"}, 1},
      {"UTF-16 with one odd byte after it", "\xFF\xFE" "1\0\0\0" "x"sv, {"1"}, 1},
      {"UTF-16 with nothing after it", "\xFF\xFE" "1\0\0\0"sv, {"1"}, 0},
      {"UTF-16 after a lone high surrogate", "\xFE\xFF" "\xD8\x3D\0\0" "\0" "1"sv, {"?"}, 1},
  });
}

TEST(ReaderNul, TheMessageNamesTheLine) {
  EXPECT_EQ(nul_message(7), "NUL character in line 7 ends the text; the rest of the file is not read.");
}

// `count` numbered lines, each ended by LF, every tenth one blank (5, 15, ...).
std::string lines_with_blanks(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += i % 10 == 5 ? "\n" : std::to_string(i) + " 0\n";
  return text;
}

TEST(ReaderCap, ExactlyTheMaximumIsKeptWhole) {
  const std::string text = lines_with_blanks(3500);
  for (const std::string& file : {text, text.substr(0, text.size() - 1), text + '\0'}) {
    const LoadedLines loaded = load_every_way(file);
    EXPECT_FALSE(loaded.capped);
    ASSERT_EQ(loaded.lines.size(), 3500u);
    EXPECT_EQ(loaded.lines[3494], "");
    EXPECT_EQ(loaded.lines[3499], "3500 0");
  }
}

TEST(ReaderCap, OneLineMoreIsCutAndReported) {
  struct CapCase {
    const char* name;
    std::string line_3501;
  };
  const CapCase kCases[] = {
      {"a point", "3501 0\n"},
      {"an empty line", "\n"},
      {"a blank line without break", " "},
      {"a line with a NUL later in it", "x\0y"s},
      {"an ill-formed character", "\x80"},
  };
  for (const CapCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const LoadedLines loaded = load_every_way(lines_with_blanks(3500) + c.line_3501 + "more\n");
    EXPECT_TRUE(loaded.capped);
    EXPECT_EQ(loaded.nul_line, 0);
    ASSERT_EQ(loaded.lines.size(), 3500u);
    EXPECT_EQ(loaded.lines.front(), "1 0");
    EXPECT_EQ(loaded.lines.back(), "3500 0");
  }
}

TEST(ReaderCap, CountsLinesAfterTheMarkInUtf16) {
  std::string file = "\xFE\xFF";
  for (int i = 0; i < 3501; ++i) file += "\0" "1\0\r\0\n"s;
  const LoadedLines loaded = load_every_way(file);
  EXPECT_TRUE(loaded.capped);
  EXPECT_EQ(loaded.lines, Lines(3500, "1"));
}

TEST(ReaderCap, ANulAtTheStartOfTheLineAfterTheLastIsStillReported) {
  const std::string kept = lines_with_blanks(3500);
  const LoadedLines at_start = load_every_way(kept + "\0" "3501 0\n"s);
  EXPECT_FALSE(at_start.capped);
  EXPECT_EQ(at_start.nul_line, 3501);
  EXPECT_EQ(at_start.lines.size(), 3500u);

  const LoadedLines in_last_kept = load_every_way(kept.substr(0, kept.size() - 1) + "\0" "x"s);
  EXPECT_FALSE(in_last_kept.capped);
  EXPECT_EQ(in_last_kept.nul_line, 3500);
}

TEST(ReaderCap, TheMessageWritesTheLimit) {
  EXPECT_EQ(line_cap_message(), "System error - max. 3500 Punkte werden berücksichtigt.");
}

TEST(ReaderCommas, EveryCommaBecomesAPoint) {
  LineList lines = {"1,5 2,5", ",,", "", "\xE4,"};
  replace_commas(lines);
  EXPECT_EQ(lines, (Lines{"1.5 2.5", "..", "", "\xE4."}));
}

// Through the reader and the parser together: a '?' from an ill-formed sequence is an invalid
// character like any other, shown as it stands in the line.
TEST(ReaderAndParser, AReplacedCharacterIsReportedAsQuestionMark) {
  LoadedLines loaded = load_every_way("\xEF\xBB\xBF" "1 2\n3\xE2\x82 4\n"sv);
  replace_commas(loaded.lines);
  std::vector<TRealPoint> points(25);
  std::int64_t nbrpoints = -1;
  std::string errmsg;
  EXPECT_FALSE(parse_points(loaded.lines, points, nbrpoints, errmsg));
  EXPECT_EQ(errmsg, "Invalid character ? in line 2\r3? 4\rCorrect and try again");
  EXPECT_EQ(nbrpoints, 1);
}

// Memory is bounded by characters, not by lines: past a bound reading stops, at that line.
TEST(ReaderBounds, ALineOrTheLinesPastTheirBoundStopTheReadingThere) {
  const std::size_t kLine = kMaxLineCharacters;
  const std::string umlaut = "\xC3\xA4";  // one character in two bytes
  std::string umlauts;
  for (std::size_t i = 0; i < kLine; ++i) umlauts += umlaut;
  const struct {
    const char* what;
    std::string bytes;
    std::size_t kept_lines;
    std::int64_t too_long_line;
    std::int64_t too_large_line;
  } cases[] = {
      {"a line of the bound's length", "\t1" + std::string(kLine - 3, ' ') + "2\r\n", 1, 0, 0},
      {"a line one character longer", "\t1" + std::string(kLine - 2, ' ') + "2\r\n", 0, 1, 0},
      {"a long line after a short and a blank one", "1 2\n\n" + std::string(kLine + 1, '0'), 2, 3, 0},
      {"a line at the bound in two-byte characters", "\xEF\xBB\xBF" + umlauts + "\n", 1, 0, 0},
      {"a line past it in two-byte characters", "\xEF\xBB\xBF" + umlauts + umlaut + "\n", 0, 1, 0},
      {"lines that fill the bound of all lines", repeated(std::string(kLine, ' ') + "\n", 4), 4, 0, 0},
      {"a character more than that", repeated(std::string(kLine, ' ') + "\n", 4) + "1", 4, 0, 5},
  };
  for (const auto& c : cases) {
    const LoadedLines loaded = load_every_way(c.bytes);
    EXPECT_EQ(loaded.lines.size(), c.kept_lines) << c.what;
    EXPECT_EQ(loaded.too_long_line, c.too_long_line) << c.what;
    EXPECT_EQ(loaded.too_large_line, c.too_large_line) << c.what;
  }
  EXPECT_EQ(too_long_message(3), "Line 3 is longer than 1048576 characters; the file is not read.");
  EXPECT_EQ(too_large_message(5), "Lines 1 to 5 hold more than 4194304 characters; the file is not read.");
}

TEST(ReaderBounds, AnEndlessLineIsReadOnlyToItsBound) {
  for (const char* pattern : {"0", " ", "x\t"}) {
    RepeatingSource source("1 2\n", pattern);  // without end
    const LoadedLines loaded = load_lines(source);
    EXPECT_EQ(loaded.too_long_line, 2) << pattern;
    EXPECT_EQ(loaded.lines, std::vector<std::string>{"1 2"}) << pattern;
    EXPECT_LE(source.served(), 4 + kMaxLineCharacters + 64 * 1024) << pattern;
  }
}

TEST(ReaderAndParser, ALineAtTheBoundIsReadAndScanned) {
  constexpr std::size_t kSpaces = kMaxLineCharacters - 3;
  RepeatingSource source("\t1", " ", kSpaces, "2\r\n");
  LoadedLines loaded = load_lines(source);
  ASSERT_EQ(loaded.lines.size(), 1u);
  EXPECT_EQ(loaded.lines.front().size(), kSpaces + 3);
  std::vector<TRealPoint> points(25);
  std::int64_t nbrpoints = 0;
  std::string errmsg;
  ASSERT_TRUE(parse_points(loaded.lines, points, nbrpoints, errmsg)) << errmsg.substr(0, 100);
  ASSERT_EQ(nbrpoints, 1);
  EXPECT_EQ(points[0].x, 1.0);
  EXPECT_EQ(points[0].y, 2.0);
}

}  // namespace
}  // namespace zirkona::testing
// clang-format on
