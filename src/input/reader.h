// The input step: the point file's bytes become at most 3500 lines in the ANSI code page.
//
// The text's encoding follows from a byte-order mark (EF BB BF UTF-8, FF FE UTF-16 LE, FE FF
// UTF-16 BE, tested in that order); without one every byte is a character of the ANSI code page.
// Malformed text is decoded, not rejected: each maximal ill-formed UTF-8 subsequence, each lone
// surrogate and an odd last byte of a UTF-16 file are one U+FFFD, and so one '?' in the line. A NUL
// character ends the text. Lines end at CR LF, a lone LF or a lone CR; a final line break adds no line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_source.h"
#include "base/codepage.h"
#include "input/line_list.h"

namespace zirkona {

inline constexpr std::int64_t kMaxLines = 3500;
// Bounds in characters that no point file reaches, so that memory stays bounded whatever the
// file: one line, and the kept lines together.
inline constexpr std::size_t kMaxLineCharacters = std::size_t{1} << 20;
inline constexpr std::size_t kMaxTextCharacters = std::size_t{4} << 20;

// How much of a file is kept: the number of lines (the cap), and the characters of the kept lines
// together. The default is the result program's: 3500 lines, and 4 MiB for them.
struct LineBounds {
  std::int64_t lines = kMaxLines;
  std::size_t text_characters = kMaxTextCharacters;
};

struct LoadedLines {
  // The lines in file order, without line breaks, already passed through the ANSI code page
  // (a character it cannot represent is '?'); at most kMaxLines of them.
  LineList lines;
  // The file has more than kMaxLines lines (the bound's lines); the rest was not read.
  bool capped = false;
  // The line (counted from 1, blank lines included) of a NUL that ended the text with more of the
  // file after it, when that line is one of the first kMaxLines + 1; otherwise 0. Line
  // kMaxLines + 1 counts only when the NUL is its first character: once that line has begun the
  // cap has already dropped it, and it is not read further.
  std::int64_t nul_line = 0;
  // The line (counted from 1, blank lines included) that is longer than kMaxLineCharacters, or
  // with which the lines come to more than kMaxTextCharacters; otherwise 0. Reading stopped there,
  // and the other fields hold the lines before it.
  std::int64_t too_long_line = 0;
  std::int64_t too_large_line = 0;
};

// Reads `source` in chunks of `chunk_size` bytes and stops as soon as the lines are decided, so
// memory does not grow with the file beyond the lines that are kept. Text without a byte-order
// mark is in `code_page`, and the lines are made of its bytes.
LoadedLines load_lines(ByteSource& source, const CodePage& code_page, std::size_t chunk_size = 64 * 1024);
// The same within other bounds: the lines and characters of `bounds` take the place of kMaxLines
// and kMaxTextCharacters.
LoadedLines load_lines(ByteSource& source, const CodePage& code_page, const LineBounds& bounds,
                       std::size_t chunk_size = 64 * 1024);

// The same from a whole file in memory, decoded whole and then cut: the plain statement of what
// load_lines must agree with.
LoadedLines decode_lines(std::string_view bytes, const CodePage& code_page);

// Both in Windows-1252.
LoadedLines load_lines(ByteSource& source, std::size_t chunk_size = 64 * 1024);
LoadedLines decode_lines(std::string_view bytes);

// Every ',' becomes '.'.
void replace_commas(LineList& lines);

// "System error - max. 3500 Punkte werden berücksichtigt."
std::string line_cap_message();

// "NUL character in line N ends the text; the rest of the file is not read."
std::string nul_message(std::int64_t line);

// "Line N is longer than 1048576 characters; the file is not read."
std::string too_long_message(std::int64_t line);
// "Lines 1 to N hold more than 4194304 characters; the file is not read."
std::string too_large_message(std::int64_t line);
// The same for another bound of all lines.
std::string too_large_message(std::int64_t line, std::size_t text_characters);

}  // namespace zirkona
