// The ANSI code page: text from files without a byte-order mark is read in it, every line passes
// through it once, and the result file is written in it. Windows-1252 on Linux; a Windows build
// takes the system's.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/utf.h"

namespace zirkona {

// A code page whose characters take one byte or more (the East Asian double-byte ones, UTF-8),
// converted by the system. Its bytes below 0x80 are ASCII characters of one byte each, and no
// later byte of a longer character lies below 0x40: line ends, NUL, blanks, digits, signs, points
// and commas always stand for themselves.
class MultiByteConversion {
 public:
  virtual ~MultiByteConversion() = default;
  // `bytes` as UTF-8; bytes that make no character become what the system makes of them.
  virtual std::string to_utf8(std::string_view bytes) const = 0;
  // UTF-8 as bytes of the code page, '?' for each character it lacks (no look-alikes).
  virtual std::string from_utf8(std::string_view utf8) const = 0;
  // The number of bytes of the character `bytes` begins with: 1 to bytes.size().
  virtual std::size_t character_size(std::string_view bytes) const = 0;
};

// The ANSI code page: a single-byte one as plain data (the character of each byte, and back), or
// one of more bytes per character through its conversion.
class CodePage {
 public:
  // `characters[b]` is the character that byte b stands for; 0 for a byte the code page leaves
  // unassigned, which then stands for the control character of the same number.
  explicit CodePage(const std::array<char32_t, 256>& characters);
  explicit CodePage(std::shared_ptr<const MultiByteConversion> conversion);
  static CodePage windows_1252();

  bool single_byte() const { return conversion_ == nullptr; }
  // A single-byte code page's character of a byte.
  char32_t to_unicode(unsigned char byte) const { return characters_[byte]; }
  // A single-byte code page's byte of a character, or '?' when it lacks the character.
  unsigned char from_unicode(char32_t ch) const;
  // The bytes of a character, '?' when the code page lacks it.
  std::string encoded(char32_t ch) const;
  // The bytes of the character that `bytes` (not empty) begins with.
  std::string_view first_character(std::string_view bytes) const;
  // Text in the code page decoded and encoded again, as a line of the file passes through it: the
  // same bytes in a single-byte code page; bytes that make no character are changed in others.
  std::string round_trip(std::string_view bytes) const;
  std::string to_utf8(std::string_view bytes) const;
  // UTF-8 as bytes of the code page, '?' for each character it lacks.
  std::string from_utf8(std::string_view utf8) const;

 private:
  using Index = std::array<std::pair<char32_t, unsigned char>, 256>;
  CodePage(const std::array<char32_t, 256>& characters, const Index& index, std::size_t indexed);

  std::array<char32_t, 256> characters_{};
  Index bytes_{};  // the first `indexed_` sorted by character: the characters above 0x7F
  std::size_t indexed_ = 0;
  std::shared_ptr<const MultiByteConversion> conversion_;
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
