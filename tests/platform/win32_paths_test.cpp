// The paths the Win32 backend builds for the result file, checked as text.
#include "platform/win32/win32_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace zirkona::win32 {
namespace {

TEST(Win32Paths, TheLongFormTakesEveryFullPathOutOfTheLengthLimit) {
  const struct {
    const wchar_t* full;
    const wchar_t* long_form;
  } cases[] = {
      {L"C:\\work\\r.txt", L"\\\\?\\C:\\work\\r.txt"},
      {L"Z:\\r.txt", L"\\\\?\\Z:\\r.txt"},
      {L"\\\\server\\share\\r.txt", L"\\\\?\\UNC\\server\\share\\r.txt"},
      {L"\\\\?\\C:\\work\\r.txt", L"\\\\?\\C:\\work\\r.txt"},  // already
      {L"\\\\.\\NUL", L"\\\\.\\NUL"},                          // a device
  };
  for (const auto& c : cases) EXPECT_EQ(long_form(c.full), c.long_form);
}

TEST(Win32Paths, TheTemporaryLiesBesideTheTargetInTheLongForm) {
  EXPECT_EQ(temporary_beside(L"C:\\work\\r.txt", 0x0123abcdu), L"\\\\?\\C:\\work\\~zk0123abcd.tmp");
  EXPECT_EQ(temporary_beside(L"\\\\server\\share\\r.txt", 0xffffffffu),
            L"\\\\?\\UNC\\server\\share\\~zkffffffff.tmp");
  // Every target whose full path the system takes without the long form (259 characters) gets a
  // temporary in the same folder in the long form, whose length limit is 32767.
  for (std::size_t length = 12; length <= 259; ++length) {
    const std::wstring folder = L"C:\\" + std::wstring(length / 2, L'f') + L"\\";
    const std::wstring target = folder + std::wstring(length - folder.size(), L'n');
    ASSERT_EQ(target.size(), length);
    const std::wstring temporary = temporary_beside(target, 7);
    EXPECT_EQ(temporary, L"\\\\?\\" + folder + L"~zk00000007.tmp") << length;
  }
}

}  // namespace
}  // namespace zirkona::win32
