// Messages on a terminal: what a point file or a file name holds must not reach the terminal as
// control sequences. To a file or a pipe the text goes as it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace zirkona::testing {
namespace {

// Runs the program in `cwd` with standard error on a terminal of its own (raw, so the terminal
// adds no CR of its own) and returns what the terminal received, or nullopt without terminals.
std::optional<std::string> run_on_terminal(const std::vector<std::string>& args,
                                           const std::filesystem::path& cwd) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return std::nullopt;
  const char* slave_name = ::ptsname(master);
  if (slave_name == nullptr) return std::nullopt;
  const int slave = ::open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return std::nullopt;
  termios mode{};
  ::tcgetattr(slave, &mode);
  ::cfmakeraw(&mode);
  ::tcsetattr(slave, TCSANOW, &mode);
  std::vector<std::string> command = zirkona_command();
  command.insert(command.end(), args.begin(), args.end());
  const std::string program = command.front();
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(slave, STDERR_FILENO);
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(slave);
  std::string received;
  char buffer[4096];
  // The terminal reports an error once the program has ended and its last writer is gone.
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 10000) <= 0) break;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  return received;
}

TEST(Terminal, ControlCharactersInMessagesAreShownEscapedOnATerminalOnly) {
  struct Case {
    const char* what;
    std::string points;  // the point file "in.txt"
    std::string input;   // the name given for it
    std::string on_terminal;
    std::string to_pipe;
  };
  const Case cases[] = {
      {"a line that would clear the screen", "1\x1B[2Jx\n", "in.txt",
       "zirkona: Invalid character \\033 in line 1\n1\\033[2Jx\nCorrect and try again\n",
       "zirkona: Invalid character \x1B in line 1\n1\x1B[2Jx\nCorrect and try again\n"},
      {"a TAB as the invalid character", "1\t\t2\n", "in.txt",
       "zirkona: Invalid character \\t in line 1\n1\\t\\t2\nCorrect and try again\n",
       "zirkona: Invalid character \t in line 1\n1\t\t2\nCorrect and try again\n"},
      {"a file name that would retitle the terminal", "", "\x1B]0;owned\x07.txt",
       "zirkona: Datei {dir}/\\033]0;owned\\a.txt kann nicht geöffnet werden. No such file or directory.\n",
       "zirkona: Datei {dir}/\x1B]0;owned\x07.txt kann nicht geöffnet werden. No such file or directory.\n"},
      // Only the message's own line breaks break the line: a file name's CR would forge one.
      {"a file name whose CR would forge a message", "", "a\rzirkona: fake message",
       "zirkona: Datei {dir}/a\\rzirkona: fake message kann nicht geöffnet werden. No such file or "
       "directory.\n",
       "zirkona: Datei {dir}/a\rzirkona: fake message kann nicht geöffnet werden. No such file or "
       "directory.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir / "in.txt", c.points);
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    const auto with_folder = [&](std::string text) {
      if (const auto at = text.find("{dir}"); at != std::string::npos) text.replace(at, 5, folder);
      return text;
    };
    const auto shown = run_on_terminal({c.input, "out.txt"}, dir.path());
    if (!shown) GTEST_SKIP() << "no terminal to be had";
    EXPECT_EQ(*shown, with_folder(c.on_terminal)) << c.what;
    EXPECT_EQ(run_zirkona({c.input, "out.txt"}, dir.path()).err, with_folder(c.to_pipe)) << c.what;
  }
}

}  // namespace
}  // namespace zirkona::testing
