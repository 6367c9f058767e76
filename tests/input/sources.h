// Byte sources for the reader tests: files without end, and the files in memory of every test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "input/reader.h"
#include "platform/platform.h"
#include "support/memory_source.h"

namespace zirkona::testing {

// `head`, then `pattern` repeated for ever, or `pattern_count` times followed by `tail`.
class RepeatingSource final : public ByteSource {
 public:
  RepeatingSource(std::string head, std::string pattern, std::size_t pattern_count = SIZE_MAX,
                  std::string tail = "")
      : head_(std::move(head)),
        pattern_(std::move(pattern)),
        tail_(std::move(tail)),
        remaining_(pattern_count) {}

  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = 0;
    while (n < size) {
      if (head_position_ < head_.size()) {
        buffer[n++] = head_[head_position_++];
      } else if (remaining_ > 0) {
        buffer[n++] = pattern_[pattern_position_++];
        if (pattern_position_ == pattern_.size()) {
          pattern_position_ = 0;
          --remaining_;
        }
      } else if (tail_position_ < tail_.size()) {
        buffer[n++] = tail_[tail_position_++];
      } else {
        break;
      }
    }
    served_ += n;
    return n;
  }

  std::size_t served() const { return served_; }

 private:
  std::string head_;
  std::string pattern_;
  std::string tail_;
  std::size_t remaining_;
  std::size_t head_position_ = 0;
  std::size_t pattern_position_ = 0;
  std::size_t tail_position_ = 0;
  std::size_t served_ = 0;
};

// `count` lines "i 0" (i from 1), each ended by `line_end`.
inline std::string numbered_lines(int count, std::string_view line_end = "\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += std::to_string(i) + " 0";
    text += line_end;
  }
  return text;
}

}  // namespace zirkona::testing
