/*
 * Checks how results become text, first for single numbers and then for whole records. A table
 * pairs doubles with the exact text expected from format_fixed, including rounding, signs, the
 * switch to the exponent form and non-finite values. The record tests then fix the line order, the
 * line ends and the count, which is written as a plain integer.
 */
#include "output/result_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/fixtures.h"

namespace zirkona {
namespace {

struct FixedCase {
  double value;
  const char* text;  // with a full stop as the separator
  // Printed when the row fails, to name the rule it stands for.
  const char* why;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const FixedCase kFixed[] = {
    {1.5, "1.500", "plain"},
    {-2.25, "-2.250", "negative"},
    {0.0625, "0.063", "exact half at the third decimal rounds away from zero"},
    {-0.0625, "-0.063", "and so does its negative"},
    {-0.0004, "0.000", "rounds to zero: no sign"},
    {-0.0, "0.000", "negative zero: no sign"},
    {0.0, "0.000", "zero"},
    {99999.9996, "100000.000", "the carry adds a digit"},
    {-99999.9996, "-100000.000", "negative with carry"},
    {123456789012345.671875, "123456789012345.670", "only 17 digits survive"},
    {12345678901234568.0, "12345678901234568.000", "17 integer digits: still fixed"},
    {99999999999999984.0, "99999999999999984.000", "largest double below 10^17"},
    {1e17, "1E017", "18 integer digits: exponent form"},
    {123456789012345680.0, "1.2345678901234568E017", "exponent form with more digits"},
    {1e18, "1E018", "exponent form, one more"},
    {-1e100, "-1E100", "three-digit exponent"},
    {1e300, "1.0000000000000001E300", "the 18th digit of 1e300 is a 5 and rounds up the 17th"},
    {1.7976931348623157e308, "1.7976931348623157E308", "largest double"},
    {-1.7976931348623157e308, "-1.7976931348623157E308", "most negative double"},
    {0.0005, "0.001", "no digit kept, rounds up to a new one"},
    {-0.0005, "-0.001", "the same, negative"},
    {0.0004, "0.000", "no digit kept, cut off"},
    {0.00049999, "0.000", "just below the half"},
    {0.00005, "0.000", "fewer than zero digits kept"},
    {0.9995, "1.000", "carry across every kept digit, k = 0"},
    {-0.9995, "-1.000", "the same, negative"},
    {0.0995, "0.100", "carry with k < 0"},
    {0.0015, "0.002", "one digit kept, rounded up"},
    {0.012345, "0.012", "leading decimal zero, cut"},
    {0.001, "0.001", "smallest non-zero text"},
    {0.0195, "0.020", "just below the half, but 18 digits read 195000000000000000"},
    {0.1245, "0.125", "the same with three kept digits"},
    {4.0005, "4.000", "just below the half, and 18 digits still show it"},
    {1234.5, "1234.500", "trailing zeros dropped, then zero-filled"},
    {5e-324, "0.000", "smallest subnormal"},
    {-5e-324, "0.000", "negative subnormal: no sign"},
    {2.2250738585072014e-308, "0.000", "smallest normal"},
    {kInf, "INF", "infinity"},
    {-kInf, "-INF", "negative infinity"},
    {kNaN, "NAN", "not a number"},
    {-kNaN, "NAN", "not a number with the sign bit"},
};

TEST(FormatFixed, Table) {
  for (const FixedCase& row : kFixed) {
    EXPECT_EQ(format_fixed(row.value), row.text) << row.why;
  }
}

// Every field has a different value, so two swapped lines would change the text. The 10.5 also
// shows that a fraction comes through.
ResultRecord distinct_record() {
  ResultRecord record;
  record.resultcircle = TCircle{TRealPoint{1, 2}, 3};
  record.resultcount = 4;
  record.resulttriangle = {TRealPoint{5, 6}, TRealPoint{7, 8}, TRealPoint{9, 10.5}};
  return record;
}

TEST(ResultText, ZerosMakeTheSixtySixByteFile) {
  const std::string text = result_text(ResultRecord{});
  EXPECT_EQ(text, testing::read_fixture("zero_result.txt"));
  // Nine lines of "0.000" with CR LF take 7 bytes each and the count line "0" takes 3: 63 + 3 =
  // 66.
  EXPECT_EQ(text.size(), 66u);
}

TEST(ResultText, LinesInRecordOrder) {
  // Centre x and y, radius, count, then x and y of each triangle corner.
  EXPECT_EQ(result_text(distinct_record()),
            "1.000\r\n2.000\r\n3.000\r\n4\r\n5.000\r\n6.000\r\n7.000\r\n8.000\r\n9.000\r\n10.500\r\n");
}

TEST(ResultText, CountInDecimal) {
  ResultRecord record;
  // The smallest 64-bit value has no positive counterpart, so formatting by negating it first
  // would overflow.
  record.resultcount = std::numeric_limits<std::int64_t>::min();
  std::string expected = "0.000\r\n0.000\r\n0.000\r\n-9223372036854775808\r\n";
  // The six coordinates of the triangle, still zero, follow the count.
  for (int i = 0; i < 6; ++i) expected += "0.000\r\n";
  EXPECT_EQ(result_text(record), expected);
}

}  // namespace
}  // namespace zirkona
