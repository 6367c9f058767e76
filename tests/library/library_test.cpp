/*
 * Calls the library through its C++ and C faces and checks the values, endings, messages and error
 * codes against texts written out here. One table of point sets, circle_cases, feeds both faces,
 * so that they are held to the same results. Further tests cover refused arguments, the size rules
 * of the text buffer, and read_points with its accepted input, notices and thrown errors. The last
 * one compares the README with the example sources.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "zirkona/zirkona.h"
#include "zirkona/zirkona.hpp"

namespace zirkona::testing {
namespace {

using namespace std::string_literals;

std::vector<Point> points_of(const std::vector<TRealPoint>& records) {
  std::vector<Point> points;
  for (const TRealPoint& r : records) points.push_back(Point{r.x, r.y});
  return points;
}

// The C face takes one flat array, x before y for each point: three points become six doubles,
// while the count passed along stays 3.
std::vector<double> interleaved(const std::vector<Point>& points) {
  std::vector<double> xy;
  for (const Point& p : points) {
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  return xy;
}

struct CircleCase {
  const char* name;
  std::vector<Point> points;
  Ending ending;
  // The result file, or empty where only the ending and the message are checked.
  const char* text;
  const char* message;
};

// Ten lines, each ended by CR LF: centre x and y, radius, number of points, then x and y of three
// corners. This is the text when no circle was found.
const char kZeroText[] =
    "0.000\r\n0.000\r\n0.000\r\n0\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n";

// The triangle's corners all lie 1.25 from (1, 0.75). In the second row two points span the
// circle, centre (2, 0) and radius 2, with the third inside it, and the corners stay zero. The
// triangle has to remain first, since the buffer test takes its expected length from element 0.
std::vector<CircleCase> circle_cases() {
  return {
      {"triangle",
       {{0, 0}, {2, 0}, {1, 2}},
       Ending::Found,
       "1.000\r\n0.750\r\n1.250\r\n3\r\n0.000\r\n0.000\r\n1.000\r\n2.000\r\n2.000\r\n0.000\r\n",
       ""},
      {"diameter",
       {{0, 0}, {4, 0}, {2, 1}},
       Ending::Found,
       "2.000\r\n0.000\r\n2.000\r\n3\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n",
       ""},
      {"no points", {}, Ending::TooFewPoints, kZeroText, ""},
      {"two points", {{1, 2}, {3, 4}}, Ending::TooFewPoints, kZeroText, ""},
      {"far pair", points_of(fixture_points("invalid_operation.txt")), Ending::FloatError, kZeroText,
       "Ungültige Gleitkommaoperation"},
      {"repeating", points_of(fixture_points("cycle_eight_points_2e10.txt")), Ending::Repeated,
       "-0.029\r\n-0.138\r\n19168715597.417\r\n8\r\n1110374706.000\r\n-19136528569.000\r\n"
       "-16108824173.000\r\n-10389679563.000\r\n14040442059.000\r\n13050120476.000\r\n",
       "The search repeats itself; it ended with the smallest enclosing circle, computed exactly, which "
       "contains every point."},
  };
}

TEST(EnclosingCircle, GivesTheProgramsValuesAndEnding) {
  for (const CircleCase& c : circle_cases()) {
    SCOPED_TRACE(c.name);
    const Result result = enclosing_circle(c.points);
    EXPECT_EQ(result.ending, c.ending);
    EXPECT_EQ(result_text(result), c.text);
    EXPECT_EQ(result.message, c.message);
  }
}

TEST(EnclosingCircle, TheCFaceGivesTheSameValuesAndItsCodes) {
  for (const CircleCase& c : circle_cases()) {
    SCOPED_TRACE(c.name);
    const Result expected = enclosing_circle(c.points);
    const std::vector<double> xy = interleaved(c.points);
    zirkona_result out;
    // Filled with a pattern, so a field the call fails to set shows up as a wrong value instead of
    // a chance zero.
    std::memset(&out, 0x55, sizeof out);
    const int code = zirkona_enclosing_circle(xy.data(), c.points.size(), &out);
    // Only the floating-point error has a code of its own in this table. Too few points and a
    // repeating search count as success, and the caller learns of them from out.ending.
    EXPECT_EQ(code, c.ending == Ending::FloatError ? ZIRKONA_ERROR_INVALID_OPERATION : ZIRKONA_OK);
    EXPECT_EQ(out.ending, static_cast<int>(c.ending));
    char text[512];
    // The length returned leaves out the closing NUL, as strlen does.
    EXPECT_EQ(zirkona_result_text(&out, text, sizeof text), std::strlen(c.text));
    EXPECT_EQ(std::string(text), c.text);
    if (c.ending == Ending::FloatError) {
      EXPECT_EQ(std::string(zirkona_message(code)), expected.message);
    }
  }
}

// Not-finite coordinates never reach the search, whose operands are finite by construction.
TEST(EnclosingCircle, RefusesCoordinatesThatAreNotFinite) {
  const double kBad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()};
  for (const double bad : kBad) {
    // Puts the bad value into each of the six coordinates in turn, so a check that skipped one x
    // or y would be noticed.
    for (int at = 0; at < 6; ++at) {
      SCOPED_TRACE(at);
      std::vector<double> xy = {0, 0, 2, 0, 1, 2};
      xy[static_cast<std::size_t>(at)] = bad;
      std::vector<Point> points = {{xy[0], xy[1]}, {xy[2], xy[3]}, {xy[4], xy[5]}};
      EXPECT_THROW(enclosing_circle(points), std::invalid_argument);
      zirkona_result out{};
      // A marker: a refused call must not write to the caller's structure, not even zeros.
      out.count = 77;
      EXPECT_EQ(zirkona_enclosing_circle(xy.data(), 3, &out), ZIRKONA_ERROR_NOT_FINITE);
      EXPECT_EQ(out.count, 77) << "left as it was";
    }
  }
}

TEST(CFace, RefusesNullPointersAndTellsEveryCode) {
  zirkona_result out{};
  const double xy[] = {0, 0, 2, 0, 1, 2};
  EXPECT_EQ(zirkona_enclosing_circle(xy, 3, nullptr), ZIRKONA_ERROR_ARGUMENT);
  EXPECT_EQ(zirkona_enclosing_circle(nullptr, 3, &out), ZIRKONA_ERROR_ARGUMENT);
  // A null array is accepted when the count is zero, as an empty vector's data() may be null. The
  // call then succeeds and reports too few points.
  EXPECT_EQ(zirkona_enclosing_circle(nullptr, 0, &out), ZIRKONA_OK);
  EXPECT_EQ(out.ending, ZIRKONA_ENDING_TOO_FEW_POINTS);

  const struct {
    int code;
    const char* message;
  } kMessages[] = {
      {ZIRKONA_OK, ""},
      {ZIRKONA_ERROR_OUT_OF_MEMORY, "Zu wenig Arbeitsspeicher"},
      {ZIRKONA_ERROR_INVALID_OPERATION, "Ungültige Gleitkommaoperation"},
      {ZIRKONA_ERROR_DIVISION_BY_ZERO, "Gleitkommadivision durch Null"},
      {ZIRKONA_ERROR_OVERFLOW, "Gleitkommaüberlauf"},
  };
  for (const auto& m : kMessages) EXPECT_EQ(std::string(zirkona_message(m.code)), m.message) << m.code;
  // The others have texts of their own, and an unknown code still gets one.
  std::vector<std::string> others;
  // 99 and -1 are no codes of the library. The braces turn the constants into int, as the list
  // needs a single element type.
  for (const int code :
       {int{ZIRKONA_ERROR_ARGUMENT}, int{ZIRKONA_ERROR_NOT_FINITE}, int{ZIRKONA_ERROR_INTERNAL}, 99, -1}) {
    others.emplace_back(zirkona_message(code));
    EXPECT_FALSE(others.back().empty()) << code;
  }
  EXPECT_NE(others[0], others[1]);
  EXPECT_NE(others[1], others[2]);
  EXPECT_NE(others[2], others[3]);
}

TEST(CFace, ResultTextWritesNothingWithoutRoomForAll) {
  zirkona_result out{};
  const double xy[] = {0, 0, 2, 0, 1, 2};
  ASSERT_EQ(zirkona_enclosing_circle(xy, 3, &out), ZIRKONA_OK);
  // The triangle's text has nine values of seven bytes and a count of three, line ends included,
  // so 66 bytes. A buffer of 66 is therefore refused untouched, and 67 is just enough.
  const std::size_t length = std::strlen(circle_cases()[0].text);
  char text[512];
  std::memset(text, 'x', sizeof text);
  // The NUL needs its byte too.
  EXPECT_EQ(zirkona_result_text(&out, text, length), length);
  EXPECT_EQ(text[0], 'x');
  // A null buffer of size zero asks for the length alone, so a caller can measure first and
  // allocate after.
  EXPECT_EQ(zirkona_result_text(&out, nullptr, 0), length);
  EXPECT_EQ(zirkona_result_text(&out, text, length + 1), length);
  EXPECT_EQ(text[length], '\0');
  EXPECT_EQ(std::string(zirkona_version()), ZIRKONA_EXPECTED_VERSION);
}

// The widest values there are fit in the 512 bytes the header promises.
TEST(CFace, ResultTextOfTheWidestValuesFitsIn512Bytes) {
  zirkona_result out{};
  out.x = -std::numeric_limits<double>::max();
  out.y = -std::numeric_limits<double>::denorm_min();
  out.radius = std::numeric_limits<double>::max();
  out.count = std::numeric_limits<int64_t>::min();
  // Written out in full, six values of 301 digits would take over 1800 characters, so the limit
  // holds only if values this large get a shorter form.
  for (double& v : out.triangle) v = -1.2345678901234567e300;
  // Strictly less than 512, because the length leaves out the NUL that has to fit as well.
  EXPECT_LT(zirkona_result_text(&out, nullptr, 0), 512u);
}

// The message is compared only as far as it is given here, so an empty one matches anything; the
// notices must match in full.
struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<Point> points;
  bool accepted;
  const char* message;
  std::vector<std::string> notices;
};

std::string cap_file(int lines) {
  std::string bytes;
  for (int i = 0; i < lines; ++i) bytes += std::to_string(i) + " 1\n";
  return bytes;
}

TEST(ReadPoints, AppliesTheProgramsInputRules) {
  const std::vector<Point> three = {{1.5, 2}, {3, 4}, {5, 6}};
  // The suffix s keeps the NUL bytes, at which a conversion from a plain literal would stop. The
  // literals are cut into pieces because an escape takes in the digits after it: \0 followed
  // directly by 5 would be read as the one character \05.
  const ReadCase kCases[] = {
      {"plain", "1.5 2\n3\t4\n5 6\n", three, true, "", {}},
      {"commas, CR LF and blank lines", "1,5 2\r\n\r\n3 4\r\n  \r\n5 6\r\n", three, true, "", {}},
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "1.5 2\n3 4\n5 6",
       three,
       true,
       "",
       {}},
      {"UTF-16 LE mark",
       "\xFF\xFE"
       "1\0.\0"
       "5\0 \0"
       "2\0\n\0"
       "3\0 \0"
       "4\0\n\0"
       "5\0 \0"
       "6\0"s,
       three,
       true,
       "",
       {}},
      {"bad line", "1 2\n3 4 5\n", {}, false, "Invalid character 5 in line 2", {}},
      {"NUL",
       "1.5 2\n3 4\n5 6\n\0"
       "7 8\n"s,
       three,
       true,
       "",
       {"NUL character in line 4 ends the text; the rest of the file is not read."}},
      {"cap", cap_file(3501), {}, true, "", {"System error - max. 3500 Punkte werden berücksichtigt."}},
  };
  for (const ReadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const PointFile file = read_points(c.bytes);
    EXPECT_EQ(file.accepted, c.accepted);
    EXPECT_EQ(file.message.substr(0, std::strlen(c.message)), c.message);
    EXPECT_EQ(file.notices, c.notices);
    // One line more than the limit: of 3501 points the first 3500 are kept, and the file is still
    // accepted, with a notice. Only the number is compared here.
    if (std::string(c.name) == "cap") {
      EXPECT_EQ(file.points.size(), 3500u);
      continue;
    }
    ASSERT_EQ(file.points.size(), c.points.size());
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(file.points[i].x, c.points[i].x) << i;
      EXPECT_EQ(file.points[i].y, c.points[i].y) << i;
    }
  }
}

// Where the program ends its run without a result, the library throws its message.
TEST(ReadPoints, ThrowsWhereTheProgramEndsWithoutAResult) {
  // A 1 with 309 zeros is 1e309, beyond the largest double of about 1.8e308. The long line has
  // 1048577 characters, one more than is allowed.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } kCases[] = {
      {"coordinate beyond the double range", "1 2\n1" + std::string(309, '0') + " 4\n", "Gleitkommaüberlauf"},
      {"line too long", std::string((1 << 20) + 1, '1'), "Line 1 is longer than 1048576 characters"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      read_points(c.bytes);
      // Reached only when nothing was thrown; without it a call that returns normally would pass
      // unnoticed.
      ADD_FAILURE() << "no Error";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()).substr(0, std::strlen(c.message)), c.message);
    }
  }
}

// Without a byte-order mark the bytes are characters of the code page: the same byte is a
// different character, and so a different message, in another one.
TEST(ReadPoints, ReadsTextWithoutAMarkInTheCallersCodePage) {
  // Bytes below 128 stand for themselves and 0xC0 to 0xFF for the letters from U+0410 on, so 0xC4
  // becomes U+0414. The bytes between are left at zero and do not occur in the text.
  std::array<char32_t, 256> cyrillic{};
  for (int b = 0; b < 128; ++b) cyrillic[static_cast<std::size_t>(b)] = static_cast<char32_t>(b);
  for (int b = 0xC0; b < 0x100; ++b)
    cyrillic[static_cast<std::size_t>(b)] = static_cast<char32_t>(0x410 + b - 0xC0);
  const std::string bytes = "1 2\n3 \xC4\n";
  // The fixed words take 18 bytes and the character two in UTF-8, hence 20. By default 0xC4 is
  // U+00C4, written C3 84; with the table it is U+0414, written D0 94.
  EXPECT_EQ(read_points(bytes).message.substr(0, 20), "Invalid character \xC3\x84");
  EXPECT_EQ(read_points(bytes, ReadOptions{cyrillic}).message.substr(0, 20), "Invalid character \xD0\x94");
}

// The README shows the examples as they stand in examples/library, which the tests build and run.
TEST(Readme, ShowsTheLibraryExamplesAsTheyAre) {
  const std::string readme = read_file(source_dir() / "README.md");
  const struct {
    const char* file;
    const char* fence;
  } kExamples[] = {{"circle.cpp", "```cpp\n"},
                   {"circle.c", "```c\n"},
                   {"circle.py", "```python\n"},
                   {"CMakeLists.txt", "```cmake\n"}};
  for (const auto& example : kExamples) {
    // The closing fence follows the file's text directly, so an example file has to end with a
    // newline to match the README.
    const std::string block =
        example.fence + read_file(source_dir() / "examples" / "library" / example.file) + "```\n";
    EXPECT_NE(readme.find(block), std::string::npos) << example.file << " is not in the README as it stands";
  }
}

}  // namespace
}  // namespace zirkona::testing
