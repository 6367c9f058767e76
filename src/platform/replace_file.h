// Writing the result file whole or not at all, the same way on every platform.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zirkona {

// Replaces the contents of the file `name` by `bytes`, over the primitives of `files`.
//
// The bytes go to a new file beside the target, which is flushed and then renamed over it, so the
// name holds the old contents or all of the new ones; the new file is removed on every failure.
// Only where that cannot work is the target written through its own name: a terminal, a pipe or
// a device; a file reached by a name that no new file can take; an existing file whose folder
// takes no new file, or that is a mount point of its own.
//
// Refused before anything is touched: a name of more than 259 characters, and a folder. Every
// failure is a PlatformError with the file-create message.
void replace_file(FileSystem& files, const std::string& name, std::string_view bytes);

}  // namespace zirkona
