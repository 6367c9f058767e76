// winrun PROGRAM ARG...
// winrun --command-line TEXT PROGRAM
//
// Starts a window program and stands in for its user: every message box of the process is read,
// written to standard error as "caption: text" (a CR in the text as a line break) and confirmed
// with OK. When the program's window stays open after an error box, it is closed as a user
// would close it. Exits with the program's exit code, so that scripts and tests can run the
// program like a console one.
//
// The arguments are quoted so that the program's own splitting rules give them back exactly (no
// escapes: an argument cannot hold a double quote; an empty one becomes a pair of quotes, which
// the rules skip). With --command-line, TEXT follows the quoted program name and a blank as it is.
//
// Options: -v tells on standard error when the window is closed; --size tells the client area of
// the program's window when it first shows, in the screen's pixels; --timeout SECONDS (default 60)
// ends a program that does not finish, with exit code 124; --hold FILE keeps FILE open for
// writing (others may read it) while the program runs, as another program might. Exit code 125:
// winrun itself failed.
#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win32_text.h"

namespace {

constexpr int kTimedOut = 124;
constexpr int kFailed = 125;

using zirkona::win32::to_utf8;

void write_error(std::string_view text) {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  while (!text.empty()) {
    DWORD written = 0;
    if (::WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) == 0 ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

std::optional<std::wstring> quoted(const std::wstring& argument) {
  if (argument.find(L'"') != std::wstring::npos) return std::nullopt;
  bool blank = argument.empty();
  for (const wchar_t c : argument) blank = blank || (c >= 1 && c <= L' ');
  return blank ? L"\"" + argument + L"\"" : argument;
}

// The text of a window of another process: WM_GETTEXT, which also reaches controls.
std::wstring text_of(HWND window) {
  DWORD_PTR length = 0;
  if (::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length) == 0) return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 2000, &copied);
  text.resize(copied);
  return text;
}

std::wstring class_of(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

struct Box {
  HWND window = nullptr;
  std::wstring caption;
  std::wstring text;
  bool has_icon = false;
};

struct Search {
  DWORD process_id = 0;
  std::vector<HWND> boxes;
  std::vector<HWND> windows;  // the other visible windows with a frame
};

BOOL CALLBACK collect_window(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<Search*>(context);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != search.process_id || !::IsWindowVisible(window)) return TRUE;
  if (class_of(window) == L"#32770") {
    search.boxes.push_back(window);
  } else if ((::GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME) != 0) {
    search.windows.push_back(window);
  }
  return TRUE;
}

BOOL CALLBACK read_box_part(HWND child, LPARAM context) {
  auto& box = *reinterpret_cast<Box*>(context);
  if (class_of(child) != L"Static") return TRUE;
  // A box without an icon may still have a hidden place for one.
  if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    DWORD_PTR icon = 0;
    ::SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon);
    box.has_icon = box.has_icon || icon != 0;
  } else if (box.text.empty()) {
    box.text = text_of(child);
  }
  return TRUE;
}

Search find_windows(DWORD process_id) {
  Search search;
  search.process_id = process_id;
  ::EnumWindows(&collect_window, reinterpret_cast<LPARAM>(&search));
  return search;
}

Box read_box(HWND window) {
  Box box;
  box.window = window;
  box.caption = text_of(window);
  ::EnumChildWindows(window, &read_box_part, reinterpret_cast<LPARAM>(&box));
  return box;
}

void report(const Box& box) {
  std::string line = to_utf8(box.caption) + ": ";
  for (const char c : to_utf8(box.text)) line += c == '\r' ? '\n' : c;
  write_error(line + "\n");
}

int usage() {
  write_error(
      "usage: winrun [-v] [--size] [--timeout SECONDS] [--hold FILE] PROGRAM ARG...\n"
      "       winrun [-v] [--size] [--timeout SECONDS] [--hold FILE] --command-line TEXT PROGRAM\n");
  return kFailed;
}

struct Options {
  bool verbose = false;
  bool size = false;
  DWORD timeout_ms = 60000;
  std::optional<std::wstring> verbatim;
  std::optional<std::wstring> hold;
  std::wstring program;
  std::wstring command_line;  // the program's, its name first
};

// The options, the program and the command line it gets; nullopt after telling what is wrong.
std::optional<Options> parse_options(int argc, wchar_t** argv) {
  Options options;
  int at = 1;
  for (; at < argc; ++at) {
    const std::wstring option = argv[at];
    if (option == L"-v") {
      options.verbose = true;
    } else if (option == L"--size") {
      options.size = true;
    } else if (option == L"--timeout" && at + 1 < argc) {
      options.timeout_ms = static_cast<DWORD>(std::wcstoul(argv[++at], nullptr, 10) * 1000);
    } else if (option == L"--hold" && at + 1 < argc) {
      options.hold = argv[++at];
    } else if (option == L"--command-line" && at + 1 < argc) {
      options.verbatim = argv[++at];
    } else {
      break;
    }
  }
  if (at >= argc) {
    usage();
    return std::nullopt;
  }
  options.program = argv[at++];
  options.command_line = L"\"" + options.program + L"\"";
  if (options.verbatim) {
    if (at != argc) {
      usage();
      return std::nullopt;
    }
    options.command_line += L" " + *options.verbatim;
  }
  for (; at < argc; ++at) {
    const auto argument = quoted(argv[at]);
    if (!argument) {
      write_error("winrun: an argument cannot hold a double quote\n");
      return std::nullopt;
    }
    options.command_line += L" " + *argument;
  }
  return options;
}

// Confirms the box, and waits until it has gone (or the program has ended, or the time is up).
void confirm(const Box& box, HANDLE process, ULONGLONG deadline) {
  ::PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(box.window, IDOK)));
  while (::IsWindow(box.window) && ::IsWindowVisible(box.window) &&
         ::WaitForSingleObject(process, 5) == WAIT_TIMEOUT && ::GetTickCount64() <= deadline) {
  }
}

void report_size(HWND window) {
  RECT client{};
  ::GetClientRect(window, &client);
  write_error("winrun: the window " + to_utf8(text_of(window)) + " has a client area of " +
              std::to_string(client.right - client.left) + "x" + std::to_string(client.bottom - client.top) +
              "\n");
}

// Stands in for the user until the program ends: confirms each box, closes a window left open
// after an error box. The program's exit code, or kTimedOut.
int stand_in(const Options& options, const PROCESS_INFORMATION& process) {
  const ULONGLONG deadline = ::GetTickCount64() + options.timeout_ms;
  bool error_confirmed = false;
  bool closed = false;
  bool size_reported = !options.size;
  while (::WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
    if (::GetTickCount64() > deadline) {
      ::TerminateProcess(process.hProcess, kTimedOut);
      write_error("winrun: timed out\n");
      ::WaitForSingleObject(process.hProcess, INFINITE);
      return kTimedOut;
    }
    const Search found = find_windows(process.dwProcessId);
    if (!size_reported && !found.windows.empty()) {
      report_size(found.windows.front());
      size_reported = true;
    }
    if (!found.boxes.empty()) {
      const Box box = read_box(found.boxes.front());
      // A box is complete once its text is set; a box being built is read again next time.
      if (box.text.empty() && box.caption.empty()) continue;
      report(box);
      error_confirmed = error_confirmed || box.has_icon;
      confirm(box, process.hProcess, deadline);
      continue;
    }
    if (error_confirmed && !closed && !found.windows.empty() &&
        ::WaitForInputIdle(process.hProcess, 0) == 0) {
      for (const HWND window : found.windows) {
        if (options.verbose)
          write_error("winrun: closed the window " + to_utf8(text_of(window)) + " left open\n");
        ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      closed = true;
    }
  }
  DWORD exit_code = kFailed;
  ::GetExitCodeProcess(process.hProcess, &exit_code);
  return static_cast<int>(exit_code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Sizes in the pixels of the screen, as the program sees them when it scales itself.
  ::SetProcessDPIAware();
  std::optional<Options> options = parse_options(argc, argv);
  if (!options) return kFailed;
  HANDLE held = INVALID_HANDLE_VALUE;
  if (options->hold) {
    held = ::CreateFileW(options->hold->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0,
                         nullptr);
    if (held == INVALID_HANDLE_VALUE) {
      write_error("winrun: cannot hold " + to_utf8(*options->hold) + "\n");
      return kFailed;
    }
  }
  // Started without being handed our handles.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(options->program.c_str(), options->command_line.data(), nullptr, nullptr, FALSE, 0,
                       nullptr, nullptr, &startup, &process) == 0) {
    write_error("winrun: cannot start " + to_utf8(options->program) + "\n");
    return kFailed;
  }
  ::CloseHandle(process.hThread);
  const int exit_code = stand_in(*options, process);
  ::CloseHandle(process.hProcess);
  if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
  return exit_code;
}
