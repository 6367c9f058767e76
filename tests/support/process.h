// Running the built program as a whole process, in a folder of its own.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zirkona::testing {

struct ProcessResult {
  int exit_status = -1;  // the exit code, or 128 + the signal number
  std::string out;       // standard output
  std::string err;       // standard error
  long peak_kib = 0;     // the peak resident memory of the process, in KiB
};

// The program under test (set by the build for every test).
std::string zirkona_binary();
// Whether the programs of this build run under an emulator (qemu-user, in a cross build).
bool runs_emulated();
// The words that start a program of this build, with the `env` entries ("NAME=value") added to its
// environment alone: in a cross build the emulator's words, its -E option for each entry (so
// that the emulator itself runs without them), then `program`; natively `program`, after
// /usr/bin/env and the entries when there are any. Every whole-run test starts the program so.
std::vector<std::string> built_program_command(const std::string& program,
                                               const std::vector<std::string>& env = {});
// The same for the program under test.
std::vector<std::string> zirkona_command(const std::vector<std::string>& env = {});

// This process's environment with the "NAME=value" entries of `added` put in, replacing those of
// the same names.
std::vector<std::string> merged_environment(const std::vector<std::string>& added);
// The source tree, for the example and fixture files.
std::filesystem::path source_dir();

// Runs `program` with `args` (argv[1...]) in `cwd`; `env` entries ("NAME=value") are added to the
// environment, replacing variables of the same name. Standard input is empty.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd, const std::vector<std::string>& env = {});

// Runs a program of this build, through the emulator in a cross build; `env` reaches the program
// alone.
ProcessResult run_built_program(const std::string& program, const std::vector<std::string>& args,
                                const std::filesystem::path& cwd, const std::vector<std::string>& env = {});

// The same for the program under test.
ProcessResult run_zirkona(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                          const std::vector<std::string>& env = {});

// A fresh temporary folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
// The names of the entries of `folder`.
std::set<std::string> names_in(const std::filesystem::path& folder);
// The full path of a program on PATH, or empty when there is none.
std::string find_program(std::string_view name);
void write_file(const std::filesystem::path& path, const std::string& bytes);
// What a program told on standard error with its name, its usage line and the folder it ran in
// taken out, so that two programs run in two folders can be compared.
std::string told(const std::string& err, const std::string& program, const std::filesystem::path& dir);

}  // namespace zirkona::testing
