#include "base/text_rules.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zirkona {
namespace {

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
      {"zirkona", "zirkona"},
      {".hidden", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(application_title(c.path), c.title) << c.path;
}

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
    std::string text;
    std::string shown;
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
  };
  for (const auto& c : cases) EXPECT_EQ(for_terminal(c.text), c.shown) << c.what;
}

TEST(TerminalText, TheOutOfMemoryTextIsTheErrorBoxText) {
  EXPECT_EQ(kOutOfMemoryBoxText, error_box_text("Zu wenig Arbeitsspeicher"));
  // Made character by character, the title is the one the platform makes.
  for (const char* path : {"POINTS.V2.EXE", "/usr/bin/ZirKona", "", ".x"}) {
    std::string title;
    const std::string_view name = application_title_name(path);
    for (std::size_t i = 0; i < name.size(); ++i) title += application_title_character(name[i], i == 0);
    EXPECT_EQ(title, application_title(path)) << path;
  }
}

}  // namespace
}  // namespace zirkona
