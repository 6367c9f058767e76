// The file primitives in POSIX terms, for both Linux backends.
#pragma once

#include "platform/platform.h"

namespace zirkona {

// Turns path-based system calls into Status values and hands out open files as objects that close
// their descriptor when destroyed.
class PosixFileSystem final : public FileSystem {
 public:
  Status open_for_reading(const std::string& name, std::unique_ptr<ReadableFile>& file) override;
  // A path that does not exist still gives success, with default attributes, or type Folder if it
  // ends in a slash.
  Status look(const std::string& path, bool follow_links, FileAttributes& attributes) override;
  Status read_link(const std::string& path, std::string& target) override;
  bool kernel_interface(const std::string& path) override;
  bool mount_point(const std::string& path) override;
  Status may_write(const std::string& path) override;
  // With `unnamed`, a failed open gives Unsupported; otherwise up to 100 random names are tried
  // while they collide.
  Status create_beside(const std::string& target, bool unnamed, bool owner_only,
                       std::unique_ptr<NewFile>& file) override;
  Status open_for_writing(const std::string& path, std::unique_ptr<WritableFile>& file) override;
  Status flush_folder(const std::string& path) override;
  // Duplicates the descriptor a path like /proc/self/fd/3 names, so writes move the shared offset.
  Status open_descriptor(const std::string& path, std::unique_ptr<WritableFile>& file) override;
  std::optional<std::uint32_t> user() const override;
  std::string folder_of(const std::string& path) const override;
  std::string full_path(const std::string& name) const override;
  std::string error_text(const Status& status) const override;
};

}  // namespace zirkona
