// The input step of a run, shared by the result program and the picture program.
#pragma once

#include <optional>
#include <string>

#include "input/line_list.h"
#include "platform/platform.h"

namespace zirkona {

// Opens `name`, reads at most 3500 lines of it in the platform's code page and turns every comma
// into a full stop. A NUL that ends the text and the line cap are told in message boxes, in that
// order; a file past the memory bounds ends the run with PlatformError, as one that cannot be
// opened does. `identity` receives the file's identity, so that no output replaces it.
LineList read_point_lines(Platform& platform, const std::string& name, std::optional<FileIdentity>& identity);

}  // namespace zirkona
