// Reading and reporting in a code page of more bytes per character, through a stand-in for the
// system's conversion: a double-byte code page made for the test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/utf.h"
#include "input/parser.h"
#include "input/reader.h"
#include "support/memory_source.h"

namespace zirkona {
namespace {

// Bytes 81 to 9F lead a pair with a second byte 40 to FC (U+4E00 on, a pair each); A1 to DF are
// single characters (U+FF61 on). A lead byte without its second byte becomes U+30FB, as the
// system's conversions give a default character there; other bytes are themselves.
class TestDoubleByte final : public MultiByteConversion {
 public:
  static constexpr char32_t kDefault = 0x30FB;

  std::string to_utf8(std::string_view bytes) const override {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (is_lead(byte)) {
        const bool paired = i + 1 < bytes.size() && is_second(static_cast<unsigned char>(bytes[i + 1]));
        append_utf8(out, paired
                             ? 0x4E00 + (byte - 0x81) * 0xBD + (static_cast<unsigned char>(bytes[++i]) - 0x40)
                             : kDefault);
      } else {
        append_utf8(out, byte >= 0xA1 && byte <= 0xDF ? 0xFF61 + (byte - 0xA1) : byte);
      }
    }
    return out;
  }

  std::string from_utf8(std::string_view utf8) const override {
    std::string out;
    for (const char32_t ch : utf8_to_utf32(utf8)) {
      if (ch < 0x80) {
        out += static_cast<char>(ch);
      } else if (ch >= 0xFF61 && ch <= 0xFF61 + (0xDF - 0xA1)) {
        out += static_cast<char>(0xA1 + (ch - 0xFF61));
      } else if (ch >= 0x4E00 && ch < 0x4E00 + 31 * 0xBD) {
        out += static_cast<char>(0x81 + (ch - 0x4E00) / 0xBD);
        out += static_cast<char>(0x40 + (ch - 0x4E00) % 0xBD);
      } else if (ch == kDefault) {
        out += "\x81\x45";  // the default character has a pair of its own
      } else {
        out += '?';
      }
    }
    return out;
  }

  std::size_t character_size(std::string_view bytes) const override {
    return is_lead(static_cast<unsigned char>(bytes[0])) && bytes.size() > 1 ? 2 : 1;
  }

 private:
  static bool is_lead(unsigned char byte) { return byte >= 0x81 && byte <= 0x9F; }
  static bool is_second(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC; }
  static std::u32string utf8_to_utf32(std::string_view utf8) {
    std::u32string text;
    while (!utf8.empty()) {
      const DecodedCharacter decoded = decode_utf8(utf8);
      text += decoded.character;
      utf8.remove_prefix(decoded.length);
    }
    return text;
  }
};

CodePage test_page() { return CodePage(std::make_shared<TestDoubleByte>()); }

std::vector<std::string> lines_of(const LoadedLines& loaded) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < loaded.lines.size(); ++i) lines.emplace_back(loaded.lines[i]);
  return lines;
}

TEST(MultiByteCodePage, LinesAreCutAtTheirEndsFirstAndThenPassThroughTheConversion) {
  const CodePage page = test_page();
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> lines;
    std::int64_t nul_line;
  } cases[] = {
      {"pairs and single bytes", "1 2\x88\x41\xB1\r\n3 4\n", {"1 2\x88\x41\xB1", "3 4"}, 0},
      // A lead byte before a line end leads nothing: the line end stays one, and the byte is the
      // default character.
      {"a lead byte at a line end", "1 \x88\r\n2 3\x88", {"1 \x81\x45", "2 3\x81\x45"}, 0},
      {"a lead byte before a NUL", std::string("1 \x88") + '\0' + "\x41 2\n", {"1 \x81\x45"}, 1},
      {"a pair whose second byte is a letter", "5 \x81\x61\r9 9", {"5 \x81\x61", "9 9"}, 0},
      // A byte-order mark: the characters the code page has become its pairs, the others '?'.
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF"
       "1 \xE4\xB8\x80\xEF\xBD\xA1\xC3\xA4\n",
       {"1 \x81\x40\xA1?"},
       0},
  };
  for (const auto& c : cases) {
    const LoadedLines whole = decode_lines(c.file, page);
    EXPECT_EQ(lines_of(whole), c.lines) << c.name;
    EXPECT_EQ(whole.nul_line, c.nul_line) << c.name;
    for (const std::size_t chunk : {1, 2, 3, 4096}) {
      testing::MemorySource source(c.file, chunk);
      const LoadedLines streamed = load_lines(source, page, chunk);
      EXPECT_EQ(lines_of(streamed), c.lines) << c.name << ", read " << chunk << " bytes at a time";
      EXPECT_EQ(streamed.nul_line, c.nul_line) << c.name << ", read " << chunk << " bytes at a time";
    }
  }
}

TEST(MultiByteCodePage, TheLineCapCountsLinesNotCharacters) {
  std::string file;
  for (int i = 0; i < 3501; ++i) file += "1 \x88\x41\n";
  testing::MemorySource source(file);
  const LoadedLines loaded = load_lines(source, test_page());
  EXPECT_TRUE(loaded.capped);
  ASSERT_EQ(loaded.lines.size(), 3500u);
  EXPECT_EQ(loaded.lines[3499], "1 \x88\x41");
}

TEST(MultiByteCodePage, TheInvalidCharacterIsShownWholeAsTheCodePageGivesIt) {
  const CodePage page = test_page();
  const struct {
    std::string line;
    std::string shown;  // UTF-8
    std::string scanned;
  } cases[] = {
      {"1 2\x88\x41", "\xE5\x8C\xAC", "1 2\xE5\x8C\xAC"},  // a pair: one character of three UTF-8 bytes
      {"1 2\xB1x", "\xEF\xBD\xB1", "1 2\xEF\xBD\xB1x"},    // a single byte above ASCII
      {"\x81\x61 2", "\xE4\xB8\xA1", "\xE4\xB8\xA1 2"},    // a pair whose second byte is a letter
      {"1  2 ;", ";", "1 2;"},
  };
  for (const auto& c : cases) {
    LineList lines{c.line};
    std::vector<TRealPoint> points;
    std::int64_t count = 0;
    std::string errmsg;
    EXPECT_FALSE(parse_points(lines, points, count, errmsg, page)) << c.line;
    EXPECT_EQ(errmsg,
              "Invalid character " + c.shown + " in line 1\r" + c.scanned + "\rCorrect and try again");
  }
}

}  // namespace
}  // namespace zirkona
