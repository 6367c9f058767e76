// The rules that hold for any input file, checked on arbitrary bytes: by the fuzz targets, and by
// the regression test on the inputs that once broke one of them.
//
// The first byte of `data` sets how the bytes are served (the read sizes); the
// rest is the input file. Each check returns the first rule it found broken, or an empty string.
// A failure of the environment that the rules allow (FloatError while parsing, an error box in a
// whole run) is an outcome like any other; any other exception leaves the check, as it would
// leave the program.
#pragma once

#include <string>
#include <string_view>

namespace zirkona::fuzzing {

// The input path: load_lines through a source with varying read sizes gives exactly the lines of
// decode_lines on the whole file; replace_commas leaves no comma; parse_points then either stores
// one finite point per remaining line or names the first bad line with its number.
std::string input_path_violation(std::string_view data);

// A whole run in memory (the form, the application, a fake platform): either an error box with
// one of the environment's messages and the old result file untouched, or a closed form and a
// result file of ten CR LF lines in the result formats, consistent with the messages shown.
std::string whole_run_violation(std::string_view data);

// The search's scans, plain against fast: the bytes become points (raw doubles, or small integers
// scaled by a power of two that the first byte sets, so that ties, coincident points and both ends
// of the double range occur). The farthest pair, containsall on circles around the points and
// whole searches must give the same results bit for bit, or the same error; a search that repeats
// itself must end with a circle that holds every point.
std::string scans_violation(std::string_view data);

}  // namespace zirkona::fuzzing
