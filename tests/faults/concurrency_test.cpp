// Many runs writing one result file at once, readers reading it meanwhile, and runs killed at
// random moments: the file is always one whole result, and no temporary is left where none has to
// be. The fault library can slow one kind of call down, to widen the moments in which runs meet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"

extern char** environ;

namespace zirkona::testing {
namespace {

namespace fs = std::filesystem;

bool long_sweep() { return std::getenv("ZIRKONA_LONG_SWEEP") != nullptr; }

// Point files with five different results.
const std::vector<std::string> kInputs = {"0 0\n2 0\n1 2\n", "0 0\n4 0\n0 3\n", "0 0\n6 0\n3 6\n",
                                          "1 1\n3 1\n2 3\n", "5 5\n7 5\n6 7\n"};

// Starts the program on `input` and `output` in `dir` with standard input and output on /dev/null,
// standard error into the file `err` (or /dev/null) and `slow` (a call name, or empty) slowed down.
// Returns its process id.
pid_t start_run(const fs::path& dir, const std::string& input, const std::string& output,
                const std::string& slow, const std::string& err = "/dev/null") {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    if (!slow.empty() && (variable.starts_with("LD_PRELOAD=") || variable.starts_with("ASAN_OPTIONS=")))
      continue;
    environment.emplace_back(variable);
  }
  std::vector<std::string> added;
  if (!slow.empty()) {
    added.push_back(std::string("LD_PRELOAD=") + ZIRKONA_FAULT_SHIM);
    added.push_back("ZIRKONA_FAULT_SLOW=" + slow);
    const char* asan = std::getenv("ASAN_OPTIONS");
    added.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                    "verify_asan_link_order=0");
  }
  // Under an emulator the added entries go to the program through it, not to the emulator. A slowed
  // run needs a program that loads the library.
  std::vector<std::string> command =
      built_program_command(slow.empty() ? zirkona_binary() : std::string(ZIRKONA_PRELOADABLE_PROGRAM),
                            runs_emulated() ? added : std::vector<std::string>{});
  if (!runs_emulated()) environment.insert(environment.end(), added.begin(), added.end());
  std::vector<char*> envp;
  for (auto& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  command.push_back((dir / input).string());
  command.push_back((dir / output).string());
  const std::string program = command.front();
  std::vector<char*> argv;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("posix_spawn failed");
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A folder with the five point files and the result each gives alone.
class Inputs {
 public:
  Inputs() {
    for (std::size_t i = 0; i < kInputs.size(); ++i) {
      const std::string name = "in" + std::to_string(i) + ".txt";
      write_file(dir_ / name, kInputs[i]);
      names_.push_back(name);
      EXPECT_EQ(wait_for(start_run(dir_.path(), name, "alone.txt", "")), 0);
      results_.insert(read_file(dir_ / "alone.txt"));
    }
    fs::remove(dir_ / "alone.txt");
    EXPECT_EQ(results_.size(), kInputs.size());
  }
  const fs::path& dir() const { return dir_.path(); }
  const std::vector<std::string>& names() const { return names_; }
  const std::set<std::string>& results() const { return results_; }
  // The folder's files other than the point files and `result`.
  std::set<std::string> strays(const std::string& result) const {
    std::set<std::string> found = names_in(dir_.path());
    for (const std::string& name : names_) found.erase(name);
    found.erase(result);
    return found;
  }

 private:
  TempDir dir_;
  std::vector<std::string> names_;
  std::set<std::string> results_;
};

// Reads the file `path` over and over until stopped, and counts the reads that found it neither
// missing (while `missing_allowed`) nor one of `results`.
class Reader {
 public:
  Reader(fs::path path, const std::set<std::string>& results) : path_(std::move(path)), results_(results) {
    thread_ = std::thread([this] { loop(); });
  }
  ~Reader() { stop(); }

  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void allow_missing(bool allowed) { missing_allowed_ = allowed; }
  long reads() const { return reads_; }
  long broken() const { return broken_; }
  const std::string& example() const { return example_; }

 private:
  void loop() {
    char buffer[4096];
    while (!stop_) {
      const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        if (errno != ENOENT || !missing_allowed_) ++broken_;
        continue;
      }
      std::string contents;
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        contents.append(buffer, static_cast<std::size_t>(n));
      ::close(fd);
      ++reads_;
      if (results_.count(contents) == 0) {
        ++broken_;
        if (example_.empty()) example_ = contents.empty() ? "(empty)" : contents;
      }
    }
  }

  fs::path path_;
  const std::set<std::string>& results_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> missing_allowed_{true};
  std::atomic<long> reads_{0};
  std::atomic<long> broken_{0};
  std::string example_;
};

TEST(ConcurrentRuns, OneTargetIsAlwaysOneWholeResult) {
  if (runs_emulated()) {
    GTEST_SKIP() << "qemu-user can hang in a process started while another thread runs (the reader)";
  }
  const Inputs inputs;
  const int rounds = long_sweep() ? 60 : 6;
  const int runs_per_round = long_sweep() ? 64 : 32;
  // Slowed calls widen the moments between looking at the name, naming the new file and
  // replacing the old one.
  const std::vector<std::string> slow = {"", "lstat", "linkat", "rename", "fsync"};
  Reader reader(inputs.dir() / "out.txt", inputs.results());
  const TempDir messages;
  int runs = 0;
  int failed_runs = 0;
  for (int round = 0; round < rounds; ++round) {
    // Every other round begins without a result file, so that the runs race to make it.
    const bool fresh = round % 2 == 0;
    reader.allow_missing(true);
    if (fresh) fs::remove(inputs.dir() / "out.txt");
    std::vector<pid_t> started;
    for (int i = 0; i < runs_per_round; ++i) {
      const std::string& input = inputs.names()[static_cast<std::size_t>(i) % inputs.names().size()];
      started.push_back(start_run(inputs.dir(), input, "out.txt",
                                  slow[static_cast<std::size_t>(round + i) % slow.size()],
                                  (messages / std::to_string(i)).string()));
    }
    for (std::size_t i = 0; i < started.size(); ++i) {
      const int status = wait_for(started[i]);
      ++runs;
      failed_runs += status != 0;
      EXPECT_EQ(status, 0) << "round " << round << ": " << read_file(messages / std::to_string(i));
    }
    EXPECT_EQ(inputs.results().count(read_file(inputs.dir() / "out.txt")), 1u) << "round " << round;
    EXPECT_EQ(inputs.strays("out.txt"), std::set<std::string>{}) << "round " << round;
    reader.allow_missing(false);
  }
  reader.stop();
  EXPECT_EQ(reader.broken(), 0) << "a reader saw " << reader.example();
  EXPECT_GT(reader.reads(), 0);
  std::cout << runs << " concurrent runs (" << failed_runs << " failed), " << reader.reads() << " reads, "
            << reader.broken() << " of them empty or mixed\n";
}

// Kills a run of `input` after a random moment of up to `longest`; true when it was killed.
bool killed_run(const Inputs& inputs, const std::string& input, const std::string& slow, std::mt19937& random,
                long longest_ns) {
  const pid_t pid = start_run(inputs.dir(), input, "out.txt", slow);
  const long wait = std::uniform_int_distribution<long>(0, longest_ns)(random);
  const timespec pause{wait / 1'000'000'000, wait % 1'000'000'000};
  ::nanosleep(&pause, nullptr);
  ::kill(pid, SIGKILL);
  return wait_for(pid) == 128 + SIGKILL;
}

// With no result file before it, a run links its finished file straight to the name: killed at
// any moment, it leaves the whole result or nothing, and never a temporary.
TEST(InterruptedRuns, ARunKilledOnAFreeNameLeavesNoTemporary) {
  const Inputs inputs;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // The length of a whole run, so that the kills fall before, during and after its naming.
  long whole_run_ns = 0;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_for(start_run(inputs.dir(), inputs.names()[0], "out.txt", "fsync")), 0);
    whole_run_ns = std::max<long>(whole_run_ns,
                                  std::chrono::nanoseconds(std::chrono::steady_clock::now() - start).count());
  }
  const int kills = long_sweep() ? 3000 : 150;
  int killed = 0;
  int whole = 0;
  for (int i = 0; i < kills; ++i) {
    fs::remove(inputs.dir() / "out.txt");
    const std::string& input = inputs.names()[static_cast<std::size_t>(i) % inputs.names().size()];
    // Slowed flushes stretch the moments around the naming.
    killed += killed_run(inputs, input, i % 2 == 0 ? "" : "fsync", random, whole_run_ns * 6 / 5);
    if (fs::exists(inputs.dir() / "out.txt")) {
      const std::string result = read_file(inputs.dir() / "out.txt");
      EXPECT_EQ(inputs.results().count(result), 1u) << "kill " << i << " left " << result;
      ++whole;
    }
    ASSERT_EQ(inputs.strays("out.txt"), std::set<std::string>{}) << "kill " << i;
  }
  std::cout << kills << " runs, " << killed << " killed, " << whole
            << " left a whole result, 0 temporaries\n";
}

}  // namespace
}  // namespace zirkona::testing
