/*
 * Starts programs with fork and execve, collects both output streams through pipes and reports the
 * exit status and peak memory. run_zirkona goes through run_built_program, which calls run_process
 * directly in a native build and otherwise puts the emulator's words in front first. The build
 * supplies the program's path and those words as macros. The remaining helpers serve the same
 * tests with scratch folders, a PATH search and error text that can be compared between runs.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace zirkona::testing {

std::string zirkona_binary() { return ZIRKONA_BINARY; }

namespace {

std::vector<std::string> emulator_words() {
  std::vector<std::string> words;
  const std::string_view emulator = ZIRKONA_EMULATOR;
  for (std::size_t begin = 0; begin < emulator.size();) {
    // Words are separated by '|', and the last one ends at the end of the text: "emu|-L|/lib"
    // gives "emu", "-L" and "/lib".
    const std::size_t end = std::min(emulator.find('|', begin), emulator.size());
    words.emplace_back(emulator.substr(begin, end - begin));
    begin = end + 1;
  }
  return words;
}

}  // namespace

bool runs_emulated() { return !emulator_words().empty(); }

std::vector<std::string> built_program_command(const std::string& program,
                                               const std::vector<std::string>& env) {
  std::vector<std::string> command = emulator_words();
  if (command.empty() && !env.empty()) command.emplace_back("/usr/bin/env");
  // For the entry A=1 the command reads "/usr/bin/env A=1 program" natively and "emulator -E A=1
  // program" when emulated.
  for (const std::string& entry : env) {
    if (runs_emulated()) command.emplace_back("-E");
    command.push_back(entry);
  }
  command.push_back(program);
  return command;
}

std::vector<std::string> merged_environment(const std::vector<std::string>& added) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    bool replaced = false;
    // Whole names are compared, so an added PATH=... does not displace a variable such as
    // PATH_INFO.
    for (const auto& entry_added : added)
      replaced = replaced || entry_added.substr(0, entry_added.find('=')) == name;
    if (!replaced) environment.push_back(variable);
  }
  environment.insert(environment.end(), added.begin(), added.end());
  return environment;
}

std::vector<std::string> zirkona_command(const std::vector<std::string>& env) {
  return built_program_command(zirkona_binary(), env);
}

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd, const std::vector<std::string>& env) {
  // Every string and pointer array is ready before the fork, so the child makes nothing but system
  // calls until execve; allocating there could hang if another thread held the heap's lock.
  std::vector<std::string> environment = merged_environment(env);

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  int out_pipe[2];
  int err_pipe[2];
  // The close-on-exec flag removes the original pipe ends at execve; the copies made by dup2 do
  // not carry it and stay open as the program's output.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    // A failed chdir ends as status 126 and a failed execve as 127. _exit keeps the child from
    // flushing output buffers it inherited from the test.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  ProcessResult result;
  // Both pipes are watched together. Reading one to its end first could hang, with the program
  // blocked on the other pipe once that is full.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, a hang-up too, since that read returns the remaining bytes or
      // the 0 that ends the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the finished stream drops out while the other goes
        // on.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  struct rusage usage {};
  // wait4 gives the resource usage of this one child, which the peak memory needs.
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peak_kib = usage.ru_maxrss;
  // A program killed by signal 9 is reported as 128 + 9 = 137.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

ProcessResult run_built_program(const std::string& program, const std::vector<std::string>& args,
                                const std::filesystem::path& cwd, const std::vector<std::string>& env) {
  if (!runs_emulated()) return run_process(program, args, cwd, env);
  std::vector<std::string> command = built_program_command(program, env);
  command.insert(command.end(), args.begin(), args.end());
  // run_process sets argv[0] itself, so the emulator leaves the list. The env entries are already
  // among the words and are not passed again.
  const std::string emulator = command.front();
  command.erase(command.begin());
  return run_process(emulator, command, cwd);
}

ProcessResult run_zirkona(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                          const std::vector<std::string>& env) {
  return run_built_program(zirkona_binary(), args, cwd, env);
}

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's, so it needs a buffer of its own to change.
  std::string pattern = (std::filesystem::temp_directory_path() / "zirkona-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Folders a test made read-only must become writable again to be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Links are passed over because permissions() follows them and would change a folder outside
    // this one. The change comes before the increment, which then can enter the folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return {};
}

std::string told(const std::string& err, const std::string& program, const std::filesystem::path& dir) {
  // The folder is looked for in its resolved form, without links, and must still exist.
  const std::string folder = std::filesystem::canonical(dir).string();
  const std::string prefix = program + ": ";
  std::string out;
  for (std::size_t at = 0; at < err.size();) {
    // The program's name and usage line count only at a line start, the folder anywhere. For
    // program "p" in /tmp/a, "p: no /tmp/a/x" becomes "{program}: no {dir}/x".
    const bool line_start = at == 0 || err[at - 1] == '\n';
    if (line_start && err.compare(at, 7, "usage: ") == 0) {
      // The usage line names the program and what it takes.
      const std::size_t end = err.find('\n', at);
      at = end == std::string::npos ? err.size() : end + 1;
    } else if (line_start && err.compare(at, prefix.size(), prefix) == 0) {
      out += "{program}: ";
      at += prefix.size();
    } else if (err.compare(at, folder.size(), folder) == 0) {
      out += "{dir}";
      at += folder.size();
    } else {
      out += err[at++];
    }
  }
  return out;
}

}  // namespace zirkona::testing
