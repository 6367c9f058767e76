// The paths the Win32 backend hands to the system for the result file, built without the system:
// plain text, so that they can be checked anywhere.
#pragma once

#include <string>
#include <string_view>

namespace zirkona::win32 {

// A full path in the form that no length limit applies to: "C:\a" as "\\?\C:\a", "\\server\share\a"
// as "\\?\UNC\server\share\a"; a path in that form already, or a device's ("\\.\NUL"), as it is.
// The form takes the path as it stands, so it must be full and normalised (GetFullPathNameW).
inline std::wstring long_form(std::wstring_view full) {
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return std::wstring(full);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + std::wstring(full.substr(2));
  return L"\\\\?\\" + std::wstring(full);
}

// The temporary file beside the full path `target`, in the long form: its name is longer than a
// short target's, and the form keeps any target's folder from making it too long for the system
// where the target's path itself fits.
inline std::wstring temporary_beside(std::wstring_view target, unsigned random) {
  const auto separator = target.find_last_of(L"\\/");
  const std::wstring_view folder =
      separator == std::wstring_view::npos ? L"" : target.substr(0, separator + 1);
  constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring name = L"~zk";
  for (int shift = 28; shift >= 0; shift -= 4) name += kDigits[(random >> shift) & 0xF];
  return long_form(std::wstring(folder) + name + L".tmp");
}

}  // namespace zirkona::win32
