// Whole runs on what other programs and people may hand the program: files it cannot read, odd
// names, devices, binary files, huge lines and streams, coordinates at the edges of the double
// range, output names that are no plain file, and runs killed while they write. Every run must end
// with its message and exit status, and leave either no result file (the old one untouched) or a
// complete one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixtures.h"
#include "support/process.h"

namespace zirkona::testing {
namespace {

namespace fs = std::filesystem;

const std::string kZeroFile = read_fixture("zero_result.txt");
constexpr const char* kTrianglePoints = "0 0\n2 0\n1 2\n";
const std::string kTriangleFile =
    "1.000\r\n0.750\r\n1.250\r\n3\r\n0.000\r\n0.000\r\n1.000\r\n2.000\r\n2.000\r\n0.000\r\n";
constexpr const char* kDiameterPoints = "0 0\n4 0\n0 3\n";
const std::string kDiameterFile =
    "2.000\r\n1.500\r\n2.500\r\n3\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n";
const std::string kOldResult = "the result of an earlier run\r\n";
constexpr const char* kOverflow = "zirkona: Gleitkommaüberlauf.\n";
constexpr const char* kWrittenOver = "The file was written over and may be incomplete.";

// `text` with every "{dir}" replaced by `folder`.
std::string with_folder(std::string text, const std::string& folder) {
  for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at + folder.size())) {
    text.replace(at, 5, folder);
  }
  return text;
}

std::string file_or_none(const fs::path& path) { return fs::exists(path) ? read_file(path) : "(none)"; }

// Runs the program as a user without root rights: directly when the tests are not root, else as
// `user` (nobody unless told) through setpriv, from a copy of the program that the user may run
// (the build folder may be closed to others). `dir` is opened to everyone so that the run can make
// its files there. Empty when the tests are root and cannot change user.
class UnprivilegedRunner {
 public:
  explicit UnprivilegedRunner(uid_t user = 65534, gid_t group = 65534) : user_(user), group_(group) {
    if (::geteuid() != 0) {
      usable_ = true;
      return;
    }
    setpriv_ = find_program("setpriv");
    if (setpriv_.empty()) return;
    fs::permissions(bin_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(zirkona_binary(), bin_ / "zirkona");
    // Without parameters the program only tells what it expects: exit 2 shows that it ran as nobody.
    TempDir probe;
    fs::permissions(probe.path(), fs::perms::all);
    usable_ = run({}, probe.path()).exit_status == 2;
  }

  bool usable() const { return usable_; }

  ProcessResult run(const std::vector<std::string>& args, const fs::path& cwd) const {
    if (setpriv_.empty()) return run_zirkona(args, cwd);
    fs::permissions(cwd, fs::perms::all);
    std::vector<std::string> full = {"--reuid=" + std::to_string(user_), "--regid=" + std::to_string(group_),
                                     "--clear-groups"};
    for (const std::string& word : built_program_command((bin_ / "zirkona").string())) full.push_back(word);
    full.insert(full.end(), args.begin(), args.end());
    return run_process(setpriv_, full, cwd);
  }

 private:
  uid_t user_;
  gid_t group_;
  TempDir bin_;
  std::string setpriv_;
  bool usable_ = false;
};

// A user of the system made for the tests (root only, with useradd, once per machine): the owner
// of planted links and files, and the named user of access lists. Nullopt, with the reason, where
// it cannot be had.
struct TestUser {
  uid_t uid = 0;
  gid_t gid = 0;
};
std::optional<TestUser> test_user(std::string& why_not) {
  constexpr const char* kName = "zirkonatest";
  if (::geteuid() != 0) {
    why_not = "not root: no user can be made to plant links and files";
    return std::nullopt;
  }
  // Tests run side by side: one makes the user, the others wait for it.
  const int lock = ::open("/tmp/zirkona-test-user.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  if (::getpwnam(kName) == nullptr) {
    std::string useradd = find_program("useradd");
    if (useradd.empty() && fs::exists("/usr/sbin/useradd")) useradd = "/usr/sbin/useradd";
    if (!useradd.empty()) {
      run_process(useradd,
                  {"--system", "--no-create-home", "--user-group", "--shell", "/usr/sbin/nologin", kName},
                  "/");
    }
  }
  const passwd* entry = ::getpwnam(kName);
  if (lock >= 0) ::close(lock);
  if (entry == nullptr) {
    why_not = "useradd could not make a test user";
    return std::nullopt;
  }
  return TestUser{entry->pw_uid, entry->pw_gid};
}

// Standard output (and other descriptors) of a run given to files of the test's, standard error
// read, and the signals a limit or a closed pipe raises set back to their defaults, so that the
// run shows how the program itself meets them.
struct Descriptor {
  int number;  // in the run
  int fd;      // the test's
};
ProcessResult run_with_descriptors(const std::vector<std::string>& args, const fs::path& cwd,
                                   const std::vector<Descriptor>& descriptors,
                                   std::optional<rlim_t> file_size_limit = std::nullopt) {
  std::vector<std::string> command = zirkona_command();
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // dup2 onto its own number leaves the close-on-exec flag, so that case clears it.
    for (const Descriptor& d : descriptors) {
      if (d.fd == d.number) {
        ::fcntl(d.fd, F_SETFD, 0);
      } else {
        ::dup2(d.fd, d.number);
      }
    }
    if (file_size_limit) {
      const rlimit limit{*file_size_limit, *file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
    }
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(err[1]);
  ProcessResult result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.err.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Inputs that cannot be read.

TEST(HostileInput, InputsThatCannotBeOpenedAreToldAndLeaveTheOldResult) {
  struct Case {
    const char* what;
    std::string input;
    const char* reason;
  };
  const Case cases[] = {
      {"a folder", "folder", "Is a directory"},
      {"a missing name with umlauts and quotes", "fehlt \xC3\xA4 \"x\".txt", "No such file or directory"},
      {"a path through a file", "points.txt/x", "Not a directory"},
      {"a name longer than a file name may be", std::string(300, 'n'), "File name too long"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    write_file(dir / "points.txt", kTrianglePoints);
    write_file(dir / "out.txt", kOldResult);
    const auto result = run_zirkona({c.input, "out.txt"}, dir.path());
    const std::string folder = fs::canonical(dir.path()).string();
    EXPECT_EQ(result.exit_status, 1) << c.what;
    EXPECT_EQ(result.err,
              "zirkona: Datei " + folder + "/" + c.input + " kann nicht geöffnet werden. " + c.reason + ".\n")
        << c.what;
    EXPECT_EQ(read_file(dir / "out.txt"), kOldResult) << c.what;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"folder", "out.txt", "points.txt"})) << c.what;
  }
}

TEST(HostileInput, AFileWithoutReadPermissionIsToldToAUserWithoutRootRights) {
  const UnprivilegedRunner runner;
  if (!runner.usable()) GTEST_SKIP() << "runs as root and cannot run as another user";
  TempDir dir;
  write_file(dir / "points.txt", kTrianglePoints);
  fs::permissions(dir / "points.txt", fs::perms::owner_write);
  const auto result = runner.run({"points.txt", "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "zirkona: Datei " + fs::canonical(dir.path()).string() +
                            "/points.txt kann nicht geöffnet werden. Permission denied.\n");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"points.txt"});
}

// ---------------------------------------------------------------------------------------------
// Names: the shell hands them over as they are, and the program must take them as they are.

TEST(HostileInput, NamesWithBlanksQuotesDashesLineBreaksAndNonAsciiBytes) {
  struct Case {
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {"my points.txt", "my result.txt"},
      {" leading and trailing blanks ", "\tresult\t"},
      {"it's \"quoted\".txt", "\"result\".txt"},
      {"-points.txt", "--result.txt"},
      {"-", "--"},
      {"line\nbreak.txt", "carriage\rreturn.txt"},
      {"Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x82\xAC.txt",
       "Ergebnis \xC3\xBC.txt"},
      {"\xFF\xFE latin-1 bytes.txt", "\xE9t\xE9.txt"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir / c.input, kTrianglePoints);
    const auto result = run_zirkona({c.input, c.output}, dir.path());
    EXPECT_EQ(result.exit_status, 0) << c.input << ": " << result.err;
    EXPECT_EQ(result.err, "") << c.input;
    EXPECT_EQ(file_or_none(dir / c.output), kTriangleFile) << c.input;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{c.input, c.output})) << c.input;
  }
}

// ---------------------------------------------------------------------------------------------
// Inputs that are no text file of points.

TEST(HostileInput, DevicesAndABinaryFileEndWithTheirMessages) {
  struct Case {
    const char* what;
    std::string input;
    int exit_status;
    std::string err;
  };
  const std::string nul_in_line_1 =
      "zirkona: NUL character in line 1 ends the text; the rest of the file is not read.\n";
  const Case cases[] = {
      {"/dev/null: an empty file", "/dev/null", 0, ""},
      // Endless, but its first byte ends the text.
      {"/dev/zero", "/dev/zero", 0, nul_in_line_1},
      // The program itself: "\x7F" "ELF" and three control bytes before the first NUL.
      {"a binary file", zirkona_binary(), 1,
       nul_in_line_1 + "zirkona: Invalid character \x7F in line 1\n\x7F"
                       "ELF\nCorrect and try again\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto result = run_zirkona({c.input, "out.txt"}, dir.path());
    EXPECT_EQ(result.exit_status, c.exit_status) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_EQ(file_or_none(dir / "out.txt"), kZeroFile) << c.what;
  }
}

// Memory is bounded by characters: a line past the bound ends the run at once, whatever follows.
TEST(HostileInput, ALineLongerThanTheBoundEndsTheRunAndLeavesTheOldResult) {
  TempDir dir;
  write_file(dir / "long.txt", "1 2\n" + std::string(100'000'000, '0') + "3 0\n0 0\n0 3\n");
  write_file(dir / "just_over.txt", "1 2\n\n" + std::string(1 << 20, ' ') + "x\n");
  write_file(dir / "at_bound.txt", "3 0\n0 0\n" + std::string((1 << 20) - 3, '0') + "3 0\n");
  write_file(dir / "out.txt", kOldResult);
  const std::string message = "zirkona: Line 2 is longer than 1048576 characters; the file is not read.\n";
  const auto long_run = run_zirkona({"long.txt", "out.txt"}, dir.path());
  EXPECT_EQ(long_run.exit_status, 1);
  EXPECT_EQ(long_run.err, message);
  const auto just_over = run_zirkona({"just_over.txt", "out.txt"}, dir.path());
  EXPECT_EQ(just_over.exit_status, 1);
  EXPECT_EQ(just_over.err, "zirkona: Line 3 is longer than 1048576 characters; the file is not read.\n");
  EXPECT_EQ(read_file(dir / "out.txt"), kOldResult);
  // A line of just the bound's length is a point like any other.
  const auto at_bound = run_zirkona({"at_bound.txt", "out.txt"}, dir.path());
  EXPECT_EQ(at_bound.exit_status, 0) << at_bound.err;
  EXPECT_EQ(read_file(dir / "out.txt"),
            "1.500\r\n0.000\r\n1.500\r\n3\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n");
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"at_bound.txt", "just_over.txt", "long.txt", "out.txt"}));
  std::cout << "peak memory: " << long_run.peak_kib << " KiB for a line of 100 MB, " << at_bound.peak_kib
            << " KiB for a line at the bound\n";
  RecordProperty("peak_kib_long_line", static_cast<int>(long_run.peak_kib));
}

// 3501 point lines: the cap keeps the first 3500.
std::string capped_points() {
  std::string text;
  for (int i = 1; i <= 3501; ++i)
    text += std::to_string(i * 37 % 1009) + " " + std::to_string(i * 53 % 997) + "\n";
  return text;
}

// Writes `head` and then up to `tail_size` bytes of `pattern` repeated (point lines) into the named pipe
// `fifo` from a child process, until the reader closes its end. The child reports through `report` how many
// bytes it wrote, and exits 0 when a write failed with EPIPE, 1 when it wrote everything. An alarm ends it if
// the reader never opens the pipe or never stops reading.
pid_t start_pipe_writer(const fs::path& fifo, const std::string& head, std::uint64_t tail_size, int report,
                        const std::string& pattern = "12.5 7.25\n") {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::signal(SIGPIPE, SIG_IGN);
  ::alarm(120);
  const int fd = ::open(fifo.c_str(), O_WRONLY);
  std::string block;
  while (block.size() < 64 * 1024) block += pattern;
  std::uint64_t written = 0;
  int status = 2;
  std::string_view pending = head;
  for (std::uint64_t tail_left = tail_size; fd >= 0;) {
    if (pending.empty()) {
      if (tail_left == 0) {
        status = 1;
        break;
      }
      pending = std::string_view(block).substr(0, std::min<std::uint64_t>(block.size(), tail_left));
      tail_left -= pending.size();
    }
    const ssize_t n = ::write(fd, pending.data(), pending.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      status = errno == EPIPE ? 0 : 2;
      break;
    }
    written += static_cast<std::uint64_t>(n);
    pending.remove_prefix(static_cast<std::size_t>(n));
  }
  [[maybe_unused]] const ssize_t reported = ::write(report, &written, sizeof written);
  ::_exit(status);
}

TEST(HostileInput, AGigabyteStreamIsReadOnlyAsFarAsTheCap) {
  TempDir dir;
  const std::string head = capped_points();
  constexpr std::uint64_t kTail = 1'000'000'000;
  const std::string timeout = find_program("timeout");
  ASSERT_FALSE(timeout.empty());
  ASSERT_EQ(::mkfifo((dir / "stream.txt").c_str(), 0600), 0);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t writer = start_pipe_writer(dir / "stream.txt", head, kTail, report[1]);
  ::close(report[1]);
  // Killed if it hangs on the pipe instead of ending.
  std::vector<std::string> timed = {"-s", "KILL", "120"};
  for (const std::string& word : zirkona_command()) timed.push_back(word);
  timed.insert(timed.end(), {"stream.txt", "out.txt"});
  const auto streamed = run_process(timeout, timed, dir.path());
  int status = 0;
  ::waitpid(writer, &status, 0);
  std::uint64_t written = 0;
  EXPECT_EQ(::read(report[0], &written, sizeof written), static_cast<ssize_t>(sizeof written));
  ::close(report[0]);

  write_file(dir / "file.txt", head);
  const auto reference = run_zirkona({"file.txt", "reference.txt"}, dir.path());
  EXPECT_EQ(streamed.exit_status, 0) << streamed.err;
  EXPECT_EQ(streamed.err, "zirkona: System error - max. 3500 Punkte werden berücksichtigt.\n");
  EXPECT_EQ(streamed.err, reference.err);
  EXPECT_EQ(file_or_none(dir / "out.txt"), read_file(dir / "reference.txt"));
  // The reader closed the pipe early: the writer met EPIPE long before the gigabyte was through.
  ASSERT_TRUE(WIFEXITED(status)) << "the writer was killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer could write all " << written << " bytes";
  EXPECT_LT(written, head.size() + 16 * 1024 * 1024);
  std::cout << "the writer got " << written << " bytes into the pipe before it was closed\n";
}

// A pipe that never ends its first line: the run stops reading at the bound, tells the line and
// closes the pipe, and its memory stays that of a small run.
TEST(HostileInput, AnEndlessLineFromAPipeEndsAtTheBound) {
  TempDir dir;
  const std::string timeout = find_program("timeout");
  ASSERT_FALSE(timeout.empty());
  ASSERT_EQ(::mkfifo((dir / "endless.txt").c_str(), 0600), 0);
  write_file(dir / "out.txt", kOldResult);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // Digits without a line break, far more than any run reads: the writer meets EPIPE long before.
  const pid_t writer = start_pipe_writer(dir / "endless.txt", "1", std::uint64_t{1} << 40, report[1], "0");
  ::close(report[1]);
  std::vector<std::string> timed = {"-s", "KILL", "120"};
  for (const std::string& word : zirkona_command()) timed.push_back(word);
  timed.insert(timed.end(), {"endless.txt", "out.txt"});
  const auto streamed = run_process(timeout, timed, dir.path());
  int status = 0;
  ::waitpid(writer, &status, 0);
  ::close(report[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer did not meet a closed pipe";
  EXPECT_EQ(streamed.exit_status, 1);
  EXPECT_EQ(streamed.err, "zirkona: Line 1 is longer than 1048576 characters; the file is not read.\n");
  EXPECT_EQ(read_file(dir / "out.txt"), kOldResult);
  std::cout << "peak memory: " << streamed.peak_kib << " KiB for an endless line from a pipe\n";
}

// ---------------------------------------------------------------------------------------------
// Coordinates at the edges.

// The decimal digits of an integer-valued double (the largest double and its neighbours).
std::string integer_digits(long double value) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0Lf", value);
  return buffer;
}

std::string repeated(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

TEST(HostileInput, CoordinatesAtTheEdgesOfTheDoubleRange) {
  const std::string max = integer_digits(DBL_MAX);
  // Halfway between the largest double and the next power of two: rounds to even, up, beyond.
  const std::string halfway = integer_digits(static_cast<long double>(DBL_MAX) + 0x1p970L);
  const std::string below_halfway = integer_digits(static_cast<long double>(DBL_MAX) + 0x1p970L - 0x1p960L);
  const std::string e300(300, '0');
  const std::string smallest_subnormal = "0." + std::string(323, '0') + "5";  // 4.94e-324 after rounding
  const std::string below_subnormals = "0." + std::string(330, '0') + "5";
  // Six points near a circle of radius 1e300: the search overflows in the side test.
  const std::string overflowing_search =
      "-1005367489592" + e300.substr(12) + " 197885722104" + e300.substr(12) + "\n-1017674920745" +
      e300.substr(12) + " -287088972519" + e300.substr(12) + "\n1018206578835" + e300.substr(12) +
      " 84089481945" + e300.substr(12) + "\n-201063305070" + e300.substr(12) + " 1072958298406" +
      e300.substr(12) + "\n100219657323" + e300.substr(12) + " -1011005241234" + e300.substr(12) +
      "\n295970530782" + e300.substr(12) + " -969715160525" + e300.substr(12) + "\n";
  struct Case {
    const char* what;
    std::string input;
    int exit_status;
    std::string err;
    std::optional<std::string> result;  // none: no result file, the old one stays
  };
  const Case cases[] = {
      {"the largest double", max + " 0\n0 0\n0 1\n", 0, "",
       "8.9884656743115785E307\r\n0.000\r\n8.9884656743115785E307\r\n3\r\n0.000\r\n0.000\r\n0.000\r\n0."
       "000\r\n0.000\r\n"
       "0.000\r\n"},
      {"just below halfway to the next power of two", below_halfway + " -" + below_halfway + "\n", 0, "",
       kZeroFile},
      {"halfway to the next power of two", "1 1\n" + halfway + " 0\n", 1, kOverflow, std::nullopt},
      {"a negative 1e309", "0 -1" + std::string(309, '0') + "\n", 1, kOverflow, std::nullopt},
      {"a diameter of twice the largest double", max + " 0\n-" + max + " 0\n0 1\n", 1, kOverflow,
       std::nullopt},
      {"subnormals", smallest_subnormal + " 0\n0 0\n0 " + smallest_subnormal + "\n", 0, "",
       "0.000\r\n0.000\r\n0.000\r\n3\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n"},
      {"below the subnormals", below_subnormals + " -" + below_subnormals + "\n1 1\n", 0, "", kZeroFile},
      {"1e300 magnitudes whose circle fits", "1" + e300 + " 0\n-1" + e300 + " 0\n0 15" + e300 + "\n", 0, "",
       "0.000\r\n7.4666666666666671E300\r\n7.5333333333333331E300\r\n3\r\n1.0000000000000001E300\r\n0.000\r\n"
       "0.000\r\n1.5E301\r\n-1.0000000000000001E300\r\n0.000\r\n"},
      {"1e300 magnitudes that overflow in the search", overflowing_search, 1, kOverflow, std::nullopt},
      {"ten equal points", repeated("5 5\n", 10), 0, "",
       "5.000\r\n5.000\r\n0.000\r\n10\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir / "in.txt", c.input);
    write_file(dir / "out.txt", kOldResult);
    const auto result = run_zirkona({"in.txt", "out.txt"}, dir.path());
    EXPECT_EQ(result.exit_status, c.exit_status) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_EQ(read_file(dir / "out.txt"), c.result.value_or(kOldResult)) << c.what;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"in.txt", "out.txt"})) << c.what;
  }
}

TEST(HostileInput, ThirtyFiveHundredPointsOnALineAndOnACircle) {
  std::string on_a_line;
  std::string on_a_circle;
  for (int i = 0; i < 3500; ++i) {
    on_a_line += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
    char line[64];
    const long double angle = 2 * 3.14159265358979323846264338327950288L * i / 3500;
    std::snprintf(line, sizeof line, "%.6Lf %.6Lf\n", 1000 * std::cos(angle), 1000 * std::sin(angle));
    on_a_circle += line;
  }
  struct Case {
    const char* what;
    std::string input;
    std::string result;
  };
  const Case cases[] = {
      // The end points are the farthest pair, and their circle holds every point between them.
      {"on a line", on_a_line,
       "1749.500\r\n3499.000\r\n3912.001\r\n3500\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n"},
      // Opposite points are the farthest pair; the rest lie on their circle within the tolerance.
      {"on a circle", on_a_circle,
       "0.000\r\n0.000\r\n1000.000\r\n3500\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir / "in.txt", c.input);
    const auto result = run_zirkona({"in.txt", "out.txt"}, dir.path());
    EXPECT_EQ(result.exit_status, 0) << c.what << ": " << result.err;
    EXPECT_EQ(result.err, "") << c.what;
    EXPECT_EQ(file_or_none(dir / "out.txt"), c.result) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Outputs.

TEST(HostileOutput, DestinationsThatAreNoNewPlainFile) {
  struct Case {
    const char* what;
    std::string output;
    int exit_status;
    std::string err;  // "{dir}" stands for the folder of the run
    std::string out;  // what arrives on standard output
    std::set<std::string> names;
  };
  const std::string long_name(260, 'r');
  const std::string kKernelReason =
      "It is an interface of the kernel (/proc, /sys), not a file that a result can replace.\n";
  const Case cases[] = {
      {"the input's own name",
       "points.txt",
       1,
       "zirkona: Datei {dir}/points.txt kann nicht erstellt werden. It is the input file.\n",
       "",
       {"points.txt", "folder"}},
      {"a missing folder",
       "missing/out.txt",
       1,
       "zirkona: Datei {dir}/missing/out.txt kann nicht erstellt werden. No such file or directory.\n",
       "",
       {"points.txt", "folder"}},
      {"a folder",
       "folder",
       1,
       "zirkona: Datei {dir}/folder kann nicht erstellt werden. Is a directory.\n",
       "",
       {"points.txt", "folder"}},
      {"a path through a file",
       "points.txt/out.txt",
       1,
       "zirkona: Datei {dir}/points.txt/out.txt kann nicht erstellt werden. Not a directory.\n",
       "",
       {"points.txt", "folder"}},
      {"a name of 260 characters",
       long_name,
       1,
       "zirkona: Datei {dir}/" + long_name + " kann nicht erstellt werden. File name too long.\n",
       "",
       {"points.txt", "folder"}},
      {"/dev/full",
       "/dev/full",
       1,
       "zirkona: Datei /dev/full kann nicht erstellt werden. No space left on device.\n",
       "",
       {"points.txt", "folder"}},
      // Each byte outside a UTF-8 character counts as one, as the '?' it becomes would.
      {"a name of 7 characters and 255 bytes outside UTF-8",
       "folder/" + std::string(255, '\xA0'),
       1,
       "zirkona: Datei {dir}/folder/" + std::string(255, '\xA0') +
           " kann nicht erstellt werden. File name too long.\n",
       "",
       {"points.txt", "folder"}},
      {"/dev/null", "/dev/null", 0, "", "", {"points.txt", "folder"}},
      // Files of the kernel's interfaces look like files, but a result must never become a setting.
      {"a file under /proc that its owner may write",
       "/proc/self/comm",
       1,
       "zirkona: Datei /proc/self/comm kann nicht erstellt werden. " + kKernelReason,
       "",
       {"points.txt", "folder"}},
      {"a read-only file under /proc",
       "/proc/version",
       1,
       "zirkona: Datei /proc/version kann nicht erstellt werden. " + kKernelReason,
       "",
       {"points.txt", "folder"}},
      {"a new name under /proc",
       "/proc/result.txt",
       1,
       "zirkona: Datei /proc/result.txt kann nicht erstellt werden. " + kKernelReason,
       "",
       {"points.txt", "folder"}},
      {"/dev/stdout", "/dev/stdout", 0, "", kTriangleFile, {"points.txt", "folder"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir / "points.txt", kTrianglePoints);
    fs::create_directory(dir / "folder");
    const auto result = run_zirkona({"points.txt", c.output}, dir.path());
    EXPECT_EQ(result.exit_status, c.exit_status) << c.what;
    EXPECT_EQ(result.err, with_folder(c.err, fs::canonical(dir.path()).string())) << c.what;
    EXPECT_EQ(result.out, c.out) << c.what;
    EXPECT_EQ(names_in(dir.path()), c.names) << c.what;
    EXPECT_EQ(read_file(dir / "points.txt"), kTrianglePoints) << c.what;
    EXPECT_TRUE(fs::is_empty(dir / "folder")) << c.what;
  }
}

TEST(HostileOutput, AReadOnlyResultFileStaysAsItWasForAUserWithoutRootRights) {
  const UnprivilegedRunner runner;
  if (!runner.usable()) GTEST_SKIP() << "runs as root and cannot run as another user";
  TempDir dir;
  write_file(dir / "points.txt", kTrianglePoints);
  write_file(dir / "out.txt", kOldResult);
  fs::permissions(dir / "points.txt", fs::perms::all);
  fs::permissions(dir / "out.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The folder is open to all, so a rename could replace the file: the program must refuse first.
  const auto result = runner.run({"points.txt", "out.txt"}, dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "zirkona: Datei " + fs::canonical(dir.path()).string() +
                            "/out.txt kann nicht erstellt werden. Permission denied.\n");
  EXPECT_EQ(read_file(dir / "out.txt"), kOldResult);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"out.txt", "points.txt"}));
}

// ---------------------------------------------------------------------------------------------
// The system's own rules for whom a name may lead where, and for what a file keeps.

// A link or a file in a sticky folder open to all (as /tmp is) leads the run only where the
// kernel's rule for links and files there would let it, whatever the system has that rule set to:
// another user's link could otherwise make root replace a file that only root may write.
TEST(HostileOutput, LinksAndFilesInAStickyFolderOnlyWhereTheKernelRuleAllows) {
  std::string why_not;
  const std::optional<TestUser> user = test_user(why_not);
  if (!user) GTEST_SKIP() << why_not;
  const UnprivilegedRunner as_user(user->uid, user->gid);
  if (!as_user.usable()) GTEST_SKIP() << "cannot run as the test user";
  enum class Who { Root, User };
  enum class Entry { Link, DanglingLink, File };
  struct Case {
    const char* what;
    Who folder_owner;
    bool sticky;
    Entry entry;  // "sticky/entry", what the run is given
    Who entry_owner;
    Who runner;
    bool refused;
  };
  const Case cases[] = {
      {"another user's link, followed by root", Who::Root, true, Entry::Link, Who::User, Who::Root, true},
      {"another user's dangling link, followed by root", Who::Root, true, Entry::DanglingLink, Who::User,
       Who::Root, true},
      {"a link of root's own", Who::Root, true, Entry::Link, Who::Root, Who::Root, false},
      {"a link followed by its owner", Who::Root, true, Entry::Link, Who::User, Who::User, false},
      {"a dangling link followed by its owner", Who::Root, true, Entry::DanglingLink, Who::User, Who::User,
       false},
      {"a link of the folder's owner", Who::User, true, Entry::Link, Who::User, Who::Root, false},
      {"another user's link in a folder that is not sticky", Who::Root, false, Entry::Link, Who::User,
       Who::Root, false},
      {"another user's file, replaced by root", Who::Root, true, Entry::File, Who::User, Who::Root, true},
      {"a file of the folder's owner", Who::User, true, Entry::File, Who::User, Who::Root, false},
      {"a file of root's own", Who::Root, true, Entry::File, Who::Root, Who::Root, false},
      {"a user's own file in root's folder", Who::Root, true, Entry::File, Who::User, Who::User, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto id = [&](Who who) {
      return who == Who::Root ? std::pair<uid_t, gid_t>{0, 0} : std::pair{user->uid, user->gid};
    };
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path sticky = dir / "sticky";
    const fs::path victim = dir / "victim";
    fs::create_directory(sticky);
    fs::create_directory(victim);
    ASSERT_EQ(::chown(sticky.c_str(), id(c.folder_owner).first, id(c.folder_owner).second), 0);
    ASSERT_EQ(::chmod(sticky.c_str(), c.sticky ? 01777 : 0777), 0);
    // The file behind the link: the link's owner's (who may write it), or root's alone.
    ASSERT_EQ(::chown(victim.c_str(), id(c.runner).first, id(c.runner).second), 0);
    write_file(victim / "precious", kOldResult);
    ASSERT_EQ(::chown((victim / "precious").c_str(), id(c.runner).first, id(c.runner).second), 0);
    ASSERT_EQ(::chmod((victim / "precious").c_str(), 0600), 0);
    const fs::path entry = sticky / "entry";
    if (c.entry == Entry::File) {
      write_file(entry, kOldResult);
      ASSERT_EQ(::chmod(entry.c_str(), 0666), 0);
    } else {
      fs::create_symlink(victim / (c.entry == Entry::Link ? "precious" : "new"), entry);
    }
    ASSERT_EQ(::lchown(entry.c_str(), id(c.entry_owner).first, id(c.entry_owner).second), 0);
    write_file(dir / "points.txt", kTrianglePoints);
    ASSERT_EQ(::chmod((dir / "points.txt").c_str(), 0644), 0);
    const std::vector<std::string> args = {(dir / "points.txt").string(), entry.string()};
    const ProcessResult result =
        c.runner == Who::Root ? run_zirkona(args, dir.path()) : as_user.run(args, victim);
    // Where the result would have gone.
    const fs::path reached =
        c.entry == Entry::File ? entry : victim / (c.entry == Entry::Link ? "precious" : "new");
    if (c.refused) {
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.err,
                "zirkona: Datei " + entry.string() + " kann nicht erstellt werden. Permission denied.\n");
      EXPECT_EQ(file_or_none(reached), c.entry == Entry::DanglingLink ? "(none)" : kOldResult);
    } else {
      EXPECT_EQ(result.exit_status, 0) << result.err;
      EXPECT_EQ(file_or_none(reached), kTriangleFile);
    }
    EXPECT_EQ(fs::is_symlink(entry), c.entry != Entry::File);
  }
}

// What `program` prints about `path`, or nullopt when there is no such program.
std::optional<std::string> listing(const char* program, const std::vector<std::string>& args) {
  const std::string found = find_program(program);
  if (found.empty()) return std::nullopt;
  const ProcessResult result = run_process(found, args, ".");
  return result.out + result.err;
}

// The replaced file keeps its access list as it was, the group's own entry and the mask apart, and
// its user attributes: no member of the group gains access, no named user loses it.
TEST(HostileOutput, AccessListsAndUserAttributesSurviveTheReplace) {
  if (find_program("setfacl").empty() || find_program("setfattr").empty())
    GTEST_SKIP() << "no setfacl or setfattr (Debian: acl, attr)";
  struct Case {
    const char* what;
    std::vector<std::string> setfacl;  // the options that set the list
    std::vector<std::pair<std::string, std::string>> attributes;
  };
  const Case cases[] = {
      {"a named user, no group access, a mask wider than the group",
       {"-m", "u:54321:rw-,g::---,m::rw-,o::---"},
       {}},
      {"named users and groups, a mask narrower than them",
       {"-m", "u:54321:rwx,g:54322:rw-,g::r--,m::r--"},
       {}},
      {"user attributes and a list", {"-m", "u:54321:r--"}, {{"user.origin", "points"}, {"user.empty", ""}}},
      {"user attributes alone", {"-b"}, {{"user.checked", "yes"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "points.txt", kTrianglePoints);
    write_file(dir / "out.txt", kOldResult);
    ::chmod((dir / "out.txt").c_str(), 0640);
    std::vector<std::string> set = c.setfacl;
    set.push_back((dir / "out.txt").string());
    ASSERT_EQ(run_process(find_program("setfacl"), set, dir.path()).exit_status, 0);
    for (const auto& [name, value] : c.attributes) {
      const auto made = run_process(find_program("setfattr"),
                                    {"-n", name, "-v", value, (dir / "out.txt").string()}, dir.path());
      if (made.exit_status != 0) GTEST_SKIP() << "the file system takes no user attributes: " << made.err;
    }
    const auto list = [&] { return listing("getfacl", {"-n", "-p", (dir / "out.txt").string()}); };
    const auto attributes = [&] {
      return listing("getfattr", {"-d", "-m", "^user\\.", "--absolute-names", (dir / "out.txt").string()});
    };
    const auto list_before = list();
    const auto attributes_before = attributes();
    struct stat before {};
    ASSERT_EQ(::stat((dir / "out.txt").c_str(), &before), 0);
    const auto result = run_zirkona({"points.txt", "out.txt"}, dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_file(dir / "out.txt"), kTriangleFile);
    EXPECT_EQ(list(), list_before);
    EXPECT_EQ(attributes(), attributes_before);
    struct stat after {};
    ASSERT_EQ(::stat((dir / "out.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"out.txt", "points.txt"}));
  }
}

// A name of an open descriptor is that descriptor: the result goes through it, after what was
// written there before and before what comes after, appended where it was opened to append; the
// file it leads to is never replaced.
TEST(HostileOutput, ADescriptorsNameIsWrittenThroughTheDescriptor) {
  struct Case {
    const char* what;
    std::string name;  // "{n}" is the descriptor's number in the run
    int number;
    bool append;
  };
  const Case cases[] = {
      {"/dev/stdout of a file with text before and after", "/dev/stdout", STDOUT_FILENO, false},
      {"/dev/stdout of a log appended to", "/dev/stdout", STDOUT_FILENO, true},
      {"/dev/fd/N", "/dev/fd/{n}", 5, false},
      {"/proc/self/fd/N of a log appended to", "/proc/self/fd/{n}", 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "points.txt", kTrianglePoints);
    write_file(dir / "report.txt", "an earlier log line\n");
    const int fd =
        ::open((dir / "report.txt").c_str(), O_WRONLY | O_CLOEXEC | (c.append ? O_APPEND : O_TRUNC));
    ASSERT_GE(fd, 0);
    struct stat before {};
    ASSERT_EQ(::fstat(fd, &before), 0);
    ASSERT_EQ(::write(fd, "HEADER\n", 7), 7);
    std::string name = c.name;
    if (const auto at = name.find("{n}"); at != std::string::npos)
      name.replace(at, 3, std::to_string(c.number));
    const auto result = run_with_descriptors({"points.txt", name}, dir.path(), {{c.number, fd}});
    EXPECT_EQ(::write(fd, "FOOTER\n", 7), 7);
    ::close(fd);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_file(dir / "report.txt"), (c.append ? "an earlier log line\n" : "") +
                                                 std::string("HEADER\n") + kTriangleFile + "FOOTER\n");
    struct stat after {};
    ASSERT_EQ(::stat((dir / "report.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"points.txt", "report.txt"}));
  }
}

// A write that meets a file-size limit or a reader that has gone fails like any other: the
// message and exit 1, never death by a signal, and on the way in place the note only when a byte
// was written.
TEST(HostileOutput, AFileSizeLimitAndAClosedPipeAreToldNotFatal) {
  struct Case {
    const char* what;
    std::string output;
    std::optional<rlim_t> file_size_limit;
    std::string err;  // "{dir}" stands for the folder of the run
    std::string
        report;  // what the file that standard output writes to holds afterwards ("(pipe)": a closed pipe)
    std::string old;  // out.txt afterwards, "(none)" where there is none
  };
  const std::string too_large = " kann nicht erstellt werden. File too large.\n";
  const Case cases[] = {
      {"a new file beyond the limit", "out.txt", 30, "zirkona: Datei {dir}/out.txt" + too_large, "HEADER\n",
       "(none)"},
      {"an old file, replaced beyond the limit", "old.txt", 30, "zirkona: Datei {dir}/old.txt" + too_large,
       "HEADER\n", "(none)"},
      {"standard output, a pipe that nobody reads", "/dev/stdout", std::nullopt,
       "zirkona: Datei /dev/stdout kann nicht erstellt werden. Broken pipe.\n", "(pipe)", "(none)"},
      {"standard output, a file already at the limit", "/dev/stdout", 7,
       "zirkona: Datei /dev/stdout" + too_large, "HEADER\n", "(none)"},
      {"standard output, a file that reaches the limit", "/dev/stdout", 30,
       "zirkona: Datei /dev/stdout kann nicht erstellt werden. File too large. " + std::string(kWrittenOver) +
           "\n",
       "HEADER\n" + kTriangleFile.substr(0, 23), "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "points.txt", kTrianglePoints);
    write_file(dir / "old.txt", kOldResult);
    int out = -1;
    if (c.report == "(pipe)") {
      int ends[2];
      ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
      ::close(ends[0]);
      out = ends[1];
    } else {
      out = ::open((dir / "report.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_EQ(::write(out, "HEADER\n", 7), 7);
    }
    const auto result =
        run_with_descriptors({"points.txt", c.output}, dir.path(), {{STDOUT_FILENO, out}}, c.file_size_limit);
    ::close(out);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, with_folder(c.err, fs::canonical(dir.path()).string()));
    if (c.report != "(pipe)") {
      EXPECT_EQ(read_file(dir / "report.txt"), c.report);
    }
    EXPECT_EQ(read_file(dir / "old.txt"), kOldResult);
    EXPECT_EQ(file_or_none(dir / "out.txt"), c.old);
    std::set<std::string> names = {"old.txt", "points.txt"};
    if (c.report != "(pipe)") names.insert("report.txt");
    EXPECT_EQ(names_in(dir.path()), names);
  }
}

// Every path under /proc and /sys is the kernel's, whatever the file system there says and
// however a link leads there: a result must never become a setting, nor a file among them.
TEST(HostileOutput, KernelInterfacesAreRefusedWhereverTheyLie) {
  const std::string reason =
      " kann nicht erstellt werden. It is an interface of the kernel (/proc, /sys), not a file that a result "
      "can "
      "replace.\n";
  struct Case {
    const char* what;
    std::string output;    // "{dir}" stands for the folder of the run
    std::string shown;     // the name as the message shows it
    fs::path must_exist;   // the row needs this path, or it is passed over
    fs::path must_not_be;  // and this one must stay missing
  };
  const std::string cgroup_name = "zirkona-test-" + std::to_string(::getpid());
  const Case cases[] = {
      {"a kernel setting of binfmt_misc", "/proc/sys/fs/binfmt_misc/status",
       "/proc/sys/fs/binfmt_misc/status", "/proc/sys/fs/binfmt_misc/status", ""},
      {"a new name among the cgroups", "/sys/fs/cgroup/" + cgroup_name, "/sys/fs/cgroup/" + cgroup_name,
       "/sys/fs/cgroup", "/sys/fs/cgroup/" + cgroup_name},
      {"a new name among the cgroups, through a link", "sys/fs/cgroup/" + cgroup_name,
       "{dir}/sys/fs/cgroup/" + cgroup_name, "/sys/fs/cgroup", "/sys/fs/cgroup/" + cgroup_name},
      {"a kernel configuration file system", "/sys/kernel/config/" + cgroup_name,
       "/sys/kernel/config/" + cgroup_name, "/sys/kernel/config", ""},
      {"a file of /sys through a link", "sys/kernel/mm/transparent_hugepage/enabled",
       "{dir}/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/mm/transparent_hugepage/enabled", ""},
  };
  int tried = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!fs::exists(c.must_exist)) continue;
    ++tried;
    TempDir dir;
    write_file(dir / "points.txt", kTrianglePoints);
    fs::create_directory_symlink("/sys", dir / "sys");
    const auto result = run_zirkona({"points.txt", c.output}, dir.path());
    if (!c.must_not_be.empty() && fs::exists(c.must_not_be)) fs::remove(c.must_not_be);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, with_folder("zirkona: Datei " + c.shown + reason, dir.path().string()));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"points.txt", "sys"}));
  }
  if (tried == 0) GTEST_SKIP() << "no /proc/sys/fs/binfmt_misc, /sys/fs/cgroup or /sys/kernel/config here";
}

// ---------------------------------------------------------------------------------------------
// Killed runs.

// Runs the program with `args` in `cwd` and kills it with SIGKILL unless it has ended within
// `deadline`. True when it was killed.
bool run_killed_after(const std::vector<std::string>& args, const fs::path& cwd,
                      std::chrono::nanoseconds deadline) {
  std::vector<std::string> command = zirkona_command();
  command.insert(command.end(), args.begin(), args.end());
  const std::string program = command.front();
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(output[1], STDERR_FILENO);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(output[1]);
  // The pipe closes when the program ends; wait for that until the deadline.
  const auto end = std::chrono::steady_clock::now() + deadline;
  bool ended = false;
  while (!ended) {
    const auto left = std::max(std::chrono::nanoseconds(0), end - std::chrono::steady_clock::now());
    const timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000),
                           static_cast<long>(left.count() % 1'000'000'000)};
    pollfd fd{output[0], POLLIN, 0};
    const int ready = ::ppoll(&fd, 1, &timeout, nullptr);
    if (ready == 0) break;
    if (ready < 0) continue;
    char buffer[512];
    ended = ::read(output[0], buffer, sizeof buffer) == 0;
  }
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(output[0]);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(InterruptedRun, EveryKilledRunLeavesTheOldOrTheNewResult) {
  TempDir dir;
  write_file(dir / "a.txt", kTrianglePoints);
  write_file(dir / "b.txt", kDiameterPoints);
  const std::string results[2] = {kTriangleFile, kDiameterFile};
  const char* inputs[2] = {"a.txt", "b.txt"};

  // The length of a whole run, so that the kills fall before, during and after its writing.
  std::chrono::nanoseconds whole_run{0};
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(run_killed_after({inputs[i % 2], "out.txt"}, dir.path(), std::chrono::seconds(60)));
    whole_run = std::max(whole_run, std::chrono::steady_clock::now() - start);
  }
  ASSERT_EQ(read_file(dir / "out.txt"), kTriangleFile);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int64_t> moment(0, whole_run.count() * 6 / 5);
  constexpr int kRuns = 240;
  int killed = 0;
  int intact = 0;
  for (int run = 0; run < kRuns; ++run) {
    const int which = run % 2;
    const std::string before = read_file(dir / "out.txt");
    const bool was_killed =
        run_killed_after({inputs[which], "out.txt"}, dir.path(), std::chrono::nanoseconds(moment(random)));
    killed += was_killed;
    const std::string after = read_file(dir / "out.txt");
    const bool whole = after == results[which] || (was_killed && after == before);
    intact += whole;
    EXPECT_TRUE(whole) << "run " << run << (was_killed ? " (killed)" : "") << " left: " << after;
  }
  // The new result has a name only from just before its rename, so a killed run leaves almost never
  // a temporary file (always, where the system has no unnamed files): only under the hidden
  // temporary name ".out.txt.zirkona-" and six letters or digits.
  int stray = 0;
  const std::string prefix = ".out.txt.zirkona-";
  for (const std::string& name : names_in(dir.path())) {
    if (name == "a.txt" || name == "b.txt" || name == "out.txt") continue;
    ++stray;
    const std::string_view suffix = std::string_view(name).substr(std::min(name.size(), prefix.size()));
    EXPECT_TRUE(name.starts_with(prefix) && suffix.size() == 6 &&
                std::all_of(suffix.begin(), suffix.end(),
                            [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        << name;
  }
  std::cout << kRuns << " runs, " << killed << " killed, " << intact << " left a whole result, " << stray
            << " temporary files left by killed runs\n";
  RecordProperty("killed", killed);
  RecordProperty("intact", intact);
  RecordProperty("stray_temporary_files", stray);
}

}  // namespace
}  // namespace zirkona::testing
