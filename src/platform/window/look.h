// What the desktop windows look like: one font, the system colours of a classic desktop.
#pragma once

#include <FL/Enumerations.H>

namespace zirkona {

// Arial at a character height of 11 pixels. The font library substitutes a metric twin where
// Arial itself is absent (Liberation Sans).
inline constexpr Fl_Font kFont = FL_FREE_FONT;
inline constexpr const char* kFontName = " Arial";  // the leading blank: the regular face
inline constexpr Fl_Fontsize kFontSize = 11;

// The button face behind every window and the text on it.
inline constexpr unsigned char kButtonFace[3] = {240, 240, 240};
inline constexpr unsigned char kWindowText[3] = {0, 0, 0};

// Sets the font and the colours for every window of the process; the display must be open.
void apply_look();

}  // namespace zirkona
