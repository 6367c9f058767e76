#include "platform/posix/posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/text_rules.h"
#include "support/process.h"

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
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
    EXPECT_NE(text.back(), ' ');
  }
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// An ASCII separator is taken from the numeric category alone; any other is decoded in the
// locale's character set.
TEST(DecimalSeparator, IsTheNumericLocalesOwnCharacter) {
  testing::TempDir dir;
  const std::string localedef = testing::find_program("localedef");
  if (localedef.empty()) GTEST_SKIP() << "no localedef";
  for (const char* source : {"de_DE", "ps_AF"}) {
    const auto made = testing::run_process(
        localedef, {"-i", source, "-f", "UTF-8", (dir / (std::string(source) + ".UTF-8")).string()},
        dir.path());
    if (made.exit_status != 0) GTEST_SKIP() << "localedef " << source << " failed: " << made.err;
  }
  struct SeparatorCase {
    const char* locale;
    char32_t separator;
  };
  const SeparatorCase kCases[] = {
      {"de_DE.UTF-8", U','},
      {"ps_AF.UTF-8", U'\u066B'},  // two bytes in UTF-8
      {"C", U'.'},
      {"xx_NOWHERE.UTF-8", U'.'},  // not installed
  };
  const ScopedVariable path("LOCPATH", dir.path().string());
  for (const SeparatorCase& c : kCases) {
    SCOPED_TRACE(c.locale);
    const ScopedVariable all("LC_ALL", c.locale);
    EXPECT_EQ(static_cast<std::uint32_t>(read_decimal_separator()), static_cast<std::uint32_t>(c.separator));
  }
}

}  // namespace
}  // namespace zirkona
