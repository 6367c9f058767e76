// The hull program's one window: its activation reads every point of the file by the result
// program's rules, without its cap, and writes the corners of their convex hull as a point file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "input/reader.h"
#include "main/main_unit.h"
#include "platform/application.h"
#include "platform/platform.h"

namespace zirkona {

// What the hull program reads at most, so that its memory stays bounded: 16,777,216 lines of
// 256 MiB of characters together (some 640 MiB in memory with their points).
inline constexpr LineBounds kHullBounds{std::int64_t{1} << 24, std::size_t{256} << 20};

class HullForm final : public TForm {
 public:
  HullForm(Platform& platform, const CommandLine& command_line)
      : TForm(platform), platform_(platform), command_line_(command_line) {}

  // The result program's outcomes, and so its exit status.
  RunOutcome outcome() const { return outcome_; }

 protected:
  void Activate() override;

 private:
  Platform& platform_;
  const CommandLine& command_line_;
  RunOutcome outcome_ = RunOutcome::Succeeded;
};

// "The hull has N points; zirkona reads only the first 3500 of them."
std::string large_hull_message(std::size_t points);

// The whole hull program over `platform`, with the exit status of the result program (0, 1 or 2).
int run_hull(Platform& platform);

}  // namespace zirkona
