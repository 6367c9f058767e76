// The program file itself: a window program with its icon, its version and its manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const wchar_t* program() { return L"" ZIRKONA_EXE; }

TEST(ProgramFile, IsAWindowProgramForWindowsVistaOnAndTerminalServerAware) {
  const HMODULE image = ::LoadLibraryExW(program(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  // A data-file mapping is flagged in the handle's low bits.
  const auto* base =
      reinterpret_cast<const unsigned char*>(reinterpret_cast<ULONG_PTR>(image) & ~ULONG_PTR{3});
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  // GetLocaleInfoEx and GetTickCount64 came with Windows Vista: an older one refuses the file.
  EXPECT_EQ(nt->OptionalHeader.MajorSubsystemVersion, 6);
  EXPECT_EQ(nt->OptionalHeader.MinorSubsystemVersion, 0);
  EXPECT_EQ(nt->OptionalHeader.MajorOperatingSystemVersion, 6);
  EXPECT_EQ(nt->OptionalHeader.MinorOperatingSystemVersion, 0);
  EXPECT_NE(nt->OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE, 0);
  ::FreeLibrary(image);
}

// An icon group: its header, then one entry per picture (the layout of the resource, not a type
// of the system's headers).
#pragma pack(push, 2)
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bits;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(ProgramFile, CarriesItsIconAtTheSizesOfTheTaskbarAndTheDesktop) {
  const HMODULE image = ::LoadLibraryExW(program(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  // The first icon group is the one the file's icon is taken from.
  const HRSRC group = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
  ASSERT_NE(group, nullptr);
  const auto* bytes = static_cast<const unsigned char*>(::LockResource(::LoadResource(image, group)));
  WORD count = 0;
  std::memcpy(&count, bytes + 4, sizeof count);
  std::set<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    IconGroupEntry entry{};
    std::memcpy(&entry, bytes + 6 + i * sizeof entry, sizeof entry);
    sizes.insert(entry.width == 0 ? 256 : entry.width);
    EXPECT_EQ(entry.bits, 32) << "picture " << i;
    EXPECT_NE(::FindResourceW(image, MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3)), nullptr);
  }
  ::FreeLibrary(image);
  for (const int size : {16, 24, 32, 48, 256}) EXPECT_EQ(sizes.count(size), 1u) << size;
  // And it loads as an icon.
  const HMODULE module = ::LoadLibraryExW(program(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  const HANDLE icon = ::LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0);
  EXPECT_NE(icon, nullptr);
  if (icon != nullptr) ::DestroyIcon(static_cast<HICON>(icon));
  ::FreeLibrary(module);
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

TEST(ProgramFile, AsksForTheVisualStyleCommonControlsTheInvokersRightsAndScalesItself) {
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
  // Aware of each monitor's pixels per inch (from Windows 8.1 on; of the system's before), so that
  // the system does not stretch a picture of it made at 96.
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
}

}  // namespace
