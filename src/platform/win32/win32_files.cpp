#include "platform/win32/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_text.h"

namespace zirkona::win32 {
namespace {

// The status of a call that failed with `error`.
Status failure(DWORD error, Status::Kind kind = Status::Kind::Failed) {
  return Status(kind, error != 0 ? error : ERROR_GEN_FAILURE);
}

// The status of a step that gives 0 or the system's error code.
Status status_of(DWORD error) { return error == 0 ? Status() : failure(error); }

Status last_status() { return failure(::GetLastError()); }

bool exists_already(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// Writes everything; 0 or the system's error code.
DWORD write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (::WriteFile(file, bytes.data(), size, &written, nullptr) == 0) return ::GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;  // no progress and no reason: do not spin
    bytes.remove_prefix(written);
  }
  return 0;
}

Status cut_to(HANDLE file, std::uint64_t length) {
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(length);
  if (::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) == 0 || ::SetEndOfFile(file) == 0)
    return last_status();
  return Status();
}

Status flush_file(HANDLE file) { return ::FlushFileBuffers(file) != 0 ? Status() : last_status(); }

// The file behind an open handle: its volume's serial number and its index on that volume.
std::optional<FileIdentity> identity_of(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info) == 0) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Which file `name` is: opened for no access at all, which no other program's sharing rules refuse.
std::optional<FileIdentity> identity_of(const std::string& name) {
  const HANDLE file =
      ::CreateFileW(to_wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = identity_of(file);
  ::CloseHandle(file);
  return identity;
}

// The size of a file on a disk; nullopt for a pipe or a device.
std::optional<std::uint64_t> size_of(HANDLE file) {
  LARGE_INTEGER size{};
  if (::GetFileType(file) != FILE_TYPE_DISK || ::GetFileSizeEx(file, &size) == 0) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

class FileSource final : public ReadableFile {
 public:
  explicit FileSource(HANDLE file) : file_(file), identity_(identity_of(file)), size_(size_of(file)) {}
  ~FileSource() override { ::CloseHandle(file_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  Status read(char* buffer, std::size_t size, std::size_t& got) override {
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
    got = 0;
    if (::ReadFile(file_, buffer, wanted, &read, nullptr) == 0) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return Status();  // the writer is done
      return failure(error);
    }
    got = read;
    return Status();
  }
  std::optional<FileIdentity> identity() const override { return identity_; }
  std::optional<std::uint64_t> size_hint() const override { return size_; }

 private:
  HANDLE file_;
  std::optional<FileIdentity> identity_;
  std::optional<std::uint64_t> size_;
};

// An existing file or a device written through its own name.
class HandleFile final : public WritableFile {
 public:
  explicit HandleFile(HANDLE file) : file_(file) {}
  ~HandleFile() override { ::CloseHandle(file_); }
  HandleFile(const HandleFile&) = delete;
  HandleFile& operator=(const HandleFile&) = delete;

  Status write(std::string_view bytes) override { return status_of(write_all(file_, bytes)); }
  Status cut(std::uint64_t length) override { return cut_to(file_, length); }
  Status flush() override { return flush_file(file_); }

 private:
  HANDLE file_;
};

// A refusal of the move by a file another program holds open without letting others delete it:
// a sharing violation, or a denial of access while the old file's removal is pending.
bool held_open(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// The attributes a replaced file keeps: the ones that tell how it is shown and kept, not the
// read-only one (a read-only file is refused) nor the ones of its storage.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The security calls of advapi32, loaded when first needed so that the program file imports
// kernel32, user32, gdi32 and the C library only; nullptr where one is missing.
struct SecurityCalls {
  using Get = BOOL(WINAPI*)(LPCWSTR, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD);
  using Control = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, PSECURITY_DESCRIPTOR_CONTROL, LPDWORD);
  using Set = BOOL(WINAPI*)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR);
  Get get = nullptr;
  Control control = nullptr;
  Set set = nullptr;
};

template <typename Function>
Function advapi32_function(HMODULE advapi32, const char* name) {
  const FARPROC found = advapi32 != nullptr ? ::GetProcAddress(advapi32, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

const SecurityCalls& security_calls() {
  static const SecurityCalls calls = [] {
    const HMODULE advapi32 = ::LoadLibraryW(L"advapi32.dll");
    return SecurityCalls{advapi32_function<SecurityCalls::Get>(advapi32, "GetFileSecurityW"),
                         advapi32_function<SecurityCalls::Control>(advapi32, "GetSecurityDescriptorControl"),
                         advapi32_function<SecurityCalls::Set>(advapi32, "SetKernelObjectSecurity")};
  }();
  return calls;
}

// The new file, in the long form beside the target, so that any target whose own path fits has a
// temporary that fits too.
class BesideFile final : public NewFile {
 public:
  BesideFile(std::wstring path, std::wstring target, HANDLE file)
      : path_(std::move(path)), target_(std::move(target)), file_(file) {}
  ~BesideFile() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    if (!moved_) ::DeleteFileW(path_.c_str());
  }
  BesideFile(const BesideFile&) = delete;
  BesideFile& operator=(const BesideFile&) = delete;

  Status write(std::string_view bytes) override { return status_of(write_all(file_, bytes)); }
  Status cut(std::uint64_t length) override { return cut_to(file_, length); }
  Status flush() override { return flush_file(file_); }

  // The hidden, system and archive attributes of the old file, so that they hold whichever way the
  // new file takes the name.
  Status take_attributes(const FileAttributes& /*old*/) override {
    const DWORD old = ::GetFileAttributesW(target_.c_str());
    if (old == INVALID_FILE_ATTRIBUTES) return last_status();
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = (old & kKeptAttributes) != 0 ? old & kKeptAttributes : FILE_ATTRIBUTE_NORMAL;
    if (::SetFileInformationByHandle(file_, FileBasicInfo, &basic, sizeof basic) == 0) return last_status();
    return Status();
  }

  // The access rules (the DACL) of the old file, protected from the folder's where they were. A
  // rule this user may not read or give is left as the folder gives it.
  Status take_extended_rights(const std::string& /*old*/) override {
    const SecurityCalls& calls = security_calls();
    if (calls.get == nullptr || calls.control == nullptr || calls.set == nullptr) return Status();
    DWORD size = 0;
    const SECURITY_INFORMATION wanted = DACL_SECURITY_INFORMATION;
    calls.get(target_.c_str(), wanted, nullptr, 0, &size);
    if (size == 0) return Status();
    std::vector<unsigned char> descriptor(size);
    if (calls.get(target_.c_str(), wanted, descriptor.data(), size, &size) == 0) return Status();
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    calls.control(descriptor.data(), &control, &revision);
    const SECURITY_INFORMATION given =
        wanted | ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
    calls.set(file_, given, descriptor.data());
    return Status();
  }

  // Without MOVEFILE_REPLACE_EXISTING the move fails when a file has taken the name meanwhile.
  Status link_to(const std::string& /*target*/) override {
    const Status moved = move(MOVEFILE_WRITE_THROUGH);
    return exists_already(moved.code()) ? failure(moved.code(), Status::Kind::Exists) : moved;
  }
  Status name_beside(const std::string& /*target*/) override { return Status(); }

  // Windows moves a file by its name only once no handle without FILE_SHARE_DELETE is open.
  Status close() override {
    if (file_ == INVALID_HANDLE_VALUE) return Status();
    const BOOL closed = ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    return closed != 0 ? Status() : last_status();
  }

  // MoveFileExW, one rename on Windows and under Wine, with the old file's attributes and access
  // rules taken before. Not ReplaceFileW, which would keep its alternate streams and creation time
  // too: under Wine it takes the old file's name away before the new file has it, and leaves files
  // of its own behind when another run holds the name. A file another program holds open is Busy,
  // and the old file stays as it was.
  Status rename_over(const std::string& /*target*/) override {
    const Status moved = move(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    return held_open(moved.code()) ? failure(moved.code(), Status::Kind::Busy) : moved;
  }

 private:
  // A failed move leaves the file to the destructor, which removes it.
  Status move(DWORD flags) {
    if (const Status closed = close(); !closed.ok()) return closed;
    if (::MoveFileExW(path_.c_str(), target_.c_str(), flags) == 0) return last_status();
    moved_ = true;
    return Status();
  }

  std::wstring path_;  // the long form of both
  std::wstring target_;
  HANDLE file_;
  bool moved_ = false;
};

}  // namespace

Status Win32FileSystem::open_for_reading(const std::string& name, std::unique_ptr<ReadableFile>& file) {
  const HANDLE handle = ::CreateFileW(to_wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_status();
  file = std::make_unique<FileSource>(handle);
  return Status();
}

Status Win32FileSystem::look(const std::string& path, bool /*follow_links*/, FileAttributes& attributes) {
  attributes = FileAttributes();
  // Devices (NUL, CON, COM1, \\.\...) have a full path in the device namespace.
  if (full_path(path).rfind("\\\\.\\", 0) == 0) {
    attributes.type = FileAttributes::Type::Other;
    return Status();
  }
  const DWORD found = ::GetFileAttributesW(to_wide(path).c_str());
  if (found == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // A missing folder on the way is told by the create that follows.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Status() : failure(error);
  }
  if ((found & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    attributes.type = FileAttributes::Type::Folder;
    return Status();
  }
  attributes.type = FileAttributes::Type::Regular;
  attributes.identity = identity_of(path);
  return Status();
}

Status Win32FileSystem::read_link(const std::string& /*path*/, std::string& /*target*/) {
  return Status(Status::Kind::Unsupported);
}

bool Win32FileSystem::kernel_interface(const std::string& /*path*/) { return false; }

bool Win32FileSystem::mount_point(const std::string& /*path*/) { return false; }

// Windows refuses to replace a read-only file by a move; that is checked here, so that it holds
// wherever the move would not refuse it. Every other refusal is told by the create and the move.
Status Win32FileSystem::may_write(const std::string& path) {
  const DWORD found = ::GetFileAttributesW(to_wide(path).c_str());
  if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_READONLY) != 0) {
    return failure(ERROR_ACCESS_DENIED, Status::Kind::Denied);
  }
  return Status();
}

Status Win32FileSystem::create_beside(const std::string& target, bool unnamed, bool /*owner_only*/,
                                      std::unique_ptr<NewFile>& file) {
  if (unnamed) return Status(Status::Kind::Unsupported);
  const std::wstring full_target = to_wide(full_path(target));
  std::random_device seed;
  std::mt19937 random(seed() ^ ::GetCurrentProcessId());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring path = temporary_beside(full_target, static_cast<unsigned>(random()));
    // WRITE_DAC: the new file takes the old one's access rules.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE | WRITE_DAC, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file = std::make_unique<BesideFile>(std::move(path), long_form(full_target), handle);
      return Status();
    }
    const DWORD error = ::GetLastError();
    if (exists_already(error)) continue;
    return failure(error, error == ERROR_ACCESS_DENIED ? Status::Kind::Denied : Status::Kind::Failed);
  }
  return failure(ERROR_FILE_EXISTS);
}

Status Win32FileSystem::open_for_writing(const std::string& path, std::unique_ptr<WritableFile>& file) {
  const HANDLE handle = ::CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_status();
  file = std::make_unique<HandleFile>(handle);
  return Status();
}

Status Win32FileSystem::flush_folder(const std::string& /*path*/) { return Status(); }

std::string Win32FileSystem::folder_of(const std::string& path) const {
  const auto separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string Win32FileSystem::full_path(const std::string& name) const { return win32::full_path(name); }

std::string Win32FileSystem::error_text(const Status& status) const {
  if (status.code() != 0) return system_error_text(status.code());
  switch (status.kind()) {
    case Status::Kind::Exists: return system_error_text(ERROR_FILE_EXISTS);
    case Status::Kind::Busy: return system_error_text(ERROR_SHARING_VIOLATION);
    case Status::Kind::Unsupported: return system_error_text(ERROR_NOT_SUPPORTED);
    case Status::Kind::NameTooLong: return system_error_text(ERROR_FILENAME_EXCED_RANGE);
    case Status::Kind::TooManyLinks: return system_error_text(ERROR_CANT_RESOLVE_FILENAME);
    // A folder opened as a file is denied access.
    case Status::Kind::Ok:
    case Status::Kind::Denied:
    case Status::Kind::IsFolder:
    case Status::Kind::Failed: break;
  }
  return system_error_text(ERROR_ACCESS_DENIED);
}

}  // namespace zirkona::win32
