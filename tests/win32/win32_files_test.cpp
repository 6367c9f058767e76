// Win32 files: the input's sharing rule and the result file's replace over the Win32 primitives.
#include "platform/win32/win32_files.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text_rules.h"
#include "platform/input_file.h"
#include "platform/replace_file.h"
#include "platform/win32/win32_text.h"

namespace zirkona::win32 {
namespace {

// A fresh folder under the system's temporary folder, removed with its files at the end.
class TempFolder {
 public:
  // CreateDirectoryW fails for a name that exists, so leaving the loop proves that the folder is
  // new and empty. The process id keeps test programs that run side by side apart, and the counter
  // keeps several folders of one program apart.
  TempFolder() {
    wchar_t base[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, base);
    for (unsigned n = ::GetTickCount();; ++n) {
      // GetTempPathW ends its path with a backslash, so the name follows it directly.
      path_ =
          to_utf8(base) + "zirkona-test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(n);
      if (::CreateDirectoryW(to_wide(path_).c_str(), nullptr) != 0) break;
    }
  }
  ~TempFolder() {
    // Files go first, then the folders: DeleteFileW leaves a folder alone, so what the second
    // listing still finds are the subfolders, and RemoveDirectoryW takes only empty ones. Only one
    // level is cleared, so a test must leave its subfolders empty. DeleteFileW also refuses a
    // read-only file, so a test that sets that attribute has to take it off again.
    for (const auto& name : names()) ::DeleteFileW(to_wide(path_ + "\\" + name).c_str());
    for (const auto& name : names()) ::RemoveDirectoryW(to_wide(path_ + "\\" + name).c_str());
    ::RemoveDirectoryW(to_wide(path_).c_str());
  }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

  // Lists files and folders alike, one level deep. A folder that cannot be listed gives an empty
  // set.
  std::set<std::string> names() const {
    std::set<std::string> found;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW(to_wide(path_ + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    // FindFirstFileW has already filled in the first entry, so the body runs once before
    // FindNextFileW is asked for another.
    do {
      const std::string name = to_utf8(entry.cFileName);
      if (name != "." && name != "..") found.insert(name);
    } while (::FindNextFileW(search, &entry) != 0);
    ::FindClose(search);
    return found;
  }

 private:
  std::string path_;
};

// Keeps a file open for the length of a scope, to stand for another program that uses it. Declared
// after the TempFolder, it is destroyed before it, so the file is closed by the time the folder
// deletes it.
class Handle {
 public:
  // `share` is what later openers may do while this handle lives; 0 shuts them all out. A failed
  // open does not throw, so tests assert valid() before they rely on the file being held.
  Handle(const std::string& name, DWORD access, DWORD share, DWORD disposition)
      : handle_(::CreateFileW(to_wide(name).c_str(), access, share, nullptr, disposition, 0, nullptr)) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// CREATE_ALWAYS empties a file that exists. The handle is closed before returning, so the code
// under test meets only the handles that a test holds on purpose.
void put(const std::string& name, std::string_view bytes) {
  const HANDLE file =
      ::CreateFileW(to_wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

// Reads through open_input, the code under test, so its sharing rule applies and its PlatformError
// reaches the caller; failure_of relies on that.
std::string get(const std::string& name) {
  Win32FileSystem files;
  const auto source = open_input(files, name);
  std::string bytes;
  char buffer[256];
  for (std::size_t n; (n = source->read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

// The bytes of a file that others may hold open meanwhile, whatever they let others do.
std::string peek(const std::string& name) {
  // Asking for no access at all succeeds whatever the holder shares, so this open tells a missing
  // file from one that is there but may not be read.
  const HANDLE file =
      ::CreateFileW(to_wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(cannot be opened)";
  ::CloseHandle(file);
  const HANDLE readable = ::CreateFileW(to_wide(name).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
  if (readable == INVALID_HANDLE_VALUE) return "(cannot be read)";
  char buffer[256];
  DWORD got = 0;
  ::ReadFile(readable, buffer, sizeof buffer, &got, nullptr);
  ::CloseHandle(readable);
  // At most the first 256 bytes, which is plenty for the short texts compared here; a failed read
  // leaves `got` at 0 and gives an empty string.
  return std::string(buffer, got);
}

// The message of the PlatformError that `operation` throws, or empty.
template <typename Operation>
std::string failure_of(Operation operation) {
  // Only PlatformError is caught: an exception of another type passes through and fails the test.
  try {
    operation();
  } catch (const PlatformError& error) {
    return error.what();
  }
  return {};
}

TEST(Win32Input, ReadsAFileThatOthersOnlyReadButNotOneHeldOpenForWriting) {
  TempFolder folder;
  put(folder / "in.txt", "1 2\r\n");
  {
    // The reader's scope must end before the writer below opens: it shares reading only, so a
    // GENERIC_WRITE open would fail while it lives.
    const Handle reader(folder / "in.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(reader.valid());
    EXPECT_EQ(get(folder / "in.txt"), "1 2\r\n");
  }
  // This writer shares both reading and writing, so the refusal comes from the input's side:
  // open_input does not put up with a writer.
  const Handle writer(folder / "in.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_TRUE(writer.valid());
  EXPECT_EQ(failure_of([&] { get(folder / "in.txt"); }), "Datei " + (folder / "in.txt") +
                                                             " kann nicht geöffnet werden. " +
                                                             system_error_text(ERROR_SHARING_VIOLATION));
}

TEST(Win32Input, TellsTheSizeOfAFileOnADiskOnly) {
  TempFolder folder;
  put(folder / "in.txt", "1 2\r\n3 4\r\n");
  Win32FileSystem files;
  // Two lines of five bytes each, line ends included: 5 + 5 = 10.
  EXPECT_EQ(open_input(files, folder / "in.txt")->size_hint(), std::optional<std::uint64_t>(10));
  EXPECT_EQ(open_input(files, "NUL")->size_hint(), std::nullopt);
}

TEST(Win32Input, AMissingFileOrAFolderCannotBeOpened) {
  TempFolder folder;
  ::CreateDirectoryW(to_wide(folder / "sub").c_str(), nullptr);
  // The message has to show the resolved path, not the name as given: sub\..\missing.txt is
  // reported as missing.txt directly in the folder.
  const struct {
    std::string name;
    std::string full_path;
    DWORD error;
  } cases[] = {
      {folder / "sub\\..\\missing.txt", folder / "missing.txt", ERROR_FILE_NOT_FOUND},
      {folder / "sub", folder / "sub", ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_of([&] { get(c.name); }),
              "Datei " + c.full_path + " kann nicht geöffnet werden. " + system_error_text(c.error));
  }
}

TEST(Win32ResultFile, ANewOrExistingFileGetsTheBytesAndNothingElseIsLeft) {
  TempFolder folder;
  Win32FileSystem files;
  replace_file(files, folder / "new.txt", "new\r\n");
  // The old text has 30 bytes and the new one 10, so writing over it without cutting it off would
  // leave a visible tail.
  put(folder / "old.txt", "old contents that are longer\r\n");
  replace_file(files, folder / "old.txt", "replaced\r\n");
  EXPECT_EQ(get(folder / "new.txt"), "new\r\n");
  EXPECT_EQ(get(folder / "old.txt"), "replaced\r\n");
  EXPECT_EQ(folder.names(), (std::set<std::string>{"new.txt", "old.txt"}));
  // A device takes the bytes as they come.
  EXPECT_EQ(failure_of([&] { replace_file(files, "NUL", "to nowhere\r\n"); }), "");
}

TEST(Win32ResultFile, AFailureLeavesTheOldFileAndNoNewOne) {
  TempFolder folder;
  Win32FileSystem files;
  ::CreateDirectoryW(to_wide(folder / "folder").c_str(), nullptr);
  put(folder / "held.txt", "old\r\n");
  const Handle holder(folder / "held.txt", GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_TRUE(holder.valid());
  // Held by a program that lets others read and write it, but not delete it: not written over.
  put(folder / "shared.txt", "old\r\n");
  // Replacing a file by a move needs the right to delete the old one, which this share mode
  // withholds even though it would allow writing in place.
  const Handle sharer(folder / "shared.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      OPEN_EXISTING);
  ASSERT_TRUE(sharer.valid());
  // Read-only: Windows refuses the move over it, and so does the program wherever the move would not.
  put(folder / "read-only.txt", "old\r\n");
  ::SetFileAttributesW(to_wide(folder / "read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // The last name has 260 characters, more than the 255 that one part of a path may have, so it
  // fails as a name and not for a missing folder.
  const struct {
    std::string name;
    std::string full_path;
    DWORD error;
    DWORD or_error;  // a held file refuses its move with either, as the system has it
  } cases[] = {
      {folder / "held.txt", folder / "held.txt", ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED},  // no sharing
      {folder / "shared.txt", folder / "shared.txt", ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED},
      {folder / "read-only.txt", folder / "read-only.txt", ERROR_ACCESS_DENIED, 0},
      {folder / "folder", folder / "folder", ERROR_ACCESS_DENIED, 0},
      {folder / "missing\\out.txt", folder / "missing\\out.txt", ERROR_PATH_NOT_FOUND, 0},
      {folder / std::string(260, 'x'), folder / std::string(260, 'x'), ERROR_FILENAME_EXCED_RANGE, 0},
  };
  for (const auto& c : cases) {
    const std::string message = failure_of([&] { replace_file(files, c.name, "new\r\n"); });
    const std::string start = "Datei " + c.full_path + " kann nicht erstellt werden. ";
    // 0 in or_error means that only `error` will do. Where both are allowed, a match with the
    // second ends the case here; anything else is compared with the first, so a failure prints the
    // actual message.
    if (c.or_error != 0 && message == start + system_error_text(c.or_error)) continue;
    EXPECT_EQ(message, start + system_error_text(c.error)) << c.name;
  }
  // Exactly the four names set up above: no failed attempt left a temporary file or created its
  // target.
  EXPECT_EQ(folder.names(), (std::set<std::string>{"folder", "held.txt", "read-only.txt", "shared.txt"}));
  ::SetFileAttributesW(to_wide(folder / "read-only.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  // held.txt is left out because its holder shares nothing, so peek could not read it. get would
  // not do for shared.txt, whose sharer still has it open for writing.
  for (const char* name : {"shared.txt", "read-only.txt"}) EXPECT_EQ(peek(folder / name), "old\r\n") << name;
}

// The access rules of a file as text (SDDL), or empty where they cannot be read.
std::string access_rules(const std::string& name) {
  // The first call has no buffer and only reports the size needed; if it stays 0, the rules cannot
  // be read.
  DWORD size = 0;
  ::GetFileSecurityW(to_wide(name).c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<unsigned char> descriptor(size);
  if (size == 0 || ::GetFileSecurityW(to_wide(name).c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                                      size, &size) == 0)
    return {};
  // The system allocates this text, so it is copied into `rules` before LocalFree releases it.
  wchar_t* text = nullptr;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                             DACL_SECURITY_INFORMATION, &text, nullptr) == 0)
    return {};
  const std::string rules = to_utf8(text);
  ::LocalFree(text);
  return rules;
}

TEST(Win32ResultFile, AReplacedFileKeepsItsHiddenSystemAndArchiveAttributesAndItsAccessRules) {
  TempFolder folder;
  Win32FileSystem files;
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  const struct {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"hidden.txt", FILE_ATTRIBUTE_HIDDEN},
      {"system.txt", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN},
      {"archive.txt", FILE_ATTRIBUTE_ARCHIVE},
  };
  for (const auto& c : cases) {
    put(folder / c.name, "old\r\n");
    ::SetFileAttributesW(to_wide(folder / c.name).c_str(), c.attributes);
    replace_file(files, folder / c.name, "new\r\n");
    // The archive attribute tells a changed file: it may come with the change.
    const DWORD now = ::GetFileAttributesW(to_wide(folder / c.name).c_str());
    // Two checks together: this one finds a hidden or system attribute lost or added, the next one
    // an archive attribute lost. A hidden.txt that comes back as hidden and archive passes both;
    // an archive.txt without its archive attribute fails the second.
    EXPECT_EQ(now & kept & ~FILE_ATTRIBUTE_ARCHIVE, c.attributes & ~FILE_ATTRIBUTE_ARCHIVE) << c.name;
    EXPECT_EQ(now & c.attributes, c.attributes) << c.name;
    EXPECT_EQ(get(folder / c.name), "new\r\n") << c.name;
  }
  // Access rules of the file's own, apart from the folder's: everyone may read it, nobody else more.
  put(folder / "rules.txt", "old\r\n");
  PSECURITY_DESCRIPTOR own = nullptr;
  ASSERT_NE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FR;;;WD)", SDDL_REVISION_1, &own,
                                                                   nullptr),
            0);
  ::SetFileSecurityW(to_wide(folder / "rules.txt").c_str(), DACL_SECURITY_INFORMATION, own);
  ::LocalFree(own);
  const std::string before = access_rules(folder / "rules.txt");
  // Without this check, a file system that drops the rules would make the comparison below
  // meaningless. The attribute cases above have already run by then.
  if (before != "D:P(A;;FR;;;WD)") GTEST_SKIP() << "the file system keeps no access rules: " << before;
  // A newly created file takes its rules from its folder, so the protected list survives only if
  // the replacement carries it over.
  replace_file(files, folder / "rules.txt", "new\r\n");
  EXPECT_EQ(access_rules(folder / "rules.txt"), before);
  EXPECT_EQ(get(folder / "rules.txt"), "new\r\n");
}

TEST(Win32ResultFile, TheInputFileIsNotReplacedUnderAnyOfItsNames) {
  TempFolder folder;
  Win32FileSystem files;
  ::CreateDirectoryW(to_wide(folder / "sub").c_str(), nullptr);
  put(folder / "points.txt", "0 0\r\n");
  // The opened source is a temporary that is gone at the end of this statement; only the identity
  // is kept for replace_file to compare.
  const auto input = open_input(files, folder / "points.txt")->identity();
  ASSERT_TRUE(input.has_value());
  // The second name differs in its path and in its letter case, so comparing names as text would
  // not recognise the input file.
  for (const std::string& name : {folder / "points.txt", folder / "sub\\..\\POINTS.TXT"}) {
    EXPECT_EQ(failure_of([&] { replace_file(files, name, "new\r\n", input); }),
              "Datei " + full_path(name) + " kann nicht erstellt werden. " + kInputFileReason)
        << name;
  }
  EXPECT_EQ(get(folder / "points.txt"), "0 0\r\n");
  // Another file is replaced as usual.
  put(folder / "other.txt", "old\r\n");
  replace_file(files, folder / "other.txt", "new\r\n", input);
  EXPECT_EQ(get(folder / "other.txt"), "new\r\n");
}

}  // namespace
}  // namespace zirkona::win32
