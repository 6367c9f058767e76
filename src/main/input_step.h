// The input step of a run, shared by the result program and the picture program.
#pragma once

#include <optional>
#include <string>

#include "input/line_list.h"
#include "input/reader.h"
#include "platform/platform.h"

namespace zirkona {

// Opens `name`, reads at most 3500 lines of it in the platform's code page and turns every comma
// into a full stop. A NUL that ends the text and the line cap are told in message boxes, in that
// order; a file past the memory bounds ends the run with PlatformError, as one that cannot be
// opened does. `identity` receives the file's identity, so that no output replaces it.
LineList read_point_lines(Platform& platform, const std::string& name, std::optional<FileIdentity>& identity);

// The same without the cap, for a program that must see every point: the lines within `bounds`,
// which only bound memory. A file past them ends the run with PlatformError, as a file past the
// bounds of characters does: one more line than the bound's is "The file has more than N lines; it
// is not read.".
LineList read_all_point_lines(Platform& platform, const std::string& name,
                              std::optional<FileIdentity>& identity, const LineBounds& bounds);

// "The file has more than N lines; it is not read."
std::string too_many_lines_message(std::int64_t lines);

}  // namespace zirkona
