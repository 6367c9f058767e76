/*
 * Gives the desktop tests a private X server, a window manager on it and a client that looks at
 * windows from outside the tested program. A VirtualScreen comes first, since the others take its
 * display name; when a tool is missing or does not start, the screen and the window manager keep a
 * reason instead of throwing, and a test should read it before going on. XClient asks the server
 * for properties, geometry and pixels, and wait_until repeats such questions until they hold. Keys
 * and clicks go through xdotool as separate processes.
 */
#include "support/x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/process.h"

namespace zirkona::testing {
namespace {

// The limit, in seconds, for Xvfb to report its display number.
constexpr int kStartSeconds = 30;

// Waits up to `seconds` for `pid` to end; true when it did (and was reaped).
bool reaped_within(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    // An error other than an interruption means there is no such child left to wait for, so it
    // counts as ended.
    if (reaped == pid || (reaped < 0 && errno != EINTR)) return true;
    // The deadline is tested after the attempt, so even a wait of 0 seconds looks once.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Reads the display number that Xvfb writes to `fd` once it accepts clients.
std::string read_display_number(int fd) {
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  for (;;) {
    // The time left is worked out anew in each round, so interruptions and partial reads do not
    // extend the total.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait without limit, so the end is caught here.
    if (left.count() <= 0) return {};
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    char buffer[16];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};  // the server ended before it told its number
    number.append(buffer, static_cast<std::size_t>(n));
    // The number may arrive in pieces, and only the newline shows that it is whole: "1" followed
    // by "2\n" gives "12".
    if (number.find('\n') != std::string::npos) return number.substr(0, number.find('\n'));
  }
}

// A window that goes away while it is being looked at is no failure of the test's own: Xlib's
// default handler would end the process for it.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::string missing_desktop_tools() {
  if (find_program("Xvfb").empty())
    return "Xvfb is not installed (package xvfb): no X server for the desktop tests";
  if (find_program("xdotool").empty())
    return "xdotool is not installed (package xdotool): no keys or clicks for the desktop tests";
  return {};
}

// Failure is told by a reason that is not empty; display_ is set only at the very end, once the
// server accepts clients.
VirtualScreen::VirtualScreen() {
  reason_ = missing_desktop_tools();
  if (!reason_.empty()) return;
  const std::string xvfb = find_program("Xvfb");
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) {
    reason_ = "no pipe for Xvfb's display number";
    return;
  }
  // The child inherits the descriptor under the same number, so its text can be made before the
  // fork.
  const std::string fd_text = std::to_string(channel[1]);
  const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::fcntl(channel[1], F_SETFD, 0);  // the one descriptor Xvfb must keep
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    // No reset when the last client leaves: each test runs programs one after another.
    ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
            "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(channel[1]);
  if (pid_ < 0) {
    ::close(channel[0]);
    reason_ = "cannot start Xvfb";
    return;
  }
  // The parent's write end is closed by now. A server that dies early therefore ends the read at
  // once, instead of using up the whole time limit.
  const std::string number = read_display_number(channel[0]);
  ::close(channel[0]);
  // pid_ is kept on this path, so the destructor still ends and reaps the server.
  if (number.empty()) {
    reason_ = "Xvfb did not start";
    return;
  }
  display_ = ":" + number;
}

VirtualScreen::~VirtualScreen() {
  // This guard matters beyond saving work: kill with 0 or -1 would signal the test's own process
  // group or every process it may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!reaped_within(pid_, 10)) {
    ::kill(pid_, SIGKILL);
    // The killed server must still be waited for, or it would remain as a zombie.
    reaped_within(pid_, 10);
  }
}

// Fluxbox runs with a fresh folder as its HOME, so the settings of whoever runs the tests have no
// effect. The files are written before the start, because it reads them while starting.
WindowManager::WindowManager(const VirtualScreen& screen) {
  if (!screen.unavailable_reason().empty()) {
    reason_ = screen.unavailable_reason();
    return;
  }
  const std::string fluxbox = find_program("fluxbox");
  if (fluxbox.empty()) {
    reason_ = "fluxbox is not installed (package fluxbox): no window manager for the frame tests";
    return;
  }
  // A plain style without its background (whose setter reports a failure in a window of its
  // own), no toolbar, no menus or keys of the user's; in ~/.fluxbox, where fluxbox reads them
  // before -rc's.
  const std::filesystem::path settings = home_ / ".fluxbox";
  std::filesystem::create_directory(settings);
  write_file(settings / "overlay", "background: none\n");
  write_file(settings / "init",
             "session.configVersion: 13\n"
             "session.screen0.toolbar.visible: false\n"
             "session.screen0.rootCommand:\n"
             "session.styleFile: /usr/share/fluxbox/styles/Emerge\n"
             "session.menuFile: /dev/null\n"
             "session.keyFile: /dev/null\n"
             "session.appsFile: /dev/null\n");
  process_.emplace(fluxbox, std::vector<std::string>{"-rc", (settings / "init").string()}, home_.path(),
                   std::vector<std::string>{"DISPLAY=" + screen.display(), "HOME=" + home_.path().string()});
  XClient client(screen);
  if (!client.connected()) {
    reason_ = "cannot connect to " + screen.display();
    return;
  }
  // A window manager that follows the desktop conventions sets this property on the root window
  // once it is in charge. The end of the process also stops the wait, so a failed start is noticed
  // early.
  const bool claimed = client.wait_until([&] {
    return !client.cardinals(client.root(), "_NET_SUPPORTING_WM_CHECK").empty() || !process_->running();
  });
  // The wait succeeds as well when fluxbox has ended, hence the second look at the process.
  if (!claimed || !process_->running()) reason_ = "fluxbox did not take over the screen " + screen.display();
}

std::vector<std::string> desktop_environment(const VirtualScreen& screen) {
  std::string lsan = "suppressions=" + (source_dir() / "tests" / "support" / "desktop_lsan.supp").string() +
                     ":print_suppressions=0";
  // Entries made here replace variables of the same name in the program's environment, so options
  // that are already set have to be merged in or they would be lost.
  if (const char* given = std::getenv("LSAN_OPTIONS"); given != nullptr && given[0] != '\0') {
    lsan = std::string(given) + ":" + lsan;
  }
  return {"DISPLAY=" + screen.display(), "LSAN_OPTIONS=" + lsan};
}

// Xlib has one error handler for the whole process, so the replacement stays in force after this
// client is gone.
XClient::XClient(const VirtualScreen& screen) {
  ::XSetErrorHandler(ignore_errors);
  if (!screen.display().empty()) display_ = ::XOpenDisplay(screen.display().c_str());
  // Changes to the root's direct children now arrive as events, which let wait_until look again
  // before its pause is over.
  if (display_ != nullptr) {
    ::XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  }
}

XClient::~XClient() {
  if (display_ != nullptr) ::XCloseDisplay(display_);
}

// This and the requests below need an open connection, so connected() has to be checked first.
XWindow XClient::root() { return DefaultRootWindow(display_); }

// With False the server creates an atom it does not know yet, so a property nobody has set still
// has a usable name.
unsigned long XClient::atom(const char* name) { return ::XInternAtom(display_, name, False); }

// Walks down from the root, because a window manager puts a program's window inside a frame of its
// own.
std::vector<XWindow> XClient::windows_of(pid_t pid) {
  std::vector<XWindow> found;
  const Atom pid_atom = atom("_NET_WM_PID");
  // A viewable window with the pid is one of the program's; any other may be a frame that holds one.
  const std::function<void(Window)> search = [&](Window below) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // The query fails when the window has gone in the meantime, and that branch is then left out.
    // Children come in stacking order, the lowest first.
    if (::XQueryTree(display_, below, &root, &parent, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      // A hidden window is skipped with everything in it, since nothing inside it can be viewable
      // either.
      if (::XGetWindowAttributes(display_, children[i], &attributes) == 0 ||
          attributes.map_state != IsViewable) {
        continue;
      }
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      bool has_pid = false;
      if (::XGetWindowProperty(display_, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
          data != nullptr) {
        has_pid = true;
        // Format 32 arrives as longs, whatever the size of a long.
        if (format == 32 && items == 1 &&
            static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
          found.push_back(children[i]);
        }
        ::XFree(data);
      }
      // The descent stops at a window with any pid, another program's included, so windows inside
      // a program's own window are not listed separately.
      if (!has_pid) search(children[i]);
    }
    if (children != nullptr) ::XFree(children);
  };
  search(DefaultRootWindow(display_));
  return found;
}

// Tells a missing property from an empty one: the first gives nullopt, the second an empty string.
// A property whose items are not 8 bits wide also gives an empty string.
std::optional<std::string> XClient::text_property(XWindow window, const std::string& name) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length is counted in units of 4 bytes, so 1 << 24 allows 64 MiB.
  if (::XGetWindowProperty(display_, window, atom(name.c_str()), 0, 1 << 24, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) != Success ||
      type == None) {
    if (data != nullptr) ::XFree(data);
    return std::nullopt;
  }
  std::string text;
  if (format == 8 && data != nullptr) text.assign(reinterpret_cast<const char*>(data), items);
  if (data != nullptr) ::XFree(data);
  return text;
}

// Returns at most 1024 values. A missing property, an empty one and one of another format all give
// an empty list.
std::vector<long> XClient::cardinals(XWindow window, const std::string& name) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> numbers;
  if (::XGetWindowProperty(display_, window, atom(name.c_str()), 0, 1024, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
      data != nullptr && format == 32) {
    // Xlib hands out 32-bit items as an array of long, so the elements are read with that type.
    const auto* values = reinterpret_cast<const long*>(data);
    numbers.assign(values, values + items);
  }
  if (data != nullptr) ::XFree(data);
  return numbers;
}

std::vector<std::string> XClient::atom_names(XWindow window, const std::string& name) {
  std::vector<std::string> names;
  for (const long value : cardinals(window, name)) {
    char* text = ::XGetAtomName(display_, static_cast<Atom>(value));
    // A value that names no atom is left out, so the result can be shorter than the property.
    if (text == nullptr) continue;
    names.emplace_back(text);
    ::XFree(text);
  }
  return names;
}

std::string XClient::caption(XWindow window) {
  // The UTF-8 name goes first. Even an empty one is final, and WM_NAME is used only when the first
  // property is missing.
  if (auto name = text_property(window, "_NET_WM_NAME")) return *name;
  return text_property(window, "WM_NAME").value_or("");
}

Rectangle XClient::geometry(XWindow window) {
  XWindowAttributes attributes{};
  ::XGetWindowAttributes(display_, window, &attributes);
  // The attributes give a position relative to the parent, which may be a frame, so the window's
  // own corner is translated to the root. A borderless window at (4, 20) in a frame whose inside
  // starts at (100, 50) is reported at (104, 70).
  int x = 0;
  int y = 0;
  Window child = 0;
  ::XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

SizeHints XClient::size_hints(XWindow window) {
  XSizeHints hints{};
  long supplied = 0;
  SizeHints result;
  if (::XGetWMNormalHints(display_, window, &hints, &supplied) == 0) return result;
  // The fields mean something only when their flag is set; otherwise the result keeps its
  // defaults.
  if ((hints.flags & PMinSize) != 0) {
    result.min_width = hints.min_width;
    result.min_height = hints.min_height;
  }
  if ((hints.flags & PMaxSize) != 0) {
    result.max_width = hints.max_width;
    result.max_height = hints.max_height;
  }
  result.position_given = (hints.flags & (USPosition | PPosition)) != 0;
  return result;
}

// The colours come row by row, so the point (x, y) of the area is at y * width + x. The area has
// to lie inside a viewable window, or the server refuses and the list is empty.
std::vector<Rgb> XClient::pixels(XWindow window, const Rectangle& area) {
  std::vector<Rgb> colours;
  XImage* image = ::XGetImage(display_, window, area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (image == nullptr) return colours;
  // The shift of a channel's lowest bit within its mask, for a TrueColor visual.
  const auto channel = [](unsigned long value, unsigned long mask) {
    // Without this test an empty mask would keep the loop below running for ever.
    if (mask == 0) return 0;
    while ((mask & 1) == 0) {
      mask >>= 1;
      value >>= 1;
    }
    // Higher channels are still in the shifted value, so it is masked before scaling to 0..255.
    // Pixel 0x3366cc with mask 0xff00 becomes 0x3366, then 0x66, which is 102; a 5-bit channel of
    // 16 gives 16 * 255 / 31 = 131.
    return static_cast<int>((value & mask) * 255 / mask);
  };
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long value = XGetPixel(image, x, y);
      colours.push_back({channel(value, image->red_mask), channel(value, image->green_mask),
                         channel(value, image->blue_mask)});
    }
  }
  XDestroyImage(image);
  return colours;
}

Rgb XClient::pixel(XWindow window, int x, int y) {
  const auto colours = pixels(window, {x, y, 1, 1});
  // Real channels are never negative, so this value cannot be mistaken for a colour.
  return colours.empty() ? Rgb{-1, -1, -1} : colours.front();
}

// Sends the message a window manager sends for its close button. The program decides what to do
// with it, and the call returns without waiting, so the effect has to be awaited separately.
void XClient::request_close(XWindow window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom("WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  ::XSendEvent(display_, window, False, NoEventMask, &event);
  ::XFlush(display_);
}

bool XClient::wait_until(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    ::XSync(display_, False);
    // The events are dropped unread: they only signal that something changed, and done() asks the
    // server for the actual state.
    while (::XPending(display_) > 0) {
      XEvent event;
      ::XNextEvent(display_, &event);
    }
    // The condition is tested before the deadline, so it is tried at least once. Replies read in
    // done() may pull events into Xlib's queue, where poll does not see them; the 20 ms limit
    // keeps that from stalling the wait.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Property changes and drawing of other clients' windows send us nothing: look again soon,
    // or at once when the server reports a window change.
    pollfd ready{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&ready, 1, 20);
  }
}

namespace {

bool run_xdotool(const VirtualScreen& screen, const std::vector<std::string>& args) {
  // The given DISPLAY replaces the inherited one, so input goes to the virtual screen and not to
  // the desktop of whoever runs the tests.
  const auto result = run_process(find_program("xdotool"), args, "/", {"DISPLAY=" + screen.display()});
  return result.exit_status == 0;
}

}  // namespace

// The focus is moved first and waited for, because the key goes to whichever window has it.
bool press_key(const VirtualScreen& screen, XWindow window, const std::string& key) {
  return run_xdotool(screen,
                     {"windowfocus", "--sync", std::to_string(window), "key", "--clearmodifiers", key});
}

// The position counts from the window's upper left corner, but the click lands on whatever is on
// top there, so the window must not be covered.
bool click(const VirtualScreen& screen, XWindow window, int x, int y) {
  // No --sync on the move: it waits for ever when the pointer is already there.
  return run_xdotool(screen, {"mousemove", "--window", std::to_string(window), std::to_string(x),
                              std::to_string(y), "click", "1"});
}

}  // namespace zirkona::testing
