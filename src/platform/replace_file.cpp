#include "platform/replace_file.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "base/errors.h"
#include "base/text_rules.h"
#include "base/utf.h"

namespace zirkona {
namespace {

constexpr std::size_t kMaxNameCharacters = 259;
constexpr int kMaxLinkHops = 40;  // the limit of the kernel, which then says the links loop
constexpr int kMaxLooks = 10;     // at a name that other runs keep making and removing

// The permission bits of FileAttributes::mode that make a folder like /tmp: sticky (only a
// file's owner may remove or rename it) and writable by all.
constexpr std::uint32_t kSticky = 01000;
constexpr std::uint32_t kWritableByAll = 0002;

// Characters as the conversion to the code page counts them: a well-formed UTF-8 character is one,
// and so is every byte that is part of none.
std::size_t character_count(std::string_view name) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < name.size();) {
    const DecodedCharacter decoded = decode_utf8(name.substr(at));
    count += decoded.well_formed ? 1 : decoded.length;
    at += decoded.length;
  }
  return count;
}

// What the result file's name leads to, looked up once: the replace goes by this, and a file
// that changes under the name meanwhile is replaced all the same.
struct Target {
  enum class Kind {
    Missing,     // nothing of that name yet: a new file
    File,        // an existing regular file
    Folder,      // refused
    Stream,      // a terminal, a pipe or a device: it takes the bytes as they come
    Indirect,    // a file reached by a name that no new file can take (a descriptor's link)
    System,      // refused: a kernel interface, where no file can be replaced
    Descriptor,  // an open descriptor of this process: written through, never renamed over
  };
  Kind kind = Kind::Missing;
  std::string path;     // the end of the chain of links from the name: what a rename replaces
  FileAttributes file;  // of the file the name led to (File, Indirect, Descriptor)
  bool mount_point = false;
  std::unique_ptr<WritableFile> descriptor;  // Descriptor
};

class Replace {
 public:
  Replace(FileSystem& files, const std::string& name, std::string_view bytes)
      : files_(files), name_(name), bytes_(bytes) {}

  void run(std::optional<FileIdentity> input) {
    if (character_count(name_) > kMaxNameCharacters) fail(Status(Status::Kind::NameTooLong));
    Target target = find_target();
    switch (target.kind) {
      case Target::Kind::Folder: fail(Status(Status::Kind::IsFolder));
      case Target::Kind::System: fail(kSystemFileReason);
      case Target::Kind::Stream: return write_in_place(target);
      case Target::Kind::File:
      case Target::Kind::Indirect:
      case Target::Kind::Descriptor:
        if (input.has_value() && target.file.identity == input) fail(kInputFileReason);
        if (target.kind == Target::Kind::Descriptor) {
          return write_over(*target.descriptor, target.file.type == FileAttributes::Type::Regular, false);
        }
        if (target.kind == Target::Kind::Indirect || target.mount_point) return write_in_place(target);
        break;
      case Target::Kind::Missing: break;
    }
    if (!replace_by_new_file(target, true)) write_in_place(target);
  }

 private:
  [[noreturn]] void fail(std::string_view reason, const char* note = nullptr) const {
    std::string message = file_create_message(files_.full_path(name_), reason);
    if (note != nullptr) message += std::string(". ") + note;
    throw PlatformError(message);
  }
  [[noreturn]] void fail(const Status& status, const char* note = nullptr) const {
    fail(files_.error_text(status), note);
  }
  void check(const Status& status) const {
    if (!status.ok()) fail(status);
  }

  // Whether the entry `path`, owned by `owner`, lies in a folder that is sticky and writable by all
  // (as /tmp is) and belongs neither to this user nor to the folder's owner: the kernel's rule for
  // such folders (protected_symlinks, protected_regular) lets this user neither follow such a link
  // nor open such a file to write it, whatever the system has the rule set to, and a rename must
  // not get round that. False where the system has no owners.
  bool guarded(const std::string& path, std::uint32_t owner) const {
    const std::optional<std::uint32_t> user = files_.user();
    if (!user || owner == *user) return false;
    const std::string folder_path = files_.folder_of(path);
    FileAttributes folder;
    if (!files_.look(folder_path.empty() ? "." : folder_path, true, folder).ok()) return false;
    return (folder.mode & (kSticky | kWritableByAll)) == (kSticky | kWritableByAll) && folder.owner != owner;
  }

  // Follows the chain of symbolic links that starts at the name to its last member, the path
  // that is no link (or leads to nothing); `end` is what that path is. A member that names an open
  // descriptor ends the chain there, with `descriptor` set.
  std::string follow_links(FileAttributes& end, std::unique_ptr<WritableFile>& descriptor) const {
    std::string path = name_;
    for (int hops = 0;; ++hops) {
      const Status opened = files_.open_descriptor(path, descriptor);
      if (opened.kind() != Status::Kind::Unsupported) {
        check(opened);
        check(files_.look(path, true, end));
        return path;
      }
      check(files_.look(path, false, end));
      if (end.type == FileAttributes::Type::Regular && guarded(path, end.owner))
        fail(Status(Status::Kind::Denied));
      if (end.type != FileAttributes::Type::Link) return path;
      if (guarded(path, end.owner)) fail(Status(Status::Kind::Denied));
      if (hops == kMaxLinkHops) fail(Status(Status::Kind::TooManyLinks));
      std::string next;
      check(files_.read_link(path, next));
      path = std::move(next);
    }
  }

  // What the name leads to. A name that is missing at the first look and leads to a file at the
  // second was most likely made meanwhile by another run: that file is looked at again, to be
  // replaced; writing over it in place would mix the two runs' results for whoever reads it.
  Target find_target() const {
    Target target = look_at_target();
    for (int look = 0; look < kMaxLooks && target.kind == Target::Kind::Indirect && appeared(target.path);
         ++look)
      target = look_at_target();
    // A rename would replace even a file that this user may not write: that is refused first.
    if (target.kind == Target::Kind::File) check(files_.may_write(target.path));
    if (target.kind == Target::Kind::Indirect) check(files_.may_write(name_));
    return target;
  }

  bool appeared(const std::string& path) const {
    FileAttributes now;
    return files_.look(path, false, now).ok() && now.type != FileAttributes::Type::Missing;
  }

  Target look_at_target() const {
    using Type = FileAttributes::Type;
    using Kind = Target::Kind;
    Target target;
    FileAttributes end;
    target.path = follow_links(end, target.descriptor);
    if (target.descriptor) {
      target.kind = Kind::Descriptor;
      target.file = end;
      return target;
    }
    if (end.type == Type::Missing) {
      // Nothing at the end of the chain: a new file, unless the system reaches a file that the
      // path does not (a descriptor's link, whose text names no path).
      check(files_.look(name_, true, target.file));
      switch (target.file.type) {
        case Type::Folder: target.kind = Kind::Folder; break;
        case Type::Regular: target.kind = Kind::Indirect; break;
        case Type::Missing:
          target.kind = files_.kernel_interface(files_.folder_of(target.path)) ? Kind::System : Kind::Missing;
          break;
        default: target.kind = Kind::Stream; break;
      }
    } else if (end.type == Type::Folder) {
      target.kind = Kind::Folder;
    } else if (end.type != Type::Regular) {
      target.kind = Kind::Stream;
    } else {
      target.file = end;
      target.kind = files_.kernel_interface(target.path) ? Kind::System : Kind::File;
      target.mount_point = target.kind == Kind::File && files_.mount_point(target.path);
    }
    return target;
  }

  // The new contents, complete and durable in a new file, then under the name: linked where the
  // name is free, so nothing is left to remove, else renamed over it in one step. False when no
  // new file can take the target's place. A new file without a name is tried first, so that a run
  // killed meanwhile leaves nothing behind; where it cannot take a name, a named one.
  bool replace_by_new_file(const Target& target, bool unnamed) {
    const bool replacing = target.kind == Target::Kind::File;
    std::unique_ptr<NewFile> file;
    Status created = unnamed ? files_.create_beside(target.path, true, replacing, file)
                             : Status(Status::Kind::Unsupported);
    if (!created.ok()) created = files_.create_beside(target.path, false, replacing, file);
    // A folder that takes no new file may still hold a file that this user may write.
    if (replacing && created.kind() == Status::Kind::Denied) return false;
    check(created);
    // The access list first, then the owner, then the mode: with an access list, the group bits
    // of the mode are its mask, which as the group's own bits would widen the group's access.
    if (replacing) check(file->take_extended_rights(target.path));
    if (replacing) check(file->take_attributes(target.file));
    check(file->write(bytes_));
    check(file->flush());

    if (target.kind == Target::Kind::Missing) {
      const Status linked = file->link_to(target.path);
      if (linked.ok()) {
        if (const Status closed = file->close(); !closed.ok()) fail(closed, kNotDurableNote);
        return flush_folder(target);
      }
      if (linked.kind() != Status::Kind::Exists && linked.kind() != Status::Kind::Unsupported) fail(linked);
    }
    if (!file->name_beside(target.path).ok()) return replace_by_new_file(target, false);
    const Status renamed = rename_patiently(*file, target.path);
    // A file mounted over its name that the look did not tell is written in place; a file that
    // another program holds is not: writing over it would mix the old bytes and the new ones for
    // whoever reads it, and the old file stays as it was instead.
    if (replacing && renamed.kind() == Status::Kind::Busy && files_.mount_point(target.path)) return false;
    check(renamed);
    return flush_folder(target);
  }

  // Another program may hold the old file for a moment (another run replacing it, a reader, a
  // virus scanner): the rename is tried again after pauses that double from 10 ms, 630 ms in all.
  static Status rename_patiently(NewFile& file, const std::string& path) {
    Status renamed = file.rename_over(path);
    for (auto pause = std::chrono::milliseconds(10);
         renamed.kind() == Status::Kind::Busy && pause <= std::chrono::milliseconds(320); pause *= 2) {
      std::this_thread::sleep_for(pause);
      renamed = file.rename_over(path);
    }
    return renamed;
  }

  bool flush_folder(const Target& target) const {
    if (const Status flushed = files_.flush_folder(target.path); !flushed.ok())
      fail(flushed, kNotDurableNote);
    return true;
  }

  // Writes over the target through its own name: no cutting first, so that a failure to open it
  // or to write its first bytes leaves the old contents. A stream has none to lose, and nothing to
  // cut or flush.
  void write_in_place(const Target& target) const {
    std::unique_ptr<WritableFile> file;
    check(files_.open_for_writing(target.kind == Target::Kind::File ? target.path : name_, file));
    if (target.kind == Target::Kind::Stream) {
      check(file->write(bytes_));
      return check(file->close());
    }
    write_over(*file, true, true);
  }

  // Writes the bytes over what `file` holds, then cuts it to their length where `cut`, flushes it
  // and lets it go. For a file that has contents to lose, the first byte goes alone: a failure
  // there has written nothing, and only a later one says that the file was written over.
  void write_over(WritableFile& file, bool has_contents, bool cut) const {
    if (!has_contents) {
      check(file.write(bytes_));
      check(file.flush());
      return check(file.close());
    }
    check(file.write(bytes_.substr(0, 1)));
    Status status = bytes_.size() > 1 ? file.write(bytes_.substr(1)) : Status();
    if (status.ok() && cut) status = file.cut(bytes_.size());
    if (status.ok()) status = file.flush();
    if (status.ok()) status = file.close();
    if (!status.ok()) fail(status, kWrittenOverNote);
  }

  FileSystem& files_;
  const std::string& name_;
  std::string_view bytes_;
};

}  // namespace

void replace_file(FileSystem& files, const std::string& name, std::string_view bytes,
                  std::optional<FileIdentity> input) {
  Replace(files, name, bytes).run(input);
}

}  // namespace zirkona
