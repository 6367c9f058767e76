#include "platform/win32/win32_platform.h"

#include <array>
#include <cwchar>
#include <utility>
#include <vector>

#include "base/split_command_line.h"
#include "base/text_rules.h"
#include "base/x87_control.h"
#include "platform/win32/win32_resources.h"
#include "platform/win32/win32_text.h"

namespace zirkona::win32 {
namespace {

std::wstring module_path() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> command_line_parameters() {
  const wchar_t* line = ::GetCommandLineW();
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return split_command_line(std::u16string_view(reinterpret_cast<const char16_t*>(line), std::wcslen(line)));
}

HFONT create_form_font() {
  LOGFONTW font{};
  font.lfHeight = kFontHeight;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH;
  ::lstrcpynW(font.lfFaceName, kFontFace, LF_FACESIZE);
  return ::CreateFontIndirectW(&font);
}

// The program file's icon at `size` pixels, or the system's application icon where the file has
// none (a test program).
HICON program_icon(HINSTANCE instance, int size) {
  const HANDLE icon = ::LoadImageW(instance, MAKEINTRESOURCEW(ZIRKONA_ICON), IMAGE_ICON, size, size,
                                   LR_DEFAULTCOLOR | LR_SHARED);
  return icon != nullptr ? static_cast<HICON>(icon) : ::LoadIconW(nullptr, IDI_APPLICATION);
}

void register_classes(WNDPROC application_procedure, WNDPROC main_procedure) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW application{};
  application.cbSize = sizeof application;
  application.lpfnWndProc = application_procedure;
  application.hInstance = instance;
  application.hIcon = program_icon(instance, ::GetSystemMetrics(SM_CXICON));
  application.hIconSm = program_icon(instance, ::GetSystemMetrics(SM_CXSMICON));
  application.lpszClassName = kApplicationWindowClass;
  WNDCLASSEXW main = application;
  main.lpfnWndProc = main_procedure;
  main.style = CS_DBLCLKS;
  main.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  main.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  main.lpszClassName = kMainWindowClass;
  ::RegisterClassExW(&application);
  ::RegisterClassExW(&main);
}

// A function of user32 that older versions of Windows lack, or nullptr there.
template <typename Function>
Function newer_user32_function(const char* name) {
  const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name);
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// Sent to a window of a program aware of each monitor's pixels per inch when they change for it:
// the new value in both halves of wparam, the suggested frame in lparam.
constexpr UINT kDpiChanged = 0x02E0;

// Collects the visible windows that the application window owns, directly or through another, in
// their order on the screen, the front one first.
struct OwnedWindows {
  HWND owner;
  std::vector<HWND>* found;
};

BOOL CALLBACK collect_owned(HWND window, LPARAM context) {
  const auto& owned = *reinterpret_cast<const OwnedWindows*>(context);
  if (!::IsWindowVisible(window)) return TRUE;
  for (HWND owner = ::GetWindow(window, GW_OWNER); owner != nullptr; owner = ::GetWindow(owner, GW_OWNER)) {
    if (owner == owned.owner) {
      owned.found->push_back(window);
      break;
    }
  }
  return TRUE;
}

// The platform a window belongs to, stored from its creation on.
Win32Platform* platform_of(HWND window, UINT message, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<Win32Platform*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace

// The main window while one is shown, for the box of a failure that has no platform to go through.
HWND current_main_window = nullptr;

int scaled_to_dpi(int length, int dpi) { return ::MulDiv(length, dpi, kDesignDpi); }

int dpi_of(HWND window) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  static const auto for_window = newer_user32_function<DpiForWindow>("GetDpiForWindow");
  if (window != nullptr && for_window != nullptr) {
    const UINT dpi = for_window(window);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

SIZE frame_size(int client_width, int client_height, int dpi) {
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi = newer_user32_function<AdjustForDpi>("AdjustWindowRectExForDpi");
  RECT frame{0, 0, client_width, client_height};
  if (adjust_for_dpi == nullptr ||
      adjust_for_dpi(&frame, kMainWindowStyle, FALSE, 0, static_cast<UINT>(dpi)) == 0) {
    ::AdjustWindowRectEx(&frame, kMainWindowStyle, FALSE, 0);
  }
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

namespace {

// Whether `window` is one of this program's own windows (a box, the application window).
bool is_own_window(HWND window) {
  DWORD process = 0;
  return window != nullptr && ::GetWindowThreadProcessId(window, &process) != 0 &&
         process == ::GetCurrentProcessId();
}

}  // namespace

Win32Platform::Win32Platform()
    : title_(application_title_of(module_path())),
      command_line_(command_line_parameters()),
      code_page_(ansi_code_page()) {
  // The run starts here, on this thread: its extended arithmetic needs 64-bit precision.
  set_x87_extended_precision();
  register_classes(&application_procedure, &main_procedure);
  font_ = create_form_font();
}

Win32Platform::~Win32Platform() {
  if (font_ != nullptr) ::DeleteObject(font_);
}

void Win32Platform::run_main_window(const std::function<void()>& first_activation) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  first_activation_ = &first_activation;
  activated_ = false;

  // 1. The application window: never seen itself, it owns the main window and the taskbar
  //    entry, which therefore shows the application title.
  application_window_ =
      ::CreateWindowExW(0, kApplicationWindowClass, to_wide(title_).c_str(),
                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                        nullptr, nullptr, instance, this);

  // 2. The main window, its client area at the design size in the monitor's pixels, centred on the
  //    screen.
  main_window_ = ::CreateWindowExW(0, kMainWindowClass, kMainWindowCaption, kMainWindowStyle, 0, 0, 0, 0,
                                   application_window_, nullptr, instance, this);
  if (main_window_ != nullptr) place_main_window();
  current_main_window = main_window_;
  if (main_window_ == nullptr) {
    // No window can be made here (Wine without a display): the run happens without one rather
    // than never, as it would in a loop that no activation reaches. Its boxes cannot show.
    if (application_window_ != nullptr) ::DestroyWindow(application_window_);
    application_window_ = nullptr;
    activated_ = true;
    first_activation();
    first_activation_ = nullptr;
    return;
  }

  // 3. Showing it activates it, and the first activation is the run.
  ::ShowWindow(application_window_, SW_SHOWNOACTIVATE);
  ::ShowWindow(main_window_, SW_SHOWNORMAL);
  ::UpdateWindow(main_window_);

  // 4. The message loop, until closing the main window posts the quit request.
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  if (main_window_ != nullptr) ::DestroyWindow(main_window_);
  ::DestroyWindow(application_window_);
  application_window_ = nullptr;
  first_activation_ = nullptr;
  if (escaped_) std::rethrow_exception(std::exchange(escaped_, nullptr));
}

void Win32Platform::place_main_window() {
  const int dpi = dpi_of(main_window_);
  const SIZE frame = frame_size(scaled_to_dpi(kClientWidth, dpi), scaled_to_dpi(kClientHeight, dpi), dpi);
  const int x = (::GetSystemMetrics(SM_CXSCREEN) - frame.cx) / 2;
  const int y = (::GetSystemMetrics(SM_CYSCREEN) - frame.cy) / 2;
  ::SetWindowPos(main_window_, nullptr, x, y, frame.cx, frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Minimising the application (its taskbar entry or the main window's button) hides its windows;
// restoring it shows them again and activates the one last active. The system does that for
// owned windows of the first rank only, and some systems not even that.
void Win32Platform::hide_with_application() {
  const std::vector<HWND> owned = owned_windows();
  for (const HWND window : owned) ::ShowWindow(window, SW_HIDE);
  // Shown again bottom first, so that each comes back above the ones it was above.
  hidden_.insert(hidden_.end(), owned.rbegin(), owned.rend());
}

void Win32Platform::show_with_application() {
  for (const HWND window : std::exchange(hidden_, {})) {
    if (::IsWindow(window)) ::ShowWindow(window, SW_SHOWNA);
  }
  activate_front_window();
}

// The window in front that takes input (a box in front of the main window it disables) is the one
// the user left.
void Win32Platform::activate_front_window() {
  if (application_window_ == nullptr || ::IsIconic(application_window_)) return;
  for (const HWND window : owned_windows()) {
    if (::IsWindowEnabled(window)) {
      ::SetActiveWindow(window);
      return;
    }
  }
}

std::vector<HWND> Win32Platform::owned_windows() const {
  std::vector<HWND> owned;
  const OwnedWindows search{application_window_, &owned};
  ::EnumThreadWindows(::GetCurrentThreadId(), &collect_owned, reinterpret_cast<LPARAM>(&search));
  return owned;
}

void Win32Platform::close_main_window() {
  if (main_window_ != nullptr) ::PostMessageW(main_window_, WM_CLOSE, 0, 0);
}

void Win32Platform::message_box(std::string_view text) { box(text, 0); }

void Win32Platform::error_box(std::string_view text) { box(text, MB_ICONERROR); }

void Win32Platform::box(std::string_view text, UINT icon) {
  ::MessageBoxW(main_window_, to_wide(text).c_str(), to_wide(title_).c_str(), MB_OK | icon);
}

LRESULT CALLBACK Win32Platform::application_procedure(HWND window, UINT message, WPARAM wparam,
                                                      LPARAM lparam) {
  Win32Platform* self = platform_of(window, message, lparam);
  if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  return self->on_application_message(window, message, wparam, lparam);
}

LRESULT Win32Platform::on_application_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:  // closing the taskbar entry closes the main window, which ends the program
      close_main_window();
      return 0;
    case WM_SIZE:
      if (wparam == SIZE_MINIMIZED) hide_with_application();
      if (wparam == SIZE_RESTORED) show_with_application();
      break;
    case WM_SETFOCUS:  // never seen itself, it hands the focus on
      activate_front_window();
      return 0;
    default: break;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK Win32Platform::main_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Win32Platform* self = platform_of(window, message, lparam);
  if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  return self->on_main_message(window, message, wparam, lparam);
}

LRESULT Win32Platform::on_main_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ACTIVATE: {
      const LRESULT result = ::DefWindowProcW(window, message, wparam, lparam);
      on_activate(wparam, lparam);
      return result;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_SYSCOMMAND:
      // The main window minimises with the application, whose taskbar entry brings it back.
      if ((wparam & 0xFFF0) == SC_MINIMIZE && application_window_ != nullptr) {
        ::SendMessageW(application_window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return 0;
      }
      return ::DefWindowProcW(window, message, wparam, lparam);
    case kDpiChanged: {
      // Moved to a monitor of other pixels per inch: the design size there, where the system
      // suggests.
      const int dpi = HIWORD(wparam);
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      const SIZE frame = frame_size(scaled_to_dpi(kClientWidth, dpi), scaled_to_dpi(kClientHeight, dpi), dpi);
      ::SetWindowPos(window, nullptr, suggested->left, suggested->top, frame.cx, frame.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      main_window_ = nullptr;
      current_main_window = nullptr;
      ::PostQuitMessage(0);
      return 0;
    default: return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

void Win32Platform::on_activate(WPARAM wparam, LPARAM lparam) {
  // The form counts as activated only when the focus comes from none of the program's own
  // windows: a box that closes hands it back and must not start anything. And the run happens
  // once, whatever comes later.
  if (LOWORD(wparam) == WA_INACTIVE || activated_) return;
  if (is_own_window(reinterpret_cast<HWND>(lparam)) &&
      reinterpret_cast<HWND>(lparam) != application_window_) {
    return;
  }
  activated_ = true;
  try {
    (*first_activation_)();
  } catch (...) {
    escaped_ = std::current_exception();
    close_main_window();
  }
}

}  // namespace zirkona::win32

namespace zirkona {

// A box is a window of the system's, which takes memory of the process to make and to draw.
std::size_t out_of_memory_reserve_bytes() noexcept { return 64 * 1024; }

void show_out_of_memory(const char* /*program_path*/) noexcept {
  // The shared text, ASCII, widened when the program is built: nothing here may allocate.
  static constexpr auto kText = [] {
    std::array<wchar_t, kOutOfMemoryBoxText.size() + 1> wide{};
    for (std::size_t i = 0; i < kOutOfMemoryBoxText.size(); ++i) wide[i] = kOutOfMemoryBoxText[i];
    return wide;
  }();
  static_assert(kText[0] == L'Z' && kText[kText.size() - 2] == L'.' && kText.back() == L'\0');
  static wchar_t path[MAX_PATH + 1];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  const wchar_t* const title = win32::title_in_place(path, length);
  ::MessageBoxW(win32::current_main_window, kText.data(), title, MB_OK | MB_ICONERROR);
}

std::unique_ptr<Platform> make_platform(int /*argc*/, char** /*argv*/) {
  // The system's own command line, not the C runtime's split of it: the rules differ.
  return std::make_unique<win32::Win32Platform>();
}

}  // namespace zirkona
