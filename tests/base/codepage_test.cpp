/*
 * Exercises the conversions between bytes, Unicode characters and UTF-8, through the free
 * functions and through CodePage objects. A byte without a character decodes to the code point of
 * its own number, which keeps all 256 bytes reversible. A character without a byte becomes a
 * single '?' and is lost.
 */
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
}

TEST(AnsiCodePage, ConvertsUtf8BackWithAQuestionMarkForWhatItLacks) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(utf8_to_ansi(ansi_to_utf8(all)), all);
  // One '?' stands for a whole character, not for each of its UTF-8 bytes: two bytes here, then
  // four. The literal is split because \xAB would otherwise take the 5 as a further hex digit.
  EXPECT_EQ(utf8_to_ansi("1\xD9\xAB"
                         "5 \xF0\x9F\x98\x80."),
            "1?5 ?.");  // U+066B, U+1F600
}

TEST(CodePage, AnyTableRoundTripsItsBytesAndLacksEverythingElse) {
  const CodePage w1252 = CodePage::windows_1252();
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(w1252.to_unicode(static_cast<unsigned char>(byte)),
              ansi_to_unicode(static_cast<unsigned char>(byte)));
  }
  // A Cyrillic table as a Windows system would give it: C0 to FF are А to я, 98 is unassigned.
  std::array<char32_t, 256> characters{};
  // Entries left at zero, 80 to BF here, count as unassigned.
  for (unsigned byte = 0; byte < 0x80; ++byte) characters[byte] = byte;
  for (unsigned byte = 0xC0; byte < 0x100; ++byte) characters[byte] = 0x0410 + (byte - 0xC0);
  const CodePage cyrillic(characters);
  EXPECT_EQ(cyrillic.to_unicode(0xC0), U'\u0410');
  EXPECT_EQ(cyrillic.to_unicode(0x98), U'\u0098');
  EXPECT_EQ(cyrillic.from_utf8("\xD0\x90 \xD1\x8F,\xC3\xA4"), "\xC0 \xFF,?");  // А я , ä
  EXPECT_EQ(cyrillic.to_utf8("\xC0\xFF"), "\xD0\x90\xD1\x8F");
  // U+0098 finds its byte here because 98 is unassigned; U+0080 above gives '?' because
  // Windows-1252 assigns 80 to the euro sign.
  EXPECT_EQ(cyrillic.from_unicode(U'\u0098'), 0x98);
}

}  // namespace
}  // namespace zirkona
