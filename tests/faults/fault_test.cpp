// The program's objects, linked so that the library can reach them (see kPreloadableProgram), with
// their system calls and allocations failed on purpose, one at a time: every run must end with
// exit 0 and the new result, or exit 1 and a message, and leave the result file old or whole new,
// with nothing beside it.
//
// The quick sweep runs with every test run; the long one (more errors, more cases, allocations
// failing for good) is labelled "long": ctest -C Long -L long.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace zirkona::testing {
namespace {

namespace fs = std::filesystem;

const std::string kPoints = "0 0\n2 0\n1 2\n";
const std::string kNew =
    "1.000\r\n0.750\r\n1.250\r\n3\r\n0.000\r\n0.000\r\n1.000\r\n2.000\r\n2.000\r\n0.000\r\n";
const std::string kOld = "the result of an earlier run\r\n";
constexpr const char* kOutOfMemory = "zirkona: Zu wenig Arbeitsspeicher.\n";

bool long_sweep() { return std::getenv("ZIRKONA_LONG_SWEEP") != nullptr; }

// The settings that run the program with the fault library, a sanitizer's runtime allowed after it.
std::vector<std::string> with_shim(std::vector<std::string> settings) {
  settings.push_back(std::string("LD_PRELOAD=") + ZIRKONA_FAULT_SHIM);
  const char* asan = std::getenv("ASAN_OPTIONS");
  settings.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                     "verify_asan_link_order=0");
  return settings;
}

// How the result file stands before a run.
enum class Before {
  Missing,     // no result file yet
  Own,         // a file of this user
  OtherOwner,  // another user's and group's file (root only): owner and group are copied
  MountPoint,  // a file that is a mount point of its own (root only): written in place
  AccessList,  // a file with an access list and a user attribute, which the new one must have too
};

// The access list and the user attributes of `path` as getfacl and getfattr list them.
std::string extended_rights(const fs::path& path) {
  const std::string getfacl = find_program("getfacl");
  const std::string getfattr = find_program("getfattr");
  if (getfacl.empty() || getfattr.empty()) return "(no getfacl or getfattr)";
  return run_process(getfacl, {"-n", "--omit-header", path.string()}, ".").out +
         run_process(getfattr, {"-d", "-m", "^user\\.", "--absolute-names", path.string()}, ".").out;
}

// Whether access lists and user attributes can be set here (the acl and attr tools, a file system
// that keeps them).
bool can_set_access_lists() {
  static const bool can = [] {
    if (find_program("setfacl").empty() || find_program("getfattr").empty()) return false;
    TempDir dir;
    write_file(dir / "probe", "");
    return run_process(find_program("setfacl"), {"-m", "u:54321:rw-", (dir / "probe").string()}, ".")
                   .exit_status == 0 &&
           run_process(find_program("setfattr"), {"-n", "user.probe", "-v", "1", (dir / "probe").string()},
                       ".")
                   .exit_status == 0;
  }();
  return can;
}

struct Scenario {
  const char* what;
  Before before;
  std::string points = kPoints;
};

// The program whose system calls the library can fail: the one under test itself, or, where that
// is fully static and loads no library, its twin from the same objects with the shared C library.
const std::string kPreloadableProgram = ZIRKONA_PRELOADABLE_PROGRAM;
// The program whose allocations the library can fail: the one under test links the C++ runtime in,
// so its operator new is its own and never the library's; this one is built from the same objects
// with the shared runtime.
const std::string kSharedRuntimeProgram = ZIRKONA_SHARED_RUNTIME_PROGRAM;

// A folder with the point file and the result file as the scenario has it.
class RunFolder {
 public:
  explicit RunFolder(const Scenario& scenario, std::string program = kPreloadableProgram)
      : scenario_(scenario), program_(std::move(program)) {
    write_file(dir_ / "points.txt", scenario.points);
    if (scenario.before == Before::Missing) return;
    write_file(dir_ / "out.txt", kOld);
    ::chmod((dir_ / "out.txt").c_str(), 0640);
    if (scenario.before == Before::OtherOwner && ::chown((dir_ / "out.txt").c_str(), 65534, 65534) != 0)
      usable_ = false;
    if (scenario.before == Before::MountPoint) write_file(dir_ / "mounted.txt", kOld);
    if (scenario.before == Before::AccessList) {
      const std::string out = (dir_ / "out.txt").string();
      usable_ =
          run_process(find_program("setfacl"), {"-m", "u:54321:rw-,g::---,m::rw-", out}, ".").exit_status ==
              0 &&
          run_process(find_program("setfattr"), {"-n", "user.origin", "-v", "points", out}, ".")
                  .exit_status == 0;
      rights_ = extended_rights(dir_ / "out.txt");
    }
  }

  // The access list and the user attributes the result file had before the run.
  const std::string& rights() const { return rights_; }

  bool usable() const { return usable_; }

  // Runs the program with the fault settings `faults`.
  ProcessResult run(const std::vector<std::string>& faults) const {
    if (scenario_.before != Before::MountPoint)
      return run_built_program(program_, {"points.txt", "out.txt"}, dir_.path(), with_shim(faults));
    // The mount lives in a mount namespace of the run's own, and only the program gets the library.
    std::vector<std::string> args = {
        "-m", "--propagation", "private", "sh", "-c", "mount --bind mounted.txt out.txt && exec \"$@\"",
        "sh"};
    for (const std::string& word : built_program_command(program_, with_shim(faults))) args.push_back(word);
    args.insert(args.end(), {"points.txt", "out.txt"});
    return run_process("/usr/bin/unshare", args, dir_.path());
  }

  // The file that holds the result: the mounted one, for a mount point.
  fs::path result() const {
    return dir_ / (scenario_.before == Before::MountPoint ? "mounted.txt" : "out.txt");
  }
  const TempDir& dir() const { return dir_; }

 private:
  const Scenario& scenario_;
  std::string program_;
  TempDir dir_;
  bool usable_ = true;
  std::string rights_;
};

// Whether a mount namespace of its own can be had here (a container may refuse it).
bool can_mount() {
  static const bool can =
      fs::exists("/usr/bin/unshare") &&
      run_process("/usr/bin/unshare", {"-m", "--propagation", "private", "true"}, ".").exit_status == 0;
  return can;
}

std::vector<Scenario> scenarios() {
  std::vector<Scenario> all = {{"a new result file", Before::Missing},
                               {"a result file of this user", Before::Own}};
  if (::geteuid() == 0) {
    all.push_back({"another user's result file", Before::OtherOwner});
    if (can_mount()) all.push_back({"a result file that is a mount point", Before::MountPoint});
  }
  if (can_set_access_lists()) all.push_back({"a result file with an access list", Before::AccessList});
  if (long_sweep()) all.push_back({"a rejected line, whose zeros are written", Before::Own, "1 2\nx\n"});
  return all;
}

// The calls of a run without faults, in order, and "new" for each allocation.
std::vector<std::string> log_of(const Scenario& scenario, const std::string& program = kPreloadableProgram) {
  const RunFolder folder(scenario, program);
  TempDir log_dir;
  const auto result = folder.run({"ZIRKONA_FAULT_LOG=" + (log_dir / "calls").string()});
  EXPECT_LE(result.exit_status, 1) << result.err;
  std::vector<std::string> calls;
  std::istringstream log(read_file(log_dir / "calls"));
  for (std::string call; std::getline(log, call);) calls.push_back(call);
  return calls;
}

std::vector<std::string> calls_of(const Scenario& scenario) {
  std::vector<std::string> calls = log_of(scenario);
  std::erase(calls, "new");
  return calls;
}

// What a run must leave: exit 0 and the new result, or exit 1 and a message and the old or the
// whole new result; never another file beside it. Returns a description of a violation, or "".
std::string violation(const Scenario& scenario, const RunFolder& folder, const ProcessResult& result) {
  std::set<std::string> names = {"points.txt"};
  if (scenario.before == Before::MountPoint) names.insert("mounted.txt");
  const bool has_result = fs::exists(folder.result());
  if (has_result) names.insert("out.txt");
  if (scenario.before != Before::Missing) names.insert("out.txt");
  if (names_in(folder.dir().path()) != names) return "files beside the result";
  const std::string now = has_result ? read_file(folder.result()) : "(none)";
  const std::string old = scenario.before == Before::Missing ? "(none)" : kOld;
  const bool rejected = scenario.points != kPoints;
  const std::string expected =
      rejected ? std::string(
                     "0.000\r\n0.000\r\n0.000\r\n0\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n")
               : kNew;
  // The new result never comes with fewer rights than the old one had: a list that could not be
  // copied must not be lost silently.
  if (scenario.before == Before::AccessList && now == expected &&
      extended_rights(folder.result()) != folder.rights())
    return "the new result lost the access list or the attributes: " + extended_rights(folder.result());
  if (result.exit_status == 0) {
    if (!result.err.empty()) return "exit 0 with a message";
    return now == expected ? "" : "exit 0 without the new result";
  }
  if (result.exit_status != 1) return "exit " + std::to_string(result.exit_status);
  // The rejected line is told with exit 1 even when everything else works.
  if (!result.err.starts_with("zirkona: ") || !result.err.ends_with("\n")) return "exit 1 without a message";
  // Written in place, a failure after the first byte may leave anything; the message says so.
  if (result.err.find("written over") != std::string::npos) return "";
  return now == old || now == expected ? "" : "neither the old nor the new result";
}

struct Sweep {
  int runs = 0;
  int failed_calls = 0;
  int violations = 0;
};

// The calls from the first one after the input was read (the input's close) on: those of the
// result file.
std::size_t first_result_call(const std::vector<std::string>& calls) {
  return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), "close") - calls.begin()) + 1;
}

void sweep_calls(const std::vector<std::string>& hows, Sweep& sweep) {
  for (const Scenario& scenario : scenarios()) {
    const std::vector<std::string> calls = calls_of(scenario);
    ASSERT_FALSE(calls.empty()) << scenario.what << ": the library saw no call";
    const std::size_t result_calls = first_result_call(calls);
    sweep.failed_calls += static_cast<int>(calls.size());
    for (std::size_t at = 1; at <= calls.size(); ++at) {
      for (const std::string& how : hows) {
        if (how == "short" && calls[at - 1] != "write" && calls[at - 1] != "read") continue;
        const RunFolder folder(scenario);
        if (!folder.usable()) GTEST_SKIP() << "cannot give a file away";
        const auto result =
            folder.run({"ZIRKONA_FAULT_AT=" + std::to_string(at), "ZIRKONA_FAULT_HOW=" + how});
        ++sweep.runs;
        std::string wrong = violation(scenario, folder, result);
        // A flush or a close of the result that reports a lost write is no success, whatever
        // the file looks like afterwards.
        if (wrong.empty() && how == "EIO" && at > result_calls &&
            (calls[at - 1] == "fsync" || calls[at - 1] == "close") &&
            (result.exit_status != 1 || result.err.find("Input/output error") == std::string::npos)) {
          wrong = "an input/output error of the result's " + calls[at - 1] + " not told";
        }
        // Written in place, the old bytes are not cut away first, and the note that the file was
        // written over comes exactly when it was: a failure told without it left the old result.
        if (wrong.empty() && scenario.before == Before::MountPoint && result.exit_status == 1) {
          const bool noted = result.err.find("written over") != std::string::npos;
          const bool changed = read_file(folder.result()) != kOld;
          if (noted != changed)
            wrong =
                noted ? "the note that the file was written over, and it was not" : "the old result changed";
        }
        if (wrong.empty()) continue;
        ++sweep.violations;
        ADD_FAILURE() << scenario.what << ": call " << at << " (" << calls[at - 1] << ") failing with " << how
                      << ": " << wrong << "; exit " << result.exit_status << ", message: " << result.err;
      }
    }
  }
}

// Only the order of the calls shows a flush left out: the new file's contents are flushed after
// its last write and before it takes the name (a link or a rename), and the folder after that.
TEST(FaultSweep, TheNewFileIsFlushedBeforeItIsNamedAndItsFolderAfter) {
  for (const Scenario& scenario : scenarios()) {
    SCOPED_TRACE(scenario.what);
    const std::vector<std::string> calls = calls_of(scenario);
    const auto is = [&](std::size_t i, std::initializer_list<const char*> names) {
      return std::any_of(names.begin(), names.end(), [&](const char* name) { return calls[i] == name; });
    };
    std::optional<std::size_t> last_write;
    std::optional<std::size_t> first_naming;
    std::optional<std::size_t> last_naming;
    for (std::size_t i = first_result_call(calls); i < calls.size(); ++i) {
      if (is(i, {"write"}) && !first_naming) last_write = i;
      if (is(i, {"linkat", "rename"})) {
        if (!first_naming) first_naming = i;
        last_naming = i;
      }
    }
    ASSERT_TRUE(last_write.has_value()) << "no write of the result";
    const auto fsync_between = [&](std::size_t from, std::size_t to) {
      return std::find(calls.begin() + static_cast<std::ptrdiff_t>(from),
                       calls.begin() + static_cast<std::ptrdiff_t>(to),
                       "fsync") != calls.begin() + static_cast<std::ptrdiff_t>(to);
    };
    if (!first_naming) {
      // Written in place: flushed after its last write.
      EXPECT_TRUE(fsync_between(*last_write, calls.size()));
      continue;
    }
    EXPECT_TRUE(fsync_between(*last_write, *first_naming)) << "the new file is named before it is flushed";
    EXPECT_TRUE(fsync_between(*last_naming, calls.size())) << "the folder is not flushed after the name";
  }
}

TEST(FaultSweep, EachCallOfARunFailingInTurn) {
  if (long_sweep()) GTEST_SKIP() << "the long sweep covers this";
  Sweep sweep;
  sweep_calls({"EIO", "ENOSPC", "EINTR", "short"}, sweep);
  std::cout << sweep.failed_calls << " calls failed in turn, " << sweep.runs << " runs, " << sweep.violations
            << " violations\n";
  RecordProperty("runs", sweep.runs);
}

TEST(FaultSweep, LongEveryErrorOfEveryCall) {
  if (!long_sweep()) GTEST_SKIP() << "the long sweep: ctest -C Long -L long";
  Sweep sweep;
  sweep_calls({"EIO", "ENOSPC", "EINTR", "short", "EACCES", "EPERM", "EROFS", "EDQUOT", "EFBIG", "ENOMEM",
               "EBADF", "EEXIST", "ENOENT", "EBUSY", "EXDEV", "EINVAL"},
              sweep);
  std::cout << sweep.failed_calls << " calls failed in turn, " << sweep.runs << " runs, " << sweep.violations
            << " violations\n";
  RecordProperty("runs", sweep.runs);
}

// What a crash may find: the new contents are on the disk before the file takes the name, and
// the name is on the disk before the run ends; a file written in place is flushed after its bytes.
TEST(PowerLoss, TheContentsAreFlushedBeforeTheNameAndTheNameAfter) {
  for (const Scenario& scenario : scenarios()) {
    const std::vector<std::string> calls = calls_of(scenario);
    const auto from = [&](std::size_t start, std::initializer_list<const char*> names) {
      for (std::size_t at = start; at < calls.size(); ++at) {
        for (const char* name : names) {
          if (calls[at] == name) return at;
        }
      }
      return calls.size();
    };
    std::size_t last_write = calls.size();
    for (std::size_t at = 0; at < calls.size(); ++at) {
      if (calls[at] == "write") last_write = at;
    }
    ASSERT_LT(last_write, calls.size()) << scenario.what;
    const std::size_t flushed = from(last_write, {"fsync"});
    EXPECT_LT(flushed, calls.size()) << scenario.what << ": the contents are never flushed";
    if (scenario.before == Before::MountPoint) continue;
    std::size_t named = calls.size();
    for (std::size_t at = last_write; at < calls.size(); ++at) {
      if (calls[at] == "linkat" || calls[at] == "rename") named = at;
    }
    ASSERT_LT(named, calls.size()) << scenario.what << ": the new file never takes the name";
    EXPECT_LT(flushed, named) << scenario.what << ": named before its contents are flushed";
    const std::size_t folder = from(named, {"open"});
    EXPECT_LT(from(folder, {"fsync"}), calls.size()) << scenario.what << ": the folder is never flushed";
  }
}

// Memory running out at each allocation in turn, from the first line of main on: for the one
// allocation, or for good (the message itself then gets no memory either).
TEST(FaultSweep, MemoryRunningOutAtEachAllocation) {
  std::vector<Scenario> cases = {{"a result file of this user", Before::Own},
                                 {"a rejected line", Before::Own, "1 2\nx\n"}};
  if (!long_sweep()) cases.resize(1);
  int runs = 0;
  for (const Scenario& scenario : cases) {
    for (const bool once : {true, false}) {
      const auto log = log_of(scenario, kSharedRuntimeProgram);
      const auto allocations = static_cast<int>(std::count(log.begin(), log.end(), "new"));
      ASSERT_GT(allocations, 10) << "the library saw no allocation";
      for (int from = 1; from <= allocations; ++from) {
        const RunFolder folder(scenario, kSharedRuntimeProgram);
        std::vector<std::string> faults = {"ZIRKONA_FAULT_NEW_FROM=" + std::to_string(from)};
        if (once) faults.push_back("ZIRKONA_FAULT_NEW_ONCE=1");
        const auto result = folder.run(faults);
        ++runs;
        const std::string where = std::string(scenario.what) + (once ? ", once" : ", for good") +
                                  ", allocation " + std::to_string(from) + " of " +
                                  std::to_string(allocations);
        EXPECT_EQ(result.exit_status, 1) << where << ": " << result.err;
        EXPECT_TRUE(result.err.ends_with(kOutOfMemory)) << where << ": " << result.err;
        EXPECT_EQ(violation(scenario, folder, result), "") << where;
      }
    }
  }
  std::cout << runs << " runs with memory running out\n";
}

// The same with the system's own allocator refusing: an address-space limit that lets the program
// start but not finish. Below it the loader fails (exit 127, before main); above it the run works.
TEST(FaultSweep, AnAddressSpaceLimitGivesTheMessageNeverAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than any limit here";
#endif
  const std::string prlimit = find_program("prlimit");
  if (prlimit.empty()) GTEST_SKIP() << "no prlimit (Debian: util-linux)";
  if (runs_emulated()) GTEST_SKIP() << "under an emulator the limit binds the emulator, which needs far more";
  TempDir dir;
  write_file(dir / "small.txt", kPoints);
  // A line of just the bound's length, and lines that fill the bound of all lines: the largest
  // allocations a run makes.
  write_file(dir / "large.txt", "3 0\n0 0\n" + std::string((1 << 20) - 3, '0') + "3 0\n");
  std::string full;
  for (int line = 1; line <= 3500; ++line) {
    full += std::to_string(line % 10) + std::string(1190, ' ') + std::to_string(line % 7) + "\n";
  }
  write_file(dir / "full.txt", full);
  // The lowest limit at which the program starts at all (it tells what it expects, exit 2): from
  // there on, memory runs out even before the reserve for telling it has been made.
  long lowest = 4096;
  for (long step = 2048; step >= 4; step /= 2) {
    if (lowest - step <= 0) continue;
    const auto started = run_process(
        prlimit, {"--as=" + std::to_string((lowest - step) * 1024), zirkona_binary()}, dir.path());
    if (started.exit_status == 2) lowest -= step;
  }
  struct Limits {
    const char* input;
    long from_kib;
    long step_kib;
  };
  const Limits sweeps[] = {
      {"small.txt", lowest, 8}, {"small.txt", 4096, 128}, {"large.txt", 4096, 128}, {"full.txt", 4096, 128}};
  int told = 0;
  int through = 0;
  for (const auto& [input, from_kib, step_kib] : sweeps) {
    for (long kib = from_kib; kib <= (from_kib < 4096 ? 4095 : 16384); kib += step_kib) {
      write_file(dir / "out.txt", kOld);
      const auto result = run_process(
          prlimit, {"--as=" + std::to_string(kib * 1024), zirkona_binary(), input, "out.txt"}, dir.path());
      const std::string where = std::string(input) + " within " + std::to_string(kib) + " KiB";
      if (result.exit_status == 127) continue;  // the loader could not map the libraries
      const std::string now = read_file(dir / "out.txt");
      if (result.exit_status == 0) {
        ++through;
        EXPECT_EQ(result.err, "") << where;
        EXPECT_NE(now, kOld) << where;
        continue;
      }
      ++told;
      EXPECT_EQ(result.exit_status, 1) << where << ": " << result.err;
      EXPECT_EQ(result.err, kOutOfMemory) << where;
      EXPECT_EQ(now, kOld) << where;
    }
  }
  EXPECT_GT(told, 0) << "no limit made memory run out";
  EXPECT_GT(through, 0) << "no limit let the run through";
  std::cout << told << " runs told that memory ran out, " << through << " went through\n";
}

}  // namespace
}  // namespace zirkona::testing
