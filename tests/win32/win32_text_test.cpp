// The Win32 texts: titles, error texts, full paths and the ANSI code page.
#include "platform/win32/win32_text.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace zirkona::win32 {
namespace {

TEST(Win32Title, IsTheFileNameUpToItsFirstFullStopWithTheRestInLowerCase) {
  const struct {
    const wchar_t* path;
    const char* title;
  } cases[] = {
      {L"C:\\Tools\\POINTS.V2.EXE", "Points"},
      {L"Z:\\build\\zirkona.exe", "zirkona"},
      {L"C:\\Dir.With.Dots\\ZIRKONA", "Zirkona"},
      {L"C:\\\u00C4RGER.EXE", "\u00C4rger"},  // letters beyond ASCII are lowered too
      {L"C:\\Z\u00C4HLER.exe", "Z\u00E4hler"},
  };
  for (const auto& c : cases) EXPECT_EQ(application_title_of(c.path), c.title) << to_utf8(c.path);
}

TEST(Win32ErrorText, IsTheSystemsTextWithoutTrailingFullStopsBlanksAndLineEnds) {
  const std::string text = system_error_text(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_GT(static_cast<unsigned char>(text.back()), ' ');
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // A code with no text still says something.
  EXPECT_EQ(system_error_text(0x2FFFFFFF), "System error 805306367");
}

TEST(Win32FullPath, FoldsTheNameIntoTheWorkingFolder) {
  wchar_t folder[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, folder);
  std::string base = to_utf8(folder);
  if (base.back() != '\\') base += '\\';
  EXPECT_EQ(full_path("sub\\..\\points.txt"), base + "points.txt");
  EXPECT_EQ(full_path("a/b.txt"), base + "a\\b.txt");
  EXPECT_EQ(full_path(""), "");
}

TEST(Win32CodePage, IsTheSystemsTableWithQuestionMarksInsteadOfLookAlikes) {
  const UINT system_page = ::GetACP();
  CPINFO info{};
  ASSERT_NE(::GetCPInfo(system_page, &info), 0);
  const CodePage page = ansi_code_page();
  if (info.MaxCharSize != 1) {
    EXPECT_FALSE(page.single_byte()) << system_page;
    return;
  }
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char narrow = static_cast<char>(byte);
    wchar_t wide = 0;
    if (::MultiByteToWideChar(system_page, MB_ERR_INVALID_CHARS, &narrow, 1, &wide, 1) == 1) {
      EXPECT_EQ(page.to_unicode(static_cast<unsigned char>(byte)), static_cast<char32_t>(wide)) << byte;
      EXPECT_EQ(page.from_unicode(wide), byte) << byte;
    }
  }
  // U+0100 is in no single-byte ANSI code page; the system's conversion may put 'A' in its place.
  EXPECT_EQ(page.from_utf8("\xC4\x80"), "?");
}

// The code pages of more bytes per character, through the system's conversions, whatever the
// system's own code page is.
TEST(Win32CodePage, DoubleByteAndUtf8CodePagesConvertAsTheSystemDoes) {
  const struct {
    unsigned code_page;
    std::string bytes;  // one character
    std::string utf8;
  } cases[] = {
      {932, "\x93\x5F", "\xE7\x82\xB9"},  // U+70B9
      {932, "\xC6", "\xEF\xBE\x86"},      // a half-width katakana of one byte, U+FF86
      {936, "\xB5\xE3", "\xE7\x82\xB9"},  // U+70B9
      {949, "\xB0\xA1", "\xEA\xB0\x80"},  // U+AC00
      {950, "\xC2\x49", "\xE9\xBB\x9E"},  // U+9EDE, its second byte a letter
      {65001, "\xE7\x82\xB9", "\xE7\x82\xB9"},
  };
  for (const auto& c : cases) {
    const CodePage page = ansi_code_page(c.code_page);
    ASSERT_FALSE(page.single_byte()) << c.code_page;
    EXPECT_EQ(page.to_utf8(c.bytes), c.utf8) << c.code_page;
    EXPECT_EQ(page.from_utf8(c.utf8), c.bytes) << c.code_page;
    EXPECT_EQ(page.first_character(c.bytes + "1"), c.bytes) << c.code_page;
    EXPECT_EQ(page.round_trip("1 " + c.bytes), "1 " + c.bytes) << c.code_page;
    // What a code page lacks is '?', not a look-alike (Thai is in none of the East Asian ones).
    if (c.code_page != 65001) {
      EXPECT_EQ(page.from_utf8("\xE0\xB8\x81"), "?") << c.code_page;
    }
    // A lead byte that leads nothing comes back as something the code page reads again the same.
    const std::string lone = page.round_trip("1 \x93");
    EXPECT_EQ(page.round_trip(lone), lone) << c.code_page;
    EXPECT_EQ(lone.substr(0, 2), "1 ") << c.code_page;
  }
  EXPECT_EQ(ansi_code_page(932).from_utf8("\xC3\xA4"), "?");  // no a for an a-umlaut
  EXPECT_EQ(ansi_code_page(65001).round_trip("\xFF"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zirkona::win32
