// The state of the program's one unit: the file names, the line list, the result file and the
// result record. One object per process, owned by the entry and handed to the form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/types.h"

namespace zirkona {

// How the run ended, for the exit status.
enum class RunOutcome {
  Succeeded,        // the result file was written from a successful parse
  Failed,           // the parser rejected a line, the result file could not be written, or an error box
  WrongParameters,  // not exactly two parameters; nothing was read or written
};

// The exit status of the program for an outcome: 0, 1 and 2.
int exit_status(RunOutcome outcome);

// The result file while it is being written: its name and its whole text, built before it is
// written so that a failure never leaves half of it behind.
struct OutFile {
  std::string name;
  std::string text;
};

struct MainUnit {
  std::string infilename;
  std::string outfilename;
  std::optional<std::vector<std::string>> filelines;  // exists only during the run
  OutFile outfile;
  ResultRecord result;
  RunOutcome outcome = RunOutcome::Succeeded;
};

}  // namespace zirkona
