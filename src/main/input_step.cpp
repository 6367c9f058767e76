#include "main/input_step.h"

#include "base/floating.h"
#include "input/reader.h"

namespace zirkona {

LineList read_point_lines(Platform& platform, const std::string& name,
                          std::optional<FileIdentity>& identity) {
  const auto source = platform.files().open_input(name);
  identity = source->identity();
  LoadedLines loaded = load_lines(*source, platform.code_page());
  // Memory stays bounded whatever the file holds: past the bounds the run ends without a result.
  if (loaded.too_long_line != 0) throw PlatformError(too_long_message(loaded.too_long_line));
  if (loaded.too_large_line != 0) throw PlatformError(too_large_message(loaded.too_large_line));
  if (loaded.nul_line != 0) platform.message_box(nul_message(loaded.nul_line));
  if (loaded.capped) platform.message_box(line_cap_message());
  replace_commas(loaded.lines);
  return std::move(loaded.lines);
}

}  // namespace zirkona
