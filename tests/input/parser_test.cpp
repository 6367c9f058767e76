// The point parser: single lines, the messages, whole line lists and the number conversion.
#include "input/parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/floating.h"
#include "input/parser_shortcuts.h"
#include "input/reader.h"
#include "support/memory_source.h"

// The byte tables below read best one case a line, with their literals split where the bytes change
// meaning, so this file keeps its own layout.
// clang-format off

namespace zirkona {
namespace {

using Lines = std::vector<std::string>;

struct Parsed {
  bool ok = false;
  std::vector<TRealPoint> points;  // the stored ones only
  std::int64_t nbrpoints = -1;
  std::string errmsg = "untouched";
  Lines lines;  // the list afterwards
};

// Parses `lines` after the comma step, as the run does, into a store of 25 points.
Parsed parse(const Lines& texts) {
  LineList lines(texts);
  replace_commas(lines);
  Parsed parsed;
  std::vector<TRealPoint> store(25);
  parsed.ok = parse_points(lines, store, parsed.nbrpoints, parsed.errmsg);
  parsed.points.assign(store.begin(), store.begin() + parsed.nbrpoints);
  parsed.lines = lines.strings();
  return parsed;
}

void expect_same_bits(double actual, double expected) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
      << std::hexfloat << actual << " instead of " << expected;
}

std::string invalid_character(const std::string& ch, int line, const std::string& scanned) {
  return "Invalid character " + ch + " in line " + std::to_string(line) + "\r" + scanned + "\rCorrect and try again";
}

std::string invalid_value(char axis, const std::string& text, int line) {
  return std::string(1, axis) + " value '" + text + "' in line " + std::to_string(line) +
         " not a valid real number.\rCorrect and try again";
}

constexpr double kNegativeZero = -0.0;

TEST(ParserLine, EachLineGivesItsPointOrItsMessage) {
  struct LineCase {
    const char* line;
    std::optional<TRealPoint> point;
    std::string message;
  };
  const LineCase kCases[] = {
      {"1 2", TRealPoint{1, 2}, ""},
      {"1\t2", TRealPoint{1, 2}, ""},
      {"1\t  2", TRealPoint{1, 2}, ""},
      {"1   2", TRealPoint{1, 2}, ""},
      {"  -3.25   4\t", TRealPoint{-3.25, 4}, ""},
      {"\x01\x1F 1 2\x7F", std::nullopt, invalid_character("\x7F", 1, "1 2\x7F")},  // 127 is no blank
      {"1 2\r3", std::nullopt, invalid_character("\r", 1, "1 2\r3")},
      {"\x01\x1F 1 2 \x20\x0B", TRealPoint{1, 2}, ""},
      {"1,5 2,5", TRealPoint{1.5, 2.5}, ""},
      {"1, 2", TRealPoint{1, 2}, ""},
      {"1 ,2", TRealPoint{1, 0.2}, ""},
      {". .", TRealPoint{0, 0}, ""},
      {".5 -.5", TRealPoint{0.5, -0.5}, ""},
      {"007 1.", TRealPoint{7, 1}, ""},
      {"-0 -.", TRealPoint{kNegativeZero, kNegativeZero}, ""},
      {"1,2", std::nullopt, invalid_value('Y', "", 1)},
      {"5", std::nullopt, invalid_value('Y', "", 1)},
      {"5 \t", std::nullopt, invalid_value('Y', "", 1)},
      {"1\t\t2", std::nullopt, invalid_character("\t", 1, "1\t\t2")},
      {"1 \t2", std::nullopt, invalid_character("\t", 1, "1 \t2")},
      {"1 2\t3", std::nullopt, invalid_character("\t", 1, "1 2\t3")},
      {"1 2 3", std::nullopt, invalid_character("3", 1, "1 23")},
      {"1  2   3 4", std::nullopt, invalid_character("3", 1, "1 23 4")},
      {"1 - 2", std::nullopt, invalid_character("2", 1, "1 -2")},
      {"1\t  2  x", std::nullopt, invalid_character("x", 1, "1\t2x")},  // both runs of spaces go
      {"1   ;", std::nullopt, invalid_character(";", 1, "1 ;")},        // and before an empty y text
      {"1;2", std::nullopt, invalid_character(";", 1, "1;2")},
      {"a 1", std::nullopt, invalid_character("a", 1, "a 1")},
      {"1e5 2", std::nullopt, invalid_character("e", 1, "1e5 2")},
      {"+1 2", std::nullopt, invalid_character("+", 1, "+1 2")},
      {"1.2.3 x", std::nullopt, invalid_character("x", 1, "1.2.3 x")},
      {"1,2,3 x,", std::nullopt, invalid_character("x", 1, "1.2.3 x.")},
      {"- 1--", std::nullopt, invalid_value('X', "-", 1)},
      {"-", std::nullopt, invalid_value('X', "-", 1)},
      {"1.2.3 4", std::nullopt, invalid_value('X', "1.2.3", 1)},
      {"1-2 3", std::nullopt, invalid_value('X', "1-2", 1)},
      {"--1 x", std::nullopt, invalid_character("x", 1, "--1 x")},
      {"1 --2", std::nullopt, invalid_value('Y', "--2", 1)},
      {"1 2-", std::nullopt, invalid_value('Y', "2-", 1)},
      {"1 -", std::nullopt, invalid_value('Y', "-", 1)},
      // The character and the line are shown in UTF-8; a no-break space is no blank.
      {"1 2\xE4", std::nullopt, invalid_character("\xC3\xA4", 1, "1 2\xC3\xA4")},
      {"\xA0" "1 2", std::nullopt, invalid_character("\xC2\xA0", 1, "\xC2\xA0" "1 2")},
      {"1 \x80", std::nullopt, invalid_character("\xE2\x82\xAC", 1, "1 \xE2\x82\xAC")},
  };
  for (const LineCase& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.line)));
    const Parsed parsed = parse({c.line});
    EXPECT_EQ(parsed.ok, c.point.has_value());
    if (c.point) {
      ASSERT_EQ(parsed.points.size(), 1u);
      expect_same_bits(parsed.points[0].x, c.point->x);
      expect_same_bits(parsed.points[0].y, c.point->y);
      EXPECT_EQ(parsed.errmsg, "untouched");
    } else {
      EXPECT_EQ(parsed.nbrpoints, 0);
      EXPECT_EQ(parsed.errmsg, c.message);
    }
  }
}

// The scan takes number characters eight at a time where it can read that far: a character just
// outside the digits ('/', ':'), one whose low seven bits are a number character (Windows-1252
// '\xB0', '\xAE', '\xAD'), at every place in the first eight or more, ends the number there,
// also in the last line, whose end is the end of the text.
TEST(ParserLine, ANumberEndsAtTheFirstOtherCharacterWhereverItStands) {
  for (const std::string other : {"/", ":", "\xB0", "\xAE", "\xAD", ";"}) {
    for (std::size_t digits = 0; digits <= 17; ++digits) {
      const std::string sevens(digits, '7');
      // The character inside the x text, and at the end of the y text.
      const std::string line = "-" + sevens + other + ".5 1";
      const std::string after_y = "1 -" + sevens + ".5" + other;
      SCOPED_TRACE(line);
      const std::string expected = invalid_character(ansi_to_utf8(other), 1, ansi_to_utf8(line));
      const std::string expected_after_y = invalid_character(ansi_to_utf8(other), 1, ansi_to_utf8(after_y));
      EXPECT_EQ(parse({line}).errmsg, expected);
      EXPECT_EQ(parse({line, "0 0", "1 1", "2 2"}).errmsg, expected);
      EXPECT_EQ(parse({after_y}).errmsg, expected_after_y);
      EXPECT_EQ(parse({after_y, "0 0"}).errmsg, expected_after_y);
    }
  }
}

TEST(ParserMessage, CompleteTextsWithCrAsTheOnlyLineBreak) {
  const Parsed third = parse({"0 0", "2 0", "1;2"});
  EXPECT_EQ(third.errmsg, "Invalid character ; in line 3\r1;2\rCorrect and try again");
  EXPECT_EQ(third.nbrpoints, 2);

  const Parsed second = parse({"0 0", "1.2.3 4"});
  EXPECT_EQ(second.errmsg, "X value '1.2.3' in line 2 not a valid real number.\rCorrect and try again");
  EXPECT_EQ(second.nbrpoints, 1);
}

TEST(ParserLines, BlankLinesLeaveTheListAndAreNotCounted) {
  const Parsed parsed = parse({"1 2", "", "3 4", "x"});
  EXPECT_FALSE(parsed.ok);
  EXPECT_EQ(parsed.errmsg, invalid_character("x", 3, "x"));
  EXPECT_EQ(parsed.nbrpoints, 2);
  EXPECT_EQ(parsed.lines, (Lines{"1 2", "3 4", "x"}));

  const Parsed many = parse({"", " \t", "1 2", "\x01", "", "3 4", "5 6 7"});
  EXPECT_EQ(many.errmsg, invalid_character("7", 3, "5 67"));
  ASSERT_EQ(many.points.size(), 2u);
  EXPECT_EQ(many.points[1].x, 3);
  EXPECT_EQ(many.points[1].y, 4);
}

TEST(ParserLines, NothingAfterTheFailingLineIsExamined) {
  const Parsed parsed = parse({"1 2", "", "bad", "", "  ", "3 4 x"});
  EXPECT_EQ(parsed.errmsg, invalid_character("b", 2, "bad"));
  EXPECT_EQ(parsed.lines, (Lines{"1 2", "bad", "", "  ", "3 4 x"}));
}

TEST(ParserLines, OnSuccessOnlyThePointLinesRemainAndErrmsgIsUntouched) {
  const Parsed parsed = parse({"", "1 2", "\t", "3 4", "", ""});
  EXPECT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.errmsg, "untouched");
  EXPECT_EQ(parsed.lines, (Lines{"1 2", "3 4"}));
  EXPECT_EQ(parsed.nbrpoints, 2);

  for (const Lines& empty : {Lines{}, Lines{"", " ", "\t\r", "\x01\x1F"}}) {
    const Parsed none = parse(empty);
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.nbrpoints, 0);
    EXPECT_TRUE(none.lines.empty());
  }
}

TEST(ParserStore, GrowsBeyondItsFirstRoomAndKeepsTheLineOrder) {
  LineList lines;
  for (int i = 0; i < 3500; ++i) lines.push_back(std::to_string(i) + " -" + std::to_string(i) + ".5");
  for (const std::size_t room : {std::size_t{25}, std::size_t{0}}) {
    LineList copy = lines;
    std::vector<TRealPoint> points(room);
    std::int64_t nbrpoints = 99;
    std::string errmsg;
    ASSERT_TRUE(parse_points(copy, points, nbrpoints, errmsg));
    ASSERT_EQ(nbrpoints, 3500);
    ASSERT_GE(points.size(), 3500u);
    for (int i = 0; i < 3500; ++i) {
      ASSERT_EQ(points[static_cast<std::size_t>(i)].x, i) << i;
      ASSERT_EQ(points[static_cast<std::size_t>(i)].y, -i - 0.5) << i;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The number conversion.

// The exact decimal text of m * 2^e.
std::string exact_decimal(std::uint64_t m, int e) {
  std::vector<int> digits;  // least significant first
  for (; m > 0; m /= 10) digits.push_back(static_cast<int>(m % 10));
  const auto multiply = [&](int factor) {
    int carry = 0;
    for (int& d : digits) {
      const int v = d * factor + carry;
      d = v % 10;
      carry = v / 10;
    }
    for (; carry > 0; carry /= 10) digits.push_back(carry % 10);
  };
  for (int k = 0; k < (e >= 0 ? e : -e); ++k) multiply(e >= 0 ? 2 : 5);
  const std::size_t fraction_digits = e >= 0 ? 0 : static_cast<std::size_t>(-e);
  while (digits.size() <= fraction_digits) digits.push_back(0);
  std::string text;
  for (std::size_t i = digits.size(); i-- > 0;) {
    text += static_cast<char>('0' + digits[i]);
    if (i == fraction_digits && i > 0) text += '.';
  }
  return text;
}

TEST(ParserNumber, IsTheNearestDouble) {
  constexpr std::uint64_t kTwo53 = std::uint64_t{1} << 53;
  const double max = std::numeric_limits<double>::max();
  const double min_subnormal = std::numeric_limits<double>::denorm_min();
  std::string below_max_midpoint = exact_decimal(2 * kTwo53 - 1, 970);  // DBL_MAX + half an ulp
  below_max_midpoint.back() = static_cast<char>(below_max_midpoint.back() - 1);
  struct NumberCase {
    std::string text;
    double value;
  };
  const NumberCase kCases[] = {
      {".", 0.0},
      {"0", 0.0},
      {"-.", kNegativeZero},
      {"-0", kNegativeZero},
      {"-000.000", kNegativeZero},
      {"5.", 5},
      {"007", 7},
      {"-007.500", -7.5},
      {"0.1", 0x1.999999999999ap-4},
      {"0.30000000000000004", 0x1.3333333333334p-2},
      {"9007199254740993", 0x1p53},             // a tie: to the even neighbour below
      {"9007199254740995", 0x1.0000000000002p53},  // a tie: to the even neighbour above
      {"9007199254740993.0000000000000000000000000001", 0x1.0000000000001p53},
      {std::string("0.") + std::string(400, '3'), 0x1.5555555555555p-2},
      {std::string("1") + std::string(308, '0'), 1e308},
      {exact_decimal(kTwo53 - 1, 971), max},
      {exact_decimal(4 * kTwo53 - 3, 969), max},  // a quarter of an ulp above
      {below_max_midpoint, max},
      {std::string("0.") + std::string(319, '0') + "1", 1e-320},  // a subnormal
      {exact_decimal(1, -1022), 0x1p-1022},
      {exact_decimal(1, -1074), min_subnormal},
      {exact_decimal(1, -1075), 0.0},                 // half the least subnormal: a tie to zero
      {exact_decimal(1, -1075) + "1", min_subnormal},  // just above the tie
      {std::string("-") + exact_decimal(3, -1075), -2 * min_subnormal},  // a tie to the even subnormal
      {std::string("0.") + std::string(400, '0') + "1", 0.0},
      {std::string("-0.") + std::string(400, '0') + "1", kNegativeZero},
  };
  for (const NumberCase& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 60) + (c.text.size() > 60 ? "..." : ""));
    const Parsed parsed = parse({"0 " + c.text, c.text + " 0"});
    ASSERT_TRUE(parsed.ok) << parsed.errmsg;
    expect_same_bits(parsed.points[0].y, c.value);
    expect_same_bits(parsed.points[1].x, c.value);
  }
}

// Short texts take a shortcut (an exact integer over an exact power of ten, in double or in the
// extended format); long ones go to the library. Around the shortcuts' limits (2^53, 19 digits, 22
// and 27 decimals, quotients halfway between two doubles) all must give the value the library
// gives for the same digits.
TEST(ParserNumber, ShortAndLongTextsGiveTheLibrarysNearestDouble) {
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  const std::string kEdges[] = {"9007199254740992", "9007199254740993", "9007199254740991.5",
                                "1234567890123456789", "12345678901234567890", "0.0000000000000000000001",
                                "0.00000000000000000000001", "00000000000000000001.5", "4503599627370497.5",
                                // Halfway between two doubles, above 2^53 as integers: ties to even.
                                "18014398509481986", "18014398509481990", "4503599627370496.5",
                                "2251799813685248.25", "2251799813685248.75", "-1125899906842624.125"};
  std::vector<std::string> texts(std::begin(kEdges), std::end(kEdges));
  for (int k = 0; k < 20000; ++k) {
    std::string digits;
    const int length = 1 + static_cast<int>(next() % (k % 4 == 0 ? 45 : 25));
    for (int d = 0; d < length; ++d) digits += static_cast<char>('0' + next() % 10);
    const auto point = static_cast<std::size_t>(next() % (digits.size() + 1));
    std::string text = digits.substr(0, point) + "." + digits.substr(point);
    if (next() % 4 == 0) text = digits;  // no point
    if (next() % 2 == 0) text = "-" + text;
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The reference: the library on the digits with a 0 before a leading point.
    const bool negative = text.front() == '-';
    std::string digits = text.substr(negative ? 1 : 0);
    if (digits.front() == '.') digits = "0" + digits;
    double expected = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
    ASSERT_EQ(result.ec, std::errc());
    if (negative) expected = -expected;
    // Alone, and with characters after it to read ahead, which the shortcut of the long
    // numbers needs.
    for (const Lines& texts_around : {Lines{text + " 1"}, Lines{text + " " + text, std::string(32, ' ')}}) {
      const Parsed parsed = parse(texts_around);
      ASSERT_TRUE(parsed.ok) << parsed.errmsg;
      expect_same_bits(parsed.points[0].x, expected);
    }
  }
}

TEST(ParserNumber, BeyondTheDoubleRangeIsTheOverflowErrorWithThePointsBeforeKept) {
  const std::string kFourHundredDigits(400, '9');
  const std::string kOverflows[] = {
      kFourHundredDigits + " 1",
      "1 -" + kFourHundredDigits,
      std::string("1") + std::string(309, '0') + ". 0",
      exact_decimal(2 * (std::uint64_t{1} << 53) - 1, 970) + " 0",  // DBL_MAX + half an ulp
  };
  for (const std::string& line : kOverflows) {
    SCOPED_TRACE(line.substr(0, 40));
    LineList lines = {"1 2", "", "3 4", line, "bad"};
    std::vector<TRealPoint> points(25);
    std::int64_t nbrpoints = 0;
    std::string errmsg = "untouched";
    try {
      parse_points(lines, points, nbrpoints, errmsg);
      ADD_FAILURE() << "no overflow";
    } catch (const FloatError& error) {
      EXPECT_EQ(error.kind(), FloatError::Kind::Overflow);
      EXPECT_STREQ(error.what(), "Gleitkommaüberlauf");
    }
    EXPECT_EQ(errmsg, "untouched");
    EXPECT_EQ(nbrpoints, 2);
    EXPECT_EQ(points[1].x, 3);
    EXPECT_EQ(points[1].y, 4);
  }
}

TEST(ParserNumber, AnInvalidCharacterWinsOverAnOverflowingCoordinate) {
  const Parsed parsed = parse({std::string(400, '9') + " 1 x"});
  EXPECT_EQ(parsed.errmsg, invalid_character("x", 1, std::string(400, '9') + " 1x"));
}

// A number row: the text and the compiler's own reading of the same characters as a literal,
// which rounds to the nearest double independently of the parser.
#define NUMBER_ROW(literal) {#literal, literal}

// The shortcuts and the plain steps against fixed values: each number at the start and the end of
// a line, with room to read ahead and at the very end of the text. Rows for every kind the
// shortcuts tell apart: up to eight characters with the sign and the point at every place; longer
// ones with at most 19 digits, above 2^53 and at the halfway points that one product cannot decide;
// more than 19 digits, cut with the rest zero or not, around a halfway point; leading zeros; very
// long numbers.
TEST(ParserShortcut, TableOfNumbersGivesTheirNearestDoubles) {
  struct NumberRow {
    std::string text;
    double value;
  };
  const NumberRow kRows[] = {
      NUMBER_ROW(0.), NUMBER_ROW(.0), NUMBER_ROW(-0.), NUMBER_ROW(-.0), NUMBER_ROW(5.), NUMBER_ROW(.5),
      NUMBER_ROW(-5.), NUMBER_ROW(-.5), NUMBER_ROW(1.25), NUMBER_ROW(-1.25), NUMBER_ROW(12.5), NUMBER_ROW(125.),
      NUMBER_ROW(1234.567), NUMBER_ROW(-123.456), NUMBER_ROW(1234567.), NUMBER_ROW(.1234567), NUMBER_ROW(-.123456),
      NUMBER_ROW(-123456.), NUMBER_ROW(0.001), NUMBER_ROW(000.0001),
      {"7", 7}, {"-7", -7}, {"12345678", 12345678}, {"-1234567", -1234567}, {"00000000", 0},
      // Nine to 24 characters, at most 19 digits.
      NUMBER_ROW(123456789.), NUMBER_ROW(.123456789), NUMBER_ROW(-12345678.9), NUMBER_ROW(654.50849718747372),
      NUMBER_ROW(-95.491502812526335), NUMBER_ROW(0.61558297024311161), NUMBER_ROW(1234567890.123456789),
      NUMBER_ROW(-.1234567890123456789), NUMBER_ROW(9999999999999999999.), NUMBER_ROW(0.9999999999999999999),
      NUMBER_ROW(4503599627370496.5), NUMBER_ROW(4503599627370497.5), NUMBER_ROW(2251799813685248.25),
      NUMBER_ROW(-1125899906842624.125), NUMBER_ROW(0.30000000000000004),
      {"9007199254740993", 0x1p53}, {"9007199254740995", 0x1.0000000000002p53},
      {"18014398509481986", 0x1.0000000000000p54}, {"18014398509481990", 0x1.0000000000002p54},
      // 17 digits over every power of ten the product holds.
      NUMBER_ROW(98765432109876543.), NUMBER_ROW(9876543210987654.3), NUMBER_ROW(987654321098765.43),
      NUMBER_ROW(98765432109876.543), NUMBER_ROW(9876543210987.6543), NUMBER_ROW(987654321098.76543),
      NUMBER_ROW(98765432109.876543), NUMBER_ROW(9876543210.9876543), NUMBER_ROW(987654321.09876543),
      NUMBER_ROW(98765432.109876543), NUMBER_ROW(9876543.2109876543), NUMBER_ROW(987654.32109876543),
      NUMBER_ROW(98765.432109876543), NUMBER_ROW(9876.5432109876543), NUMBER_ROW(987.65432109876543),
      NUMBER_ROW(98.765432109876543), NUMBER_ROW(9.8765432109876543), NUMBER_ROW(0.98765432109876543),
      NUMBER_ROW(0.098765432109876543), NUMBER_ROW(0.0098765432109876543), NUMBER_ROW(0.00098765432109876543),
      NUMBER_ROW(0.000098765432109876543), NUMBER_ROW(0.0000098765432109876543),
      NUMBER_ROW(0.00000098765432109876543), NUMBER_ROW(0.000000098765432109876543),
      NUMBER_ROW(0.0000000098765432109876543), NUMBER_ROW(0.00000000098765432109876543),
      NUMBER_ROW(0.000000000098765432109876543),
      // A product 3 units of its last bit below the halfway point; significands above 2^53 that
      // rounded to a double before the division would round twice.
      NUMBER_ROW(558604418.09626168), NUMBER_ROW(7079321688.1425395), NUMBER_ROW(1443435447348245.1),
      NUMBER_ROW(1598973752075.0649),
      // Where the product lies within its error of the halfway point: left to the plain steps.
      {"1017203.457466349646", 0x1.f0ae6ea390786p+19}, NUMBER_ROW(15018059779.31450367),
      // More than 19 digits: the leading 19 and whether a non-zero digit follows them.
      NUMBER_ROW(654.508497187473722078721038997173), NUMBER_ROW(-95.491502812526334764697821810842),
      NUMBER_ROW(1000.000000000000000000000000000000), NUMBER_ROW(500.000000000000000000000000000001),
      NUMBER_ROW(12345678901234567890.), NUMBER_ROW(1234567890123456789.5), NUMBER_ROW(123456789012345678901234.5),
      NUMBER_ROW(9007199254740993.0000000000000000000000000001), NUMBER_ROW(9007199254740993.000000000000000000),
      // The exact halfway points between two doubles (ties to even), cut below them and just above.
      NUMBER_ROW(654.50849718747377892213989980518817901611328125),
      NUMBER_ROW(654.508497187473778922139899805188),
      NUMBER_ROW(654.508497187473778922139899805188179016113281251),
      NUMBER_ROW(3.0000000000000002220446049250313080847263336181640625),
      NUMBER_ROW(3.00000000000000022204460492503130808472633361816406251),
      NUMBER_ROW(3.0000000000000002220446049250313),
      NUMBER_ROW(1017203.4574663496459834277629852294921875),
      NUMBER_ROW(1017203.45746634964598342776298522949),
      NUMBER_ROW(-1017203.4574663496459834277629852294921876),
      NUMBER_ROW(1017203.45746634964599), NUMBER_ROW(123.45600000000001019), NUMBER_ROW(123.456000000000010199),
      // Leading zeros before and after the point, up to and beyond the powers the shortcut holds.
      NUMBER_ROW(0.0061558297024311152585707151985161544871516525745391845703),
      NUMBER_ROW(00000000000000000000000000000001.5), NUMBER_ROW(0.00000000000000000012345678901234567891),
      NUMBER_ROW(0.000000000123456789012345678912345), NUMBER_ROW(-0.0000000000000000000000001234567890123456789),
      NUMBER_ROW(0.000000000000000000000000000000000000000000000000001),
      NUMBER_ROW(-0.000000000000000000000000000000000000000000000000000),
      NUMBER_ROW(33333333333333333333333333333333333333333333333333333333333.3333333333333333333),
      NUMBER_ROW(0.33333333333333333333333333333333333333333333333333333333333333333333333333333333),
  };
  for (const NumberRow& row : kRows) {
    SCOPED_TRACE(row.text);
    // Room after each number (a line of blanks follows), and none after the last y.
    const Parsed parsed = parse({"0 " + row.text, row.text + "\t" + row.text, std::string(32, ' '),
                                 "1 " + row.text, row.text + " " + row.text});
    ASSERT_TRUE(parsed.ok) << parsed.errmsg;
    ASSERT_EQ(parsed.points.size(), 4u);
    expect_same_bits(parsed.points[0].y, row.value);
    expect_same_bits(parsed.points[1].x, row.value);
    expect_same_bits(parsed.points[1].y, row.value);
    expect_same_bits(parsed.points[2].y, row.value);
    expect_same_bits(parsed.points[3].x, row.value);
    expect_same_bits(parsed.points[3].y, row.value);
  }
}

// The shortcuts find a number's end eight characters at a time: every byte value, at every place
// of a word among number characters and among others, is told apart exactly.
TEST(ParserShortcut, WordsTellEveryByteApart) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool number = c == '-' || c == '.' || (c >= '0' && c <= '9');
    for (int place = 0; place < 8; ++place) {
      for (const std::uint64_t around : {0x3030303030303030u, 0x2F2F2F2F2F2F2F2Fu, 0xFFFFFFFFFFFFFFFFu}) {
        const std::uint64_t word = (around & ~(std::uint64_t{0xFF} << (8 * place))) |
                                   (static_cast<std::uint64_t>(byte) << (8 * place));
        const bool flagged = (number_words::non_number_bytes(word) >> (8 * place + 7) & 1) != 0;
        EXPECT_EQ(flagged, !number) << "byte " << byte << " at " << place << " among " << std::hex << around;
      }
    }
  }
}

// Every digit of a double, as most programs write coordinates: 16 to 19 significant digits, and
// the points halfway between two doubles cut to as many digits (just below the halfway point) and
// raised by one in their last digit (just above it, where one product cannot decide and the plain
// steps take over), each with a sign or without, a decimal comma now and then, at both places of a
// line; all must give the library's double for the same digits.
TEST(ParserShortcut, SixteenToNineteenDigitsAndNearHalfwayPointsGiveTheLibrarysDouble) {
  std::uint64_t state = 1717;
  const auto next = [&state](std::uint64_t count) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % count;
  };
  // `text` (digits and one point) cut to `digits` significant digits, or raised by one in the last
  // of them.
  const auto significant = [](const std::string& text, std::size_t digits, bool raised) {
    std::string cut;
    std::size_t kept = 0;
    for (const char c : text) {
      if (kept == digits) break;
      cut += c;
      if (c != '.' && (kept > 0 || c != '0')) ++kept;
    }
    if (cut.back() == '.') cut.pop_back();
    for (std::size_t i = cut.size(); raised && i-- > 0;) {
      if (cut[i] == '.') continue;
      raised = cut[i] == '9';
      cut[i] = raised ? '0' : static_cast<char>(cut[i] + 1);
      if (raised && i == 0) cut = "1" + cut;
    }
    return cut;
  };
  std::vector<std::string> texts;
  for (int k = 0; k < 6000; ++k) {
    // A double between 10^-6 and 10^16, and the point halfway to the next one up.
    const int decade = static_cast<int>(next(23)) - 6;
    const double value = std::pow(10.0, decade) * (1 + static_cast<double>(next(1u << 30)) / (1u << 30) * 9);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int exponent = static_cast<int>(bits >> 52) - 1075;
    const std::string halfway = exact_decimal(2 * mantissa + 1, exponent - 1);
    const std::size_t digits = 16 + next(4);
    char written[64];
    std::snprintf(written, sizeof written, "%.*f", std::max(0, static_cast<int>(digits) - 1 - decade), value);
    std::string text = k % 3 == 0 ? std::string(written) : significant(halfway, digits, k % 3 == 2);
    if (text.find('.') == std::string::npos) text += ".";
    if (text.starts_with("0.") && next(3) == 0) text.erase(0, 1);
    if (next(2) == 0) text = "-" + text;
    texts.push_back(text);
  }
  for (std::string text : texts) {
    SCOPED_TRACE(text);
    const bool negative = text.front() == '-';
    std::string digits = text.substr(negative ? 1 : 0);
    if (digits.front() == '.') digits = "0" + digits;
    double expected = 0;
    ASSERT_EQ(std::from_chars(digits.data(), digits.data() + digits.size(), expected).ec, std::errc());
    if (negative) expected = -expected;
    if (next(4) == 0) text[text.find('.')] = ',';
    const Parsed parsed = parse({text + " " + text, "1\t" + text, std::string(24, ' '), text + " 0", "0  " + text});
    ASSERT_TRUE(parsed.ok) << parsed.errmsg;
    for (const double read : {parsed.points[0].x, parsed.points[0].y, parsed.points[1].y, parsed.points[2].x,
                              parsed.points[3].y})
      expect_same_bits(read, expected);
  }
}

// Long texts that are no valid number, which the shortcut of the long numbers must leave to the
// plain steps and their messages, wherever the second '-' or '.' stands.
TEST(ParserShortcut, LongTextsOfTheWrongFormGiveTheirMessage) {
  const std::string kTexts[] = {"123456789.123456789.5", "1234567890-1", "-12345678901234567890-",
                                "--123456789012", "12345678.", "1..23456789012345678901234567",
                                "1234567890123456789012345678901234.-", "-0000000000000000000000000000000-",
                                // 9 to 23 characters: a second '.' or a '-' among the first eight, in the
                                // second word, in the third.
                                "12.34.5678901", "-1234.-567890", "1.2345678-9", "853.5533905932.7378",
                                "853.553390593273-78", "-853.55339059327378.", "1-853.5533905932737"};
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    const bool valid = text == "12345678.";
    EXPECT_EQ(parse({text + " 1", std::string(32, ' ')}).errmsg, valid ? "untouched" : invalid_value('X', text, 1));
    EXPECT_EQ(parse({"1 " + text}).errmsg, valid ? "untouched" : invalid_value('Y', text, 1));
  }
}
#undef NUMBER_ROW

// The usual line takes the shortcuts (one pass, eight characters at a time); every other line the
// plain steps. Random lists of lines built from what decides between them (numbers of 0 to 10
// characters with their '-' and '.' anywhere, long ones, one or more separators, blanks before,
// inside and after, a comma, a letter) must come out of both exactly alike: answer, message,
// points bit for bit, the lines left. Each list is parsed as a run reads it, its line breaks in
// the text, and as lines one after the other, where the eight-character reads of the last lines
// reach the text's end.
TEST(ParserShortcut, AgreesWithThePlainStepsOnRandomLines) {
  std::uint64_t state = 2026;
  const auto next = [&state](std::uint64_t count) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>((state >> 33) % count);
  };
  const auto number = [&] {
    const std::string kCharacters = "0123456789012345678901234567890123456789-..,";
    std::string text;
    for (std::size_t k = next(11); k > 0; --k) text += kCharacters[next(kCharacters.size())];
    return text;
  };
  // Up to 25 digits (now and then 60), with a sign, leading zeros, trailing zeros, the point
  // anywhere or nowhere, now and then a character out of place; or a case at the edge of the long
  // numbers' shortcut; or a text near a halfway point between two doubles.
  const auto long_number = [&] {
    const std::string kEdges[] = {"18014398509481986", "18014398509481990", "4503599627370496.5",
                                  "2251799813685248.25", "-1125899906842624.125", "9007199254740993",
                                  "1234567890123456789", "12345678901234567890", "-0.000000000000000000",
                                  "0000000000000000001.5", "-987.86028195509289", ".", "-", "-.", "",
                                  "18446744073709551615", "9999999999999999999", "0.9999999999999999999",
                                  "1.00000000000000000000", "123456789012345678.9-", "1..2345678901234"};
    if (next(5) == 0) return kEdges[next(std::size(kEdges))];
    if (next(6) == 0) {
      // Near the halfway point between two doubles: the exact midpoint, cut short, now and then
      // a digit more (above the midpoint if it was cut), now and then with a sign.
      const std::uint64_t m = (std::uint64_t{1} << 52) + (static_cast<std::uint64_t>(next(1u << 26)) << 26) + next(1u << 26);
      std::string midpoint = exact_decimal(2 * m + 1, -static_cast<int>(24 + next(40)));
      midpoint.resize(std::min(midpoint.size(), next(2) ? 20 + next(4) : 17 + next(40)));
      const char* const kMore[] = {"", "1", "9"};
      midpoint += kMore[next(3)];
      return next(4) == 0 ? "-" + midpoint : midpoint;
    }
    std::string digits(next(4) == 0 ? next(next(4) == 0 ? 30 : 8) : 0, '0');
    for (std::size_t k = 1 + next(next(4) == 0 ? 60 : 25); k > 0; --k) digits += static_cast<char>('0' + next(10));
    if (next(4) == 0) digits += std::string(next(20), '0');
    if (next(5) != 0) {
      const std::size_t point = next(digits.size() + 1);
      digits = digits.substr(0, point) + "." + digits.substr(point);
    }
    if (next(3) == 0) digits = "-" + digits;
    if (next(12) == 0) digits[next(digits.size())] = "-.,"[next(3)];
    return digits;
  };
  const auto blanks = [&] {
    const std::string kBlanks[] = {"", "", "", "", " ", "  ", "\t", " \t", "\x01", "\x0B"};
    return kBlanks[next(std::size(kBlanks))];
  };
  static const CodePage windows_1252 = CodePage::windows_1252();
  for (int list = 0; list < 4000; ++list) {
    Lines texts;
    for (std::size_t k = 1 + next(12); k > 0; --k) {
      std::string line;
      switch (next(10)) {
        case 0: line = blanks(); break;
        case 1: line = blanks() + number() + blanks() + number() + blanks() + (next(2) ? "x" : ""); break;
        case 2: line = long_number() + (next(4) ? " " : "\t") + (next(6) ? "" : " ") + long_number() + (next(6) ? "" : " "); break;
        case 3: line = (next(2) ? number() + " " + long_number() : long_number() + " " + number()) + (next(6) ? "" : " x"); break;
        default: line = number() + (next(4) ? " " : "\t") + (next(6) ? "" : " ") + number() + (next(6) ? "" : " "); break;
      }
      texts.push_back(line);
    }
    std::string file;
    for (const std::string& line : texts) file += line + (next(2) ? "\n" : "\r\n");
    testing::MemorySource source(file, std::size_t{0});
    const LineList as_read = load_lines(source).lines;
    for (const LineList& lines : {as_read, LineList(texts)}) {
      SCOPED_TRACE(::testing::PrintToString(file));
      LineList fast_lines = lines;
      LineList plain_lines = lines;
      replace_commas(fast_lines);
      replace_commas(plain_lines);
      Parsed fast;
      Parsed plain;
      std::vector<TRealPoint> fast_store(25);
      std::vector<TRealPoint> plain_store(25);
      fast.ok = parse_points(fast_lines, fast_store, fast.nbrpoints, fast.errmsg);
      plain.ok = parse_points_plain(plain_lines, plain_store, plain.nbrpoints, plain.errmsg, windows_1252);
      ASSERT_EQ(fast.ok, plain.ok);
      ASSERT_EQ(fast.errmsg, plain.errmsg);
      ASSERT_EQ(fast.nbrpoints, plain.nbrpoints);
      for (std::int64_t i = 0; i < fast.nbrpoints; ++i) {
        expect_same_bits(fast_store[static_cast<std::size_t>(i)].x, plain_store[static_cast<std::size_t>(i)].x);
        expect_same_bits(fast_store[static_cast<std::size_t>(i)].y, plain_store[static_cast<std::size_t>(i)].y);
      }
      ASSERT_EQ(fast_lines.strings(), plain_lines.strings());
    }
  }
}

}  // namespace
}  // namespace zirkona
// clang-format on
