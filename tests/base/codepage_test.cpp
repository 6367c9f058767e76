#include "base/codepage.h"

#include <gtest/gtest.h>

namespace zirkona {
namespace {

TEST(AnsiCodePage, EveryByteDecodesAndEncodesBackToItself) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(unicode_to_ansi(ansi_to_unicode(static_cast<unsigned char>(byte))), byte) << byte;
  }
}

TEST(AnsiCodePage, MapsTheWindowsCharactersAndReplacesTheRest) {
  EXPECT_EQ(ansi_to_unicode(0x80), U'\u20AC');
  EXPECT_EQ(ansi_to_unicode(0x9F), U'\u0178');
  EXPECT_EQ(ansi_to_unicode(0xE4), U'ä');
  for (const unsigned char unassigned : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    EXPECT_EQ(ansi_to_unicode(unassigned), static_cast<char32_t>(unassigned));
  }
  EXPECT_EQ(unicode_to_ansi(U'\u0080'), '?');  // a control character whose byte is the euro sign
  EXPECT_EQ(unicode_to_ansi(U'\u0100'), '?');
  EXPECT_EQ(unicode_to_ansi(U'\uFFFD'), '?');
  EXPECT_EQ(unicode_to_ansi(U'\U0001F600'), '?');
}

TEST(AnsiCodePage, ConvertsToUtf8ForTheTerminal) {
  EXPECT_EQ(ansi_to_utf8("a\xE4\x80;"), "a\xC3\xA4\xE2\x82\xAC;");
  std::string four;
  append_utf8(four, U'\U0001F600');
  EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

TEST(AnsiCodePage, ConvertsUtf8BackWithAQuestionMarkForWhatItLacks) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(utf8_to_ansi(ansi_to_utf8(all)), all);
  EXPECT_EQ(utf8_to_ansi("1\xD9\xAB" "5 \xF0\x9F\x98\x80."), "1?5 ?.");  // U+066B, U+1F600
}

}  // namespace
}  // namespace zirkona
