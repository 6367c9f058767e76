// Texts in Win32 terms, for the Win32 backend: UTF-16 at the system's calls, UTF-8 across the seam.
#pragma once

#include <string>
#include <string_view>

#include "base/codepage.h"

namespace zirkona::win32 {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

// The system's description of an error code without trailing blanks, line ends and full stops.
std::string system_error_text(unsigned long error);

// `name` as a full path (GetFullPathNameW), or `name` itself when it has none.
std::string full_path(std::string_view name);

// The title from the program file's name: the shared rule, with every letter after the first in
// lower case by the system's rules, not only ASCII ones.
std::string application_title_of(std::wstring_view module_path);
// The same in place, without allocating: the title is cut out of `path` (`length` characters and
// room for one more) and ends in a NUL. Returns where it begins.
wchar_t* title_in_place(wchar_t* path, std::size_t length);

// The system's ANSI code page (`code_page`, GetACP() by default): a single-byte one as a table,
// from MultiByteToWideChar; the East Asian double-byte ones (932, 936, 949, 950) and UTF-8 (65001)
// through the system's conversions. Windows-1252 stands in for a single-byte one that changes
// ASCII or gives two bytes one character, and for any other code page.
CodePage ansi_code_page();
CodePage ansi_code_page(unsigned code_page);

}  // namespace zirkona::win32
