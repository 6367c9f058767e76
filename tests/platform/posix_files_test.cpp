#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/text_rules.h"
#include "platform/input_file.h"
#include "platform/posix/posix.h"
#include "platform/replace_file.h"
#include "support/process.h"

namespace zirkona {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The user that permission tests run as when the tests run as root, who is never refused.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// Each test works in a fresh folder that is also the working directory, so names are given as the
// program gets them: relative, and counted as given.
class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(previous_); }

  // Every path below the folder, links not followed: shows a temporary file left behind.
  std::set<std::string> tree() const {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      paths.insert(entry.path().lexically_relative(dir_.path()).string());
    }
    return paths;
  }

  static std::string create_message(const std::string& name, const std::string& reason) {
    return file_create_message(absolute_path(current_directory(), name), reason);
  }

  TempDir dir_;
  fs::path previous_;
};

// The POSIX primitives, for a test to change one of them.
class ForwardingFiles : public FileSystem {
 public:
  Status open_for_reading(const std::string& name, std::unique_ptr<ReadableFile>& file) override {
    return files_.open_for_reading(name, file);
  }
  Status look(const std::string& path, bool follow_links, FileAttributes& attributes) override {
    return files_.look(path, follow_links, attributes);
  }
  Status read_link(const std::string& path, std::string& target) override {
    return files_.read_link(path, target);
  }
  bool kernel_interface(const std::string& path) override { return files_.kernel_interface(path); }
  bool mount_point(const std::string& path) override { return files_.mount_point(path); }
  Status may_write(const std::string& path) override { return files_.may_write(path); }
  Status create_beside(const std::string& target, bool unnamed, bool owner_only,
                       std::unique_ptr<NewFile>& file) override {
    return files_.create_beside(target, unnamed, owner_only, file);
  }
  Status open_for_writing(const std::string& path, std::unique_ptr<WritableFile>& file) override {
    return files_.open_for_writing(path, file);
  }
  Status flush_folder(const std::string& path) override { return files_.flush_folder(path); }
  std::string folder_of(const std::string& path) const override { return files_.folder_of(path); }
  std::string full_path(const std::string& name) const override { return files_.full_path(name); }
  std::string error_text(const Status& status) const override { return files_.error_text(status); }

 private:
  PosixFileSystem files_;
};

// The result file replaced through the POSIX primitives, as both Linux backends do.
void replace_posix_file(const std::string& name, std::string_view bytes) {
  PosixFileSystem files;
  replace_file(files, name, bytes);
}

// The message of the exception replace_file threw, or nullopt when it succeeded.
std::optional<std::string> attempt(const std::string& name, std::string_view bytes) {
  try {
    replace_posix_file(name, bytes);
  } catch (const PlatformError& error) {
    return error.what();
  }
  return std::nullopt;
}

mode_t mode_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(previous_); }
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;

 private:
  mode_t previous_;
};

// What replace_file did in a child process: whether the child could be set up at all, and then
// the message of its exception, if any.
struct ChildAttempt {
  bool ran = false;
  std::optional<std::string> error;
};

// Runs `attempt(name, bytes)` in a child process after `setup`, which returns false when the
// child cannot be prepared (the test then says nothing). The child's changes to itself (its user,
// its mounts) end with it.
ChildAttempt attempt_in_child(const std::function<bool()>& setup, const std::string& name,
                              std::string_view bytes) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    ::close(channel[0]);
    if (!setup()) ::_exit(2);
    const auto error = attempt(name, bytes);
    const std::string report = error ? "E" + *error : "S";
    if (::write(channel[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) ::_exit(3);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.empty()) return {};
  if (report == "S") return {true, std::nullopt};
  return {true, report.substr(1)};
}

// Runs `attempt` as a user without privileges: directly, or, when the tests run as root, who is
// never refused, as another user in a child process.
ChildAttempt attempt_unprivileged(const std::string& name, std::string_view bytes) {
  if (::geteuid() != 0) return {true, attempt(name, bytes)};
  return attempt_in_child(
      [] {
        return ::setgroups(0, nullptr) == 0 && ::setgid(kOtherGroup) == 0 && ::setuid(kOtherUser) == 0 &&
               ::access(".", X_OK) == 0;  // the folder must be reachable for that user
      },
      name, bytes);
}

// The input's size is known for a regular file only, where the reader may take its room at once.
TEST_F(ReplaceFile, TheInputTellsItsSizeWhenItIsARegularFile) {
  write_file("points.txt", "0 0\n2 0\n1 2\n");
  PosixFileSystem files;
  EXPECT_EQ(open_input(files, "points.txt")->size_hint(), std::optional<std::uint64_t>(12));
  EXPECT_EQ(open_input(files, "/dev/null")->size_hint(), std::nullopt);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(open_input(files, "/dev/fd/" + std::to_string(ends[0]))->size_hint(), std::nullopt);
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST_F(ReplaceFile, NewFileHoldsTheBytesAndNothingElseIsLeft) {
  const std::string bytes("1.000\r\n\0\xFF", 9);
  EXPECT_EQ(attempt("out.txt", bytes), std::nullopt);
  EXPECT_EQ(read_file("out.txt"), bytes);
  EXPECT_EQ(tree(), std::set<std::string>{"out.txt"});
}

TEST_F(ReplaceFile, EmptyBytesMakeAnEmptyFile) {
  write_file("out.txt", "old contents");
  EXPECT_EQ(attempt("out.txt", ""), std::nullopt);
  EXPECT_EQ(read_file("out.txt"), "");
}

TEST_F(ReplaceFile, ShorterContentsLeaveNoTailOfTheOld) {
  write_file("out.txt", std::string(1000, 'x'));
  EXPECT_EQ(attempt("out.txt", "new"), std::nullopt);
  EXPECT_EQ(read_file("out.txt"), "new");
  EXPECT_EQ(tree(), std::set<std::string>{"out.txt"});
}

TEST_F(ReplaceFile, NewFileModeIsTheCreationModeLessTheUmask) {
  struct ModeCase {
    mode_t umask;
    mode_t mode;
  };
  const ModeCase cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}, {0277, 0400}};
  for (const ModeCase& row : cases) {
    const std::string name = "new-" + std::to_string(row.umask);
    {
      const UmaskGuard guard(row.umask);
      ASSERT_EQ(attempt(name, "x"), std::nullopt);
    }
    EXPECT_EQ(mode_of(name), row.mode) << "umask " << std::oct << row.umask;
  }
}

TEST_F(ReplaceFile, ReplacedFileKeepsItsMode) {
  const UmaskGuard guard(077);  // would give 0600: the old mode must win over it
  for (const mode_t mode : {0600, 0640, 0755, 0604, 0666}) {
    const std::string name = "old-" + std::to_string(mode);
    write_file(name, "old");
    ASSERT_EQ(::chmod(name.c_str(), mode), 0);
    ASSERT_EQ(attempt(name, "new"), std::nullopt);
    EXPECT_EQ(read_file(name), "new");
    EXPECT_EQ(mode_of(name), mode) << "mode " << std::oct << mode;
  }
}

TEST_F(ReplaceFile, ReplacedFileKeepsItsOwnerWhenPrivileged) {
  if (::geteuid() != 0) GTEST_SKIP() << "only a privileged user can keep another user's ownership";
  write_file("out.txt", "old");
  ASSERT_EQ(::chown("out.txt", kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(attempt("out.txt", "new"), std::nullopt);
  struct stat info {};
  ASSERT_EQ(::stat("out.txt", &info), 0);
  EXPECT_EQ(info.st_uid, kOtherUser);
  EXPECT_EQ(info.st_gid, kOtherGroup);
}

// A user may give a new file a group he belongs to, not another owner: the group of a shared file
// must survive a replace by another member of it, or its owner loses access.
TEST_F(ReplaceFile, GroupSharedFileKeepsItsGroupWhenAnotherMemberReplacesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make the file of one user and run as another";
  constexpr uid_t kAlice = 61001;
  constexpr uid_t kBob = 61002;
  constexpr gid_t kProject = 61100;
  ASSERT_EQ(::chmod(".", 0777), 0);
  write_file("out.txt", "alice's old result");
  ASSERT_EQ(::chown("out.txt", kAlice, kProject), 0);
  ASSERT_EQ(::chmod("out.txt", 0660), 0);
  const ChildAttempt result = attempt_in_child(
      [] {
        const gid_t groups[] = {kProject};
        return ::setgroups(1, groups) == 0 && ::setgid(kBob) == 0 && ::setuid(kBob) == 0;
      },
      "out.txt", "bob's new result");
  if (!result.ran) GTEST_SKIP() << "cannot run as another user";
  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_EQ(read_file("out.txt"), "bob's new result");
  struct stat info {};
  ASSERT_EQ(::stat("out.txt", &info), 0);
  EXPECT_EQ(info.st_uid, kBob);  // the owner cannot be kept by an ordinary user
  EXPECT_EQ(info.st_gid, kProject);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  EXPECT_EQ(tree(), std::set<std::string>{"out.txt"});
}

// The name is looked up once. When another run puts its own result under the name meanwhile, the
// rename replaces that one too; its file is never written over in place.
TEST_F(ReplaceFile, FileRenamedUnderTheNameMeanwhileIsReplacedNotWrittenOver) {
  // Another run's result takes the name just after the look, as the new file is made.
  class SwappingFiles final : public ForwardingFiles {
   public:
    Status create_beside(const std::string& target, bool unnamed, bool owner_only,
                         std::unique_ptr<NewFile>& file) override {
      if (!swapped_) {
        swapped_ = true;
        write_file("other.txt", "the other run's result");
        EXPECT_EQ(::link("other.txt", "kept.txt"), 0);
        EXPECT_EQ(::rename("other.txt", target.c_str()), 0);
      }
      return ForwardingFiles::create_beside(target, unnamed, owner_only, file);
    }

   private:
    bool swapped_ = false;
  };
  for (const bool existed : {true, false}) {
    if (existed) write_file("out.txt", "old");
    SwappingFiles files;
    EXPECT_NO_THROW(replace_file(files, "out.txt", "new"));
    EXPECT_EQ(read_file("out.txt"), "new") << existed;
    EXPECT_EQ(read_file("kept.txt"), "the other run's result") << existed;
    EXPECT_EQ(tree(), (std::set<std::string>{"kept.txt", "out.txt"})) << existed;
    fs::remove("kept.txt");
    fs::remove("out.txt");
  }
}

TEST_F(ReplaceFile, ReadOnlyFileStaysAsItWas) {
  ASSERT_EQ(::chmod(".", 0777), 0);  // the folder takes new files: only the file's mode refuses
  write_file("out.txt", "old");
  ASSERT_EQ(::chmod("out.txt", 0444), 0);
  const ChildAttempt result = attempt_unprivileged("out.txt", "new");
  if (!result.ran) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(result.error, create_message("out.txt", "Permission denied"));
  EXPECT_EQ(read_file("out.txt"), "old");
  EXPECT_EQ(tree(), std::set<std::string>{"out.txt"});
}

TEST_F(ReplaceFile, FolderWithoutWriteAccessTakesNoNewFile) {
  ASSERT_EQ(::chmod(".", 0555), 0);
  const ChildAttempt result = attempt_unprivileged("out.txt", "new");
  ASSERT_EQ(::chmod(".", 0700), 0);
  if (!result.ran) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(result.error, create_message("out.txt", "Permission denied"));
  EXPECT_TRUE(tree().empty());
}

TEST_F(ReplaceFile, WritableFileInAFolderWithoutWriteAccessIsRewrittenInPlace) {
  write_file("out.txt", "old contents");
  ASSERT_EQ(::chmod("out.txt", 0666), 0);
  struct stat before {};
  ASSERT_EQ(::stat("out.txt", &before), 0);
  ASSERT_EQ(::chmod(".", 0555), 0);
  const ChildAttempt result = attempt_unprivileged("out.txt", "new");
  ASSERT_EQ(::chmod(".", 0700), 0);
  if (!result.ran) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_EQ(read_file("out.txt"), "new");
  struct stat after {};
  ASSERT_EQ(::stat("out.txt", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(ReplaceFile, FileThatIsAMountPointIsRewrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs privileges";
  write_file("mounted.txt", "old contents");
  write_file("out.txt", "under the mount");
  // In a mount namespace of the child's own, so the mount goes when the child does.
  const ChildAttempt result = attempt_in_child(
      [] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("mounted.txt", "out.txt", nullptr, MS_BIND, nullptr) == 0;
      },
      "out.txt", "new");
  if (!result.ran) GTEST_SKIP() << "no mount namespace to be had";
  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_EQ(read_file("mounted.txt"), "new");
  EXPECT_EQ(read_file("out.txt"), "under the mount");
  EXPECT_EQ(tree(), (std::set<std::string>{"mounted.txt", "out.txt"}));
}

TEST_F(ReplaceFile, WithoutUnnamedFilesANamedTemporaryDoesTheSame) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs privileges";
  write_file("out.txt", "old contents");
  ASSERT_EQ(::chmod("out.txt", 0640), 0);
  // An empty /proc leaves an unnamed file no way to get a name, so the named way is taken.
  const ChildAttempt result = attempt_in_child(
      [] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
      },
      "out.txt", "new");
  if (!result.ran) GTEST_SKIP() << "no mount namespace to be had";
  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_EQ(read_file("out.txt"), "new");
  EXPECT_EQ(mode_of("out.txt"), 0640u);
  EXPECT_EQ(tree(), std::set<std::string>{"out.txt"});
}

struct FailureCase {
  std::string name;
  const char* reason;
};

// Names that are refused in a folder holding sub/, file.txt, a link to sub/ and two links to
// each other; the folder must look the same afterwards.
std::vector<FailureCase> failure_cases() {
  return {
      {"missing/out.txt", "No such file or directory"},
      {"missing/deeper/out.txt", "No such file or directory"},
      {"", "No such file or directory"},
      {"sub", "Is a directory"},
      {"sub/", "Is a directory"},
      {"./sub/../sub", "Is a directory"},
      {"new/", "Is a directory"},
      {"dirlink", "Is a directory"},
      {"loop_a", "Too many levels of symbolic links"},
      {"file.txt/out.txt", "Not a directory"},
      {"sub/" + std::string(256, 'n'), "File name too long"},  // one name longer than the system allows
      {"sub/" + std::string(256, 'n').substr(0, 255) + "x", "File name too long"},
      {std::string(260, 'n'), "File name too long"},
      {"sub/" + std::string(128, 'n') + "/" + std::string(127, 'n'), "File name too long"},  // 260 characters
  };
}

TEST_F(ReplaceFile, RefusedNamesLeaveTheFolderAsItWas) {
  fs::create_directory("sub");
  write_file("file.txt", "kept");
  fs::create_directory_symlink("sub", "dirlink");
  fs::create_symlink("loop_b", "loop_a");
  fs::create_symlink("loop_a", "loop_b");
  const std::set<std::string> before = tree();
  for (const FailureCase& row : failure_cases()) {
    EXPECT_EQ(attempt(row.name, "new"), create_message(row.name, row.reason)) << "name " << row.name;
    EXPECT_EQ(tree(), before) << "name " << row.name;
  }
  EXPECT_EQ(read_file("file.txt"), "kept");
}

// The limit counts the characters of the name as given, a relative name here; a single name
// is at most 255 bytes, so the longest names need folders.
TEST_F(ReplaceFile, NameOfAtMost259CharactersIsAccepted) {
  const std::string umlaut = "\xC3\xA4";  // two bytes, one character
  auto repeat = [](const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
  };
  struct LengthCase {
    std::string folder;  // made first
    std::string file;
    bool accepted;
  };
  const LengthCase cases[] = {
      {"dir", std::string(255, 'n'), true},              // 259 characters
      {"dir2", std::string(255, 'n'), false},            // 260
      {repeat(umlaut, 127), repeat(umlaut, 127), true},  // 255 characters in 510 bytes
      {repeat(umlaut, 127) + "/" + repeat(umlaut, 3), repeat(umlaut, 127), true},   // 259 in 516 bytes
      {repeat(umlaut, 127) + "/" + repeat(umlaut, 4), repeat(umlaut, 127), false},  // 260
  };
  for (const LengthCase& row : cases) {
    fs::create_directories(row.folder);
    const std::string name = row.folder + "/" + row.file;
    const auto error = attempt(name, "x");
    if (row.accepted) {
      EXPECT_EQ(error, std::nullopt) << name.size() << " bytes";
      EXPECT_EQ(read_file(name), "x");
    } else {
      EXPECT_EQ(error, create_message(name, "File name too long")) << name.size() << " bytes";
      EXPECT_FALSE(fs::exists(name));
    }
  }
}

TEST_F(ReplaceFile, TemporaryNameFitsBesideTheLongestFileName) {
  const std::string umlaut = "\xC3\xA4";
  std::string half_characters = "x";
  for (int i = 0; i < 127; ++i) half_characters += umlaut;  // 255 bytes
  for (const std::string& name : {std::string(255, 'n'), half_characters}) {
    write_file(name, "old");
    EXPECT_EQ(attempt(name, "new"), std::nullopt) << name;
    EXPECT_EQ(read_file(name), "new");
  }
  EXPECT_EQ(tree().size(), 2u);
}

TEST_F(ReplaceFile, WriteFailureLeavesTheOldFileAndNoTemporary) {
  write_file("out.txt", "old");
  // A file-size limit makes writing the temporary file fail after its first bytes.
  struct rlimit previous {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = previous;
  limited.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const auto error = attempt("out.txt", std::string(1000, 'y'));
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_EQ(error, create_message("out.txt", "File too large"));
  EXPECT_EQ(read_file("out.txt"), "old");
  EXPECT_EQ(tree(), std::set<std::string>{"out.txt"});
}

TEST_F(ReplaceFile, FullDeviceReportsNoSpace) {
  EXPECT_EQ(attempt("/dev/full", "1.000\r\n"),
            "Datei /dev/full kann nicht erstellt werden. No space left on device");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(ReplaceFile, DeviceIsWrittenNotReplaced) {
  EXPECT_EQ(attempt("/dev/null", "1.000\r\n"), std::nullopt);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(ReplaceFile, PipeTakesEveryByteAndStaysAPipe) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  // More than a pipe holds, so the writer must wait for the reader and go on after short writes.
  std::string bytes;
  for (int i = 0; bytes.size() < (1u << 20); ++i) bytes += std::to_string(i) + "\r\n";
  std::string received;
  std::thread reader([&received] {
    const int fd = ::open("pipe", O_RDONLY);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      received.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
  });
  const auto error = attempt("pipe", bytes);
  reader.join();
  EXPECT_EQ(error, std::nullopt);
  EXPECT_EQ(received, bytes);
  EXPECT_TRUE(fs::is_fifo("pipe"));
  EXPECT_EQ(tree(), std::set<std::string>{"pipe"});
}

// Signals that interrupt a blocked write (a handler without SA_RESTART) cut it short or make it
// fail with EINTR; neither may lose or repeat a byte. The reader signals the writer each time the
// pipe is full, that is while the writer is inside write, then makes a little room.
TEST_F(ReplaceFile, InterruptedWritesLoseNoByte) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  struct sigaction interrupt {};
  interrupt.sa_handler = [](int) {};
  sigemptyset(&interrupt.sa_mask);
  interrupt.sa_flags = 0;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &previous), 0);

  std::string bytes;
  for (int i = 0; bytes.size() < (1u << 20); ++i) bytes += std::to_string(i) + "\r\n";
  const pthread_t writer = ::pthread_self();
  std::string received;
  int signals = 0;
  std::thread reader([&] {
    const int fd = ::open("pipe", O_RDONLY);
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    char buffer[4096];
    // A writer that gave up closes its end: then there is nothing more to wait for.
    const auto writer_gone = [fd] {
      pollfd end{fd, POLLIN, 0};
      return ::poll(&end, 1, 0) > 0 && (end.revents & POLLHUP) != 0;
    };
    for (int round = 0; round < 32; ++round) {
      int queued = 0;
      while (::ioctl(fd, FIONREAD, &queued) == 0 && queued < capacity && !writer_gone()) {
      }
      if (writer_gone()) break;
      ::pthread_kill(writer, SIGUSR1);
      ::pthread_kill(writer, SIGUSR1);
      signals += 2;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      received.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
  });
  const auto error = attempt("pipe", bytes);
  reader.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(signals, 64);
  EXPECT_EQ(error, std::nullopt);
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
}

TEST_F(ReplaceFile, LinkedFileIsReplacedAndTheLinkStays) {
  fs::create_directories("sub/deeper");
  write_file("sub/deeper/target.txt", std::string(100, 'o'));
  ASSERT_EQ(::chmod("sub/deeper/target.txt", 0640), 0);
  fs::create_symlink("deeper/target.txt", "sub/link");  // relative to the link's own folder
  fs::create_symlink("sub/link", "chain");
  for (const char* name : {"sub/link", "chain"}) {
    EXPECT_EQ(attempt(name, name), std::nullopt) << name;
    EXPECT_EQ(read_file("sub/deeper/target.txt"), name);
    EXPECT_EQ(mode_of("sub/deeper/target.txt"), 0640u);
  }
  EXPECT_EQ(fs::read_symlink("sub/link"), "deeper/target.txt");
  EXPECT_EQ(fs::read_symlink("chain"), "sub/link");
  EXPECT_EQ(tree(),
            (std::set<std::string>{"chain", "sub", "sub/deeper", "sub/deeper/target.txt", "sub/link"}));
}

TEST_F(ReplaceFile, DanglingLinkGetsTheFileItPointsTo) {
  fs::create_directory("sub");
  fs::create_symlink("sub/made.txt", "link");
  EXPECT_EQ(attempt("link", "new"), std::nullopt);
  EXPECT_EQ(read_file("sub/made.txt"), "new");
  EXPECT_TRUE(fs::is_symlink("link"));
  EXPECT_EQ(tree(), (std::set<std::string>{"link", "sub", "sub/made.txt"}));
}

TEST_F(ReplaceFile, DanglingLinkIntoAMissingFolderFails) {
  fs::create_symlink("missing/made.txt", "link");
  EXPECT_EQ(attempt("link", "new"), create_message("link", "No such file or directory"));
  EXPECT_EQ(tree(), std::set<std::string>{"link"});
}

TEST_F(ReplaceFile, AbsoluteNameIsUsedAsGiven) {
  const std::string name = (fs::current_path() / "out.txt").string();
  EXPECT_EQ(attempt(name, "abs"), std::nullopt);
  EXPECT_EQ(read_file("out.txt"), "abs");
  EXPECT_EQ(attempt(name + "/x", "abs"), "Datei " + name + "/x kann nicht erstellt werden. Not a directory");
}

}  // namespace
}  // namespace zirkona
