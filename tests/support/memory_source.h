// A file in memory, read the way a file, a pipe or a slow disk hands it out: in pieces.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "base/byte_source.h"

namespace zirkona::testing {

// Serves `bytes` (which must outlive it), each read with at most `next_piece()` bytes, or with all
// that is asked for when that returns 0. Counts what it has served.
class MemorySource final : public ByteSource {
 public:
  MemorySource(std::string_view bytes, std::function<std::size_t()> next_piece)
      : bytes_(bytes), next_piece_(std::move(next_piece)) {}
  explicit MemorySource(std::string_view bytes, std::size_t piece = 4096)
      : MemorySource(bytes, [piece] { return piece; }) {}

  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, bytes_.size() - position_);
    if (const std::size_t piece = next_piece_(); piece != 0) n = std::min(n, piece);
    std::copy_n(bytes_.data() + position_, n, buffer);
    position_ += n;
    return n;
  }

  std::size_t served() const { return position_; }
  std::optional<std::uint64_t> size_hint() const override { return bytes_.size(); }

 private:
  std::string_view bytes_;
  std::function<std::size_t()> next_piece_;
  std::size_t position_ = 0;
};

}  // namespace zirkona::testing
