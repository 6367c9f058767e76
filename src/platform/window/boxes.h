// The modal boxes of the desktop backend, drawn with FLTK.
#pragma once

#include <string>
#include <string_view>

namespace zirkona {

enum class BoxKind { Message, Error };

// Shows `text` in a modal box captioned `title`, with an error icon for BoxKind::Error, and runs
// the box's own event loop until OK is clicked or Return, Escape or the window's close button
// confirms it. The display must be open.
//
// For tests, the box window carries the lines it draws in the property _ZIRKONA_BOX_TEXT (UTF-8,
// joined by LF) and the OK button's x, y, width and height in _ZIRKONA_BOX_OK (CARDINAL).
void show_box(const std::string& title, std::string_view text, BoxKind kind);

}  // namespace zirkona
