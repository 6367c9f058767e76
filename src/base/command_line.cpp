/*
 * Keeps the command line's parameters in a list and hands them out by number, counted from 1.
 */
#include "base/command_line.h"

namespace zirkona {

CommandLine::CommandLine(std::vector<std::string> parameters) : parameters_(std::move(parameters)) {}

CommandLine::CommandLine(int argc, const char* const* argv) {
  // Starts at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '\0') parameters_.emplace_back(argv[i]);
  }
}

std::string CommandLine::ParamStr(int n) const {
  // Any number out of range, 0 and negative ones included, gives an empty string.
  if (n < 1 || n > ParamCount()) return {};
  return parameters_[static_cast<std::size_t>(n - 1)];
}

}  // namespace zirkona
