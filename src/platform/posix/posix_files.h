// Files in POSIX terms, for both Linux backends: the input, and the primitives of the result
// file's replace (a new file beside the target, unnamed until complete where the system offers
// that; the owner and permission bits of the file it replaces).
#pragma once

#include "platform/platform.h"

namespace zirkona {

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<ByteSource> open_input(const std::string& name) override;
  std::unique_ptr<ResultTarget> find_target(const std::string& name) override;
  std::string refusal(const std::string& name, ResultRefusal why) const override;
};

}  // namespace zirkona
