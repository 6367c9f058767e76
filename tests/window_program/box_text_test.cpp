// The lines a box draws: breaks, tabs, characters taken as they stand, wrapping and the cut.
#include "platform/window/box_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zirkona {
namespace {

// Every character is 10 pixels wide, blanks and the ellipsis included.
int ten_per_character(std::string_view text) {
  // Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "geöffnet"
  // has nine bytes but eight characters, so it measures 80, and the three-byte ellipsis measures
  // 10.
  int count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return 10 * count;
}

// max_width is in the pixels of ten_per_character, so 70 holds seven characters; name only labels
// a failure.
struct LayoutCase {
  const char* name;
  const char* text;
  int max_width;
  std::size_t max_lines;
  std::vector<std::string> lines;
};

// One row per line reads as a table.
// clang-format off
const LayoutCase kLayouts[] = {
    {"a CR breaks the line", "Invalid character ; in line 2\r1;2\rCorrect and try again", 1000, 10,
     {"Invalid character ; in line 2", "1;2", "Correct and try again"}},
    {"LF and CR LF break once each", "a\nb\r\nc", 1000, 10, {"a", "b", "c"}},
    {"two CRs leave an empty line", "a\r\rb", 1000, 10, {"a", "", "b"}},
    {"a final break adds no line", "a\r", 1000, 10, {"a"}},
    {"an empty text is one empty line", "", 1000, 10, {""}},
    {"symbols, shortcuts and formats stand as they are", "@-> &File 100% %s @@", 1000, 10,
     {"@-> &File 100% %s @@"}},
    {"umlauts are one character each", "geöffnet", 80, 10, {"geöffnet"}},
    {"a tab reaches the next multiple of eight", "a\tb\r12345678\tc", 1000, 10, {"a       b", "12345678        c"}},
    {"wraps after the last blank that fits", "one two three", 70, 10, {"one two", "three"}},
    {"the blank at the break is not drawn", "abcd efgh", 40, 10, {"abcd", "efgh"}},
    {"a word longer than the line breaks between characters", "abcdefghij", 40, 10, {"abcd", "efgh", "ij"}},
    {"a long line wraps whole characters", "äöüäöü", 40, 10, {"äöüä", "öü"}},
    {"past the last line the text is cut with an ellipsis", "1\r2\r3\r4", 1000, 2, {"1", "2…"}},
    {"the ellipsis takes the room of the last characters", "abcd\refgh\rijkl", 40, 2, {"abcd", "efg…"}},
    {"a text that just fits is not cut", "1\r2", 1000, 2, {"1", "2"}},
};
// clang-format on

TEST(BoxText, LinesAsABoxDrawsThem) {
  for (const auto& row : kLayouts) {
    EXPECT_EQ(box_lines(row.text, ten_per_character, row.max_width, row.max_lines), row.lines) << row.name;
  }
}

TEST(BoxText, AHugeLineIsMeasuredOnlyAsFarAsTheBoxReaches) {
  const std::string line(50'000'000, 'x');
  std::size_t measured = 0;
  // Adds up the bytes of every text handed over for measuring, so repeated measuring of the same
  // stretch counts each time.
  const TextWidth counting = [&](std::string_view text) {
    measured += text.size();
    return ten_per_character(text);
  };
  const auto lines = box_lines("Invalid character x in line 1\r" + line, counting, 1000, 40);
  // The first line and 39 pieces of the long one fill the 40 lines allowed.
  ASSERT_EQ(lines.size(), 40u);
  // 1000 pixels hold 100 characters of 10. The last line gives up one of them to make room for the
  // ellipsis, leaving 99.
  EXPECT_EQ(lines[1], std::string(100, 'x'));
  EXPECT_EQ(lines.back(), std::string(99, 'x') + "…");
  // About 4,000 characters are drawn, so the bound leaves room for measuring pieces repeatedly,
  // yet a single pass over the 50 million would exceed it.
  EXPECT_LT(measured, 100'000u) << "the rest of the line must not be measured";
}

}  // namespace
}  // namespace zirkona
