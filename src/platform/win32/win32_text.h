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

// The system's ANSI code page as a table, from MultiByteToWideChar. A code page of more than one
// byte per character (the East Asian double-byte ones, UTF-8) cannot be one, nor can one that
// changes ASCII or gives two bytes one character: Windows-1252 stands in for those.
CodePage ansi_code_page();

}  // namespace zirkona::win32
