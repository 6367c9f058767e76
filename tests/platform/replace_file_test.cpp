/*
 * Runs replace_file against a fake file system and checks which primitives it picks, in what
 * order, and what message it throws. A Script sets how the fake answers; RecordingFiles and the
 * file objects it hands out append to one shared list of call strings. A case passes when that
 * list matches the expected one entry for entry, so an extra, missing or reordered step fails it.
 * The same strings serve as log entries, expected lists and the value of Script::fails, so a
 * change of wording has to be made in all three.
 */
#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text_rules.h"

namespace zirkona {
namespace {

using Type = FileAttributes::Type;

// What the file system holds and does, for a name "out" (or a chain of links to it).
struct Script {
  // Applies to a path that is not a key of `links`, whatever its name, so one value describes the
  // end of a chain of any length.
  Type type = Type::Regular;       // what the end of the chain is
  Type followed = Type::Missing;   // what the system reaches through a missing end (a descriptor's link)
  bool unnamed_files = true;       // the system offers unnamed new files
  bool nameable = true;            // an unnamed file can be given a temporary name
  bool folder_takes_files = true;  // else a named new file is Denied
  bool name_free = false;          // link_to finds the name free
  bool appears = false;            // another run makes the file after the first look
  // Counts down as renames are refused. Any negative value never reaches zero, so the file stays
  // busy for good.
  int busy_renames = 0;            // so many renames are Busy before one goes through; -1: all
  bool mount_point = false;
  bool kernel = false;
  bool writable = true;
  std::map<std::string, std::string> links;  // symbolic links, not followed by look
  // Must equal the whole logged text, path and suffix included, such as "create named out owner
  // only". Null lets every step succeed.
  const char* fails = nullptr;               // the call that fails ("write R", "flush", ...)
};

// The identity that look reports for a regular file. Passing it as the input's identity makes the
// target count as the input file itself.
constexpr FileIdentity kTargetFile{7, 42};

// A file system that records which primitive the policy used and in what order.
class RecordingFiles final : public FileSystem {
 public:
  explicit RecordingFiles(Script script) : script_(std::move(script)) {}
  std::vector<std::string> calls;

  // Leaves no entry in `calls`, so a read would not show up in the compared lists.
  Status open_for_reading(const std::string&, std::unique_ptr<ReadableFile>&) override {
    return Status(Status::Kind::Unsupported);
  }
  // The attributes are filled in even when the scripted status is a failure, so the caller has to
  // go by the status.
  Status look(const std::string& path, bool follow_links, FileAttributes& attributes) override {
    const Status status = step((follow_links ? "follow " : "look ") + path);
    // Starts from defaults so that nothing from an earlier look survives in an object the caller
    // uses again.
    attributes = FileAttributes();
    if (!follow_links && script_.links.count(path) != 0) {
      attributes.type = Type::Link;
    } else {
      attributes.type = follow_links ? script_.followed : script_.type;
      if (attributes.type == Type::Regular) attributes.identity = kTargetFile;
    }
    // Changes the script after the answer is filled in: the first look still reports Missing,
    // while the following look and the second plain look find a regular file. A descriptor's link
    // differs in that its second plain look is still Missing.
    if (!follow_links && script_.appears) script_.type = script_.followed = Type::Regular;
    return status;
  }
  Status read_link(const std::string& path, std::string& target) override {
    // at() throws for a path that is not a scripted link, so the policy may read a link only after
    // look has reported one.
    target = script_.links.at(path);
    return step("read link " + path);
  }
  bool kernel_interface(const std::string& path) override {
    // The status of step is dropped because the answer is a bool. Naming this call in `fails`
    // therefore changes nothing; `kernel` in the script decides.
    step("kernel " + path);
    return script_.kernel;
  }
  bool mount_point(const std::string& path) override {
    step("mount " + path);
    return script_.mount_point;
  }
  Status may_write(const std::string& path) override {
    if (!script_.writable) return refused("may write " + path, Status::Kind::Denied);
    return step("may write " + path);
  }
  Status create_beside(const std::string& target, bool unnamed, bool owner_only,
                       std::unique_ptr<NewFile>& file) override {
    // The suffix makes the requested permissions part of the comparison: the expected lists have
    // it when an existing file is replaced and lack it for a new one.
    const std::string call = std::string(unnamed ? "create unnamed " : "create named ") + target +
                             (owner_only ? " owner only" : "");
    // Scripted refusals come before step, so a `fails` text for this call takes effect only if the
    // script does not already refuse it. A refusal is logged with its reason, a `fails` failure
    // without one.
    if (unnamed && !script_.unnamed_files) return refused(call, Status::Kind::Unsupported);
    if (!unnamed && !script_.folder_takes_files) return refused(call, Status::Kind::Denied);
    const Status status = step(call);
    // The file is handed out on success alone, so a failed creation leaves no object behind and no
    // "remove" entry.
    if (status.ok()) file = std::make_unique<File>(*this, unnamed);
    return status;
  }
  Status open_for_writing(const std::string& path, std::unique_ptr<WritableFile>& file) override {
    const Status status = step("open in place " + path);
    if (status.ok()) file = std::make_unique<InPlace>(*this);
    return status;
  }
  Status flush_folder(const std::string& path) override { return step("flush folder " + path); }
  std::string folder_of(const std::string& path) const override {
    // Keeps the final slash: "a/end" gives "a/". For "out" find_last_of returns npos, npos + 1
    // wraps to 0, and the folder is empty, which is why kLookAtNothing ends in "kernel " with
    // nothing after it.
    return path.substr(0, path.find_last_of('/') + 1);
  }
  // The folder shows up in messages but not in the log: the primitives get "out", the user reads
  // "/f/out".
  std::string full_path(const std::string& name) const override { return "/f/" + name; }
  std::string error_text(const Status& status) const override {
    // These words appear both at the end of refused log entries and as the reason in the thrown
    // message, so the expected lists and reasons depend on them.
    switch (status.kind()) {
      case Status::Kind::Ok: return "ok";
      case Status::Kind::Exists: return "exists";
      case Status::Kind::Denied: return "denied";
      case Status::Kind::Busy: return "busy";
      case Status::Kind::Unsupported: return "unsupported";
      case Status::Kind::NameTooLong: return "too long";
      case Status::Kind::IsFolder: return "a folder";
      case Status::Kind::TooManyLinks: return "too many links";
      case Status::Kind::Failed: break;
    }
    return "failed";
  }

 private:
  // Records `call`; it fails where the script says so.
  Status step(const std::string& call) {
    // Logs before deciding, so a failing call is itself in the list. The null test has to come
    // first, because a string must not be compared with a null pointer.
    calls.push_back(call);
    return script_.fails != nullptr && call == script_.fails ? Status(Status::Kind::Failed) : Status();
  }
  // Records `call` as refused by the system with `kind`.
  Status refused(const std::string& call, Status::Kind kind) {
    // The reason becomes part of the entry, as in "link out: exists", which keeps a refusal apart
    // from a call that went through.
    calls.push_back(call + ": " + error_text(Status(kind)));
    return Status(kind);
  }

  class File final : public NewFile {
   public:
    File(RecordingFiles& files, bool unnamed) : files_(files), unnamed_(unnamed) {}
    ~File() override {
      // Stands for the loss of an unfinished file. It is logged when the object dies without a
      // successful link or rename, so its place in the list also shows how long the policy held
      // the file.
      if (!named_) files_.calls.push_back("remove");
    }
    Status write(std::string_view bytes) override { return files_.step("write " + std::string(bytes)); }
    Status cut(std::uint64_t length) override { return files_.step("cut " + std::to_string(length)); }
    Status flush() override { return files_.step("flush"); }
    Status take_attributes(const FileAttributes& old) override {
      // Only a look at a regular file sets this identity, so the check proves that the policy
      // passes on the attributes of the old file and not a default object.
      EXPECT_EQ(old.identity, kTargetFile);
      return files_.step("attributes");
    }
    Status link_to(const std::string& target) override {
      // The name counts as taken unless the script says otherwise, so plain missing() plays the
      // case where another run was faster. The file stays unfinished and can still be renamed over
      // the target.
      if (!files_.script_.name_free) return files_.refused("link " + target, Status::Kind::Exists);
      const Status status = files_.step("link " + target);
      named_ = status.ok();
      return status;
    }
    Status name_beside(const std::string& target) override {
      // A file created with a name already has its temporary one, so this succeeds without an
      // entry. That is why the lists for named files go straight from "flush" to "rename out".
      if (!unnamed_) return Status();
      if (!files_.script_.nameable) return files_.refused("name beside " + target, Status::Kind::Unsupported);
      // named_ stays false here, since a temporary name is not the final one: if the rename fails
      // afterwards, "remove" must still follow.
      return files_.step("name beside " + target);
    }
    Status rename_over(const std::string& target) override {
      // A reference, so the countdown lasts across calls. With 3, three renames are refused and
      // the fourth goes through. With -1 the policy gives up after seven tries, asks about the
      // mount point once more and drops the new file.
      if (int& busy = files_.script_.busy_renames; busy != 0) {
        if (busy > 0) --busy;
        return files_.refused("rename " + target, Status::Kind::Busy);
      }
      const Status status = files_.step("rename " + target);
      // From here on the file belongs to the target name, so a later failure to flush the folder
      // must not produce a "remove".
      named_ = status.ok();
      return status;
    }

   private:
    // Gives access to the log and the script of the file system, which therefore has to outlive
    // the files it hands out.
    RecordingFiles& files_;
    bool unnamed_;
    bool named_ = false;
  };

  class InPlace final : public WritableFile {
   public:
    explicit InPlace(RecordingFiles& files) : files_(files) {}
    // The "in place" prefix tells writes to the existing target from writes to a new file. There
    // is no destructor entry, as nothing has to be removed here.
    Status write(std::string_view bytes) override { return files_.step("in place " + std::string(bytes)); }
    Status cut(std::uint64_t length) override {
      return files_.step("in place cut " + std::to_string(length));
    }
    Status flush() override { return files_.step("in place flush"); }

   private:
    RecordingFiles& files_;
  };

  Script script_;
};

using Calls = std::vector<std::string>;

// The message replace_file threw, or nullopt.
std::optional<std::string> attempt(RecordingFiles& files, const std::string& name,
                                   std::optional<FileIdentity> input = std::nullopt) {
  try {
    // The new contents are the single byte "R", which is where "write R" and the length in "in
    // place cut 1" come from. Exceptions other than PlatformError pass through and fail the test.
    replace_file(files, name, "R", input);
  } catch (const PlatformError& error) {
    return error.what();
  }
  return std::nullopt;
}

// Takes the first list by value, so the shared constants are copied and not extended.
Calls then(Calls first, const Calls& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

std::string create_message(const std::string& reason) {
  return "Datei /f/out kann nicht erstellt werden. " + reason;
}

// The checks made on an existing regular file before a new one is created. A refusal at one of
// them ends the list there.
const Calls kLookAtFile = {"look out", "kernel out", "mount out", "may write out"};
// For a missing name, the second look follows links to see whether the system reaches something
// after all. The kernel check then goes to the folder, as there is no file to ask about.
const Calls kLookAtNothing = {"look out", "follow out", "kernel "};
// The cut comes after the write and shortens the file to the one byte written, so the tail of
// longer old contents goes away.
const Calls kInPlace = {"open in place out", "in place R", "in place cut 1", "in place flush"};
// Built from kLookAtFile and so defined after it: objects at namespace scope in one source file
// are initialised in the order of their definitions.
const Calls kUnnamedReplacement =
    then(kLookAtFile, {"create unnamed out owner only", "attributes", "write R", "flush"});

Script existing() { return Script{}; }
Script missing() {
  Script script;
  // `followed` is Missing by default, so both kinds of look agree that there is nothing.
  script.type = Type::Missing;
  return script;
}
template <typename Change>
Script with(Script script, Change change) {
  // Works on a copy, so a case can state just what differs from existing() or missing().
  change(script);
  return script;
}

// All of these cases must succeed. Writing in place is expected for a stream, for a descriptor's
// link, for a mount point, and for an existing file whose folder refuses a new one; the others go
// through a new file and end with the folder flush.
TEST(ReplacePolicy, WritesBesideFlushesNamesAndGoesInPlaceOnlyWhereItMust) {
  const struct {
    const char* what;
    Script script;
    Calls calls;
  } cases[] = {
      {"a new file, its name still free", with(missing(), [](Script& s) { s.name_free = true; }),
       then(kLookAtNothing, {"create unnamed out", "write R", "flush", "link out", "flush folder out"})},
      // Another run made the file meanwhile: the rename replaces it.
      {"a new file whose name was taken meanwhile", missing(),
       then(kLookAtNothing, {"create unnamed out", "write R", "flush", "link out: exists", "name beside out",
                             "rename out", "flush folder out"})},
      {"an existing file", existing(),
       then(kUnnamedReplacement, {"name beside out", "rename out", "flush folder out"})},
      {"a system without unnamed files", with(existing(), [](Script& s) { s.unnamed_files = false; }),
       then(kLookAtFile, {"create unnamed out owner only: unsupported", "create named out owner only",
                          "attributes", "write R", "flush", "rename out", "flush folder out"})},
      {"a new file on a system without unnamed files",
       with(missing(), [](Script& s) { s.unnamed_files = false; }),
       then(kLookAtNothing, {"create unnamed out: unsupported", "create named out", "write R", "flush",
                             "link out: exists", "rename out", "flush folder out"})},
      // The bytes go again, through a named file; the unnamed one goes with the replace.
      {"an unnamed file that cannot be named", with(existing(), [](Script& s) { s.nameable = false; }),
       then(kUnnamedReplacement, {"name beside out: unsupported", "create named out owner only", "attributes",
                                  "write R", "flush", "rename out", "flush folder out", "remove"})},
      {"a chain of links",
       with(existing(),
            [](Script& s) {
              // Two links lead from "out" to "a/b/end". Each is looked at and read in turn, then
              // the checks, the new file and the rename all use the end, so the links themselves
              // stay in place.
              s.links = {{"out", "a/link"}, {"a/link", "a/b/end"}};
            }),
       {"look out", "read link out", "look a/link", "read link a/link", "look a/b/end", "kernel a/b/end",
        "mount a/b/end", "may write a/b/end", "create unnamed a/b/end owner only", "attributes", "write R",
        "flush", "name beside a/b/end", "rename a/b/end", "flush folder a/b/end"}},
      {"a dangling link",
       with(missing(),
            [](Script& s) {
              // The end "a/end" is missing, yet the following look uses the original name "out".
              // The kernel check and the new file go to the folder "a/", where the link points.
              s.links = {{"out", "a/end"}};
            }),
       {"look out", "read link out", "look a/end", "follow out", "kernel a/", "create unnamed a/end",
        "write R", "flush", "link a/end: exists", "name beside a/end", "rename a/end", "flush folder a/end"}},
      {"a terminal or pipe",
       with(existing(), [](Script& s) { s.type = Type::Other; }),
       {"look out", "open in place out", "in place R"}},
      {"a descriptor's link", with(missing(), [](Script& s) { s.followed = Type::Regular; }),
       then({"look out", "follow out", "look out", "may write out"}, kInPlace)},
      // Another run made the file between the looks: it is replaced like any file, not written over.
      {"a file made between the looks", with(missing(), [](Script& s) { s.appears = true; }),
       then({"look out", "follow out", "look out"},
            then(kUnnamedReplacement, {"name beside out", "rename out", "flush folder out"}))},
      {"a linked file in a folder that takes no new file",
       with(existing(),
            [](Script& s) {
              s.links = {{"out", "a/end"}};
              // Both switches are needed to reach the in-place path: folder_takes_files is
              // consulted for named files alone, so an unnamed file would still be created.
              s.unnamed_files = false;
              s.folder_takes_files = false;
            }),
       {"look out", "read link out", "look a/end", "kernel a/end", "mount a/end", "may write a/end",
        "create unnamed a/end owner only: unsupported", "create named a/end owner only: denied",
        "open in place a/end", "in place R", "in place cut 1", "in place flush"}},
      {"a mount point of its own", with(existing(), [](Script& s) { s.mount_point = true; }),
       then(kLookAtFile, kInPlace)},
      // Another program lets go of the old file after a while.
      {"a file held for three tries", with(existing(), [](Script& s) { s.busy_renames = 3; }),
       then(kUnnamedReplacement, {"name beside out", "rename out: busy", "rename out: busy",
                                  "rename out: busy", "rename out", "flush folder out"})},
  };
  for (const auto& c : cases) {
    // A fresh object with its own copy of the script for each case, because looks and renames
    // change the script as they run.
    RecordingFiles files(c.script);
    EXPECT_EQ(attempt(files, "out"), std::nullopt) << c.what;
    EXPECT_EQ(files.calls, c.calls) << c.what;
  }
}

// None of the expected lists contains a creation or an opening, so a refusal leaves the target as
// it was.
TEST(ReplacePolicy, RefusesBeforeMakingAnything) {
  const struct {
    const char* what;
    Script script;
    // The identity of the file being read, or nullopt when there is none to protect.
    std::optional<FileIdentity> input;
    const char* reason;
    // Left empty where the list is not compared, as for the loop, whose 41 looks and 40 link reads
    // are counted separately below.
    Calls calls;
  } cases[] = {
      {"a folder",
       with(existing(), [](Script& s) { s.type = Type::Folder; }),
       std::nullopt,
       "a folder",
       {"look out"}},
      {"a kernel interface file",
       with(existing(), [](Script& s) { s.kernel = true; }),
       std::nullopt,
       kSystemFileReason,
       {"look out", "kernel out"}},
      {"a new file among kernel interfaces", with(missing(), [](Script& s) { s.kernel = true; }),
       std::nullopt, kSystemFileReason, kLookAtNothing},
      {"a file this user may not write",
       with(existing(), [](Script& s) { s.writable = false; }),
       std::nullopt,
       "denied",
       {"look out", "kernel out", "mount out", "may write out: denied"}},
      {"the input file", existing(), kTargetFile, kInputFileReason, kLookAtFile},
      {"the input file through a descriptor's link",
       with(missing(), [](Script& s) { s.followed = Type::Regular; }),
       kTargetFile,
       kInputFileReason,
       {"look out", "follow out", "look out", "may write out"}},
      {"links in a loop",
       with(existing(),
            [](Script& s) {
              // The link names itself, so each look finds a link again and only the limit ends the
              // walk.
              s.links = {{"out", "out"}};
            }),
       std::nullopt,
       "too many links",
       {}},
      {"a name that cannot be looked at",
       with(existing(), [](Script& s) { s.fails = "look out"; }),
       std::nullopt,
       "failed",
       {"look out"}},
  };
  for (const auto& c : cases) {
    RecordingFiles files(c.script);
    EXPECT_EQ(attempt(files, "out", c.input), create_message(c.reason)) << c.what;
    if (!c.calls.empty()) {
      EXPECT_EQ(files.calls, c.calls) << c.what;
    }
  }
  // The kernel's own limit: the name and 40 links are followed, the 41st is not.
  RecordingFiles loop(with(existing(), [](Script& s) { s.links = {{"out", "out"}}; }));
  // The result is ignored because the table above already checks the message; this run is for
  // counting the calls.
  attempt(loop, "out");
  EXPECT_EQ(std::count(loop.calls.begin(), loop.calls.end(), "look out"), 41);
  EXPECT_EQ(std::count(loop.calls.begin(), loop.calls.end(), "read link out"), 40);

  // Another file than the input is replaced as ever.
  RecordingFiles other(existing());
  // Differs from kTargetFile in the second number alone, so a comparison of just the first would
  // wrongly refuse it.
  EXPECT_EQ(attempt(other, "out", FileIdentity{7, 43}), std::nullopt);

  // 259 characters are allowed, 260 are not, counted as characters (ä is two bytes).
  RecordingFiles files(existing());
  // 258 letters and one ä make 259 characters in 260 bytes, so a count of bytes would refuse the
  // name. The "/f/" of the full path is not counted either.
  EXPECT_EQ(attempt(files, std::string(258, 'a') + "\xC3\xA4"), std::nullopt);
  // The same object is used again, so the entries of the successful run have to go before the next
  // check.
  files.calls.clear();
  EXPECT_EQ(attempt(files, std::string(260, 'a')),
            "Datei /f/" + std::string(260, 'a') + " kann nicht erstellt werden. too long");
  // The length is judged before the first look, so a name that is too long does not reach the file
  // system at all.
  EXPECT_TRUE(files.calls.empty());
}

// Before the new file has its final name, a failure must end in "remove". After a link or rename
// it must not, and in-place failures have no new file to remove.
TEST(ReplacePolicy, EachFailureIsToldAndLeavesNoNewFile) {
  // Used when the new file is in place but the folder flush failed: the cause comes first, then
  // the note.
  const std::string not_durable = std::string("failed. ") + kNotDurableNote;
  // Used for in-place failures after the write, when the old contents are already overwritten.
  const std::string written_over = std::string("failed. ") + kWrittenOverNote;
  // An existing file in a folder that refuses new ones, which forces the in-place path for the
  // cases below.
  const Script no_new_file = with(existing(), [](Script& s) {
    s.unnamed_files = false;
    s.folder_takes_files = false;
  });
  // The entries such a script produces before the target is opened in place: both ways of creating
  // a file are tried first.
  const Calls refused_beside = then(
      kLookAtFile, {"create unnamed out owner only: unsupported", "create named out owner only: denied"});
  const struct {
    const char* failing;
    Script script;
    std::string reason;
    Calls calls;
  } cases[] = {
      {"taking the attributes", with(existing(), [](Script& s) { s.fails = "attributes"; }), "failed",
       then(kLookAtFile, {"create unnamed out owner only", "attributes", "remove"})},
      {"write", with(existing(), [](Script& s) { s.fails = "write R"; }), "failed",
       then(kLookAtFile, {"create unnamed out owner only", "attributes", "write R", "remove"})},
      {"flush", with(existing(), [](Script& s) { s.fails = "flush"; }), "failed",
       then(kUnnamedReplacement, {"remove"})},
      {"a named new file",
       with(existing(),
            [](Script& s) {
              s.unnamed_files = false;
              // The folder itself would take files, so this creation ends as Failed and not as
              // Denied. The list stops here: a plain failure does not lead to writing in place, as
              // a denial does for an existing file.
              s.fails = "create named out owner only";
            }),
       "failed",
       then(kLookAtFile, {"create unnamed out owner only: unsupported", "create named out owner only"})},
      // Only an existing file may be written in place.
      {"a new file in a folder that takes none",
       with(missing(),
            [](Script& s) {
              s.unnamed_files = false;
              s.folder_takes_files = false;
            }),
       "denied", then(kLookAtNothing, {"create unnamed out: unsupported", "create named out: denied"})},
      {"the link",
       with(missing(),
            [](Script& s) {
              // Without a free name, link_to would answer Exists before `fails` is compared. With
              // it the link fails outright, and the policy reports that and does not go on to a
              // rename.
              s.name_free = true;
              s.fails = "link out";
            }),
       "failed", then(kLookAtNothing, {"create unnamed out", "write R", "flush", "link out", "remove"})},
      {"the rename", with(existing(), [](Script& s) { s.fails = "rename out"; }), "failed",
       then(kUnnamedReplacement, {"name beside out", "rename out", "remove"})},
      // Held by another program beyond the tries: not written over, which would mix the old
      // bytes and the new ones for whoever reads it.
      {"a rename that stays busy", with(existing(), [](Script& s) { s.busy_renames = -1; }), "busy",
       then(kUnnamedReplacement, {"name beside out", "rename out: busy", "rename out: busy",
                                  "rename out: busy", "rename out: busy", "rename out: busy",
                                  "rename out: busy", "rename out: busy", "mount out", "remove"})},
      // The new file has the name by then: it stays, and the message says what is uncertain.
      {"the folder flush after a rename", with(existing(), [](Script& s) { s.fails = "flush folder out"; }),
       not_durable, then(kUnnamedReplacement, {"name beside out", "rename out", "flush folder out"})},
      {"the folder flush after a link",
       with(missing(),
            [](Script& s) {
              // The free name lets the link succeed, so the file already has its final name when
              // the flush fails and no "remove" follows.
              s.name_free = true;
              s.fails = "flush folder out";
            }),
       not_durable,
       then(kLookAtNothing, {"create unnamed out", "write R", "flush", "link out", "flush folder out"})},
      // In place: opening fails, or writing the first byte, before a byte is written, so the old
      // contents are told to stay.
      {"opening in place", with(no_new_file, [](Script& s) { s.fails = "open in place out"; }), "failed",
       then(refused_beside, {"open in place out"})},
      {"writing in place", with(no_new_file, [](Script& s) { s.fails = "in place R"; }), "failed",
       then(refused_beside, {"open in place out", "in place R"})},
      {"cutting in place", with(no_new_file, [](Script& s) { s.fails = "in place cut 1"; }), written_over,
       then(refused_beside, {"open in place out", "in place R", "in place cut 1"})},
      {"flushing in place", with(no_new_file, [](Script& s) { s.fails = "in place flush"; }), written_over,
       then(refused_beside, kInPlace)},
      // A stream has no old contents to lose.
      {"writing to a stream",
       with(existing(),
            [](Script& s) {
              // A stream is opened straight after the look, without the kernel, mount or
              // permission checks, and a successful run would not cut or flush it.
              s.type = Type::Other;
              s.fails = "in place R";
            }),
       "failed",
       {"look out", "open in place out", "in place R"}},
  };
  for (const auto& c : cases) {
    RecordingFiles files(c.script);
    // The whole message is compared, so a missing or surplus note after the reason fails the case
    // as well.
    EXPECT_EQ(attempt(files, "out"), create_message(c.reason)) << c.failing;
    EXPECT_EQ(files.calls, c.calls) << c.failing;
  }
}

}  // namespace
}  // namespace zirkona
