#include "platform/win32/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "base/floating.h"
#include "base/text_rules.h"
#include "platform/win32/win32_text.h"

namespace zirkona::win32 {
namespace {

[[noreturn]] void fail_create(const std::string& name, DWORD error) {
  throw PlatformError(file_create_message(full_path(name), system_error_text(error)));
}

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

// The file behind an open handle: its volume's serial number and its index on that volume.
std::optional<FileIdentity> identity_of(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info) == 0) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The size of a file on a disk; nullopt for a pipe or a device.
std::optional<std::uint64_t> size_of(HANDLE file) {
  LARGE_INTEGER size{};
  if (::GetFileType(file) != FILE_TYPE_DISK || ::GetFileSizeEx(file, &size) == 0) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

class FileSource final : public ByteSource {
 public:
  FileSource(HANDLE file, std::string full_path)
      : file_(file), full_path_(std::move(full_path)), identity_(identity_of(file)), size_(size_of(file)) {}
  ~FileSource() override { ::CloseHandle(file_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::size_t read(char* buffer, std::size_t size) override {
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
    if (::ReadFile(file_, buffer, wanted, &got, nullptr) == 0) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the writer is done
      throw PlatformError(file_open_message(full_path_, system_error_text(error)));
    }
    return got;
  }

  std::optional<FileIdentity> identity() const override { return identity_; }
  std::optional<std::uint64_t> size_hint() const override { return size_; }

 private:
  HANDLE file_;
  std::string full_path_;
  std::optional<FileIdentity> identity_;
  std::optional<std::uint64_t> size_;
};

// The new file: named "~zk" and eight hex digits in the target's folder, short so that it fits
// wherever the target's name fits, and without attributes the target would inherit by the move.
class BesideFile final : public NewFile {
 public:
  BesideFile(std::string name, std::wstring target, std::wstring path, HANDLE file)
      : name_(std::move(name)), target_(std::move(target)), path_(std::move(path)), file_(file) {}
  ~BesideFile() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    if (!moved_) ::DeleteFileW(path_.c_str());
  }
  BesideFile(const BesideFile&) = delete;
  BesideFile& operator=(const BesideFile&) = delete;

  void write(std::string_view bytes) override {
    if (const DWORD error = write_all(file_, bytes); error != 0) fail_create(name_, error);
  }

  void flush() override {
    if (::FlushFileBuffers(file_) == 0) fail_create(name_, ::GetLastError());
  }

  bool link_as_target() override {
    close();
    // Without MOVEFILE_REPLACE_EXISTING the move fails when a file has taken the name meanwhile.
    if (::MoveFileExW(path_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
      moved_ = true;
      return true;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
    fail_create(name_, error);
  }

  bool rename_over() override {
    close();
    if (::MoveFileExW(path_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
        0) {
      moved_ = true;
      return true;
    }
    const DWORD error = ::GetLastError();
    ::DeleteFileW(path_.c_str());
    moved_ = true;  // gone either way
    // A target that another program holds open may still take the bytes through its own name
    // (if that program lets others write); the write in place then says why not.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) return false;
    fail_create(name_, error);
  }

  // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk: nothing is left to flush.
  void flush_folder() override {}

 private:
  // Windows moves a file by its name only once no handle without FILE_SHARE_DELETE is open.
  void close() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    const BOOL closed = ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (closed == 0) fail_create(name_, ::GetLastError());
  }

  std::string name_;
  std::wstring target_;
  std::wstring path_;
  HANDLE file_;
  bool moved_ = false;
};

// The target written through its own name; a stream is neither cut nor flushed.
class InPlace final : public InPlaceFile {
 public:
  InPlace(std::string name, HANDLE file, bool stream)
      : name_(std::move(name)), file_(file), stream_(stream) {}
  ~InPlace() override { ::CloseHandle(file_); }
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;

  void write(std::string_view bytes) override {
    if (const DWORD error = write_all(file_, bytes); error != 0) fail_create(name_, error);
  }

  void cut(std::uint64_t length) override {
    if (stream_) return;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(length);
    if (::SetFilePointerEx(file_, end, nullptr, FILE_BEGIN) == 0 || ::SetEndOfFile(file_) == 0) {
      fail_create(name_, ::GetLastError());
    }
  }

  void flush() override {
    if (!stream_ && ::FlushFileBuffers(file_) == 0) fail_create(name_, ::GetLastError());
  }

 private:
  std::string name_;
  HANDLE file_;
  bool stream_;
};

class Target final : public ResultTarget {
 public:
  Target(std::string name, Kind kind, std::optional<FileIdentity> identity = std::nullopt)
      : name_(std::move(name)), wide_(to_wide(name_)), kind_(kind), identity_(identity) {}

  Kind kind() const override { return kind_; }
  std::optional<FileIdentity> identity() const override { return identity_; }

  std::unique_ptr<NewFile> create_beside() override {
    const std::wstring full = to_wide(full_path(name_));
    const std::wstring folder = full.substr(0, full.find_last_of(L"\\/") + 1);
    std::random_device seed;
    std::mt19937 random(seed() ^ ::GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
      wchar_t suffix[16];
      ::wsprintfW(suffix, L"~zk%08x.tmp", static_cast<unsigned>(random()));
      const std::wstring path = folder + suffix;
      const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) return std::make_unique<BesideFile>(name_, wide_, path, file);
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      // A folder that takes no new file may still hold a file that this user may write.
      if (error == ERROR_ACCESS_DENIED && kind_ == Kind::File) return nullptr;
      fail_create(name_, error);
    }
    fail_create(name_, ERROR_FILE_EXISTS);
  }

  std::unique_ptr<InPlaceFile> open_in_place() override {
    // Opened without cutting: a failure here or at the first write leaves the old contents.
    const HANDLE file = ::CreateFileW(wide_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail_create(name_, ::GetLastError());
    return std::make_unique<InPlace>(name_, file, kind_ == Kind::Stream);
  }

 private:
  std::string name_;
  std::wstring wide_;
  Kind kind_;
  std::optional<FileIdentity> identity_;
};

// Which file `name` is, so that the input is never replaced: opened for no access at all, which
// no other program's sharing rules refuse.
std::optional<FileIdentity> identity_of(const std::string& name) {
  const HANDLE file =
      ::CreateFileW(to_wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = identity_of(file);
  ::CloseHandle(file);
  return identity;
}

}  // namespace

std::unique_ptr<ByteSource> Win32FileSystem::open_input(const std::string& name) {
  // Others may read the file meanwhile, not write it: a file that another program holds open
  // for writing cannot be opened.
  const HANDLE file = ::CreateFileW(to_wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    throw PlatformError(file_open_message(full_path(name), system_error_text(error)));
  }
  return std::make_unique<FileSource>(file, full_path(name));
}

std::unique_ptr<ResultTarget> Win32FileSystem::find_target(const std::string& name) {
  using Kind = ResultTarget::Kind;
  // Devices (NUL, CON, COM1, \\.\...) have a full path in the device namespace.
  if (full_path(name).rfind("\\\\.\\", 0) == 0) return std::make_unique<Target>(name, Kind::Stream);
  const DWORD attributes = ::GetFileAttributesW(to_wide(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // A missing folder on the way is told by the create that follows.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return std::make_unique<Target>(name, Kind::Missing);
    }
    fail_create(name, error);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::make_unique<Target>(name, Kind::Folder);
  return std::make_unique<Target>(name, Kind::File, identity_of(name));
}

std::string Win32FileSystem::refusal(const std::string& name, ResultRefusal why) const {
  switch (why) {
    case ResultRefusal::NameTooLong:
      return file_create_message(full_path(name), system_error_text(ERROR_FILENAME_EXCED_RANGE));
    case ResultRefusal::InputFile: return file_create_message(full_path(name), kInputFileReason);
    case ResultRefusal::Folder:
    case ResultRefusal::System: break;  // Windows has no kernel interface files to refuse
  }
  return file_create_message(full_path(name), system_error_text(ERROR_ACCESS_DENIED));
}

}  // namespace zirkona::win32
