// The state of the program's one unit: the file names, the line list and the result record. One
// object per process, owned by the program and handed to the form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/types.h"
#include "input/line_list.h"
#include "platform/platform.h"

namespace zirkona {

// How the run ended, for the exit status.
enum class RunOutcome {
  Succeeded,        // the result file was written from a successful parse
  Failed,           // the parser rejected a line, the result file could not be written, or an error box
  WrongParameters,  // not exactly two parameters; nothing was read or written
};

inline constexpr const char* kWrongParametersMessage =
    "Das Programm erwartet die Parameter Eingabedateiname und Ausgabedateiname.";

// The exit status of the program for an outcome: 0, 1 and 2.
constexpr int exit_status(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Succeeded: return 0;
    case RunOutcome::Failed: return 1;
    case RunOutcome::WrongParameters: return 2;
  }
  return 1;
}

struct MainUnit {
  std::string infilename;
  std::string outfilename;
  // The input file as it was opened, so that the result never replaces it.
  std::optional<FileIdentity> infile_identity;
  std::optional<LineList> filelines;  // exists only during the run
  ResultRecord result;
  RunOutcome outcome = RunOutcome::Succeeded;
};

// How the process ended: the run's own outcome, or a failure when an error box ended the run.
constexpr RunOutcome final_outcome(RunOutcome run, bool handler_returned) {
  return handler_returned ? run : RunOutcome::Failed;
}

}  // namespace zirkona
