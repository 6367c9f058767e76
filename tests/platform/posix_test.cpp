/*
 * Checks the POSIX helpers for path folding and German file error messages against fixed expected
 * strings. The path cases are plain text work on a given working directory: surplus ".." steps
 * stop at the root, so "../../../x" from "/home/u" becomes "/x".
 */
#include "platform/posix/posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "base/text_rules.h"

namespace zirkona {
namespace {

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
  for (const auto& c : cases) EXPECT_EQ(absolute_path(c.cwd, c.name), c.path) << c.name;
}

TEST(FileMessages, CarryThePathAndTheSystemTextWithoutItsTrailingFullStops) {
  EXPECT_EQ(file_open_message("/x/in.txt", system_error_text(ENOENT)),
            "Datei /x/in.txt kann nicht geöffnet werden. No such file or directory");
  EXPECT_EQ(file_create_message("/x/out.txt", "Permission denied"),
            "Datei /x/out.txt kann nicht erstellt werden. Permission denied");
  for (int error = 1; error < 134; ++error) {
    const std::string text = system_error_text(error);
    // Stops the test at an empty text, because back() on an empty string is undefined. Unknown
    // error numbers must therefore give some text too.
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
    EXPECT_NE(text.back(), ' ');
  }
}

}  // namespace
}  // namespace zirkona
