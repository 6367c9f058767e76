// The Win32 backend: the application window that owns the taskbar entry, the main window Form1,
// message boxes owned by it, Win32 files and the system's code page.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32_files.h"

namespace zirkona::win32 {

// The main window's design-time settings.
inline constexpr int kClientWidth = 323;  // pixels at kDesignDpi pixels per inch
inline constexpr int kClientHeight = 169;
inline constexpr int kDesignDpi = 96;
inline constexpr DWORD kMainWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
inline constexpr const wchar_t* kMainWindowClass = L"TForm1";
inline constexpr const wchar_t* kApplicationWindowClass = L"ZirkonaApplication";
inline constexpr const wchar_t* kMainWindowCaption = L"Zirkona";
inline constexpr int kFontHeight = -11;
inline constexpr const wchar_t* kFontFace = L"Arial";

// The main window while one is shown (nullptr otherwise).
extern HWND current_main_window;

// A length of the design, in pixels at kDesignDpi, in pixels at `dpi` (rounded half up).
int scaled_to_dpi(int length, int dpi);
// The pixels per inch of the monitor `window` is on (of the screen when there is no window).
int dpi_of(HWND window);
// The frame around a client area of `client_width` × `client_height` at `dpi`.
SIZE frame_size(int client_width, int client_height, int dpi);

class Win32Platform final : public Platform {
 public:
  // Reads the program file's name, the command line and the code page.
  Win32Platform();
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  void run_main_window(const std::function<void()>& first_activation) override;
  void close_main_window() override;
  void message_box(std::string_view text) override;
  void error_box(std::string_view text) override;

  const CommandLine& command_line() const override { return command_line_; }
  FileSystem& files() override { return files_; }
  const CodePage& code_page() const override { return code_page_; }

  const std::string& title() const { return title_; }
  // The windows while run_main_window runs, for tests; nullptr otherwise.
  HWND main_window() const { return main_window_; }
  HWND application_window() const { return application_window_; }

 private:
  static LRESULT CALLBACK application_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK main_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT on_main_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT on_application_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void on_activate(WPARAM wparam, LPARAM lparam);
  void place_main_window();
  void hide_with_application();
  void show_with_application();
  void activate_front_window();
  std::vector<HWND> owned_windows() const;
  void box(std::string_view text, UINT icon);

  std::string title_;
  CommandLine command_line_;
  Win32FileSystem files_;
  CodePage code_page_;
  HFONT font_ = nullptr;
  HWND application_window_ = nullptr;
  HWND main_window_ = nullptr;
  const std::function<void()>* first_activation_ = nullptr;
  bool activated_ = false;
  // The windows that minimising the application hid, owners first, to show again on restore.
  std::vector<HWND> hidden_;
  std::exception_ptr escaped_;  // an exception may not unwind through the system's frames
};

}  // namespace zirkona::win32
