// The seam between the program and its surroundings: the primitives each backend (the console,
// the desktop window, Win32) provides, and nothing built of them. Reading the input, the replace
// policy of the result file and the one catch-and-show of errors sit above it, written once; tests
// use an in-memory fake.
//
// Texts cross the seam as UTF-8. A file primitive tells its failure as a Status; the policy above
// turns the ones it does not handle into a PlatformError with the system's own text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_source.h"
#include "base/codepage.h"
#include "base/command_line.h"

namespace zirkona {

// The outcome of a file primitive, and the system's own error number (errno, GetLastError()) for
// its text. A primitive reports the kinds its contract names and Failed for any other failure. A
// status the policy makes itself has a kind and no number; the backend's error text names the
// kind in the system's words.
class Status {
 public:
  enum class Kind {
    Ok,
    Exists,       // a file has the name already
    Denied,       // the rights of the folder forbid it
    Busy,         // held: a file mounted over its name, a file another program keeps open
    Unsupported,  // the system offers no way to do it here
    Failed,       // any other failure
    // Made by the policy, for their texts.
    NameTooLong,
    IsFolder,
    TooManyLinks,  // a chain of symbolic links longer than the system follows
  };
  Status() = default;
  explicit Status(Kind kind, unsigned long code = 0) : kind_(kind), code_(code) {}
  bool ok() const { return kind_ == Kind::Ok; }
  Kind kind() const { return kind_; }
  unsigned long code() const { return code_; }

 private:
  Kind kind_ = Kind::Ok;
  unsigned long code_ = 0;
};

// Which file a name leads to, as the system tells files apart (POSIX: the device and the inode),
// so that the result never replaces the file the points were read from.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a name leads to, as the system tells it at one look.
struct FileAttributes {
  enum class Type {
    Missing,  // nothing of that name
    Regular,
    Folder,
    Link,   // a symbolic link, not followed
    Other,  // a terminal, a pipe, a device, a socket
  };
  Type type = Type::Missing;
  std::optional<FileIdentity> identity;  // nullopt where the system cannot tell
  std::uint32_t owner = 0;               // user and group ids, 0 where the system has none
  std::uint32_t group = 0;
  std::uint32_t mode = 0;  // the permission, set-id and sticky bits, 0 where the system has none
};

// The input opened for reading, with the file it is.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Fills up to `size` bytes and sets `got`; 0 means the end.
  virtual Status read(char* buffer, std::size_t size, std::size_t& got) = 0;
  virtual std::optional<FileIdentity> identity() const = 0;
  // The bytes a regular file held when it was opened; nullopt for a stream.
  virtual std::optional<std::uint64_t> size_hint() const = 0;
};

// A file open for writing: a new file, or an existing one written over from its start.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes all of `bytes` after what was written before.
  virtual Status write(std::string_view bytes) = 0;
  // Cuts the file to `length` bytes.
  virtual Status cut(std::uint64_t length) = 0;
  // Makes what was written durable.
  virtual Status flush() = 0;
  // Lets the file go; a failure tells that what was written may not have reached the disk. The
  // destructor lets it go unchecked where this was not called.
  virtual Status close() { return Status(); }
};

// A file made beside a target that no other name leads to. The destructor removes it unless it
// took a name of its own by link_to() or rename_over().
class NewFile : public WritableFile {
 public:
  // Gives the file the owner, group and rights of `old` as far as this user may give them.
  virtual Status take_attributes(const FileAttributes& old) = 0;
  // Gives the file what the rights of the file `old` hold beyond its owner, group and mode, where
  // the system has such: an access list, user attributes, a security context. A failure leaves
  // the file with rights that may be wider than the old ones.
  virtual Status take_extended_rights(const std::string& /*old*/) { return Status(); }
  // Gives the file the name `target` in a step that fails with Exists when a file has that name;
  // Unsupported when this file cannot take a name so (it has a temporary one already).
  virtual Status link_to(const std::string& target) = 0;
  // Gives an unnamed file a temporary name in the folder of `target`, which rename_over() needs;
  // Ok at once for a file that has one. Unsupported where the system has no way to name it there.
  virtual Status name_beside(const std::string& target) = 0;
  // Gives the file the name `target` in one step, replacing whatever has it; Busy when the file
  // there is held so that no rename can replace it.
  virtual Status rename_over(const std::string& target) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual Status open_for_reading(const std::string& name, std::unique_ptr<ReadableFile>& file) = 0;
  // What `path` leads to: the link itself, or with `follow_links` the file at the end of its links.
  // A name that leads to nothing is Type::Missing, not a failure.
  virtual Status look(const std::string& path, bool follow_links, FileAttributes& attributes) = 0;
  // Where the symbolic link `path` leads: its text, taken from the link's own folder when relative.
  virtual Status read_link(const std::string& path, std::string& target) = 0;
  // Whether `path` (a folder when empty: the working one) is one of the kernel's own interfaces,
  // whose files look like files but are settings and reports: it lies, its folder's links resolved,
  // in a tree of them (POSIX: /proc, /sys), or on a file system of them.
  virtual bool kernel_interface(const std::string& path) = 0;
  // Whether the file `path` is mounted over its name, where no rename can replace it.
  virtual bool mount_point(const std::string& path) = 0;
  // Whether this user may write the existing file `path`.
  virtual Status may_write(const std::string& path) = 0;
  // A new file in the folder of `target`: `unnamed` without any name (Unsupported on any failure:
  // the system has no such files there), else under a fresh temporary name (Denied where the
  // folder's rights forbid it). `owner_only`: readable by this user alone until it takes the
  // attributes of the file it replaces; else with the rights a file created under the name gets.
  virtual Status create_beside(const std::string& target, bool unnamed, bool owner_only,
                               std::unique_ptr<NewFile>& file) = 0;
  // Opens the existing file `path` for writing at its start, without cutting it.
  virtual Status open_for_writing(const std::string& path, std::unique_ptr<WritableFile>& file) = 0;
  // Makes the names in the folder of `path` durable.
  virtual Status flush_folder(const std::string& path) = 0;
  // When `path` names an open descriptor of this process (POSIX: /proc/self/fd/N, /dev/fd/N), that
  // descriptor, written through at its offset (at the end where it was opened to append) and never
  // closed; Unsupported when `path` names none, and the descriptor's failure when it is not open.
  virtual Status open_descriptor(const std::string& /*path*/, std::unique_ptr<WritableFile>& /*file*/) {
    return Status(Status::Kind::Unsupported);
  }
  // The user this program acts for, as the owners in FileAttributes count (POSIX: the effective
  // user id); nullopt where the system has no such ids.
  virtual std::optional<std::uint32_t> user() const { return std::nullopt; }

  // The folder part of `path` with its separator; empty for a bare name.
  virtual std::string folder_of(const std::string& path) const = 0;
  // `name` as a full path, for messages.
  virtual std::string full_path(const std::string& name) const = 0;
  // The system's own text of a failure, without a full stop at the end.
  virtual std::string error_text(const Status& status) const = 0;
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
  // The system's ANSI code page.
  virtual const CodePage& code_page() const = 0;
};

// The backend this program was built with; each backend's folder defines it.
std::unique_ptr<Platform> make_platform(int argc, char** argv);

// Tells the user "Zu wenig Arbeitsspeicher." without allocating memory, for when memory ran out
// before a platform was made or while a box was being shown. `program_path` is argv[0] (or
// nullptr). Each backend defines it; the two Linux ones share one, on standard error.
void show_out_of_memory(const char* program_path) noexcept;

// The bytes that the failure thrown when memory first runs out and the box that tells it need
// from the allocator: set aside at the start and given back then. Each backend defines it.
std::size_t out_of_memory_reserve_bytes() noexcept;

}  // namespace zirkona
