// A program's whole main(): the platform this build was made for, the program's run over it, and
// memory running out anywhere told, never an abort.
#pragma once

#include "platform/platform.h"

namespace zirkona {

// A program's run over a platform; returns the exit status.
using ProgramRun = int (*)(Platform& platform);

// Makes the platform from the parameters and runs `program` over it; returns its exit status.
// When memory runs out, the first time a reserve set aside here at the start is given back so
// that the failure can unwind to the error box; if it runs out again with nothing left to give
// (or the reserve could not even be had), or before there is a platform to show a box,
// "Zu wenig Arbeitsspeicher." is shown without allocating and the exit status is 1.
int run_entry(int argc, char** argv, ProgramRun program);

}  // namespace zirkona
