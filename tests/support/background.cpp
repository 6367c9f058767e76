/*
 * Runs a child program beside the test by fork and execve, with its output going to nameless files
 * instead of pipes. Both the wait and the destructor go through running(), which polls without
 * blocking and, on finding the child ended, has collect() store the exit status and output in
 * result_. That stored result also marks the pid as reaped, so no later call passes it to waitpid
 * or kill.
 */
#include "support/background.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace zirkona::testing {
namespace {

// An unnamed file for a child's output: gone with its last descriptor.
int unnamed_file() {
  const std::string folder = std::filesystem::temp_directory_path().string();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = folder + "/zirkona-output-XXXXXX";
  // mkostemp rewrites the X's in place, so the unlink below removes the name really created.
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot make a file for a program's output");
  ::unlink(pattern.c_str());
  return fd;
}

std::string contents(int fd) {
  std::string text;
  char buffer[4096];
  for (off_t offset = 0;;) {
    // pread leaves the file offset alone; the offset is shared with the child's descriptors, so
    // moving it could misplace later writes.
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                                     const std::filesystem::path& cwd, const std::vector<std::string>& env) {
  // Built before the fork, so the child need not allocate; argv and envp only point into strings
  // that must outlive execve.
  std::vector<std::string> environment = merged_environment(env);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  out_fd_ = unnamed_file();
  err_fd_ = unnamed_file();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(out_fd_, STDOUT_FILENO);
    ::dup2(err_fd_, STDERR_FILENO);
    // The dup2 copies lack close-on-exec and survive execve, unlike the originals. _exit skips the
    // exit handlers and stdio buffers inherited from the test.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  pid_fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

BackgroundProcess::~BackgroundProcess() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(out_fd_);
  ::close(err_fd_);
  if (pid_fd_ >= 0) ::close(pid_fd_);
}

bool BackgroundProcess::running() {
  if (result_) return false;
  int status = 0;
  pid_t reaped;
  while ((reaped = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (reaped == 0) return true;
  collect(status);
  return false;
}

std::optional<ProcessResult> BackgroundProcess::wait_for_exit(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (running()) {
    // Rounds down to whole milliseconds, so 0.4 ms left counts as time up. With zero seconds the
    // child is still checked once.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    if (pid_fd_ >= 0) {
      pollfd end{pid_fd_, POLLIN, 0};
      ::poll(&end, 1, static_cast<int>(left.count()));
    } else {
      // A kernel without process descriptors: look again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return result_;
}

void BackgroundProcess::collect(int status) {
  ProcessResult result;
  // Exit code 3 stays 3; death by SIGKILL (9) gives 137.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = contents(out_fd_);
  result.err = contents(err_fd_);
  result_ = std::move(result);
}

}  // namespace zirkona::testing
