// The program file itself: a window program with its version and its manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

const wchar_t* program() { return L"" ZIRKONA_EXE; }

TEST(ProgramFile, IsAWindowProgram) {
  const HMODULE image = ::LoadLibraryExW(program(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  // A data-file mapping is flagged in the handle's low bits.
  const auto* base =
      reinterpret_cast<const unsigned char*>(reinterpret_cast<ULONG_PTR>(image) & ~ULONG_PTR{3});
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  ::FreeLibrary(image);
}

TEST(ProgramFile, CarriesFileAndProductVersionOneZeroZeroZero) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(program(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<unsigned char> data(size);
  ASSERT_NE(::GetFileVersionInfoW(program(), 0, size, data.data()), 0);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  ASSERT_NE(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length), 0);
  EXPECT_EQ(info->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(info->dwFileVersionLS, 0u);
  EXPECT_EQ(info->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(info->dwProductVersionLS, 0u);
}

TEST(ProgramFile, AsksForTheVisualStyleCommonControlsAndTheInvokersRights) {
  const HMODULE image = ::LoadLibraryExW(program(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  const HRSRC resource = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(resource, nullptr);
  const auto* text = static_cast<const char*>(::LockResource(::LoadResource(image, resource)));
  const std::string manifest(text, ::SizeofResource(image, resource));
  ::FreeLibrary(image);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
}

}  // namespace
