// A program started by a test that goes on running while the test looks at it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace zirkona::testing {

class BackgroundProcess {
 public:
  // Starts `program` with `args` in `cwd`, `env` added as for run_process. Standard input is
  // empty; standard output and error are collected in unnamed files, so a chatty program never
  // blocks on a full pipe.
  BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& cwd, const std::vector<std::string>& env = {});
  // Kills the program if it still runs: a failed test must not leave it behind.
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  pid_t pid() const { return pid_; }

  // True while the program has not ended. Reaps it when it has.
  bool running();

  // Waits up to `seconds` for the end. The result once it ended, or nothing (the program still
  // runs) when the time is up.
  std::optional<ProcessResult> wait_for_exit(double seconds);

 private:
  void collect(int status);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int pid_fd_ = -1;  // readable once the program has ended
  std::optional<ProcessResult> result_;
};

}  // namespace zirkona::testing
