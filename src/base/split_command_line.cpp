#include "base/split_command_line.h"

#include "base/utf.h"

namespace zirkona {
namespace {

bool is_separator(char c) { return c >= 1 && c <= ' '; }

// Steps over separators and lone pairs of quotes; returns the position where a parameter begins.
std::size_t skip_separators(std::string_view line, std::size_t at) {
  for (;;) {
    if (at < line.size() && is_separator(line[at])) {
      ++at;
    } else if (at + 1 < line.size() && line[at] == '"' && line[at + 1] == '"') {
      at += 2;
    } else {
      return at;
    }
  }
}

// Reads the parameter that begins at `at` into `parameter`; returns the position after it.
std::size_t read_parameter(std::string_view line, std::size_t at, std::string& parameter) {
  parameter.clear();
  while (at < line.size() && !is_separator(line[at])) {
    if (line[at] != '"') {
      parameter += line[at++];
      continue;
    }
    const std::size_t close = line.find('"', at + 1);
    const std::size_t end = close == std::string_view::npos ? line.size() : close;
    parameter.append(line.substr(at + 1, end - at - 1));
    at = close == std::string_view::npos ? line.size() : close + 1;
  }
  return at;
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  std::vector<std::string> parameters;
  std::string parameter;
  std::size_t at = read_parameter(line, skip_separators(line, 0), parameter);  // the program's name
  for (;;) {
    at = read_parameter(line, skip_separators(line, at), parameter);
    if (parameter.empty()) return parameters;
    parameters.push_back(parameter);
  }
}

std::vector<std::string> split_command_line(std::u16string_view line) {
  return split_command_line(std::string_view(utf16_to_utf8(line)));
}

}  // namespace zirkona
