// The file primitives in Win32 terms.
#pragma once

#include "platform/platform.h"

namespace zirkona::win32 {

class Win32FileSystem final : public FileSystem {
 public:
  // Others may read the input meanwhile, not write it.
  Status open_for_reading(const std::string& name, std::unique_ptr<ReadableFile>& file) override;
  // Links are followed by the system: a name is never a Link here.
  Status look(const std::string& path, bool follow_links, FileAttributes& attributes) override;
  Status read_link(const std::string& path, std::string& target) override;
  bool kernel_interface(const std::string& path) override;
  bool mount_point(const std::string& path) override;
  Status may_write(const std::string& path) override;
  // Only named new files: "~zk" and eight hex digits in the target's folder.
  Status create_beside(const std::string& target, bool unnamed, bool owner_only,
                       std::unique_ptr<NewFile>& file) override;
  Status open_for_writing(const std::string& path, std::unique_ptr<WritableFile>& file) override;
  // The moves write through: nothing is left to flush.
  Status flush_folder(const std::string& path) override;
  std::string folder_of(const std::string& path) const override;
  std::string full_path(const std::string& name) const override;
  std::string error_text(const Status& status) const override;
};

}  // namespace zirkona::win32
