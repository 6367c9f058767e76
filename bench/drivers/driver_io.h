// What the two peer drivers share: the point file in, ten lines out, the plain way.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/drivers/plain_reader.h"

namespace zirkona::bench {

// The whole file, or false.
inline bool read_file(const char* name, std::string& bytes) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return false;
  }
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(filled);
  return true;
}

// The points of the file `name` by the plain reader, or false.
inline bool read_points(const char* name, std::vector<PlainPoint>& points) {
  std::string bytes;
  return read_file(name, bytes) && read_plain_points(bytes, points);
}

// Ten lines with three decimals, CR LF, written with stdio and not synced.
inline bool write_ten_lines(const char* name, const double (&values)[10]) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) return false;
  for (int k = 0; k < 10; ++k) {
    if (k == 3) {
      std::fprintf(file, "%.0f\r\n", values[k]);
    } else {
      std::fprintf(file, "%.3f\r\n", values[k]);
    }
  }
  return std::fclose(file) == 0;
}

}  // namespace zirkona::bench
