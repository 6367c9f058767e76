// Files in Win32 terms: the input opened for reading while others may only read it, and the
// primitives of the result file's replace (a new file beside the target, flushed, moved over it).
#pragma once

#include "platform/platform.h"

namespace zirkona::win32 {

class Win32FileSystem final : public FileSystem {
 public:
  std::unique_ptr<ByteSource> open_input(const std::string& name) override;
  std::unique_ptr<ResultTarget> find_target(const std::string& name) override;
  std::string refusal(const std::string& name, ResultRefusal why) const override;
};

}  // namespace zirkona::win32
