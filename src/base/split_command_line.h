// Splitting a Windows command line into parameters.
//
// 1. Characters with codes 1 to 32 separate parameters; runs of them are skipped, and so is a pair
//    of double quotes met where a parameter would begin.
// 2. A parameter runs to the next character with a code of 32 or below outside a quoted stretch,
//    or to the end of the line.
// 3. A double quote opens a quoted stretch that ends at the next double quote or at the end of the
//    line; its characters, blanks included, belong to the parameter and the quotes are dropped.
//    Quoted and unquoted stretches join into one parameter. No character escapes a double quote.
// 4. The parameters are those before the first empty one.
// The first parameter is the program's name and is not returned. The line ends at a NUL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zirkona {

// The parameters after the program name, UTF-8 in and out. Every byte of a multi-byte character
// lies above 127, so none separates or quotes.
std::vector<std::string> split_command_line(std::string_view line);

// The same for the UTF-16 line the system hands a program; the parameters come back as UTF-8, an
// unpaired surrogate as U+FFFD.
std::vector<std::string> split_command_line(std::u16string_view line);

}  // namespace zirkona
