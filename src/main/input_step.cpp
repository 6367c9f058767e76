/*
 * Reads a point file into lines with decimal points, reporting trouble on the way. Both public
 * functions share read_lines and differ in the bounds and in whether too many lines end the run or
 * only bring a message.
 */
#include "main/input_step.h"

#include <string>

#include "base/errors.h"
#include "input/reader.h"
#include "platform/input_file.h"

namespace zirkona {

namespace {

LineList read_lines(Platform& platform, const std::string& name, std::optional<FileIdentity>& identity,
                    const LineBounds& bounds, bool capped_is_error) {
  const auto source = open_input(platform.files(), name);
  // Set before the reading, so the caller has the identity even when a bound throws below.
  identity = source->identity();
  LoadedLines loaded = load_lines(*source, platform.code_page(), bounds);
  // Memory stays bounded whatever the file holds: past the bounds the run ends without a result.
  if (loaded.too_long_line != 0) throw PlatformError(too_long_message(loaded.too_long_line));
  if (loaded.too_large_line != 0)
    throw PlatformError(too_large_message(loaded.too_large_line, bounds.text_characters));
  // Tested before the message boxes, so a run that ends here shows neither of them.
  if (loaded.capped && capped_is_error) throw PlatformError(too_many_lines_message(bounds.lines));
  if (loaded.nul_line != 0) platform.message_box(nul_message(loaded.nul_line));
  if (loaded.capped) platform.message_box(line_cap_message());
  replace_commas(loaded.lines);
  // A member of a local is not moved by a plain return; without std::move the list would be
  // copied.
  return std::move(loaded.lines);
}

}  // namespace

LineList read_point_lines(Platform& platform, const std::string& name,
                          std::optional<FileIdentity>& identity) {
  // With the default bounds, a file of 3501 lines goes on with its first 3500.
  return read_lines(platform, name, identity, LineBounds{}, false);
}

LineList read_all_point_lines(Platform& platform, const std::string& name,
                              std::optional<FileIdentity>& identity, const LineBounds& bounds) {
  return read_lines(platform, name, identity, bounds, true);
}

std::string too_many_lines_message(std::int64_t lines) {
  return "The file has more than " + std::to_string(lines) + " lines; it is not read.";
}

}  // namespace zirkona
