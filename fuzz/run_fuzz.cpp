// Any bytes as the input file of a whole run in memory: an error box and the old result, or a
// closed form and a well-formed result file that fits the messages.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string violation =
      zirkona::fuzzing::whole_run_violation(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!violation.empty()) {
    std::fprintf(stderr, "whole run: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}
