#include "platform/posix/posix_platform.h"

#include <signal.h>

#include "base/text_rules.h"

namespace zirkona {

PosixPlatform::PosixPlatform(int argc, const char* const* argv)
    : title_(application_title(argc > 0 ? argv[0] : "zirkona")), command_line_(argc, argv) {
  // A file-size limit or a reader that has gone must fail the write that meets it, so that the run
  // tells it and ends with its status, rather than end the program by a signal half way.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace zirkona
