/*
 * Opens and reads the input through the FileSystem primitives, turning each failed Status into a
 * PlatformError, so callers get bytes or an exception.
 */
#include "platform/input_file.h"

#include "base/errors.h"
#include "base/text_rules.h"

namespace zirkona {
namespace {

[[noreturn]] void fail(const FileSystem& files, const std::string& name, const Status& status) {
  throw PlatformError(file_open_message(files.full_path(name), files.error_text(status)));
}

}  // namespace

std::size_t InputFile::read(char* buffer, std::size_t size) {
  std::size_t got = 0;
  // A failure throws, so a returned 0 means only the end.
  if (const Status status = file_->read(buffer, size, got); !status.ok()) fail(files_, name_, status);
  return got;
}

std::unique_ptr<InputFile> open_input(FileSystem& files, const std::string& name) {
  std::unique_ptr<ReadableFile> file;
  if (const Status status = files.open_for_reading(name, file); !status.ok()) fail(files, name, status);
  // The InputFile refers to `files` for later error texts, so `files` must outlive it.
  return std::make_unique<InputFile>(files, name, std::move(file));
}

}  // namespace zirkona
