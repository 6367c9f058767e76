/*
 * Table-driven checks of the text rules for titles, error boxes and terminal output. The title
 * tests cut a path to a name and fix its case, once from the whole path and once character by
 * character, and both ways must agree. The terminal tests compare for_terminal with written-out
 * results, then run it over a generated set of byte sequences. There two helpers judge the output
 * without the code under test: plain_utf8 decides whether it is harmless to show, and unescaped
 * turns it back into the input.
 */
#include "base/text_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf.h"

namespace zirkona {
namespace {

// The first character keeps its case, so "zirkona" stays as it is while "ZIRKONA" becomes
// "Zirkona". Full stops in folder names do not count, and a name that begins with one gives an
// empty title.
TEST(ApplicationTitle, TakesTheFileNameUpToItsFirstFullStopWithTheRestInLowerCase) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"POINTS.V2.EXE", "Points"},
      {"/usr/local/bin/zirkona", "zirkona"},
      {"./build/ZIRKONA", "Zirkona"},
      {"C:\\Tools\\ZIRKONA.EXE", "Zirkona"},
      {"dir.with.dots/Zk.bin", "Zk"},
      {"C:\\Zeichen\\\xC3\x84RGER.\xC3\x9C.exe", "\xC3\x84rger"},
      {"zirkona", "zirkona"},
      {".hidden", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(application_title(c.path), c.title) << c.path;
    // A UTF-16 path, as the Win32 backend has it, is cut at the same places.
    const std::u16string wide = utf8_to_utf16(c.path);
    EXPECT_EQ(application_title_name(std::u16string_view(wide)),
              utf8_to_utf16(application_title_name(c.path)))
        << c.path;
  }
}

// The last byte decides, compared with 46, the code of the full stop. The final byte of "ä" is
// 0xA4, so it must count as 164 and not as a negative char.
TEST(ErrorBoxText, AppendsAFullStopAfterACharacterAboveIt) {
  const struct {
    const char* message;
    const char* text;
  } cases[] = {
      {"Gleitkommaüberlauf", "Gleitkommaüberlauf."},
      {"Ende.", "Ende."},
      {"Frage?", "Frage?."},  // '?' is 63
      {"Liste,", "Liste,"},   // ',' is 44
      {"Pfad/", "Pfad/."},    // '/' is 47, the first code above the full stop
      {"Klammer)", "Klammer)"},
      {"Umlaut ä", "Umlaut ä."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(error_box_text(c.message), c.text) << c.message;
}

TEST(TerminalText, ControlCharactersAndBrokenBytesBecomeVisibleAndCrBreaksTheLine) {
  const struct {
    const char* what;
    // A std::string, because one row holds a NUL that a plain C string would end at.
    std::string text;
    std::string shown;
    // Rows that give no fourth value run with CR as a line break.
    CarriageReturn cr = CarriageReturn::LineBreak;
  } cases[] = {
      {"plain text", "Datei /a b.txt", "Datei /a b.txt"},
      {"the line breaks of messages", "one\rtwo\r", "one\ntwo\n"},
      {"a TAB, which looks like a blank", "Invalid character \t in line 1",
       "Invalid character \\t in line 1"},
      {"a title sequence", "\x1B]0;owned\x07", "\\033]0;owned\\a"},
      {"clearing the screen", "\x1B[2J", "\\033[2J"},
      {"the other C escapes", "\b\v\f\n", "\\b\\v\\f\\n"},
      {"other controls and DEL", std::string("\x01\x1F\x7F\0x", 5), "\\001\\037\\177\\000x"},
      {"a backslash, so that escapes cannot be faked", "C:\\x", "C:\\\\x"},
      {"UTF-8 letters stay",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a C1 control (CSI) in UTF-8",
       "a\xC2\x9B"
       "2Jb",
       "a\\302\\2332Jb"},
      {"the first character after the C1 range", "\xC2\xA0", "\xC2\xA0"},
      {"a lone C1 byte, as a Latin-1 name has it",
       "\x9B"
       "2J",
       "\\2332J"},
      {"bytes of no UTF-8 sequence", "\xFF\xFE \xE9t\xE9", "\\377\\376 \\351t\\351"},
      {"a sequence cut short", "x\xE2\x82", "x\\342\\202"},
      {"an overlong form and a surrogate", "\xC0\xAF \xED\xA0\x80", "\\300\\257 \\355\\240\\200"},
      {"a CR of data, as a file name in an error box has it", "a\rzirkona: b\n", "a\\rzirkona: b\\n",
       CarriageReturn::Data},
  };
  for (const auto& c : cases) EXPECT_EQ(for_terminal(c.text, c.cr), c.shown) << c.what;
}

// Whether `text` is well-formed UTF-8 without C1 control characters, decoded here on its own.
bool plain_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The number of continuation bytes the lead byte calls for; 4 marks 0x80 to 0xBF, which cannot
    // start a character.
    const std::size_t more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 4;
    if (more == 4 || i + more >= text.size()) return false;
    // The mask keeps the payload bits of the lead byte. For E2 82 AC it is 0x0F, so the code grows
    // from 2 to 0x82 to 0x20AC.
    char32_t code = more == 0 ? lead : lead & (0x3F >> more);
    for (std::size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // The smallest code that needs this length; anything lower is an overlong form, such as C0 AF
    // for 0x2F.
    const char32_t least = more == 0 ? 0 : more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        (code >= 0x80 && code <= 0x9F))
      return false;
    i += more + 1;
  }
  return true;
}

// The text back from what the terminal shows: the escapes undone, and an LF the CR it came from.
std::string unescaped(std::string_view shown) {
  std::string text;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // A line feed of the text is shown as an escape, so a bare one can only stand for a CR.
    if (shown[i] == '\n') {
      text += '\r';
    } else if (shown[i] != '\\') {
      text += shown[i];
    } else if (const std::size_t letter = std::string_view("abtnvfr\\").find(shown[i + 1]);
               letter != std::string_view::npos) {
      // Both strings list the escapes in the same order, so the index found in one picks the byte
      // in the other.
      text += "\a\b\t\n\v\f\r\\"[letter];
      ++i;
    } else {
      // Three octal digits make one byte: \302 gives 3 * 64 + 0 * 8 + 2 = 194, which is 0xC2.
      text += static_cast<char>((shown[i + 1] - '0') * 64 + (shown[i + 2] - '0') * 8 + (shown[i + 3] - '0'));
      i += 3;
    }
  }
  return text;
}

// Beside the table: every byte alone and after each lead byte, and a few texts, must reach the
// terminal as plain text without controls, and be told back from it exactly.
TEST(TerminalText, WhatTheTerminalShowsIsPlainAndTellsTheTextBack) {
  std::vector<std::string> texts = {"Datei /tmp/a\rzirkona: fake", "\xE2\x82\xAC\xF0\x9F\x98\x80\\033",
                                    "\xF4\x8F\xBF\xBF\xF4\x90\x80\x80", "\xEF\xBF\xBD\xED\x9F\xBF"};
  for (int byte = 0; byte < 256; ++byte) {
    texts.push_back(std::string(1, static_cast<char>(byte)) + "x");
    // These leads border on the special ranges: C2 on the C1 controls, E0 and F0 on overlong
    // forms, ED on surrogates, F4 on codes above U+10FFFF.
    for (const char lead : {'\xC2', '\xE0', '\xED', '\xF0', '\xF4'})
      texts.push_back(std::string(1, lead) + static_cast<char>(byte) + "\x80\x80");
  }
  for (const std::string& text : texts) {
    const std::string shown = for_terminal(text);
    EXPECT_TRUE(plain_utf8(shown)) << shown;
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](char c) {
      // Where char is signed, bytes above 127 are negative; the test for c >= 0 keeps them from
      // counting as controls.
      return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7F;
    })) << shown;
    // Getting the exact text back proves that no two of these texts look alike on the terminal.
    EXPECT_EQ(unescaped(shown), text) << shown;
    // With every CR as data, no line break is left.
    const std::string as_data = for_terminal(text, CarriageReturn::Data);
    EXPECT_EQ(as_data.find('\n'), std::string::npos) << as_data;
    EXPECT_EQ(unescaped(as_data), text) << as_data;
  }
}

TEST(TerminalText, TheOutOfMemoryTextIsTheErrorBoxText) {
  EXPECT_EQ(kOutOfMemoryBoxText, error_box_text("Zu wenig Arbeitsspeicher"));
  // Made character by character, the title is the one the platform makes.
  for (const char* path : {"POINTS.V2.EXE", "/usr/bin/ZirKona", "", ".x"}) {
    std::string title;
    const std::string_view name = application_title_name(path);
    // The flag marks the first character, the one whose case is kept. An empty name skips the loop
    // and leaves the title empty.
    for (std::size_t i = 0; i < name.size(); ++i) title += application_title_character(name[i], i == 0);
    EXPECT_EQ(title, application_title(path)) << path;
  }
}

}  // namespace
}  // namespace zirkona
