#include "platform/window/boxes.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/window/box_text.h"
#include "platform/window/look.h"

namespace zirkona {
namespace {

// The layout, in pixels: a white panel with the icon and the text, a band of the button face
// below it with the OK button at its right.
constexpr int kPadding = 12;
constexpr int kIconSize = 32;
constexpr int kIconGap = 10;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kBandPadding = 10;
constexpr int kMinWidth = 160;
constexpr Fl_Color kPanel = FL_WHITE;

int text_width(std::string_view text) {
  return static_cast<int>(std::lround(fl_width(text.data(), static_cast<int>(text.size()))));
}

// Draws its lines with the plain text call, which reads no symbols, underlines and formats.
class TextView final : public Fl_Widget {
 public:
  TextView(int x, int y, int w, int h, const std::vector<std::string>& lines)
      : Fl_Widget(x, y, w, h), lines_(lines) {}

  void draw() override {
    fl_font(kFont, kFontSize);
    fl_color(FL_FOREGROUND_COLOR);
    const int line_height = fl_height();
    const int ascent = line_height - fl_descent();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      fl_draw(lines_[i].data(), static_cast<int>(lines_[i].size()), x(),
              y() + static_cast<int>(i) * line_height + ascent);
    }
  }

 private:
  const std::vector<std::string>& lines_;
};

// A red disc with a white cross.
class ErrorIcon final : public Fl_Widget {
 public:
  ErrorIcon(int x, int y) : Fl_Widget(x, y, kIconSize, kIconSize) {}

  void draw() override {
    fl_color(fl_rgb_color(205, 32, 32));
    fl_pie(x(), y(), w(), h(), 0, 360);
    fl_color(FL_WHITE);
    fl_line_style(FL_SOLID | FL_CAP_ROUND, 3);
    const int inset = w() * 3 / 10;
    fl_line(x() + inset, y() + inset, x() + w() - 1 - inset, y() + h() - 1 - inset);
    fl_line(x() + w() - 1 - inset, y() + inset, x() + inset, y() + h() - 1 - inset);
    fl_line_style(0);
  }
};

// The one button: Return and the keypad's Enter press it from anywhere in the box, the space bar
// while it has the focus.
class OkButton final : public Fl_Button {
 public:
  OkButton(int x, int y) : Fl_Button(x, y, kButtonWidth, kButtonHeight, "OK") { labelfont(kFont); }

  int handle(int event) override {
    if (event == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
      do_callback();
      return 1;
    }
    return Fl_Button::handle(event);
  }
};

void confirm(Fl_Widget* /*widget*/, void* box) { static_cast<Fl_Window*>(box)->hide(); }

void set_property(Window window, const char* name, Atom type, int format, const void* data, int count) {
  ::XChangeProperty(fl_display, window, ::XInternAtom(fl_display, name, False), type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), count);
}

// The hints that make the box a dialog of `owner`'s, of one size, that a window manager keeps
// above it and offers to move and close only: no minimise, maximise or resize. FLTK's own motif
// hints allow every function but resize and maximise, minimise among them, so they are replaced.
void mark_as_dialog(const Fl_Window& box, Fl_Window* owner) {
  const Window window = fl_xid(&box);
  if (owner != nullptr && owner != &box && owner->shown())
    ::XSetTransientForHint(fl_display, window, fl_xid(owner));
  const Atom dialog = ::XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  set_property(window, "_NET_WM_WINDOW_TYPE", XA_ATOM, 32, &dialog, 1);
  // The motif hints: which of their fields are given, the functions offered, the decorations.
  constexpr long kFunctionsGiven = 1;
  constexpr long kDecorationsGiven = 2;
  constexpr long kMove = 4;
  constexpr long kClose = 32;
  constexpr long kBorder = 2;
  constexpr long kTitle = 8;
  constexpr long kMenu = 16;
  const long motif[5] = {kFunctionsGiven | kDecorationsGiven, kMove | kClose, kBorder | kTitle | kMenu, 0, 0};
  const Atom motif_hints = ::XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
  set_property(window, "_MOTIF_WM_HINTS", motif_hints, 32, motif, 5);
}

// Shows the box with its hints in place before a window manager reads them, which it does once,
// when it takes the window on at its map request: FLTK makes and maps the window in one call, so
// the server is held for this client meanwhile, and the window manager's reads wait for the hints.
void show_as_dialog(Fl_Window& box, Fl_Window* owner) {
  ::XGrabServer(fl_display);
  box.show();
  mark_as_dialog(box, owner);
  ::XUngrabServer(fl_display);
  ::XFlush(fl_display);
}

// What the box draws, for tests that read it from the X server.
void describe_for_tests(const Fl_Window& box, const std::vector<std::string>& lines, const Fl_Widget& ok) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i == 0 ? "" : "\n") + lines[i];
  const Window window = fl_xid(&box);
  set_property(window, "_ZIRKONA_BOX_TEXT", ::XInternAtom(fl_display, "UTF8_STRING", False), 8, joined.data(),
               static_cast<int>(joined.size()));
  const long button[4] = {ok.x(), ok.y(), ok.w(), ok.h()};  // format 32 is passed as longs
  set_property(window, "_ZIRKONA_BOX_OK", XA_CARDINAL, 32, button, 4);
  ::XFlush(fl_display);
}

}  // namespace

void show_box(const std::string& title, std::string_view text, BoxKind kind) {
  // 1. Lay the text out within three quarters of the screen.
  int screen_x = 0;
  int screen_y = 0;
  int screen_w = 0;
  int screen_h = 0;
  Fl::screen_xywh(screen_x, screen_y, screen_w, screen_h, 0);
  fl_font(kFont, kFontSize);
  const int line_height = fl_height();
  const bool with_icon = kind == BoxKind::Error;
  const int icon_room = with_icon ? kIconSize + kIconGap : 0;
  const int band_height = kButtonHeight + 2 * kBandPadding;
  const int max_text_width = std::max(screen_w * 3 / 4 - 2 * kPadding - icon_room, 100);
  const int max_lines = std::max((screen_h * 3 / 4 - band_height - 2 * kPadding) / line_height, 1);
  const std::vector<std::string> lines =
      box_lines(text, text_width, max_text_width, static_cast<std::size_t>(max_lines));

  // 2. Size the box around it.
  int lines_width = 0;
  for (const auto& line : lines) lines_width = std::max(lines_width, text_width(line));
  const int lines_height = static_cast<int>(lines.size()) * line_height;
  const int content_height = std::max(lines_height, with_icon ? kIconSize : 0);
  const int panel_height = content_height + 2 * kPadding;
  const int width =
      std::max({2 * kPadding + icon_room + lines_width, kButtonWidth + 2 * kBandPadding, kMinWidth});
  const int height = panel_height + band_height;

  // 3. Build it, centred on the screen, over the main window when that is shown.
  Fl_Window* const owner = Fl::first_window();
  Fl_Double_Window box(screen_x + (screen_w - width) / 2, screen_y + (screen_h - height) / 2, width, height);
  box.copy_label(title.c_str());
  Fl_Box panel(0, 0, width, panel_height);
  panel.box(FL_FLAT_BOX);
  panel.color(kPanel);
  std::optional<ErrorIcon> icon;
  if (with_icon) icon.emplace(kPadding, kPadding);
  // Text shorter than the icon sits level with its middle.
  TextView view(kPadding + icon_room, kPadding + (content_height - lines_height) / 2, lines_width,
                lines_height, lines);
  OkButton ok(width - kBandPadding - kButtonWidth, panel_height + kBandPadding);
  ok.callback(confirm, &box);
  box.end();
  // Escape and the close button of the frame confirm the box too.
  box.callback(confirm, &box);
  box.set_modal();
  // Of one size: a window manager offers no maximise button for it.
  box.size_range(width, height, width, height);

  // 4. Its own loop, until it is confirmed.
  show_as_dialog(box, owner);
  describe_for_tests(box, lines, ok);
  while (box.shown()) Fl::wait();
}

}  // namespace zirkona
