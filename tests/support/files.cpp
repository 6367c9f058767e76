// The parts of the test support that need only the standard library, for every build.
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/process.h"

namespace zirkona::testing {

// Reads and writes whole files as exact bytes and lists folders for the tests. A file that cannot
// be opened, or a folder that cannot be listed, ends in an exception rather than an empty result.
std::filesystem::path source_dir() { return ZIRKONA_SOURCE_DIR; }

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Subfolders count as entries too, by bare name, but are not descended into.
    names.insert(entry.path().filename().string());
  }
  return names;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zirkona::testing
