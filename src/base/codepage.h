// The ANSI code page: text from files without a byte-order mark is read in it, every line passes
// through it once, and the result file is written in it. Windows-1252 on Linux; a Windows build
// takes the system's.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf.h"

namespace zirkona {

// A single-byte code page as plain data: the character of each byte, and back.
class CodePage {
 public:
  // `characters[b]` is the character that byte b stands for; 0 for a byte the code page leaves
  // unassigned, which then stands for the control character of the same number.
  explicit CodePage(const std::array<char32_t, 256>& characters);
  static CodePage windows_1252();

  char32_t to_unicode(unsigned char byte) const { return characters_[byte]; }
  // The byte of a character, or '?' when the code page cannot represent it (no look-alikes).
  unsigned char from_unicode(char32_t ch) const;
  std::string to_utf8(std::string_view bytes) const;
  // UTF-8 as bytes of the code page, '?' for each character it lacks.
  std::string from_utf8(std::string_view utf8) const;

 private:
  std::array<char32_t, 256> characters_{};
  std::vector<std::pair<char32_t, unsigned char>> bytes_;  // sorted by character, above 0x7F
};

// The free functions below are Windows-1252's.

// The character that a code-page byte stands for. All 256 bytes decode; the five bytes that the code
// page leaves unassigned (81, 8D, 8F, 90, 9D) stand for the control characters of the same number.
char32_t ansi_to_unicode(unsigned char byte);

// The code-page byte of a character, or '?' when the code page cannot represent it.
unsigned char unicode_to_ansi(char32_t ch);

// UTF-8 text as code-page bytes, '?' for each character the code page cannot represent.
std::string utf8_to_ansi(std::string_view utf8);

// Code-page text as UTF-8, for the terminal.
std::string ansi_to_utf8(std::string_view ansi);

}  // namespace zirkona
