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

}  // namespace
}  // namespace zirkona
