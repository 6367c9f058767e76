// An in-memory platform: files are strings, boxes are recorded, the window is a flag.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/memory_source.h"

namespace zirkona::testing {

// Stands in for the platform in unit tests: it answers file requests from a map of names to bytes
// and records what the program shows. The object is its own file system, so a test fills
// files_by_name and parameters, runs the program against it and then reads the map and the
// recorded boxes. A reader works on the map's own string, while a new file gathers its bytes apart
// and enters the map only when it is linked or renamed to a name. Both kinds of file refer back to
// the map, so they must not outlive this object.
class FakePlatform final : public Platform, public FileSystem {
 public:
  // Reads are served in pieces of at most this size, to exercise the chunked reading.
  std::size_t read_piece = 7;
  CommandLine parameters;
  std::map<std::string, std::string> files_by_name;
  std::vector<std::string> messages;         // message boxes, in order
  std::vector<std::string> error_boxes;      // error-box texts as shown
  CodePage page = CodePage::windows_1252();  // the system's ANSI code page
  int activations = 0;
  bool window_closed = false;

  // There is no event loop: the callback runs to its end inside this call, and close_main_window()
  // called from it does not cut it short.
  void run_main_window(const std::function<void()>& first_activation) override {
    ++activations;
    first_activation();
  }
  void close_main_window() override { window_closed = true; }

  void message_box(std::string_view text) override { messages.emplace_back(text); }
  void error_box(std::string_view text) override { error_boxes.emplace_back(text); }

  const CommandLine& command_line() const override { return parameters; }
  FileSystem& files() override { return *this; }
  const CodePage& code_page() const override { return page; }

  // Every name without a folder in it is a file of its own; no folder exists.
  Status open_for_reading(const std::string& name, std::unique_ptr<ReadableFile>& file) override {
    const auto found = files_by_name.find(name);
    if (found == files_by_name.end()) return Status(Status::Kind::Failed, kNoSuchFile);
    // The source looks at the map's string without copying it, so this entry must stay unchanged
    // while the file is being read. Adding other names is harmless, because map nodes do not move.
    file = std::make_unique<NamedSource>(found->second, read_piece, identity_of(name));
    return Status();
  }
  // A missing name is a success with default attributes, not an error; only a path with a slash
  // fails. A caller therefore learns that a file exists from its type and identity.
  Status look(const std::string& path, bool, FileAttributes& attributes) override {
    if (path.find('/') != std::string::npos) return Status(Status::Kind::Failed, kNoSuchFile);
    attributes = FileAttributes();
    if (files_by_name.count(path) != 0) {
      attributes.type = FileAttributes::Type::Regular;
      attributes.identity = identity_of(path);
    }
    return Status();
  }
  Status read_link(const std::string&, std::string&) override { return Status(Status::Kind::Unsupported); }
  bool kernel_interface(const std::string&) override { return false; }
  bool mount_point(const std::string&) override { return false; }
  Status may_write(const std::string&) override { return Status(); }
  Status create_beside(const std::string&, bool unnamed, bool, std::unique_ptr<NewFile>& file) override {
    // Refusing an unnamed file sends the caller down the path with a named one.
    if (unnamed) return Status(Status::Kind::Unsupported);
    file = std::make_unique<StringFile>(files_by_name);
    return Status();
  }
  Status open_for_writing(const std::string&, std::unique_ptr<WritableFile>&) override {
    return Status(Status::Kind::Unsupported);  // no name here needs it
  }
  Status flush_folder(const std::string&) override { return Status(); }
  std::string folder_of(const std::string&) const override { return {}; }
  std::string full_path(const std::string& name) const override { return "/fake/" + name; }
  std::string error_text(const Status& status) const override {
    // The code is tested before the kind, because a missing file is reported with the general kind
    // Failed.
    if (status.code() == kNoSuchFile) return "No such file or directory";
    switch (status.kind()) {
      case Status::Kind::NameTooLong: return "File name too long";
      case Status::Kind::IsFolder: return "Is a directory";
      default: return "Input/output error";
    }
  }

 private:
  static constexpr unsigned long kNoSuchFile = 2;

  // look() and an open file both get their identity here, so the same name compares equal
  // whichever way it was reached.
  static FileIdentity identity_of(const std::string& name) { return {1, std::hash<std::string>{}(name)}; }

  // A file of the map, read in pieces, that tells which file it is.
  class NamedSource final : public ReadableFile {
   public:
    NamedSource(std::string_view bytes, std::size_t piece, FileIdentity identity)
        : source_(bytes, piece), identity_(identity) {}
    Status read(char* buffer, std::size_t size, std::size_t& got) override {
      got = source_.read(buffer, size);
      return Status();
    }
    std::optional<FileIdentity> identity() const override { return identity_; }
    std::optional<std::uint64_t> size_hint() const override { return std::nullopt; }

   private:
    MemorySource source_;
    FileIdentity identity_;
  };

  // Bytes that become a file of the map when they take its name.
  class StringFile final : public NewFile {
   public:
    explicit StringFile(std::map<std::string, std::string>& files) : files_(files) {}
    Status write(std::string_view bytes) override {
      bytes_ += bytes;
      return Status();
    }
    Status cut(std::uint64_t length) override {
      // Cutting can only shorten: of 10 bytes, cut(4) leaves 4 and cut(20) leaves all 10.
      bytes_.resize(std::min<std::size_t>(bytes_.size(), length));
      return Status();
    }
    Status flush() override { return Status(); }
    Status take_attributes(const FileAttributes&) override { return Status(); }
    Status link_to(const std::string& target) override {
      // A taken name keeps its old contents here, whereas rename_over() replaces them.
      if (files_.count(target) != 0) return Status(Status::Kind::Exists);
      files_[target] = bytes_;
      return Status();
    }
    // The temporary name is not entered in the map, so an abandoned file leaves no trace there.
    Status name_beside(const std::string&) override { return Status(); }
    Status rename_over(const std::string& target) override {
      files_[target] = bytes_;
      return Status();
    }

   private:
    std::map<std::string, std::string>& files_;
    std::string bytes_;
  };
};

}  // namespace zirkona::testing
