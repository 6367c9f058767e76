// The program's entry: the platform this build was made for, and the one processing run.
#include <new>

#include "main/form.h"
#include "platform/out_of_memory.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // Memory may run out before there is a platform to show a box (its title, the parameters), or
  // while a box is shown: that too ends with the message and a failure, never an abort.
  zirkona::prepare_for_out_of_memory(argc > 0 ? argv[0] : nullptr);
  try {
    const auto platform = zirkona::make_platform(argc, argv);
    return zirkona::run_program(*platform);
  } catch (const std::bad_alloc&) {
    zirkona::show_out_of_memory(argc > 0 ? argv[0] : nullptr);
    return 1;
  }
}
