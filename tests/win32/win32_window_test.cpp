// The main window, its activation and the start-up of the Win32 backend, in this process.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/x87_control.h"
#include "platform/win32/win32_platform.h"

namespace zirkona::win32 {
namespace {

// Runs the real main window inside the test process and checks what Windows reports about it. A
// typical test builds a Win32Platform and hands run_main_window a lambda that acts and observes
// while the loop is live, then ends the loop with close_main_window, so that expectations can
// follow once the loop has returned. Message boxes hold that lambda in their own modal loop, so
// timer callbacks read and dismiss them. Those callbacks reach the test's locals through g_box and
// g_minimise, which have to be set before the timer starts.
std::wstring text_of(HWND window) {
  wchar_t text[256] = {};
  ::GetWindowTextW(window, text, 256);
  return text;
}

// The zeroed buffer makes a failed call, such as one on a null handle, read as an empty name.
// Names are cut at 63 characters, ample for the short class names compared here.
std::wstring class_of(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

// The program file declares that it scales itself to the monitor's pixels per inch; so does this.
const bool g_dpi_aware = ::SetProcessDPIAware() != 0;

// Filled during the run, because the window no longer exists once run_main_window returns. The
// flags start at the values the test rejects, so a lambda that never ran cannot pass.
struct WindowFacts {
  std::wstring caption, class_name, owner_caption;
  RECT client{}, frame{};
  int dpi = 0;
  LONG style = 0;
  ULONG_PTR background = 0;
  LOGFONTW font{};
  bool has_child = true, owned_by_application = false, active = false;
};

TEST(MainWindow, HasItsDesignSettingsAndIsActiveWhenTheRunStarts) {
  Win32Platform platform;
  WindowFacts facts;
  platform.run_main_window([&] {
    const HWND window = platform.main_window();
    facts.caption = text_of(window);
    facts.class_name = class_of(window);
    ::GetClientRect(window, &facts.client);
    facts.dpi = dpi_of(window);
    ::GetWindowRect(window, &facts.frame);
    facts.style = ::GetWindowLongW(window, GWL_STYLE);
    facts.background = ::GetClassLongPtrW(window, GCLP_HBRBACKGROUND);
    // A window that was given no font answers null; the LOGFONTW then stays zeroed and the face
    // name check fails.
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    ::GetObjectW(font, sizeof facts.font, &facts.font);
    facts.has_child = ::GetWindow(window, GW_CHILD) != nullptr;
    const HWND owner = ::GetWindow(window, GW_OWNER);
    facts.owned_by_application = owner != nullptr && owner == platform.application_window();
    facts.owner_caption = text_of(owner);
    facts.active = ::GetActiveWindow() == window;
    platform.close_main_window();
  });

  EXPECT_EQ(facts.caption, L"Zirkona");
  EXPECT_EQ(facts.class_name, L"TForm1");
  EXPECT_TRUE(g_dpi_aware);
  EXPECT_EQ(facts.client.right - facts.client.left, scaled_to_dpi(323, facts.dpi));
  EXPECT_EQ(facts.client.bottom - facts.client.top, scaled_to_dpi(169, facts.dpi));
  const int width = facts.frame.right - facts.frame.left;
  const int height = facts.frame.bottom - facts.frame.top;
  // Centred on the primary screen by the outer frame, not the client area; both sides halve with
  // the same integer division.
  EXPECT_EQ(facts.frame.left, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(facts.frame.top, (::GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  // A window class may name a system colour instead of a brush handle, as the colour's index plus
  // one.
  EXPECT_EQ(facts.background, static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
  // Compared with the bit itself rather than with zero, because WS_CAPTION is two bits and a
  // window with only one of them has no title bar.
  for (const LONG bit : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX}) {
    EXPECT_EQ(facts.style & bit, bit) << std::hex << bit;
  }
  EXPECT_EQ(std::wstring(facts.font.lfFaceName), L"Arial");
  // A negative height asks for the character height without internal leading; a positive one would
  // mean the whole cell.
  EXPECT_EQ(facts.font.lfHeight, -11);
  EXPECT_EQ(facts.font.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(facts.font.lfWeight, FW_NORMAL);
  EXPECT_FALSE(facts.font.lfItalic || facts.font.lfUnderline || facts.font.lfStrikeOut);
  EXPECT_FALSE(facts.has_child);
  // The taskbar entry is the application window's, with the application title.
  EXPECT_TRUE(facts.owned_by_application);
  // Widens the title char by char, which relies on the title being ASCII.
  EXPECT_EQ(facts.owner_caption, std::wstring(platform.title().begin(), platform.title().end()));
  EXPECT_TRUE(facts.active);
  EXPECT_EQ(platform.main_window(), nullptr);  // closing it ended the loop
}

TEST(MainWindow, TheDesignSizeIsInPixelsAtNinetySixPerInch) {
  const struct {
    int length, dpi, scaled;
  } cases[] = {
      {323, 96, 323},  {169, 96, 169},  {323, 144, 485}, {169, 144, 254},  // 150 %: halves round up
      {323, 120, 404}, {169, 120, 211}, {323, 192, 646}, {169, 192, 338},
  };
  // For example, 323 at 144 is 323 * 144 / 96 = 484.5 and becomes 485, while 169 at 120 is 211.25
  // and becomes 211.
  for (const auto& c : cases)
    EXPECT_EQ(scaled_to_dpi(c.length, c.dpi), c.scaled) << c.length << " at " << c.dpi;
}

// What the taskbar does with a click on the entry: restore it when minimised, minimise it when
// its program is in front, and bring it to the front otherwise.
HWND root_owner(HWND window) {
  while (::GetWindow(window, GW_OWNER) != nullptr) window = ::GetWindow(window, GW_OWNER);
  return window;
}

// The foreground window is followed up to its root owner, so a message box in front, owned by the
// main window and through it by the entry, also counts as the program being in front. With no
// foreground window the root is null and the last branch runs.
void click_taskbar_entry(HWND entry) {
  if (::IsIconic(entry)) {
    ::SendMessageW(entry, WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (root_owner(::GetForegroundWindow()) == entry) {
    ::SendMessageW(entry, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else {
    ::SetForegroundWindow(entry);
  }
}

// The defaults equal none of the states the tests expect, so a value that was never filled in
// shows up as a failure.
struct Shown {
  bool visible = false, iconic = true, active = false;
  friend bool operator==(const Shown&, const Shown&) = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  return out << "visible " << shown.visible << ", iconic " << shown.iconic << ", active " << shown.active;
}

// GetActiveWindow answers for the calling thread only, so this has to run on the thread that owns
// the window.
Shown shown(HWND window) {
  return {::IsWindowVisible(window) != 0, ::IsIconic(window) != 0, ::GetActiveWindow() == window};
}

constexpr Shown kShownAndActive{true, false, true};
// Hidden is not iconic: minimising takes the main window off the screen, and it is the application
// window that becomes the icon.
constexpr Shown kHidden{false, false, false};

TEST(TaskbarEntry, OneClickBringsTheMinimisedWindowBackActive) {
  Win32Platform platform;
  std::vector<std::pair<std::string, Shown>> seen;
  platform.run_main_window([&] {
    const HWND main = platform.main_window();
    const HWND entry = platform.application_window();
    ::SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);  // its minimise button
    seen.emplace_back("minimised by its button", shown(main));
    // Read before the first click, which restores the entry and would wipe out the evidence.
    const bool entry_minimised = ::IsIconic(entry) != 0;
    click_taskbar_entry(entry);
    seen.emplace_back("first click", shown(main));
    // This click minimises only because the previous one left the program in front.
    click_taskbar_entry(entry);
    seen.emplace_back("second click", shown(main));
    click_taskbar_entry(entry);
    seen.emplace_back("third click", shown(main));
    // Another program in front: a click brings this one back to the front, active.
    const HWND other = ::CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                         nullptr, nullptr, nullptr);
    ::SetActiveWindow(other);
    // The extra window has no owner, so its root is itself and not the entry; the click therefore
    // takes the SetForegroundWindow branch, and activation has to travel from the entry to the
    // main window.
    click_taskbar_entry(entry);
    seen.emplace_back("click with another window in front", shown(main));
    ::DestroyWindow(other);
    EXPECT_TRUE(entry_minimised);
    platform.close_main_window();
  });
  const std::vector<std::pair<std::string, Shown>> expected = {
      {"minimised by its button", kHidden},
      {"first click", kShownAndActive},
      {"second click", kHidden},
      {"third click", kShownAndActive},
      {"click with another window in front", kShownAndActive},
  };
  EXPECT_EQ(seen, expected);
}

TEST(MainWindow, OnlyTheFirstActivationStartsTheRun) {
  Win32Platform platform;
  int runs = 0;
  platform.run_main_window([&] {
    ++runs;
    const HWND window = platform.main_window();
    // From none of the program's windows, from its own application window, and a real round trip
    // through another window of its own.
    ::SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
    ::SendMessageW(window, WM_ACTIVATE, WA_CLICKACTIVE,
                   reinterpret_cast<LPARAM>(platform.application_window()));
    const HWND other = ::CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                         nullptr, nullptr, nullptr);
    ::SetActiveWindow(other);
    ::SetActiveWindow(window);
    ::DestroyWindow(other);
    // Activations that arrive after the run are no new run either.
    ::PostMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
    platform.close_main_window();
  });
  EXPECT_EQ(runs, 1);
}

TEST(MainWindow, CloseTakesEffectOnceTheHandlerHasReturned) {
  Win32Platform platform;
  bool open_after_close = false;
  platform.run_main_window([&] {
    platform.close_main_window();
    // Closing is only a request while the handler runs, so code after the call can still use the
    // window; the handle becomes null once the loop has ended.
    open_after_close = ::IsWindow(platform.main_window()) != 0;
  });
  EXPECT_TRUE(open_after_close);
  EXPECT_EQ(platform.main_window(), nullptr);
}

TEST(MainWindow, AnExceptionThatLeavesTheActivationEndsTheLoopAndIsThrownAgain) {
  Win32Platform platform;
  // The lambda never asks for a close, so the exception itself has to end the loop; otherwise this
  // call would not return.
  EXPECT_THROW(platform.run_main_window([] { throw std::runtime_error("escaped"); }), std::runtime_error);
  EXPECT_EQ(platform.main_window(), nullptr);
}

// What a box shows, read from inside its own modal loop by a timer, which then confirms it.
struct BoxFacts {
  HWND owner = nullptr;
  std::wstring caption, text;
  int buttons = 0;
  bool has_icon = false;
};

// A timer callback has no parameter for user data, hence the global. The callbacks use it without
// a null check, so it must point at live facts for as long as the timer runs.
BoxFacts* g_box = nullptr;

BOOL CALLBACK read_box_child(HWND child, LPARAM) {
  const std::wstring name = class_of(child);
  if (name == L"Button") ++g_box->buttons;
  if (name == L"Static") {
    // The static type is a number in the low style bits, not a flag, so it is masked out before
    // comparing. An icon control counts only if it really holds an image.
    if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      g_box->has_icon = g_box->has_icon || ::SendMessageW(child, STM_GETICON, 0, 0) != 0;
    } else if (g_box->text.empty()) {
      g_box->text = text_of(child);
    }
  }
  return TRUE;
}

BOOL CALLBACK find_box(HWND window, LPARAM) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  // Accepts only a visible dialog of this process; #32770 is the system's dialog class, which
  // message boxes use.
  if (process != ::GetCurrentProcessId() || class_of(window) != L"#32770" || !::IsWindowVisible(window))
    return TRUE;
  g_box->owner = ::GetWindow(window, GW_OWNER);
  g_box->caption = text_of(window);
  ::EnumChildWindows(window, &read_box_child, 0);
  ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return FALSE;
}

// Ticks every 20 ms until the box is up. An empty caption means not found yet, and the tick that
// finds the box also stops the timer.
void CALLBACK confirm_box(HWND, UINT, UINT_PTR timer, DWORD) {
  if (g_box->caption.empty()) ::EnumWindows(&find_box, 0);
  if (!g_box->caption.empty()) ::KillTimer(nullptr, timer);
}

TEST(Boxes, AreOwnedByTheMainWindowWithTheTitleAndOneButtonAndTheErrorBoxHasAnIcon) {
  Win32Platform platform;
  BoxFacts message, error;
  HWND main = nullptr;
  platform.run_main_window([&] {
    main = platform.main_window();
    // Target and timer come first, because message_box does not return until the timer has
    // confirmed the box.
    g_box = &message;
    ::SetTimer(nullptr, 0, 20, &confirm_box);
    platform.message_box("first line\rsecond line");
    g_box = &error;
    ::SetTimer(nullptr, 0, 20, &confirm_box);
    platform.error_box("Gleitkommadivision durch Null.");
    g_box = nullptr;
    platform.close_main_window();
  });
  const std::wstring title(platform.title().begin(), platform.title().end());
  for (const BoxFacts* box : {&message, &error}) {
    EXPECT_EQ(box->owner, main);
    EXPECT_EQ(box->caption, title);
    EXPECT_EQ(box->buttons, 1);
  }
  EXPECT_EQ(message.text, L"first line\rsecond line");
  EXPECT_FALSE(message.has_icon);
  EXPECT_EQ(error.text, L"Gleitkommadivision durch Null.");
  EXPECT_TRUE(error.has_icon);
}

// The taskbar entry clicked while a box waits: the box goes and comes back with the main window,
// and it is the box that is active again.
struct BoxAndMain {
  HWND entry = nullptr, main = nullptr, box = nullptr;
  Shown box_minimised, main_minimised, box_restored, main_restored;
};

BoxAndMain* g_minimise = nullptr;

// Filters like find_box but leaves the box open, since the test still has to minimise and restore
// it.
BOOL CALLBACK find_any_box(HWND window, LPARAM) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != ::GetCurrentProcessId() || class_of(window) != L"#32770" || !::IsWindowVisible(window))
    return TRUE;
  g_minimise->box = window;
  return FALSE;
}

void CALLBACK minimise_under_box(HWND, UINT, UINT_PTR timer, DWORD) {
  ::EnumWindows(&find_any_box, 0);
  if (g_minimise->box == nullptr) return;
  ::KillTimer(nullptr, timer);
  BoxAndMain& seen = *g_minimise;
  // The box is in front, so the first click minimises and the second restores. The clicks are
  // sent, not posted, so each state can be read straight afterwards.
  click_taskbar_entry(seen.entry);
  seen.box_minimised = shown(seen.box);
  seen.main_minimised = shown(seen.main);
  click_taskbar_entry(seen.entry);
  seen.box_restored = shown(seen.box);
  seen.main_restored = shown(seen.main);
  ::PostMessageW(seen.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST(TaskbarEntry, AWaitingBoxGoesAndComesBackWithTheMainWindowAndStaysActive) {
  Win32Platform platform;
  BoxAndMain seen;
  platform.run_main_window([&] {
    seen.entry = platform.application_window();
    seen.main = platform.main_window();
    g_minimise = &seen;
    ::SetTimer(nullptr, 0, 20, &minimise_under_box);
    platform.message_box("waiting");
    g_minimise = nullptr;
    platform.close_main_window();
  });
  ASSERT_NE(seen.box, nullptr);
  EXPECT_EQ(seen.box_minimised, kHidden);
  EXPECT_EQ(seen.main_minimised, kHidden);
  EXPECT_EQ(seen.box_restored, kShownAndActive);
  EXPECT_EQ(seen.main_restored, (Shown{true, false, false}));  // shown, and disabled behind its box
}

TEST(StartUp, SetsSixtyFourBitPrecisionOnTheThreadThatRuns) {
  std::uint16_t word = 0;
  std::thread([&] {
    // The x87 control word belongs to a thread, so a fresh thread keeps the change away from other
    // tests. Its precision field is first set to 53 bits, so that the 64 bits read later must come
    // from constructing the platform.
    std::uint16_t narrow = static_cast<std::uint16_t>((x87_control_word() & ~kX87PrecisionMask) | 0x0200);
    __asm__ volatile("fldcw %0" : : "m"(narrow));
    const Win32Platform platform;
    word = x87_control_word();
  }).join();
  EXPECT_EQ(word & kX87PrecisionMask, kX87Precision64);
}

}  // namespace
}  // namespace zirkona::win32
