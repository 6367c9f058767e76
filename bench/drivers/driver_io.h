// What the two peer drivers share: the point file in, ten lines out, the plain way.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

// The ten lines with three decimals, CR LF.
inline std::string ten_lines(const double (&values)[10]) {
  std::string text;
  char line[400];
  for (int k = 0; k < 10; ++k) {
    const int length = std::snprintf(line, sizeof line, k == 3 ? "%.0f\r\n" : "%.3f\r\n", values[k]);
    text.append(line, static_cast<std::size_t>(length));
  }
  return text;
}

// `text` to a new file beside `name`, synced, renamed over `name`, and the folder synced: the
// durable replacement zirkona makes.
inline bool replace_durably(const char* name, const std::string& text) {
  const std::string target = name;
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string temporary = target + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool done = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  done = ::fsync(fd) == 0 && done;
  done = ::close(fd) == 0 && done;
  if (!done || ::rename(temporary.c_str(), name) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return false;
  done = ::fsync(folder_fd) == 0;
  return ::close(folder_fd) == 0 && done;
}

// Ten lines with three decimals, CR LF: with stdio and not synced, or (built with
// ZIRKONA_DURABLE_WRITE=1) replaced durably.
inline bool write_ten_lines(const char* name, const double (&values)[10]) {
#if ZIRKONA_DURABLE_WRITE
  return replace_durably(name, ten_lines(values));
#else
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) return false;
  const std::string text = ten_lines(values);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
#endif
}

}  // namespace zirkona::bench
