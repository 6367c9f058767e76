#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/floating.h"

namespace zirkona {
namespace {

// A file system that records which primitive the policy used, with failures where asked.
struct Script {
  ResultTarget::Kind kind = ResultTarget::Kind::File;
  bool folder_takes_files = true;
  bool renames = true;
  std::optional<std::string> write_fails;  // the message the new file's write throws
};

class RecordingFiles final : public FileSystem {
 public:
  explicit RecordingFiles(Script script) : script_(std::move(script)) {}
  std::vector<std::string> calls;

  std::unique_ptr<ByteSource> open_input(const std::string&) override { return nullptr; }
  std::unique_ptr<ResultTarget> find_target(const std::string& name) override {
    calls.push_back("find " + name);
    return std::make_unique<Target>(*this);
  }
  std::string refusal(const std::string& name, ResultRefusal why) const override {
    return name + (why == ResultRefusal::NameTooLong ? ": too long" : ": a folder");
  }

 private:
  class File final : public NewFile {
   public:
    explicit File(RecordingFiles& files) : files_(files) {}
    ~File() override {
      if (!renamed_) files_.calls.push_back("remove");
    }
    void write(std::string_view bytes) override {
      if (files_.script_.write_fails) throw PlatformError(*files_.script_.write_fails);
      files_.calls.push_back("write " + std::string(bytes));
    }
    void flush() override { files_.calls.push_back("flush"); }
    bool rename_over() override {
      renamed_ = files_.script_.renames;
      files_.calls.push_back(renamed_ ? "rename" : "rename refused");
      return renamed_;
    }

   private:
    RecordingFiles& files_;
    bool renamed_ = false;
  };

  class Target final : public ResultTarget {
   public:
    explicit Target(RecordingFiles& files) : files_(files) {}
    Kind kind() const override { return files_.script_.kind; }
    std::unique_ptr<NewFile> create_beside() override {
      files_.calls.push_back("create");
      if (!files_.script_.folder_takes_files) return nullptr;
      return std::make_unique<File>(files_);
    }
    void write_in_place(std::string_view bytes) override { files_.calls.push_back("in place " + std::string(bytes)); }

   private:
    RecordingFiles& files_;
  };

  Script script_;
};

using Kind = ResultTarget::Kind;
using Calls = std::vector<std::string>;

TEST(ReplacePolicy, WritesBesideFlushesAndRenamesAndGoesInPlaceOnlyWhereItMust) {
  const struct {
    const char* what;
    Script script;
    Calls calls;
  } cases[] = {
      {"a new file", {Kind::Missing, true, true, {}}, {"find out", "create", "write R", "flush", "rename"}},
      {"an existing file", {Kind::File, true, true, {}}, {"find out", "create", "write R", "flush", "rename"}},
      {"a terminal or pipe", {Kind::Stream, true, true, {}}, {"find out", "in place R"}},
      {"a descriptor's link", {Kind::Indirect, true, true, {}}, {"find out", "in place R"}},
      {"a folder that takes no new file", {Kind::File, false, true, {}}, {"find out", "create", "in place R"}},
      {"a mount point of its own",
       {Kind::File, true, false, {}},
       {"find out", "create", "write R", "flush", "rename refused", "in place R", "remove"}},
  };
  for (const auto& c : cases) {
    RecordingFiles files(c.script);
    replace_file(files, "out", "R");
    EXPECT_EQ(files.calls, c.calls) << c.what;
  }
}

TEST(ReplacePolicy, RefusesFoldersAndLongNamesAndRemovesTheNewFileOnFailure) {
  RecordingFiles folder(Script{Kind::Folder, true, true, {}});
  EXPECT_THROW(
      try { replace_file(folder, "out", "R"); } catch (const PlatformError& error) {
        EXPECT_STREQ(error.what(), "out: a folder");
        throw;
      },
      PlatformError);
  EXPECT_EQ(folder.calls, Calls{"find out"});

  // 259 characters are allowed, 260 are not, counted as characters (ä is two bytes).
  RecordingFiles files(Script{Kind::File, true, true, {}});
  EXPECT_NO_THROW(replace_file(files, std::string(258, 'a') + "\xC3\xA4", "R"));
  EXPECT_THROW(replace_file(files, std::string(260, 'a'), "R"), PlatformError);

  RecordingFiles failing(Script{Kind::File, true, true, "disk full"});
  EXPECT_THROW(replace_file(failing, "out", "R"), PlatformError);
  EXPECT_EQ(failing.calls, (Calls{"find out", "create", "remove"}));
}

}  // namespace
}  // namespace zirkona
