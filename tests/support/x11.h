// Desktop tests: a private X server per test, and what a test asks that server about a program's
// windows. Keys and clicks go through xdotool, which sends them the way a keyboard and a mouse do.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/background.h"
#include "support/process.h"

// Xlib's own types, kept out of the tests that include this.
struct _XDisplay;

namespace zirkona::testing {

using XWindow = unsigned long;

// An Xvfb server of its own for one test, on the first free display, stopped by its pid.
class VirtualScreen {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;

  VirtualScreen();
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  // Empty when the server runs; otherwise why there is none (for GTEST_SKIP).
  const std::string& unavailable_reason() const { return reason_; }
  // ":N".
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string reason_;
};

// A window manager on a VirtualScreen, which frames the windows of programs and decides from their
// hints (type, owner, size hints, motif hints) what it offers for each: fluxbox, which follows
// all of them, with a configuration of its own and no desktop of its own (toolbar, wallpaper).
// Ready once it has claimed the screen; killed with the object.
class WindowManager {
 public:
  explicit WindowManager(const VirtualScreen& screen);
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Empty when it manages the screen; otherwise why not (for GTEST_SKIP or a failure).
  const std::string& unavailable_reason() const { return reason_; }

 private:
  TempDir home_;
  std::optional<BackgroundProcess> process_;
  std::string reason_;
};

// The environment a program under test gets on `screen`: its DISPLAY, and the LeakSanitizer
// suppressions for the font library's caches that it keeps until the process ends.
std::vector<std::string> desktop_environment(const VirtualScreen& screen);

struct Rectangle {
  int x = 0;  // of the client area, on the screen
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rectangle&) const = default;
};

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};

struct SizeHints {
  int min_width = 0;  // 0: none given
  int min_height = 0;
  int max_width = 0;
  int max_height = 0;
  bool position_given = false;  // the program or the user placed the window
};

// A connection to a VirtualScreen, for looking at windows as the X server has them.
class XClient {
 public:
  explicit XClient(const VirtualScreen& screen);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool connected() const { return display_ != nullptr; }
  XWindow root();

  // The mapped top-level windows whose _NET_WM_PID is `pid`, in stacking order (lowest first);
  // under a window manager, inside its frames.
  std::vector<XWindow> windows_of(pid_t pid);
  // The caption: _NET_WM_NAME, or WM_NAME where that is missing.
  std::string caption(XWindow window);
  // A text property (UTF8_STRING or STRING); nothing when the window has none.
  std::optional<std::string> text_property(XWindow window, const std::string& name);
  // The numbers of a property of 32-bit items (CARDINAL and the like); empty when the window has none.
  std::vector<long> cardinals(XWindow window, const std::string& name);
  // The names of the atoms in a property of atoms (_NET_WM_WINDOW_TYPE, _NET_WM_ALLOWED_ACTIONS).
  std::vector<std::string> atom_names(XWindow window, const std::string& name);
  Rectangle geometry(XWindow window);
  SizeHints size_hints(XWindow window);
  // The colour the server shows at (x, y) of the window.
  Rgb pixel(XWindow window, int x, int y);
  // Every colour of the rectangle, for looking for a drawn shape.
  std::vector<Rgb> pixels(XWindow window, const Rectangle& area);
  // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
  void request_close(XWindow window);

  // Calls `done` until it returns true, waking whenever the server reports a change of windows
  // or properties, at most `seconds` long; false when the time ran out.
  bool wait_until(const std::function<bool()>& done, double seconds = 60);

 private:
  unsigned long atom(const char* name);

  _XDisplay* display_ = nullptr;
};

// Presses a key ("Return", "Escape") in `window` after giving it the input focus; false when
// xdotool failed. A test without xdotool is skipped before it gets here.
bool press_key(const VirtualScreen& screen, XWindow window, const std::string& key);
// Clicks the first mouse button at (x, y) of `window`.
bool click(const VirtualScreen& screen, XWindow window, int x, int y);

// Why desktop tests cannot run here, or empty when Xvfb and xdotool are both installed.
std::string missing_desktop_tools();

}  // namespace zirkona::testing
