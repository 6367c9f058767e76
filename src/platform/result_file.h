// Writing the result file whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace zirkona {

// Replaces the contents of the file `name` by `bytes`.
//
// A regular file (or a new name) is written to a new file in the same folder that is renamed over
// it once everything was written, flushed and closed, so the name always holds the old contents or
// all of the new ones. The new file has no name until it is complete (where the system offers
// unnamed files), so a run killed while writing leaves nothing behind; otherwise it is a hidden
// temporary file. A new file gets the mode that creating it directly would
// give (0666 less the umask); a replaced one keeps its permission bits, and its owner where the
// system allows. Through a symbolic link the file it points to is replaced (a dangling link
// gets that file made) and the link stays. Anything that is no regular file (a terminal, a pipe, a
// device) is written directly. An existing file that this user may write but that cannot be
// replaced (its folder takes no new files, or it is a mount point of its own) is rewritten in
// place. A file with other hard links gets new contents under this name only.
//
// When it fails, nothing is left behind, an existing file stays as it was (unless it was being
// rewritten in place), and PlatformError carries the file-create message with the full path of
// `name` and the system's reason: a folder ("Is a directory"), a file this user may not write
// (checked first, since the rename alone would replace it), a name of more than 259 characters as
// given ("File name too long"), and every failure of creating, writing, closing or renaming.
void replace_file(const std::string& name, std::string_view bytes);

}  // namespace zirkona
