#include "platform/window/window_platform.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdlib>

#include "base/text_rules.h"
#include "platform/posix/posix.h"
#include "platform/window/boxes.h"
#include "platform/window/look.h"

namespace zirkona {
namespace {

constexpr int kClientWidth = 323;
constexpr int kClientHeight = 169;

class MainWindow final : public Fl_Window {
 public:
  explicit MainWindow(const std::string& title) : Fl_Window(kClientWidth, kClientHeight) {
    label("Zirkona");
    // The taskbar entry belongs to the application: its icon name, which taskbars and iconified
    // windows show, is the application's title rather than the caption.
    set_icon_label(title);
    xclass("Zirkona");
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    Fl::screen_xywh(x, y, w, h, 0);
    position(x + (w - kClientWidth) / 2, y + (h - kClientHeight) / 2);
    resizable(this);
    size_range(1, 1);  // any size, and no maximum: the frame offers maximise
    callback(close_on_request);
    end();
  }

  // True once the X server has reported the window visible (its first Expose). Watches the
  // events from show() on.
  bool on_screen() const { return exposed_; }

  void show() override {
    Fl::add_system_handler(watch_expose, this);
    Fl_Window::show();
  }
  ~MainWindow() override { Fl::remove_system_handler(watch_expose); }

 private:
  void set_icon_label(const std::string& title) {
    icon_label_ = title;
    iconlabel(icon_label_.c_str());
  }

  // The frame's close button closes the window. Escape, which FLTK also routes here, does not:
  // a main window has no cancel.
  static void close_on_request(Fl_Widget* widget, void*) {
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    widget->hide();
  }

  static int watch_expose(void* event, void* data) {
    auto* window = static_cast<MainWindow*>(data);
    const auto* x_event = static_cast<const XEvent*>(event);
    if (x_event->type == Expose && window->shown() && x_event->xany.window == fl_xid(window)) {
      window->exposed_ = true;
    }
    return 0;  // FLTK handles it as usual
  }

  std::string icon_label_;
  bool exposed_ = false;
};

}  // namespace

WindowPlatform::WindowPlatform(int argc, const char* const* argv) : PosixPlatform(argc, argv) {}

void WindowPlatform::run_main_window(const std::function<void()>& first_activation) {
  MainWindow window(title());
  window.show();
  // 1. The first activation, once the window is on the screen, painted first so that it is not
  //    blank while the run computes. A window that is closed before that starts nothing.
  while (window.shown() && !window.on_screen()) Fl::wait();
  if (window.shown()) {
    Fl::flush();
    first_activation();
  }
  // 2. A close asked for during the handler takes effect now that it has returned.
  if (close_requested_) window.hide();
  // 3. Otherwise (after an error box) idle until the user closes the window.
  while (window.shown()) Fl::wait();
}

void WindowPlatform::message_box(std::string_view text) { show_box(title(), text, BoxKind::Message); }

void WindowPlatform::error_box(std::string_view text) { show_box(title(), text, BoxKind::Error); }

// A box is a window of its own, which takes memory to make and to draw.
std::size_t out_of_memory_reserve_bytes() noexcept { return 64 * 1024; }

std::unique_ptr<Platform> make_platform(int argc, char** argv) {
  // Opened here rather than by FLTK, which ends the process without our title when it fails.
  Display* display = ::XOpenDisplay(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    write_to_stderr(
        application_title(argc > 0 ? argv[0] : "zirkona") + ": cannot open the X display " +
        (name != nullptr && name[0] != '\0' ? std::string("\"") + name + "\"" : "(DISPLAY is not set)") +
        "; the console program zirkona needs none.\n");
    std::exit(1);
  }
  fl_open_display(display);
  apply_look();
  return std::make_unique<WindowPlatform>(argc, argv);
}

}  // namespace zirkona
