/*
 * Checks four kinds of text rule as pure string functions, with no files touched: the title cut
 * from a program path, the closing full stop of a message, the folding of a name into an absolute
 * path, and the wording of file errors. Tables drive the first three tests, and each row streams
 * its input so that a failure names the row.
 */
#include "platform/text_rules.h"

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
  // Both kinds of slash end a folder, and folders go before the first full stop is sought:
  // "dir.with.dots/Zk.bin" gives "Zk", not "dir". The first letter keeps its case.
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
  // In UTF-8 "ä" ends in a byte above 127, which must compare as greater than '.', not as a
  // negative char.
  for (const auto& c : cases) EXPECT_EQ(error_box_text(c.message), c.text) << c.message;
}

TEST(AbsolutePath, FoldsDotsAgainstTheWorkingDirectoryWithoutResolvingLinks) {
  const struct {
    const char* cwd;
    const char* name;
    const char* path;
  } cases[] = {
      {"/home/u", "in.txt", "/home/u/in.txt"},
      {"/home/u", "./a/../in.txt", "/home/u/in.txt"},
      {"/home/u", "../../../x", "/x"},
      {"/home/u", "/abs//path/./f", "/abs/path/f"},
      {"/", "f", "/f"},
      {"/home/u", "dir/", "/home/u/dir"},
      {"/home/u", "-name with blanks", "/home/u/-name with blanks"},
  };
  // Surplus ".." steps stop at the root: three of them from /home/u still give "/x".
  for (const auto& c : cases) EXPECT_EQ(absolute_path(c.cwd, c.name), c.path) << c.name;
}

TEST(FileMessages, CarryThePathAndTheSystemTextWithoutItsTrailingFullStops) {
  EXPECT_EQ(file_open_message("/x/in.txt", system_error_text(ENOENT)),
            "Datei /x/in.txt kann nicht geöffnet werden. No such file or directory");
  EXPECT_EQ(file_create_message("/x/out.txt", "Permission denied"),
            "Datei /x/out.txt kann nicht erstellt werden. Permission denied");
  // Numbers without a named error need text too; the assertion also keeps back() off an empty
  // string.
  for (int error = 1; error < 134; ++error) {
    const std::string text = system_error_text(error);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
    EXPECT_NE(text.back(), ' ');
  }
}

}  // namespace
}  // namespace zirkona
