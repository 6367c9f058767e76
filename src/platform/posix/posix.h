// What both Linux backends share: paths, error texts and the regional settings in POSIX terms.
#pragma once

#include <string>
#include <string_view>

namespace zirkona {

// `name` made absolute from the working directory `cwd`, with "." and ".." folded and links left
// alone ("/a/b" and "../c" give "/a/c").
std::string absolute_path(std::string_view cwd, std::string_view name);

// The working directory, for the absolute paths in messages.
std::string current_directory();

// The system's description of an error number without trailing blanks and full stops.
std::string system_error_text(int error_number);

// The decimal separator of the environment's numeric locale (LC_ALL, LC_NUMERIC, LANG), or '.'
// when that locale is not installed.
char32_t read_decimal_separator();

}  // namespace zirkona
