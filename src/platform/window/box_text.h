// How a box's text becomes the lines it draws. Plain functions over a width measure, so the rules
// can be checked without a display.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zirkona {

// The width of a piece of UTF-8 text in pixels, in the font the box draws with.
using TextWidth = std::function<int(std::string_view)>;

// The lines of `text` as a box draws them, each character as it stands ('@', '&' and '%' too; an
// ill-formed UTF-8 subsequence is one character): a CR, an LF and a CR LF each end a line; a TAB
// becomes the blanks up to the next multiple of eight characters. A line wider than `max_width` wraps after
// the last blank that still fits, or between characters where there is none. Past `max_lines` the text is
// cut: the last line kept ends in an ellipsis. Only the text up to the cut is measured, so a huge line costs
// no more than a screenful.
std::vector<std::string> box_lines(std::string_view text, const TextWidth& width, int max_width,
                                   std::size_t max_lines);

}  // namespace zirkona
