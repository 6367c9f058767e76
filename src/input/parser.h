// The point parser: one point per line, the first bad line reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/types.h"
#include "input/line_list.h"

namespace zirkona {

// Parses `lines` (ANSI code page, no commas left) into `points[0]` to `points[nbrpoints - 1]`,
// growing `points` as needed. Blank lines are removed from `lines` as they are met. Returns false at
// the first line that is neither blank nor a point, with `errmsg` (UTF-8, CR as line break) set;
// `errmsg` is left untouched on success. A coordinate beyond the double range throws FloatError.
// The lines are bytes of `code_page`, which the messages are decoded from.
bool parse_points(LineList& lines, std::vector<TRealPoint>& points, std::int64_t& nbrpoints,
                  std::string& errmsg, const CodePage& code_page);
// The same by the plain steps alone, without the shortcuts of parser_shortcuts.h: the statement
// that parse_points must agree with.
bool parse_points_plain(LineList& lines, std::vector<TRealPoint>& points, std::int64_t& nbrpoints,
                        std::string& errmsg, const CodePage& code_page);
// The same in Windows-1252.
bool parse_points(LineList& lines, std::vector<TRealPoint>& points, std::int64_t& nbrpoints,
                  std::string& errmsg);

}  // namespace zirkona
