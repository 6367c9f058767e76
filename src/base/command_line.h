// The parameters of the command line, as the program sees them: a count and parameter n.
#pragma once

#include <string>
#include <vector>

namespace zirkona {

class CommandLine {
 public:
  CommandLine() = default;
  // Parameters already split by the platform's rules (UTF-8, without the program name).
  explicit CommandLine(std::vector<std::string> parameters);
  // From a POSIX argument vector: each argument is one parameter, as the shell split and unquoted
  // it. An empty argument is skipped, like a pair of double quotes standing alone.
  CommandLine(int argc, const char* const* argv);

  int ParamCount() const { return static_cast<int>(parameters_.size()); }
  // Parameter n from 1; empty when there are fewer.
  std::string ParamStr(int n) const;

 private:
  std::vector<std::string> parameters_;
};

}  // namespace zirkona
