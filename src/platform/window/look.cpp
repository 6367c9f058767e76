#include "platform/window/look.h"

#include <FL/Fl.H>

namespace zirkona {

void apply_look() {
  Fl::set_font(kFont, kFontName);
  Fl::background(kButtonFace[0], kButtonFace[1], kButtonFace[2]);
  Fl::foreground(kWindowText[0], kWindowText[1], kWindowText[2]);
  Fl::background2(255, 255, 255);
  // Labels (the OK button's) in the one font size.
  FL_NORMAL_SIZE = kFontSize;
}

}  // namespace zirkona
