#include "platform/win32/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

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

// The new file, short-named so that it fits wherever the target's name fits, and without
// attributes the target would inherit by the move.
class BesideFile final : public NewFile {
 public:
  BesideFile(std::wstring path, HANDLE file) : path_(std::move(path)), file_(file) {}
  ~BesideFile() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    if (!moved_) ::DeleteFileW(path_.c_str());
  }
  BesideFile(const BesideFile&) = delete;
  BesideFile& operator=(const BesideFile&) = delete;

  Status write(std::string_view bytes) override { return status_of(write_all(file_, bytes)); }
  Status cut(std::uint64_t length) override { return cut_to(file_, length); }
  Status flush() override { return flush_file(file_); }
  Status take_attributes(const FileAttributes& /*old*/) override { return Status(); }

  // Without MOVEFILE_REPLACE_EXISTING the move fails when a file has taken the name meanwhile.
  Status link_to(const std::string& target) override {
    const Status moved = move_to(target, MOVEFILE_WRITE_THROUGH);
    return exists_already(moved.code()) ? failure(moved.code(), Status::Kind::Exists) : moved;
  }
  Status name_beside(const std::string& /*target*/) override { return Status(); }
  // A file another program holds open without letting others delete it refuses the move with a
  // sharing violation or a denial of access: either is Busy.
  Status rename_over(const std::string& target) override {
    const Status moved = move_to(target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (moved.code() == ERROR_SHARING_VIOLATION || moved.code() == ERROR_ACCESS_DENIED) {
      return failure(moved.code(), Status::Kind::Busy);
    }
    return moved;
  }

 private:
  // Windows moves a file by its name only once no handle without FILE_SHARE_DELETE is open.
  Status move_to(const std::string& target, DWORD flags) {
    if (file_ != INVALID_HANDLE_VALUE) {
      const BOOL closed = ::CloseHandle(file_);
      file_ = INVALID_HANDLE_VALUE;
      if (closed == 0) return last_status();
    }
    // A failed move leaves the file to the destructor, which removes it.
    if (::MoveFileExW(path_.c_str(), to_wide(target).c_str(), flags) == 0) return last_status();
    moved_ = true;
    return Status();
  }

  std::wstring path_;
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

// What a write may not do is told by the create and the move.
Status Win32FileSystem::may_write(const std::string& /*path*/) { return Status(); }

Status Win32FileSystem::create_beside(const std::string& target, bool unnamed, bool /*owner_only*/,
                                      std::unique_ptr<NewFile>& file) {
  if (unnamed) return Status(Status::Kind::Unsupported);
  const std::wstring folder = to_wide(folder_of(full_path(target)));
  std::random_device seed;
  std::mt19937 random(seed() ^ ::GetCurrentProcessId());
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[16];
    ::wsprintfW(suffix, L"~zk%08x.tmp", static_cast<unsigned>(random()));
    std::wstring path = folder + suffix;
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file = std::make_unique<BesideFile>(std::move(path), handle);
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
