// The input step: the point file's bytes become at most 3500 lines in the ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace zirkona {

inline constexpr std::int64_t kMaxLines = 3500;

struct LoadedLines {
  // The lines in file order, without line breaks, already passed through the ANSI code page
  // (a character it cannot represent is '?'); at most kMaxLines of them.
  std::vector<std::string> lines;
  // The file has more than kMaxLines lines; the rest was not read.
  bool capped = false;
  // The line (counted from 1, blank lines included) of a NUL that ended the text with more of the
  // file after it, when that line is one of the first kMaxLines + 1; otherwise 0.
  std::int64_t nul_line = 0;
};

// Reads `source` in chunks of `chunk_size` bytes and stops as soon as the lines are decided, so
// memory does not grow with the file beyond the lines that are kept.
LoadedLines load_lines(ByteSource& source, std::size_t chunk_size = 64 * 1024);

// The same from a whole file in memory.
LoadedLines decode_lines(std::string_view bytes);

// Every ',' becomes '.'.
void replace_commas(std::vector<std::string>& lines);

// "System error - max. 3500 Punkte werden berücksichtigt."
std::string line_cap_message();

// "NUL character in line N ends the text; the rest of the file is not read."
std::string nul_message(std::int64_t line);

}  // namespace zirkona
