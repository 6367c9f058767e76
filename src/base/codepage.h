// The ANSI code page of the system: Windows-1252. Text from files without a byte-order mark is read
// in it, every line passes through it once, and the result file is written in it.
#pragma once

#include <string>
#include <string_view>

namespace zirkona {

// The character that a code-page byte stands for. All 256 bytes decode; the five bytes that the code
// page leaves unassigned (81, 8D, 8F, 90, 9D) stand for the control characters of the same number.
char32_t ansi_to_unicode(unsigned char byte);

// The code-page byte of a character, or '?' when the code page cannot represent it.
unsigned char unicode_to_ansi(char32_t ch);

// Well-formed UTF-8 text as code-page bytes, '?' for each character the code page cannot represent.
std::string utf8_to_ansi(std::string_view utf8);

// Code-page text as UTF-8, for the terminal.
std::string ansi_to_utf8(std::string_view ansi);

// Appends the UTF-8 form of a character (no validation: callers pass scalar values).
void append_utf8(std::string& out, char32_t ch);

}  // namespace zirkona
