// The hull program's entry: the platform this build was made for, and the one run.
#include <new>

#include "hull/hull_form.h"
#include "platform/out_of_memory.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // As in the result program: memory running out before or around the run is told, never an abort.
  zirkona::prepare_for_out_of_memory(argc > 0 ? argv[0] : nullptr);
  try {
    const auto platform = zirkona::make_platform(argc, argv);
    return zirkona::run_hull(*platform);
  } catch (const std::bad_alloc&) {
    zirkona::show_out_of_memory(argc > 0 ? argv[0] : nullptr);
    return 1;
  }
}
