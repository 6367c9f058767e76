#include "base/split_command_line.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(split_command_line(u"zirkona \"Maße x.txt\" \u0442\U0001F600.txt"),
            (std::vector<std::string>{"Maße x.txt", "\xD1\x82\xF0\x9F\x98\x80.txt"}));
  // An unpaired surrogate cannot be UTF-8.
  const char16_t lone[] = {u'z', u' ', 0xD800, u'a', 0};
  EXPECT_EQ(split_command_line(std::u16string_view(lone)), std::vector<std::string>{"\uFFFDa"});
}

}  // namespace
}  // namespace zirkona
