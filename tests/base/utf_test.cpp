#include "base/utf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zirkona {
namespace {

// Every character of `text`, read whole by `decode`.
template <typename Text, typename Decode>
std::u32string read_whole(Text text, Decode decode) {
  std::u32string characters;
  while (!text.empty()) {
    const DecodedCharacter decoded = decode(text);
    characters += decoded.character;
    text.remove_prefix(decoded.length);
  }
  return characters;
}

// Every character of `text`, read a unit at a time as by a reader of pieces.
template <typename Decoder, typename Unit, typename Text>
std::u32string read_streamed(Text text) {
  std::u32string characters;
  Decoder decoder;
  for (const auto c : text) {
    const auto unit = static_cast<Unit>(c);
    DecodeStep step = decoder.take(unit);
    if (step.again) {
      characters += step.character;
      step = decoder.take(unit);
    }
    if (step.done) characters += step.character;
  }
  if (decoder.open()) characters += kReplacementCharacter;
  return characters;
}

struct Utf8Case {
  std::string_view bytes;
  std::u32string_view characters;
};

// One U+FFFD per maximal ill-formed subsequence: the longest start of a well-formed sequence, or
// one byte that starts none.
const Utf8Case kUtf8[] = {
    {"", U""},
    {"A\x7F", U"A\x7F"},
    {std::string_view("\0", 1), std::u32string_view(U"\0", 1)},
    {"\xC3\xA4", U"\u00E4"},
    {"\xDF\xBF", U"\u07FF"},
    {"\xE0\xA0\x80", U"\u0800"},
    {"\xE2\x82\xAC", U"\u20AC"},
    {"\xED\x9F\xBF", U"\uD7FF"},
    {"\xEE\x80\x80", U"\uE000"},
    {"\xEF\xBF\xBD", U"\uFFFD"},
    {"\xF0\x90\x80\x80", U"\U00010000"},
    {"\xF0\x9F\x98\x80", U"\U0001F600"},
    {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
    // Overlong forms: the lead byte C0 or C1 starts nothing; E0 and F0 refuse a low second byte.
    {"\xC0\x80", U"\uFFFD\uFFFD"},
    {"\xC1\xBF", U"\uFFFD\uFFFD"},
    {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},
    {"\xE0\x9F\xBF", U"\uFFFD\uFFFD\uFFFD"},
    {"\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    // Surrogates and code points above U+10FFFF.
    {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
    {"\xED\xBF\xBF", U"\uFFFD\uFFFD\uFFFD"},
    {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"\xF5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"\xFF", U"\uFFFD"},
    // Stray continuation bytes, each on its own.
    {"\x80", U"\uFFFD"},
    {"a\xBF\x80z", U"a\uFFFD\uFFFDz"},
    // Truncated sequences: what began is one U+FFFD, the byte that breaks it starts afresh.
    {"\xC3", U"\uFFFD"},
    {"\xE2\x82", U"\uFFFD"},
    {"\xF0\x9F\x98", U"\uFFFD"},
    {"\xF4\x8F\xBF", U"\uFFFD"},
    {"\xE2\x82"
     "A",
     U"\uFFFDA"},
    {"\xF0\x9F"
     "\xC3\xA4",
     U"\uFFFD\u00E4"},
    {"\xE2\xE2\x82\xAC", U"\uFFFD\u20AC"},
    {"\xC3\x80\x80", U"\u00C0\uFFFD"},
};

TEST(Utf8, DecodesEachCharacterAndEachIllFormedSubsequenceAsOneReplacement) {
  for (const Utf8Case& c : kUtf8) {
    std::string shown;
    for (const char b : c.bytes) shown += std::to_string(static_cast<unsigned char>(b)) + " ";
    EXPECT_EQ(read_whole(c.bytes, decode_utf8), c.characters) << shown;
    EXPECT_EQ((read_streamed<Utf8Decoder, unsigned char>(c.bytes)), c.characters) << shown;
  }
}

TEST(Utf8, TellsAReplacementCharacterOfTheTextFromOneOfTheDecoder) {
  EXPECT_TRUE(decode_utf8("\xEF\xBF\xBD").well_formed);
  EXPECT_TRUE(decode_utf8("\xF4\x8F\xBF\xBF").well_formed);
  EXPECT_FALSE(decode_utf8("\xC0\x80").well_formed);
  EXPECT_FALSE(decode_utf8("\xE2\x82").well_formed);
  EXPECT_EQ(decode_utf8("\xE2\x82").length, 2u);
}

struct Utf16Case {
  std::u16string_view units;
  std::u32string_view characters;
};

const Utf16Case kUtf16[] = {
    {u"", U""},
    {u"A\u00E4\uFFFF", U"A\u00E4\uFFFF"},
    {std::u16string_view(u"\0", 1), std::u32string_view(U"\0", 1)},
    {u"\xD800\xDC00", U"\U00010000"},
    {u"\xD83D\xDE00", U"\U0001F600"},
    {u"\xDBFF\xDFFF", U"\U0010FFFF"},
    // Lone surrogates: a high one before anything but a low one, a high one at the end, a low one.
    {u"\xD800"
     u"A",
     U"\uFFFDA"},
    {u"\xDBFF", U"\uFFFD"},
    {u"\xDC00", U"\uFFFD"},
    {u"\xDC00\xD800", U"\uFFFD\uFFFD"},
    {u"\xD800\xD800\xDC00", U"\uFFFD\U00010000"},
};

TEST(Utf16, DecodesSurrogatePairsAndEachLoneSurrogateAsOneReplacement) {
  for (const Utf16Case& c : kUtf16) {
    std::string shown;
    for (const char16_t unit : c.units) shown += std::to_string(unit) + " ";
    EXPECT_EQ(read_whole(c.units, decode_utf16), c.characters) << shown;
    EXPECT_EQ((read_streamed<Utf16Decoder, char16_t>(c.units)), c.characters) << shown;
  }
}

struct EncodingCase {
  char32_t character;
  std::string_view utf8;
  std::u16string_view utf16;
};

// The boundaries of each length in both encodings.
const EncodingCase kEncodings[] = {
    {0x7F, "\x7F", u"\x7F"},
    {0x80, "\xC2\x80", u"\x80"},
    {0x7FF, "\xDF\xBF", u"\u07FF"},
    {0x800, "\xE0\xA0\x80", u"\u0800"},
    {0xFFFF, "\xEF\xBF\xBF", u"\uFFFF"},
    {0x10000, "\xF0\x90\x80\x80", u"\xD800\xDC00"},
    {0x10FFFF, "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
};

TEST(UtfEncoding, WritesEachLengthAndConvertsBothWays) {
  for (const EncodingCase& c : kEncodings) {
    std::string utf8;
    append_utf8(utf8, c.character);
    EXPECT_EQ(utf8, c.utf8) << static_cast<std::uint32_t>(c.character);
    std::u16string utf16;
    append_utf16(utf16, c.character);
    EXPECT_EQ(utf16, c.utf16) << static_cast<std::uint32_t>(c.character);
    EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << static_cast<std::uint32_t>(c.character);
    EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8) << static_cast<std::uint32_t>(c.character);
  }
}

TEST(UtfEncoding, ConvertsIllFormedTextWithOneReplacementPerFault) {
  EXPECT_EQ(utf8_to_utf16("a\xC0\x80\xE2\x82"
                          "b"),
            u"a\uFFFD\uFFFD\uFFFDb");
  EXPECT_EQ(utf16_to_utf8(u"a\xDC00\xD800"
                          u"b"),
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace zirkona
