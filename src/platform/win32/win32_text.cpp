/*
 * Carries text across the Win32 boundary: UTF-16 for the system's calls, UTF-8 for the callers.
 * The two plain conversions at the top underlie the rest, from error texts and full paths to the
 * program's title. For ANSI bytes, a code page number leads either to a converter that asks the
 * system on each call or to a table of 256 characters built once. A page that suits neither ends
 * as Windows-1252, so a caller gets a usable code page in any case.
 */
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "base/text_rules.h"
#include "base/utf.h"

namespace zirkona::win32 {

std::wstring to_wide(std::string_view utf8) {
  const std::u16string wide = utf8_to_utf16(utf8);
  return std::wstring(wide.begin(), wide.end());
}

std::string to_utf8(std::wstring_view wide) {
  // The cast below rereads the same units without copying, which needs both types to be of one
  // size.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::string system_error_text(unsigned long error) {
  std::array<wchar_t, 1024> buffer{};
  // No arguments are passed for inserts such as %1, so they must stay in the text as they are.
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        error, 0, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
  // On failure the length is 0, which leaves the text empty and leads to the numbered fallback
  // below.
  std::wstring text(buffer.data(), length);
  // The system's texts end in a full stop and a line end.
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  if (text.empty()) return "System error " + std::to_string(error);
  return to_utf8(text);
}

std::string full_path(std::string_view name) {
  const std::wstring wide = to_wide(name);
  if (wide.empty()) return std::string(name);
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    // The result excludes the NUL when the path fits, but is the size needed, NUL included, when
    // it does not. A path of 300 characters gives 301 against the first 261, the buffer grows to
    // 302, and the next call returns 300.
    const DWORD length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return std::string(name);
    if (length < buffer.size()) return to_utf8(std::wstring_view(buffer.data(), length));
    buffer.resize(length + 1);
  }
}

wchar_t* title_in_place(wchar_t* path, std::size_t length) {
  const std::wstring_view name = application_title_name(std::wstring_view(path, length));
  // The name must be a view into `path`: its offset gives the writable pointer to the same
  // characters.
  wchar_t* const title = path + (name.data() - path);
  for (std::size_t i = 0; i < name.size(); ++i) title[i] = application_title_character(title[i], i == 0);
  title[name.size()] = L'\0';
  // The first character keeps the case the shared rule gave it; the test also keeps the size of an
  // empty name from wrapping below zero.
  if (name.size() > 1) ::CharLowerBuffW(title + 1, static_cast<DWORD>(name.size() - 1));
  return title;
}

std::string application_title_of(std::wstring_view module_path) {
  std::wstring path(module_path);
  // A name that runs to the end of the path puts its NUL on the string's own terminator, which may
  // be overwritten with that value only.
  return to_utf8(title_in_place(path.data(), path.size()));
}

namespace {

// A code page of more bytes per character, through the system's conversions. Only those whose
// later bytes of a character lie at 0x40 or above.
class SystemConversion final : public MultiByteConversion {
 public:
  explicit SystemConversion(UINT code_page) : code_page_(code_page) {}

  std::string to_utf8(std::string_view bytes) const override {
    // The system call treats a size of 0 as an error, so empty input returns early.
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    // The first call only measures, the second fills; a failure gives 0 and so an empty text.
    const int length = ::MultiByteToWideChar(code_page_, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    ::MultiByteToWideChar(code_page_, 0, bytes.data(), size, wide.data(), length);
    return win32::to_utf8(wide);
  }

  std::string from_utf8(std::string_view utf8) const override {
    const std::wstring wide = to_wide(utf8);
    if (wide.empty()) return {};
    // '?' for a character the code page lacks, not a look-alike; UTF-8 lacks none and takes
    // neither the flag nor the default character.
    const bool utf8_page = code_page_ == CP_UTF8;
    const DWORD flags = utf8_page ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* const substitute = utf8_page ? nullptr : "?";
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(code_page_, flags, wide.data(), size, nullptr, 0, substitute, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(length, 0)), '\0');
    ::WideCharToMultiByte(code_page_, flags, wide.data(), size, bytes.data(), length, substitute, nullptr);
    return bytes;
  }

  std::size_t character_size(std::string_view bytes) const override {
    if (code_page_ == CP_UTF8) return decode_utf8(bytes).length;
    // A lead byte that ends the input counts as one character, so the size never passes the end.
    return bytes.size() > 1 && ::IsDBCSLeadByteEx(code_page_, static_cast<BYTE>(bytes[0])) ? 2 : 1;
  }

 private:
  UINT code_page_;
};

}  // namespace

CodePage ansi_code_page() { return ansi_code_page(::GetACP()); }

CodePage ansi_code_page(unsigned code_page) {
  switch (code_page) {
    case 932:
    case 936:
    case 949:
    case 950:
    case CP_UTF8: return CodePage(std::make_shared<SystemConversion>(code_page));
    default: break;
  }
  CPINFO info{};
  if (::GetCPInfo(code_page, &info) == 0 || info.MaxCharSize != 1) return CodePage::windows_1252();
  std::array<char32_t, 256> characters{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char narrow = static_cast<char>(byte);
    wchar_t wide = 0;
    // A byte the code page leaves unassigned fails here and stays 0.
    if (::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &narrow, 1, &wide, 1) == 1) {
      characters[byte] = wide;
    }
  }
  // The reader copies ASCII bytes as they stand and maps each character back to one byte.
  std::vector<char32_t> seen;
  for (unsigned byte = 0; byte < 256; ++byte) {
    // Unassigned ASCII bytes pass, but a page that reads 0x5C as U+00A5, say, is refused.
    if (byte < 0x80 && characters[byte] != 0 && characters[byte] != byte) return CodePage::windows_1252();
    // Zeros are left out, or two unassigned bytes would count as one character given twice.
    if (characters[byte] != 0) seen.push_back(characters[byte]);
  }
  std::sort(seen.begin(), seen.end());
  if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) return CodePage::windows_1252();
  return CodePage(characters);
}

}  // namespace zirkona::win32
