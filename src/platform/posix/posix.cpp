#include "platform/posix/posix.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

namespace zirkona {

std::string absolute_path(std::string_view cwd, std::string_view name) {
  std::string joined = !name.empty() && name.front() == '/' ? std::string(name)
                                                            : std::string(cwd) + "/" + std::string(name);
  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string path;
  for (const auto part : parts) {
    path += '/';
    path += part;
  }
  return path.empty() ? "/" : path;
}

std::string system_error_text(int error_number) {
  std::string text = std::strerror(error_number);
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  return text;
}

char32_t read_decimal_separator() {
  const locale_t locale = ::newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return U'.';
  const char* radix = ::nl_langinfo_l(RADIXCHAR, locale);
  char32_t separator = U'.';
  if (radix != nullptr && radix[0] != '\0') {
    // The separator is in the locale's own character set; decode it with that locale.
    const locale_t previous = ::uselocale(locale);
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, radix, std::strlen(radix), &state);
    if (length != static_cast<std::size_t>(-1) && length != static_cast<std::size_t>(-2) && wide != 0) {
      separator = static_cast<char32_t>(wide);
    }
    ::uselocale(previous);
  }
  ::freelocale(locale);
  return separator;
}

std::string current_directory() {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace zirkona
