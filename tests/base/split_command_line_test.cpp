#include "base/split_command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zirkona {
namespace {

struct SplitCase {
  const char* line;
  std::vector<std::string> parameters;
};

const SplitCase kSplits[] = {
    // Separators: blanks, tabs and every control character, in runs.
    {"zirkona in.txt out.txt", {"in.txt", "out.txt"}},
    {"  zirkona \t in.txt\x01\x1F out.txt \r\n", {"in.txt", "out.txt"}},
    {"zirkona", {}},
    {"", {}},
    {"zirkona a b c", {"a", "b", "c"}},
    // Quoted stretches keep their blanks and lose their quotes, and join what touches them.
    {"zirkona \"my points.txt\" \"my result.txt\"", {"my points.txt", "my result.txt"}},
    {"zirkona x\"y z\"w", {"xy zw"}},
    {"zirkona \"a\"\"b\" c", {"ab", "c"}},
    {"zirkona dir\\\"sub dir\"\\in.txt out", {"dir\\sub dir\\in.txt", "out"}},
    {"\"C:\\Program Files\\zirkona.exe\" in out", {"in", "out"}},
    // No escapes: a backslash is an ordinary character, also before a quote.
    {"zirkona a\\\"b c\" d", {"a\\b c", "d"}},
    {"zirkona C:\\dir\\ out", {"C:\\dir\\", "out"}},
    // An unclosed quote takes the rest of the line.
    {"zirkona in \"out file   ", {"in", "out file   "}},
    {"zirkona \"in out", {"in out"}},
    // A pair of quotes where a parameter would begin is skipped like a separator.
    {"zirkona \"\" in.txt out.txt", {"in.txt", "out.txt"}},
    {"zirkona \"\"\"\" in.txt", {"in.txt"}},
    {"zirkona \"\"in.txt", {"in.txt"}},
    {"\"\"zirkona in out", {"in", "out"}},
    // The count stops at the first empty parameter: a lone quote at the end is one.
    {"zirkona in \"", {"in"}},
    {"zirkona in \"\"\"", {"in"}},
    // Blanks inside quotes make a parameter that is not empty.
    {"zirkona \" \" out", {" ", "out"}},
    // Characters above 127 belong to parameters; a NUL ends the line.
    {"zirkona Maß.txt \xD1\x82.txt", {"Maß.txt", "\xD1\x82.txt"}},
};

TEST(SplitCommandLine, FollowsTheFourRules) {
  for (const auto& c : kSplits) {
    EXPECT_EQ(split_command_line(std::string_view(c.line)), c.parameters) << c.line;
  }
}

TEST(SplitCommandLine, ANulInsideTheLineEndsIt) {
  EXPECT_EQ(split_command_line(std::string_view("zirkona a\0b c", 13)), std::vector<std::string>{"a"});
  EXPECT_EQ(split_command_line(std::u16string_view(u"zirkona a\0b c", 13)), std::vector<std::string>{"a"});
}

TEST(SplitCommandLine, TheWideLineGivesUtf8Parameters) {
  const struct {
    const char* what;
    std::u16string line;
    std::vector<std::string> parameters;
  } cases[] = {
      {"letters of two, three and four bytes",
       u"zirkona \"Maße x.txt\" \u0442\U0001F600.txt",
       {"Maße x.txt", "\xD1\x82\xF0\x9F\x98\x80.txt"}},
      // An unpaired surrogate cannot be UTF-8.
      {"an unpaired high surrogate", {u'z', u' ', 0xD800, u'a'}, {"\uFFFDa"}},
      {"an unpaired low surrogate at the end", {u'z', u' ', u'a', 0xDC00}, {"a\uFFFD"}},
      {"the last pair, U+10FFFF", {u'z', u' ', 0xDBFF, 0xDFFF}, {"\xF4\x8F\xBF\xBF"}},
      {"the first pair, U+10000", {u'z', u' ', 0xD800, 0xDC00}, {"\xF0\x90\x80\x80"}},
      {"a low surrogate before a high one", {u'z', u' ', 0xDC00, 0xD800}, {"\uFFFD\uFFFD"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(split_command_line(std::u16string_view(c.line)), c.parameters) << c.what;
}

// Beside the table: parameters that the rules must give back as they are, whatever their
// characters, once each is quoted, or left bare where it holds no separator and no quote, and
// joined by separators of every kind.
TEST(SplitCommandLine, QuotedParametersComeBackAsTheyWere) {
  const std::vector<std::vector<std::string>> lists = {
      {"in.txt", "out.txt"},
      {" ", "\t", "a b\tc"},
      {"C:\\dir\\", "\\\\server\\share x\\"},
      {"-", "--", "x"},
      {"Ma\xC3\x9F", "\xF0\x9F\x98\x80", "\x01\x1F"},
  };
  const std::string separators[] = {" ", "\t", "\x01 \x1F", "\"\" "};
  for (const auto& list : lists) {
    for (const std::string& separator : separators) {
      std::string quoted = "zirkona";
      std::string bare = "zirkona";
      bool bare_possible = true;
      for (const std::string& parameter : list) {
        quoted += separator + "\"" + parameter + "\"";
        bare += separator + parameter;
        bare_possible =
            bare_possible && !parameter.empty() &&
            std::none_of(parameter.begin(), parameter.end(), [](char c) { return c >= 1 && c <= ' '; });
      }
      EXPECT_EQ(split_command_line(std::string_view(quoted)), list) << quoted;
      if (bare_possible) {
        EXPECT_EQ(split_command_line(std::string_view(bare)), list) << bare;
      }
    }
  }
}

}  // namespace
}  // namespace zirkona
