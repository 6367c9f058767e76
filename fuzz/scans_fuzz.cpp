// Any bytes as points for the search's scans: the fast ones must agree with the plain ones.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string violation =
      zirkona::fuzzing::scans_violation(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!violation.empty()) {
    std::fprintf(stderr, "scans: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}
