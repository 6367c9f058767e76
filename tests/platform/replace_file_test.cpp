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
  bool name_free = false;       // link_as_target finds the name free
  const char* fails = nullptr;  // the call that throws ("write R", "in place cut 1", ...)
};

constexpr FileIdentity kTargetFile{7, 42};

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
    switch (why) {
      case ResultRefusal::NameTooLong: return name + ": too long";
      case ResultRefusal::Folder: return name + ": a folder";
      case ResultRefusal::InputFile: return name + ": the input";
      case ResultRefusal::System: return name + ": the kernel's";
    }
    return name;
  }

 private:
  // Records `call`, and throws where the script says it fails.
  void step(const std::string& call) {
    calls.push_back(call);
    if (script_.fails != nullptr && call == script_.fails) throw PlatformError(call + " failed");
  }

  class File final : public NewFile {
   public:
    explicit File(RecordingFiles& files) : files_(files) {}
    ~File() override {
      if (!named_) files_.calls.push_back("remove");
    }
    void write(std::string_view bytes) override { files_.step("write " + std::string(bytes)); }
    void flush() override { files_.step("flush"); }
    bool link_as_target() override {
      named_ = files_.script_.name_free;
      files_.step(named_ ? "link" : "link refused");
      return named_;
    }
    bool rename_over() override {
      named_ = files_.script_.renames;
      files_.step(named_ ? "rename" : "rename refused");
      return named_;
    }
    void flush_folder() override { files_.step("flush folder"); }

   private:
    RecordingFiles& files_;
    bool named_ = false;
  };

  class InPlace final : public InPlaceFile {
   public:
    explicit InPlace(RecordingFiles& files) : files_(files) {}
    void write(std::string_view bytes) override { files_.step("in place " + std::string(bytes)); }
    void cut(std::uint64_t length) override { files_.step("in place cut " + std::to_string(length)); }
    void flush() override { files_.step("in place flush"); }

   private:
    RecordingFiles& files_;
  };

  class Target final : public ResultTarget {
   public:
    explicit Target(RecordingFiles& files) : files_(files) {}
    Kind kind() const override { return files_.script_.kind; }
    std::optional<FileIdentity> identity() const override { return kTargetFile; }
    std::unique_ptr<NewFile> create_beside() override {
      files_.step("create");
      if (!files_.script_.folder_takes_files) return nullptr;
      return std::make_unique<File>(files_);
    }
    std::unique_ptr<InPlaceFile> open_in_place() override {
      files_.step("open in place");
      return std::make_unique<InPlace>(files_);
    }

   private:
    RecordingFiles& files_;
  };

  Script script_;
};

using Kind = ResultTarget::Kind;
using Calls = std::vector<std::string>;

// The message replace_file threw, or nullopt.
std::optional<std::string> attempt(RecordingFiles& files, const std::string& name,
                                   std::optional<FileIdentity> input = std::nullopt) {
  try {
    replace_file(files, name, "R", input);
  } catch (const PlatformError& error) {
    return error.what();
  }
  return std::nullopt;
}

const Calls kInPlace = {"open in place", "in place R", "in place cut 1", "in place flush"};

Calls then(Calls first, const Calls& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

TEST(ReplacePolicy, WritesBesideFlushesNamesAndGoesInPlaceOnlyWhereItMust) {
  const struct {
    const char* what;
    Script script;
    Calls calls;
  } cases[] = {
      {"a new file, its name still free",
       {Kind::Missing, true, true, true, nullptr},
       {"find out", "create", "write R", "flush", "link", "flush folder"}},
      // Another run made the file meanwhile: the rename replaces it.
      {"a new file whose name was taken meanwhile",
       {Kind::Missing, true, true, false, nullptr},
       {"find out", "create", "write R", "flush", "link refused", "rename", "flush folder"}},
      {"an existing file",
       {Kind::File, true, true, true, nullptr},
       {"find out", "create", "write R", "flush", "rename", "flush folder"}},
      {"a terminal or pipe", {Kind::Stream, true, true, false, nullptr}, then({"find out"}, kInPlace)},
      {"a descriptor's link", {Kind::Indirect, true, true, false, nullptr}, then({"find out"}, kInPlace)},
      {"a folder that takes no new file",
       {Kind::File, false, true, false, nullptr},
       then({"find out", "create"}, kInPlace)},
      {"a mount point of its own",
       {Kind::File, true, false, false, nullptr},
       then(then({"find out", "create", "write R", "flush", "rename refused"}, kInPlace), {"remove"})},
  };
  for (const auto& c : cases) {
    RecordingFiles files(c.script);
    EXPECT_EQ(attempt(files, "out"), std::nullopt) << c.what;
    EXPECT_EQ(files.calls, c.calls) << c.what;
  }
}

TEST(ReplacePolicy, RefusesBeforeTouchingAnything) {
  const struct {
    const char* what;
    Kind kind;
    std::optional<FileIdentity> input;
    const char* message;
  } cases[] = {
      {"a folder", Kind::Folder, std::nullopt, "out: a folder"},
      {"a kernel interface", Kind::System, std::nullopt, "out: the kernel's"},
      {"the input file", Kind::File, kTargetFile, "out: the input"},
      {"the input file through a descriptor's link", Kind::Indirect, kTargetFile, "out: the input"},
  };
  for (const auto& c : cases) {
    RecordingFiles files(Script{c.kind, true, true, false, nullptr});
    EXPECT_EQ(attempt(files, "out", c.input), c.message) << c.what;
    EXPECT_EQ(files.calls, Calls{"find out"}) << c.what;
  }
  // Another file than the input is replaced as ever.
  RecordingFiles other(Script{Kind::File, true, true, false, nullptr});
  EXPECT_EQ(attempt(other, "out", FileIdentity{7, 43}), std::nullopt);

  // 259 characters are allowed, 260 are not, counted as characters (ä is two bytes).
  RecordingFiles files(Script{Kind::File, true, true, false, nullptr});
  EXPECT_EQ(attempt(files, std::string(258, 'a') + "\xC3\xA4"), std::nullopt);
  files.calls.clear();
  EXPECT_EQ(attempt(files, std::string(260, 'a')), std::string(260, 'a') + ": too long");
  EXPECT_TRUE(files.calls.empty());
}

TEST(ReplacePolicy, EachFailureIsToldAndLeavesNoNewFile) {
  const struct {
    const char* failing;
    Script script;
    const char* message;
    Calls calls;
  } cases[] = {
      {"write",
       {Kind::File, true, true, false, "write R"},
       "write R failed",
       {"find out", "create", "write R", "remove"}},
      {"flush",
       {Kind::File, true, true, false, "flush"},
       "flush failed",
       {"find out", "create", "write R", "flush", "remove"}},
      // The new file has the name by then: it stays, and the message says what is uncertain.
      {"the folder flush after a rename",
       {Kind::File, true, true, false, "flush folder"},
       "flush folder failed. The new result is in place but may not survive a crash",
       {"find out", "create", "write R", "flush", "rename", "flush folder"}},
      {"the folder flush after a link",
       {Kind::Missing, true, true, true, "flush folder"},
       "flush folder failed. The new result is in place but may not survive a crash",
       {"find out", "create", "write R", "flush", "link", "flush folder"}},
      // In place: opening fails before a byte is written, so the old contents are told to stay.
      {"opening in place",
       {Kind::File, false, true, false, "open in place"},
       "open in place failed",
       {"find out", "create", "open in place"}},
      {"writing in place",
       {Kind::File, false, true, false, "in place R"},
       "in place R failed. The file was written over and may be incomplete",
       {"find out", "create", "open in place", "in place R"}},
      {"cutting in place",
       {Kind::File, false, true, false, "in place cut 1"},
       "in place cut 1 failed. The file was written over and may be incomplete",
       {"find out", "create", "open in place", "in place R", "in place cut 1"}},
      {"flushing in place",
       {Kind::Indirect, true, true, false, "in place flush"},
       "in place flush failed. The file was written over and may be incomplete",
       then({"find out"}, kInPlace)},
      // A stream has no old contents to lose.
      {"writing to a stream",
       {Kind::Stream, true, true, false, "in place R"},
       "in place R failed",
       {"find out", "open in place", "in place R"}},
  };
  for (const auto& c : cases) {
    RecordingFiles files(c.script);
    EXPECT_EQ(attempt(files, "out"), c.message) << c.failing;
    EXPECT_EQ(files.calls, c.calls) << c.failing;
  }
}

}  // namespace
}  // namespace zirkona
