// The smallest enclosing circle of a point set, in process: the values that the zirkona program
// writes to its result file, bit for bit, and the way its search ended.
//
// Every call sets the floating-point environment it computes in and gives the caller's back before
// it returns, on every path; calls share no state, so any number of threads may call at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zirkona {

struct Point {
  double x = 0;
  double y = 0;
};

// How the search ended.
enum class Ending {
  Found,         // with a circle that holds every point
  Repeated,      // it repeats itself, and ended with the smallest enclosing circle computed exactly
  TooFewPoints,  // fewer than three points: every value is zero
  FloatError,    // a floating-point error ended it: every value is zero, `message` tells which error
};

// The ten values of the result file, and how the search ended.
struct Result {
  Point centre;
  double radius = 0;
  std::int64_t count = 0;
  // The points of the last circle built through three points, in the order they were passed; for
  // the exactly computed circle its points of support.
  std::array<Point, 3> triangle{};
  Ending ending = Ending::TooFewPoints;
  // What the program tells its user about the ending (UTF-8, CR as line break); empty for Found
  // and TooFewPoints.
  std::string message;
};

// Input that the program's rules reject as a failure rather than as a bad line (a file past the
// memory bounds, a coordinate beyond the double range), with the program's message (UTF-8).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Searches the smallest enclosing circle of `points`, as the program does. Throws
// std::invalid_argument for a coordinate that is not finite (no point file holds one).
Result enclosing_circle(std::span<const Point> points);

struct ReadOptions {
  // The character of each byte in text without a byte-order mark (0 for a byte the code page
  // leaves unassigned); Windows-1252 when empty.
  std::optional<std::array<char32_t, 256>> code_page;
};

struct PointFile {
  // The points in file order; empty when a line was rejected.
  std::vector<Point> points;
  // False when a line is neither blank nor a point; `message` then is the program's message.
  bool accepted = true;
  std::string message;
  // What the program tells before it parses, in its order: a NUL that ended the text, the
  // 3500-line cap. UTF-8.
  std::vector<std::string> notices;
};

// The points of a point file's bytes by the program's input rules: byte-order mark or code page,
// at most 3500 lines, decimal commas, blank lines. Throws Error where the program ends its run
// without a result.
PointFile read_points(std::string_view bytes, const ReadOptions& options = {});

// The bytes of the result file: ten lines, each ended by CR LF.
std::string result_text(const Result& result);

}  // namespace zirkona
