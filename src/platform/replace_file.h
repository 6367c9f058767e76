// Writing the result file whole or not at all, the same way on every platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zirkona {

// Replaces the contents of the file `name` by `bytes`, over the primitives of `files`.
//
// The name is looked up once, its links followed to the file a rename replaces. The bytes go to a
// new file beside the target and are flushed; the file then takes the name: linked to it when
// nothing had that name, else renamed over it, and the folder is flushed, so the name holds the
// old contents or all of the new ones, durably, whatever happens to the name meanwhile. The new
// file is removed on every failure.
//
// The new file takes the old one's rights whole before it takes the name: its access list and
// other extended rights, then its owner and group, then its mode; a failure to copy them keeps the
// old file. A name of an open descriptor of this process is written through that descriptor at its
// offset, never renamed over.
//
// Only where no new file can take the name is the target written through its own name: a
// terminal, a pipe or a device; a file reached by a name that no new file can take; an existing
// file whose folder takes no new file, that is a mount point of its own, or that another program
// holds. Such a file is written over from its start, then cut to length, then flushed, so a
// failure at the first byte keeps the old contents, and only a later one says that the file was
// written over.
//
// Refused before anything is touched: a name of more than 259 characters (a byte outside UTF-8
// counts as one), a folder, a kernel interface file, a file this user may not write, a link or an
// existing file in a sticky folder writable by all that belongs neither to this user nor to the
// folder's owner, and the file `input` (the one the points were read from). Every failure is a
// PlatformError with the file-create message.
void replace_file(FileSystem& files, const std::string& name, std::string_view bytes,
                  std::optional<FileIdentity> input = std::nullopt);

// Added to the message of a failure that came after the target was written over in place.
inline constexpr const char* kWrittenOverNote = "The file was written over and may be incomplete";
// Added to the message of a failure to flush the folder after the new file took the name.
inline constexpr const char* kNotDurableNote = "The new result is in place but may not survive a crash";
// Why a file of the kernel's interfaces is refused.
inline constexpr const char* kSystemFileReason =
    "It is an interface of the kernel (/proc, /sys), not a file that a result can replace";

}  // namespace zirkona
