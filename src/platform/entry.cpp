#include "platform/entry.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace zirkona {
namespace {

// Room for the exception that carries the failure and for the box that tells it: a thrown
// exception is itself allocated, and without memory for it the C++ runtime can only terminate.
// Given back, it is memory the allocator already holds: no request to the system has to succeed.
void* reserve = nullptr;
const char* program_path = nullptr;

void on_out_of_memory() {
  if (reserve != nullptr) {
    std::free(std::exchange(reserve, nullptr));
    throw std::bad_alloc();
  }
  show_out_of_memory(program_path);
  std::_Exit(1);
}

}  // namespace

int run_entry(int argc, char** argv, ProgramRun program) {
  program_path = argc > 0 ? argv[0] : nullptr;
  reserve = std::malloc(out_of_memory_reserve_bytes());
  std::set_new_handler(on_out_of_memory);
  try {
    const auto platform = make_platform(argc, argv);
    return program(*platform);
  } catch (const std::bad_alloc&) {
    show_out_of_memory(program_path);
    return 1;
  }
}

}  // namespace zirkona
