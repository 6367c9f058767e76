// Writing the result file whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace zirkona {

// Replaces the contents of the file `name` by `bytes`. A regular file (or a new name) is written to
// a temporary file in the same folder that is renamed over it once everything was written and
// closed; anything else (a terminal, a pipe) is written directly. When it fails, an existing file
// stays as it was and PlatformError carries the file-create message. Names of more than 259
// characters are refused.
void replace_file(const std::string& name, std::string_view bytes);

}  // namespace zirkona
