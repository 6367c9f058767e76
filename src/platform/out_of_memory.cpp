#include "platform/out_of_memory.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "platform/platform.h"

namespace zirkona {
namespace {

// Room for the exception that carries the failure and for what unwinding it needs: a thrown
// exception is itself allocated, and without memory for it the C++ runtime can only terminate.
constexpr std::size_t kReserveBytes = 64 * 1024;
void* reserve = nullptr;
const char* program = nullptr;

void on_out_of_memory() {
  if (reserve != nullptr) {
    std::free(std::exchange(reserve, nullptr));
    throw std::bad_alloc();
  }
  show_out_of_memory(program);
  std::_Exit(1);
}

}  // namespace

void prepare_for_out_of_memory(const char* program_path) noexcept {
  program = program_path;
  reserve = std::malloc(kReserveBytes);
  std::set_new_handler(on_out_of_memory);
}

}  // namespace zirkona
