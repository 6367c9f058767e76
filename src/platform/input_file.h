// Reading the input file, the same way on every platform.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/byte_source.h"
#include "platform/platform.h"

namespace zirkona {

// The input being read. Failures are PlatformError with the file-open message.
class InputFile final : public ByteSource {
 public:
  InputFile(FileSystem& files, std::string name, std::unique_ptr<ReadableFile> file)
      : files_(files), name_(std::move(name)), file_(std::move(file)) {}

  std::size_t read(char* buffer, std::size_t size) override;
  std::optional<std::uint64_t> size_hint() const override { return file_->size_hint(); }
  // The file being read, as it was opened; nullopt where the system cannot tell.
  std::optional<FileIdentity> identity() const { return file_->identity(); }

 private:
  FileSystem& files_;
  std::string name_;
  std::unique_ptr<ReadableFile> file_;
};

// Opens the file `name` for reading from its start. Throws PlatformError with the file-open
// message when it cannot.
std::unique_ptr<InputFile> open_input(FileSystem& files, const std::string& name);

}  // namespace zirkona
