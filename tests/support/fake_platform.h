// An in-memory platform: files are strings, boxes are recorded, the window is a flag.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/floating.h"
#include "base/text_rules.h"
#include "platform/platform.h"
#include "support/memory_source.h"

namespace zirkona::testing {

class FakePlatform final : public Platform, public FileSystem {
 public:
  // Reads are served in pieces of at most this size, to exercise the chunked reading.
  std::size_t read_piece = 7;
  char32_t separator = U'.';
  CommandLine parameters;
  std::map<std::string, std::string> files_by_name;
  std::vector<std::string> messages;         // message boxes, in order
  std::vector<std::string> error_boxes;      // error-box texts as shown
  CodePage page = CodePage::windows_1252();  // the system's ANSI code page
  int activations = 0;
  bool window_closed = false;

  void run_main_window(const std::function<void()>& first_activation) override {
    ++activations;
    first_activation();
  }
  void close_main_window() override { window_closed = true; }

  void message_box(std::string_view text) override { messages.emplace_back(text); }
  void error_box(std::string_view text) override { error_boxes.emplace_back(text); }

  const CommandLine& command_line() const override { return parameters; }
  FileSystem& files() override { return *this; }
  char32_t decimal_separator() const override { return separator; }
  const CodePage& code_page() const override { return page; }

  std::unique_ptr<ByteSource> open_input(const std::string& name) override {
    const auto file = files_by_name.find(name);
    if (file == files_by_name.end()) {
      throw PlatformError(file_open_message("/fake/" + name, "No such file or directory"));
    }
    return std::make_unique<NamedSource>(file->second, read_piece, identity_of(name));
  }

  // A name with a folder in it cannot be made; every other name is a file, replaced whole.
  std::unique_ptr<ResultTarget> find_target(const std::string& name) override {
    if (name.find('/') != std::string::npos) {
      throw PlatformError(file_create_message("/fake/" + name, "No such file or directory"));
    }
    return std::make_unique<StringTarget>(*this, name);
  }
  std::string refusal(const std::string& name, ResultRefusal why) const override {
    return file_create_message("/fake/" + name,
                               why == ResultRefusal::NameTooLong ? "File name too long" : "Is a directory");
  }

 private:
  // Every name is a file of its own.
  static FileIdentity identity_of(const std::string& name) { return {1, std::hash<std::string>{}(name)}; }

  // A file of the map, read in pieces, that tells which file it is.
  class NamedSource final : public ByteSource {
   public:
    NamedSource(std::string_view bytes, std::size_t piece, FileIdentity identity)
        : source_(bytes, piece), identity_(identity) {}
    std::size_t read(char* buffer, std::size_t size) override { return source_.read(buffer, size); }
    std::optional<FileIdentity> identity() const override { return identity_; }

   private:
    MemorySource source_;
    FileIdentity identity_;
  };

  class StringFile final : public NewFile {
   public:
    StringFile(FakePlatform& platform, std::string name) : platform_(platform), name_(std::move(name)) {}
    void write(std::string_view bytes) override { bytes_ += bytes; }
    void flush() override {}
    bool link_as_target() override { return false; }
    bool rename_over() override {
      platform_.files_by_name[name_] = bytes_;
      return true;
    }
    void flush_folder() override {}

   private:
    FakePlatform& platform_;
    std::string name_;
    std::string bytes_;
  };

  class StringTarget final : public ResultTarget {
   public:
    StringTarget(FakePlatform& platform, std::string name) : platform_(platform), name_(std::move(name)) {}
    Kind kind() const override { return platform_.files_by_name.count(name_) ? Kind::File : Kind::Missing; }
    std::optional<FileIdentity> identity() const override { return platform_.identity_of(name_); }
    std::unique_ptr<NewFile> create_beside() override {
      return std::make_unique<StringFile>(platform_, name_);
    }
    std::unique_ptr<InPlaceFile> open_in_place() override { return nullptr; }  // never asked for

   private:
    FakePlatform& platform_;
    std::string name_;
  };
};

}  // namespace zirkona::testing
