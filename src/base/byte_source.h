// A stream of bytes read from its start: what the reader takes its text from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zirkona {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to `size` bytes and returns how many it filled; 0 means the end. A failure is a
  // PlatformError with the system's message.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
  // The bytes the source held when it was opened, where that can be told (a regular file): the
  // room a reader can take at once. Only a hint: the file may change while it is read.
  virtual std::optional<std::uint64_t> size_hint() const { return std::nullopt; }
};

}  // namespace zirkona
