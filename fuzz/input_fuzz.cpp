// Any bytes through the input path: the streamed and the whole-file reading agree, then the
// comma replacement and the parser keep their rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string violation =
      zirkona::fuzzing::input_path_violation(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!violation.empty()) {
    std::fprintf(stderr, "input path: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}
