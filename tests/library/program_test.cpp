// The library against the program: the same result file, messages and exit status on generated
// point files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "base/text_rules.h"
#include "support/process.h"
#include "zirkona/zirkona.hpp"

namespace zirkona::testing {
namespace {

namespace fs = std::filesystem;

struct RunOutput {
  // Stays empty when the run ends without writing a file, which differs from a file holding zeros.
  std::optional<std::string> result_file;
  std::string messages;  // as the console program writes them to standard error
  int exit_status = 0;
};

// What the program does with `bytes`, stated with the library's calls.
RunOutput library_run(const std::string& bytes, const std::string& title) {
  RunOutput run;
  // Appends one message in the form the program prints it. Carriage returns separate the lines
  // inside a message and become newlines, so title "T" and text "a\rb" give "T: a\nb\n".
  const auto box = [&](std::string text) {
    std::replace(text.begin(), text.end(), '\r', '\n');
    run.messages += title + ": " + text + "\n";
  };
  try {
    const PointFile file = read_points(bytes);
    // Notices go first: the messages are compared as one string, so their order counts.
    for (const std::string& notice : file.notices) box(notice);
    // Refused input still yields a result file, made from a default Result, together with exit
    // status 1.
    if (!file.accepted) {
      box(file.message);
      run.exit_status = 1;
      run.result_file = result_text(Result{});
      return run;
    }
    const Result result = enclosing_circle(file.points);
    // Returns before result_file is set, so the test expects no file on disk for this ending.
    if (result.ending == Ending::FloatError) {
      box(error_box_text(result.message));
      run.exit_status = 1;
      return run;
    }
    // A message from a search that ended otherwise leaves the exit status at 0.
    if (!result.message.empty()) box(result.message);
    run.result_file = result_text(result);
  } catch (const Error& error) {
    // Notices already added before the throw stay in front of this text.
    box(error_box_text(error.what()));
    run.exit_status = 1;
  }
  return run;
}

TEST(Program, TheLibraryGivesTheProgramsResultsOnGeneratedInputs) {
  const std::string python = find_program("python3");
  if (python.empty()) GTEST_SKIP() << "no python3 to generate the inputs with";
  TempDir dir;
  fs::create_directory(dir / "inputs");
  const auto generated = run_process(
      python,
      {(source_dir() / "tests" / "generate_inputs.py").string(), (dir / "inputs").string(), "320", "28"},
      dir.path());
  ASSERT_EQ(generated.exit_status, 0) << generated.err;
  const std::string title = application_title(zirkona_binary());
  int inputs = 0;
  int with_messages = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir / "inputs")) {
    SCOPED_TRACE(entry.path().filename().string());
    const fs::path out = dir / "result.txt";
    // All inputs share this output name, so a leftover from the previous one would pass for a
    // result of this run.
    fs::remove(out);
    const ProcessResult program = run_zirkona({entry.path().string(), out.string()}, dir.path());
    const RunOutput library = library_run(read_file(entry.path()), title);
    EXPECT_EQ(program.exit_status, library.exit_status);
    EXPECT_EQ(program.err, library.messages);
    if (library.result_file) {
      ASSERT_TRUE(fs::exists(out));
      EXPECT_EQ(read_file(out), *library.result_file);
    } else {
      EXPECT_FALSE(fs::exists(out));
    }
    ++inputs;
    with_messages += library.messages.empty() ? 0 : 1;
  }
  // Matches the count handed to the generator, so a loop over too few files cannot pass unnoticed.
  // The next check makes sure that the message comparison saw more than empty strings.
  EXPECT_EQ(inputs, 320);
  EXPECT_GT(with_messages, 0);
}

}  // namespace
}  // namespace zirkona::testing
