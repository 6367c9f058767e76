#include "platform/win32/win32_files.h"

#include <windows.h>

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

class FileSource final : public ByteSource {
 public:
  FileSource(HANDLE file, std::string full_path) : file_(file), full_path_(std::move(full_path)) {}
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

 private:
  HANDLE file_;
  std::string full_path_;
};

// The new file: named "~zk" and eight hex digits in the target's folder, short so that it fits
// wherever the target's name fits, and without attributes the target would inherit by the move.
class BesideFile final : public NewFile {
 public:
  BesideFile(std::string name, std::wstring target, std::wstring path, HANDLE file)
      : name_(std::move(name)), target_(std::move(target)), path_(std::move(path)), file_(file) {}
  ~BesideFile() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    if (!renamed_) ::DeleteFileW(path_.c_str());
  }
  BesideFile(const BesideFile&) = delete;
  BesideFile& operator=(const BesideFile&) = delete;

  void write(std::string_view bytes) override {
    if (const DWORD error = write_all(file_, bytes); error != 0) fail_create(name_, error);
  }

  void flush() override {
    if (::FlushFileBuffers(file_) == 0) fail_create(name_, ::GetLastError());
  }

  bool rename_over() override {
    const BOOL closed = ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (closed == 0) fail_create(name_, ::GetLastError());
    if (::MoveFileExW(path_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
        0) {
      renamed_ = true;
      return true;
    }
    const DWORD error = ::GetLastError();
    ::DeleteFileW(path_.c_str());
    renamed_ = true;  // gone either way
    // A target that another program holds open may still take the bytes through its own name
    // (if that program lets others write); the write in place then says why not.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) return false;
    fail_create(name_, error);
  }

 private:
  std::string name_;
  std::wstring target_;
  std::wstring path_;
  HANDLE file_;
  bool renamed_ = false;
};

class Target final : public ResultTarget {
 public:
  Target(std::string name, Kind kind) : name_(std::move(name)), wide_(to_wide(name_)), kind_(kind) {}

  Kind kind() const override { return kind_; }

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

  void write_in_place(std::string_view bytes) override {
    const DWORD disposition = kind_ == Kind::Stream ? OPEN_EXISTING : TRUNCATE_EXISTING;
    const HANDLE file = ::CreateFileW(wide_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail_create(name_, ::GetLastError());
    const DWORD write_error = write_all(file, bytes);
    const BOOL closed = ::CloseHandle(file);
    if (write_error != 0) fail_create(name_, write_error);
    if (closed == 0) fail_create(name_, ::GetLastError());
  }

 private:
  std::string name_;
  std::wstring wide_;
  Kind kind_;
};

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
  // Devices (NUL, CON, COM1, \\.\...) have a full path in the device namespace.
  if (full_path(name).rfind("\\\\.\\", 0) == 0)
    return std::make_unique<Target>(name, ResultTarget::Kind::Stream);
  const DWORD attributes = ::GetFileAttributesW(to_wide(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // A missing folder on the way is told by the create that follows.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return std::make_unique<Target>(name, ResultTarget::Kind::Missing);
    }
    fail_create(name, error);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::make_unique<Target>(name, ResultTarget::Kind::Folder);
  return std::make_unique<Target>(name, ResultTarget::Kind::File);
}

std::string Win32FileSystem::refusal(const std::string& name, ResultRefusal why) const {
  const DWORD error = why == ResultRefusal::NameTooLong ? ERROR_FILENAME_EXCED_RANGE : ERROR_ACCESS_DENIED;
  return file_create_message(full_path(name), system_error_text(error));
}

}  // namespace zirkona::win32
