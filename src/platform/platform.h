// The seam between the program and its surroundings: everything a backend (the console, the
// desktop window, Win32) provides. The run, the replace policy of the result file and the one
// catch-and-show of errors sit above it and are written once; tests use an in-memory fake.
//
// Texts cross the seam as UTF-8. Failures of the environment are PlatformError (base/floating.h)
// carrying the system's own message text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/codepage.h"
#include "base/command_line.h"

namespace zirkona {

// Which file a name leads to, as the system tells files apart (POSIX: the device and the inode),
// so that the result never replaces the file the points were read from.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file being read from its start. read() fills up to `size` bytes and returns how many it filled;
// 0 means the end. Failures are PlatformError with the file-open message.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
  // The file being read, as it was opened; nullopt where the backend cannot tell.
  virtual std::optional<FileIdentity> identity() const { return std::nullopt; }
  // The bytes the file held when it was opened, where the backend can tell (a regular file): the
  // room a reader can take at once. Only a hint: the file may change while it is read.
  virtual std::optional<std::uint64_t> size_hint() const { return std::nullopt; }
};

// A new file made beside the file it is to replace, still without that file's name. The
// destructor removes it unless it was given the name. Failures are PlatformError with the
// file-create message of the target.
class NewFile {
 public:
  virtual ~NewFile() = default;
  virtual void write(std::string_view bytes) = 0;
  // Makes what was written durable.
  virtual void flush() = 0;
  // Gives the file the target's name when no file has that name: false when one has it by now,
  // or when this file can only be renamed over the name (rename_over() then does it).
  virtual bool link_as_target() = 0;
  // Gives the file the target's name in one step, replacing whatever has it. False when the target
  // cannot be replaced by a rename (it is a mount point of its own); the file is gone then.
  virtual bool rename_over() = 0;
  // Makes the name that link_as_target() or rename_over() gave durable (the folder's record).
  virtual void flush_folder() = 0;
};

// A file written through its own name, for a target that no new file can replace. For a stream
// (a terminal, a pipe, a device) cut() and flush() do nothing.
class InPlaceFile {
 public:
  virtual ~InPlaceFile() = default;
  // Writes from the start of the file over what is there; nothing is cut first.
  virtual void write(std::string_view bytes) = 0;
  // Cuts the file to `length` bytes.
  virtual void cut(std::uint64_t length) = 0;
  // Makes the file's contents durable.
  virtual void flush() = 0;
};

// Why the replace policy refuses a name before any file is touched.
enum class ResultRefusal {
  NameTooLong,  // more than the 259 characters a file name may have
  Folder,       // the name is a folder's
  InputFile,    // the name leads to the file the points were read from
  System,       // a file of the system's own (a kernel interface) that no result may replace
};

// What the name of the result file leads to, looked up once: the replace works from this, and a
// file that changes under the name meanwhile is replaced all the same.
class ResultTarget {
 public:
  enum class Kind {
    Missing,   // nothing of that name yet: a new file
    File,      // an existing regular file
    Folder,    // refused
    Stream,    // a terminal, a pipe or a device: it takes the bytes as they come
    Indirect,  // a file reached by a name that no new file can take (a descriptor's link)
    System,    // refused: a kernel interface (POSIX: /proc, /sys), where no file can be replaced
  };
  virtual ~ResultTarget() = default;
  virtual Kind kind() const = 0;
  // The file the name led to when it was looked up (File, Indirect); nullopt otherwise.
  virtual std::optional<FileIdentity> identity() const = 0;
  // A new file in the target's folder, with the access rights of the file it replaces (or those a
  // file created under the name would get). nullptr when no new file can take the target's place
  // (its folder takes no new file, or it is a mount point of its own) but the target itself may
  // be written.
  virtual std::unique_ptr<NewFile> create_beside() = 0;
  // Opens the target itself for writing, without cutting it.
  virtual std::unique_ptr<InPlaceFile> open_in_place() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a file for reading. Throws PlatformError with the file-open message when it cannot.
  virtual std::unique_ptr<ByteSource> open_input(const std::string& name) = 0;
  // Looks up the result file's name. Throws PlatformError with the file-create message when the
  // name cannot be followed (a loop of links, a folder that cannot be searched).
  virtual std::unique_ptr<ResultTarget> find_target(const std::string& name) = 0;
  // The file-create message for a name that the replace policy refuses itself.
  virtual std::string refusal(const std::string& name, ResultRefusal why) const = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Shows the main window and runs the message loop until the main window is closed. Calls
  // `first_activation` once, inside the loop, when the window is first activated; later
  // activations call nothing. A backend with no window calls it and returns.
  virtual void run_main_window(const std::function<void()>& first_activation) = 0;
  // Asks the main window to close. Takes effect once the running handler has returned.
  virtual void close_main_window() = 0;

  // A modal box with the application title as caption and one OK button; returns when it is
  // confirmed. A CR in `text` is a line break (the data in it, a point line, holds none).
  virtual void message_box(std::string_view text) = 0;
  // The same with an error icon, for a failure that ended the run; `text` is shown as it stands:
  // it has no line breaks of its own, and a CR in it is a file name's.
  virtual void error_box(std::string_view text) = 0;

  // The parameters the program was started with.
  virtual const CommandLine& command_line() const = 0;
  virtual FileSystem& files() = 0;
  // The decimal separator of the user's regional settings, read at most once. The result file
  // shows a full stop whatever it is.
  virtual char32_t decimal_separator() const = 0;
  // The system's ANSI code page.
  virtual const CodePage& code_page() const = 0;
};

// The backend this program was built with; each backend's folder defines it.
std::unique_ptr<Platform> make_platform(int argc, char** argv);

// Tells the user "Zu wenig Arbeitsspeicher." without allocating memory, for when memory ran out
// before a platform was made or while a box was being shown. `program_path` is argv[0] (or
// nullptr). Each backend's folder defines it.
void show_out_of_memory(const char* program_path) noexcept;

}  // namespace zirkona
