// The fixture files under tests/data, shared by the unit tests, the whole-run tests and the fuzz
// corpus.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/types.h"
#include "support/process.h"

namespace zirkona::testing {

inline std::filesystem::path fixture_path(const std::string& name) {
  return source_dir() / "tests" / "data" / name;
}

// The bytes of a fixture.
inline std::string read_fixture(const std::string& name) { return read_file(fixture_path(name)); }

// The points of a point-file fixture: lines of two numbers with a decimal point, which strtod
// reads as exactly as the program's parser does.
inline std::vector<TRealPoint> fixture_points(const std::string& name) {
  std::istringstream lines(read_fixture(name));
  std::vector<TRealPoint> points;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    char* end = nullptr;
    const double x = std::strtod(line.c_str(), &end);
    const double y = std::strtod(end, nullptr);
    points.push_back(TRealPoint{x, y});
  }
  return points;
}

}  // namespace zirkona::testing
