#include "invariants.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "base/floating.h"
#include "base/text_rules.h"
#include "base/types.h"
#include "input/parser.h"
#include "input/reader.h"
#include "main/form.h"
#include "main/main_unit.h"
#include "platform/application.h"
#include "platform/platform.h"
#include "solver/exact_inside.h"
#include "solver/geometry.h"
#include "solver/scans.h"
#include "solver/search.h"
#include "solver/search_internals.h"
#include "support/fake_platform.h"
#include "support/memory_source.h"

namespace zirkona::fuzzing {
namespace {

// ---------------------------------------------------------------------------------------------
// Serving the bytes.

// The read sizes of load_lines that the low four bits of the first byte choose: one byte at a time,
// sizes that split the three bytes of a mark or a UTF-8 sequence, and the program's own size.
constexpr std::size_t kChunkSizes[16] = {1, 2, 3, 4, 5, 7, 8, 16, 31, 64, 100, 256, 1000, 4096, 65536, 6};

// Pseudo-random read sizes up to `max_piece` (all that is asked for when 0), the way a pipe or a
// slow disk hands out less than a read asked for. xorshift32: any spread will do, as long as it
// repeats.
std::function<std::size_t()> varying_pieces(std::size_t max_piece, std::uint32_t seed) {
  return [max_piece, state = seed | 1u]() mutable -> std::size_t {
    if (max_piece == 0) return 0;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return 1 + state % max_piece;
  };
}

std::string describe(const LoadedLines& loaded) {
  return std::to_string(loaded.lines.size()) + " lines, capped " + (loaded.capped ? "yes" : "no") +
         ", NUL line " + std::to_string(loaded.nul_line) + ", too long line " +
         std::to_string(loaded.too_long_line) + ", too large at line " +
         std::to_string(loaded.too_large_line);
}

// The first difference between two loads, or empty.
std::string difference(const LoadedLines& streamed, const LoadedLines& whole) {
  if (streamed.capped != whole.capped || streamed.nul_line != whole.nul_line ||
      streamed.too_long_line != whole.too_long_line || streamed.too_large_line != whole.too_large_line ||
      streamed.lines.size() != whole.lines.size()) {
    return "streamed " + describe(streamed) + "; whole " + describe(whole);
  }
  for (std::size_t i = 0; i < whole.lines.size(); ++i) {
    if (streamed.lines[i] != whole.lines[i]) {
      return "line " + std::to_string(i + 1) + " streamed as '" + std::string(streamed.lines[i]) +
             "', whole as '" + std::string(whole.lines[i]) + "'";
    }
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// The parser's lines and messages.

bool is_blank_line(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A line number as the messages write it: decimal, no leading zero.
bool is_count(std::string_view text) { return is_digits(text) && (text == "0" || text.front() != '0'); }

constexpr std::string_view kCorrectAndTryAgain = "\rCorrect and try again";

// The line number that a rejection message names, or -1 when `message` has none of the three forms.
std::int64_t rejected_line(std::string_view message) {
  if (!message.ends_with(kCorrectAndTryAgain)) return -1;
  std::string_view number;
  if (message.starts_with("Invalid character ")) {
    // The character itself is one to three bytes of UTF-8 and is followed by the number.
    const auto at = message.find(" in line ", 19);
    if (at == std::string_view::npos || at > 21) return -1;
    number = message.substr(at + 9);
    number = number.substr(0, number.find('\r'));
    // The scanned line between the two CRs, then the closing line.
    if (message.find('\r', at) + 1 > message.size() - kCorrectAndTryAgain.size()) return -1;
  } else if (message.starts_with("X value '") || message.starts_with("Y value '")) {
    const auto at = message.find("' in line ");
    if (at == std::string_view::npos) return -1;
    number = message.substr(at + 10);
    const auto end = number.find(" not a valid real number.\r");
    if (end == std::string_view::npos ||
        number.substr(end) != " not a valid real number.\rCorrect and try again") {
      return -1;
    }
    number = number.substr(0, end);
  } else {
    return -1;
  }
  if (!is_count(number) || number.size() > 4) return -1;
  return std::stoll(std::string(number));
}

// ---------------------------------------------------------------------------------------------
// The result file's number formats.

// The digits of `text` from the first non-zero one on.
std::string_view significant(std::string_view digits) {
  const auto first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view{} : digits.substr(first);
}

// -12.345, 0.500: at most 17 digits before the point, no leading zero, exactly three decimals,
// at most 17 significant digits (later ones are zeros), never a negative zero.
bool is_fixed_number(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const auto point = text.find('.');
  if (point == std::string_view::npos) return false;
  const std::string_view integer = text.substr(0, point);
  const std::string_view decimals = text.substr(point + 1);
  if (!is_digits(integer) || !is_digits(decimals) || decimals.size() != 3) return false;
  if (integer.size() > 17 || (integer.size() > 1 && integer.front() == '0')) return false;
  const std::string digits = std::string(integer) + std::string(decimals);
  const std::string_view kept = significant(digits);
  if (negative && kept.empty()) return false;
  return kept.size() <= 17 || significant(kept.substr(17)).empty();
}

// 1E017, -1.2345678901234568E017: a leading digit 1 to 9, optional further digits without a
// trailing zero, at most 17 in all, and an exponent of at least three digits from 17 on.
bool is_exponent_number(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const auto e = text.find('E');
  if (e == std::string_view::npos) return false;
  std::string_view mantissa = text.substr(0, e);
  const std::string_view exponent = text.substr(e + 1);
  if (mantissa.empty() || mantissa.front() < '1' || mantissa.front() > '9') return false;
  std::size_t digit_count = 1;
  if (mantissa.size() > 1) {
    if (mantissa[1] != '.') return false;
    const std::string_view rest = mantissa.substr(2);
    if (!is_digits(rest) || rest.back() == '0') return false;
    digit_count += rest.size();
  }
  if (digit_count > 17 || !is_digits(exponent) || exponent.size() < 3) return false;
  if (exponent.size() > 3 && exponent.front() == '0') return false;
  return exponent.size() > 3 || std::stoi(std::string(exponent)) >= 17;
}

bool is_result_number(std::string_view text) {
  return is_fixed_number(text) || is_exponent_number(text) || text == "INF" || text == "-INF" ||
         text == "NAN";
}

// The ten lines of a result file, or a description of what is wrong with it.
std::string result_file_violation(const std::string& file, std::vector<std::string>& lines) {
  std::size_t position = 0;
  while (position < file.size()) {
    const auto end = file.find("\r\n", position);
    if (end == std::string::npos) return "the result file ends without CR LF";
    lines.push_back(file.substr(position, end - position));
    position = end + 2;
  }
  if (lines.size() != 10) return "the result file has " + std::to_string(lines.size()) + " lines";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const bool valid = i == 3 ? is_count(line) : is_result_number(line);
    if (!valid) return "result line " + std::to_string(i + 1) + " reads '" + line + "'";
  }
  if (lines[2].starts_with('-')) return "the radius is negative: " + lines[2];
  return {};
}

// The result file of zeros, as every test that compares with it reads it.
const std::string& zero_file() {
  static const std::string file = [] {
    std::ifstream in(ZIRKONA_FIXTURE_DIR "/zero_result.txt", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || bytes.str().empty()) throw std::runtime_error("cannot read the zero result fixture");
    return bytes.str();
  }();
  return file;
}
const std::string kOldResult = "the result of an earlier run\r\n";

// What a whole run may tell in a message box, in the order in which it may tell it.
enum class Told { Nul, Cap, Rejection, Cycled, Other };

Told classify(const std::string& message) {
  if (message == line_cap_message()) return Told::Cap;
  if (message == kCycledMessage) return Told::Cycled;
  if (rejected_line(message) > 0) return Told::Rejection;
  constexpr std::string_view kNulStart = "NUL character in line ";
  constexpr std::string_view kNulEnd = " ends the text; the rest of the file is not read.";
  if (message.starts_with(kNulStart) && message.ends_with(kNulEnd)) {
    const std::string_view number = std::string_view(message).substr(
        kNulStart.size(), message.size() - kNulStart.size() - kNulEnd.size());
    if (is_count(number) && number.size() <= 4 && std::stoll(std::string(number)) >= 1 &&
        std::stoll(std::string(number)) <= kMaxLines + 1) {
      return Told::Nul;
    }
  }
  return Told::Other;
}

// The texts that the error box may show after a run on a file that exists: the floating-point
// errors and memory from the parser and the search.
bool is_environment_error(const std::string& text) {
  for (const char* message :
       {kOverflowMessage, kInvalidOperationMessage, kDivisionByZeroMessage, kOutOfMemoryMessage}) {
    if (text == error_box_text(message)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The search's scans.

// At most this many points: enough for every shortcut of the fast scans (blocks, pruning), few
// enough that a search that restarts to its bound stays quick.
constexpr std::size_t kMaxSearchPoints = 64;

template <typename T>
T load(std::string_view bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The points of `bytes`. Mode 0: raw doubles. Modes 1 and 2: integers of one or two bytes scaled
// by 2^exponent. Mode 3: two-byte integers scaled so, on top of a common offset 2^40 times larger:
// a tiny extent far from zero. A coordinate that is not finite reads as 0: the parser never gives one.
std::vector<TRealPoint> points_of(std::string_view bytes, int mode, int exponent) {
  std::vector<TRealPoint> points;
  const std::size_t width = mode == 0 ? 8 : mode == 1 ? 1 : 2;
  const double offset = mode == 3 ? std::ldexp(1.0, exponent + 40) : 0;
  const auto coordinate = [&](std::size_t at) -> double {
    double value = 0;
    if (mode == 0) {
      value = load<double>(bytes, at);
    } else {
      const int integer = mode == 1 ? load<std::int8_t>(bytes, at) : load<std::int16_t>(bytes, at);
      value = offset + std::ldexp(static_cast<double>(integer), exponent);
    }
    return std::isfinite(value) ? value : 0;
  };
  for (std::size_t at = 0; at + 2 * width <= bytes.size() && points.size() < kMaxSearchPoints;
       at += 2 * width) {
    points.push_back(TRealPoint{coordinate(at), coordinate(at + width)});
  }
  return points;
}

// At most this many points on a circle: enough for the window scan of sets on a circle, which
// starts at 256 points near the largest distance from the centre.
constexpr std::size_t kMaxCirclePoints = 400;

// Points on a circle of radius 2^exponent about (offset, offset): each record of four bytes is an
// angle (one of 65536, two bytes) and a nudge of up to three units in the last place for each
// coordinate (a byte each); every point comes with its antipode, nudged alike. Near-ties everywhere.
std::vector<TRealPoint> circle_points_of(std::string_view bytes, int exponent, double offset) {
  std::vector<TRealPoint> points;
  const double radius = std::ldexp(1.0, exponent);
  const auto nudge = [](double v, int steps) {
    for (; steps > 0; --steps) v = std::nextafter(v, HUGE_VAL);
    for (; steps < 0; ++steps) v = std::nextafter(v, -HUGE_VAL);
    return v;
  };
  for (std::size_t at = 0; at + 4 <= bytes.size() && points.size() + 2 <= kMaxCirclePoints; at += 4) {
    const double angle = 6.283185307179586 * load<std::uint16_t>(bytes, at) / 65536;
    const int nudge_x = static_cast<unsigned char>(bytes[at + 2]) % 7 - 3;
    const int nudge_y = static_cast<unsigned char>(bytes[at + 3]) % 7 - 3;
    for (const double sign : {1.0, -1.0}) {
      const TRealPoint p{nudge(offset + sign * radius * std::cos(angle), nudge_x),
                         nudge(offset + sign * radius * std::sin(angle), nudge_y)};
      points.push_back(std::isfinite(p.x) && std::isfinite(p.y) ? p : TRealPoint{0, 0});
    }
  }
  return points;
}

std::string bits(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// What a scan or a search gave, as text: its value, or the error it raised.
template <typename Run>
std::string outcome_of(Run run) {
  try {
    return run();
  } catch (const FloatError& error) {
    return std::string("FloatError: ") + error.what();
  }
}

std::string pair_text(PointPair pair) { return std::to_string(pair.ia) + "," + std::to_string(pair.ib); }

// The circle that a search that repeats itself ends with must hold every point, exactly.
bool misses_a_point(std::span<const TRealPoint> points, const TCircle& circle) {
  return !testing::holds_every_point_exactly(points, circle);
}

std::string search_text(std::span<const TRealPoint> points, const Scans& scans) {
  ResultRecord result;
  const SearchOutcome outcome = drawshape(points, result, scans);
  if (outcome.end == SearchEnd::Cycled && misses_a_point(points, result.resultcircle)) {
    return "a repeating search ended with a circle that misses a point: " + outcome.message;
  }
  std::string text = std::to_string(static_cast<int>(outcome.end));
  for (const std::string& part :
       {outcome.message, std::to_string(result.resultcount), bits(result.resultcircle.center.x),
        bits(result.resultcircle.center.y), bits(result.resultcircle.radius)}) {
    text += ' ';
    text += part;
  }
  for (const TRealPoint& vertex : result.resulttriangle) {
    for (const double coordinate : {vertex.x, vertex.y}) {
      text += ' ';
      text += bits(coordinate);
    }
  }
  return text;
}

// The parser with its shortcut for the usual line and with the plain steps alone, on copies of
// `lines`: the same answer, message, points (bit for bit), lines left and overflow.
std::string parser_shortcut_difference(const LineList& lines) {
  struct Outcome {
    bool parsed = false;
    bool overflow = false;
    std::int64_t nbrpoints = -1;
    std::string errmsg;
    std::vector<TRealPoint> points = std::vector<TRealPoint>(25);
    LineList lines;
  };
  const auto run = [&lines](bool shortcut) {
    Outcome outcome;
    outcome.lines = lines;
    static const CodePage windows_1252 = CodePage::windows_1252();
    try {
      outcome.parsed = shortcut
                           ? parse_points(outcome.lines, outcome.points, outcome.nbrpoints, outcome.errmsg)
                           : parse_points_plain(outcome.lines, outcome.points, outcome.nbrpoints,
                                                outcome.errmsg, windows_1252);
    } catch (const FloatError&) {
      outcome.overflow = true;
    }
    return outcome;
  };
  const Outcome fast = run(true);
  const Outcome plain = run(false);
  if (fast.overflow != plain.overflow) return "the shortcut changes the overflow";
  if (fast.overflow) return {};
  if (fast.parsed != plain.parsed || fast.errmsg != plain.errmsg)
    return "the shortcut changes the outcome: " + fast.errmsg;
  if (fast.nbrpoints != plain.nbrpoints) return "the shortcut changes nbrpoints";
  for (std::int64_t i = 0; i < fast.nbrpoints; ++i) {
    const TRealPoint a = fast.points[static_cast<std::size_t>(i)];
    const TRealPoint b = plain.points[static_cast<std::size_t>(i)];
    if (std::bit_cast<std::uint64_t>(a.x) != std::bit_cast<std::uint64_t>(b.x) ||
        std::bit_cast<std::uint64_t>(a.y) != std::bit_cast<std::uint64_t>(b.y))
      return "the shortcut changes point " + std::to_string(i);
  }
  if (!(fast.lines == plain.lines)) return "the shortcut changes the lines left";
  return {};
}

}  // namespace

std::string input_path_violation(std::string_view data) {
  // 1. How the bytes are served.
  const unsigned char options = data.empty() ? 0 : static_cast<unsigned char>(data.front());
  const std::string_view bytes = data.empty() ? data : data.substr(1);
  const std::size_t chunk_size = kChunkSizes[options & 0x0F];
  const std::size_t max_piece = options >> 4 == 0 ? 0 : std::size_t{1} << ((options >> 4) - 1) % 12;

  // 2. The streamed load and the whole-file decode agree, and keep the line rules.
  testing::MemorySource source(
      bytes, varying_pieces(max_piece, static_cast<std::uint32_t>(bytes.size()) * 2654435761u + options));
  LoadedLines loaded = load_lines(source, chunk_size);
  const LoadedLines whole = decode_lines(bytes);
  if (std::string diff = difference(loaded, whole); !diff.empty()) {
    return "chunk " + std::to_string(chunk_size) + ", pieces up to " + std::to_string(max_piece) + ": " +
           diff;
  }
  if (static_cast<std::int64_t>(loaded.lines.size()) > kMaxLines) return "more lines than the cap";
  if (loaded.capped && static_cast<std::int64_t>(loaded.lines.size()) != kMaxLines)
    return "capped short of the cap";
  if (loaded.nul_line < 0 || loaded.nul_line > kMaxLines + 1)
    return "NUL line " + std::to_string(loaded.nul_line);
  for (std::size_t i = 0; i < loaded.lines.size(); ++i) {
    if (loaded.lines[i].find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return "line " + std::to_string(i + 1) + " holds a line break or NUL";
    }
  }

  // 3. No comma survives.
  replace_commas(loaded.lines);
  for (std::size_t i = 0; i < loaded.lines.size(); ++i) {
    if (loaded.lines[i].find(',') != std::string::npos)
      return "line " + std::to_string(i + 1) + " keeps a comma";
  }

  // 4. The parser: the shortcut changes nothing; every non-blank line a point, or the first bad
  // one named by its number.
  if (std::string diff = parser_shortcut_difference(loaded.lines); !diff.empty()) return diff;
  const auto non_blank = static_cast<std::int64_t>(std::count_if(
      loaded.lines.begin(), loaded.lines.end(), [](std::string_view line) { return !is_blank_line(line); }));
  LineList lines = loaded.lines;
  std::vector<TRealPoint> points(25);
  std::int64_t nbrpoints = -1;
  const std::string untouched = "untouched";
  std::string errmsg = untouched;
  bool parsed = false;
  try {
    parsed = parse_points(lines, points, nbrpoints, errmsg);
  } catch (const FloatError& error) {
    // A coordinate beyond the double range; nothing else in the parser computes.
    if (error.kind() != FloatError::Kind::Overflow) return std::string("the parser raised ") + error.what();
    return {};
  }
  if (nbrpoints < 0 || nbrpoints > non_blank || points.size() < static_cast<std::size_t>(nbrpoints)) {
    return "nbrpoints " + std::to_string(nbrpoints) + " of " + std::to_string(non_blank) + " non-blank lines";
  }
  for (std::int64_t i = 0; i < nbrpoints; ++i) {
    const TRealPoint point = points[static_cast<std::size_t>(i)];
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
      return "point " + std::to_string(i) + " is not finite";
  }
  if (parsed) {
    if (errmsg != untouched) return "the parser succeeded and set a message: " + errmsg;
    if (nbrpoints != non_blank)
      return "parsed " + std::to_string(nbrpoints) + " of " + std::to_string(non_blank) + " lines";
    if (static_cast<std::int64_t>(lines.size()) != nbrpoints) return "blank lines left in the list";
    return {};
  }
  if (rejected_line(errmsg) != nbrpoints + 1) {
    return "the message for line " + std::to_string(nbrpoints + 1) + " reads '" + errmsg + "'";
  }
  if (static_cast<std::int64_t>(lines.size()) <= nbrpoints) return "the rejected line left the list";
  for (std::int64_t i = 0; i <= nbrpoints; ++i) {
    if (is_blank_line(lines[static_cast<std::size_t>(i)]))
      return "a blank line before the rejected one stayed";
  }
  return {};
}

std::string whole_run_violation(std::string_view data) {
  // 1. The platform: read pieces from the first byte, an old result.
  const unsigned char options = data.empty() ? 0 : static_cast<unsigned char>(data.front());
  const std::string input(data.empty() ? data : data.substr(1));
  testing::FakePlatform platform;
  platform.read_piece = options & 0x40 ? std::size_t{1} << (options & 0x0F) : 1 + (options & 0x3F);
  platform.files_by_name["in.txt"] = input;
  platform.files_by_name["out.txt"] = kOldResult;

  // 2. The run, and the outcome that the program's entry turns into the exit status.
  MainUnit unit;
  const CommandLine command_line(std::vector<std::string>{"in.txt", "out.txt"});
  TForm1 form(platform, command_line, unit);
  const bool returned = Application(platform).Run(form);
  const RunOutcome outcome = final_outcome(unit.outcome, returned);

  // 3. What it told, in order.
  if (platform.files_by_name.size() != 2 || platform.files_by_name["in.txt"] != input)
    return "the files other than the result changed";
  int rank = -1;
  std::vector<Told> told;
  for (const std::string& message : platform.messages) {
    const Told kind = classify(message);
    if (kind == Told::Other) return "an unknown message: " + message;
    const int kind_rank = kind == Told::Cycled ? static_cast<int>(Told::Rejection) : static_cast<int>(kind);
    if (kind_rank <= rank) return "a message out of order: " + message;
    rank = kind_rank;
    told.push_back(kind);
  }
  const bool rejected = std::find(told.begin(), told.end(), Told::Rejection) != told.end();
  const bool cycled = std::find(told.begin(), told.end(), Told::Cycled) != told.end();

  // 4. An error box: the run stopped, the old result stays, the window stays open.
  if (!returned) {
    if (platform.error_boxes.size() != 1) return "no error box, and the handler did not return";
    if (!is_environment_error(platform.error_boxes.front()))
      return "error box: " + platform.error_boxes.front();
    if (platform.files_by_name["out.txt"] != kOldResult) return "an error box, and the result file changed";
    if (form.closed()) return "an error box, and the form closed";
    if (rejected || cycled) return "an error box after the run had ended";
    return {};
  }

  // 5. A run that ended: a closed form and a result file that fits the messages.
  if (!platform.error_boxes.empty())
    return "an error box, and the handler returned: " + platform.error_boxes.front();
  if (!form.closed()) return "the run ended and the form stayed open";
  const std::string& file = platform.files_by_name["out.txt"];
  std::vector<std::string> lines;
  if (std::string broken = result_file_violation(file, lines); !broken.empty()) return broken;
  if (rejected) {
    if (outcome != RunOutcome::Failed) return "a rejected line, and the run succeeded";
    if (file != zero_file()) return "a rejected line, and the result is not zeros";
    return {};
  }
  if (outcome != RunOutcome::Succeeded) return "nothing rejected, and the run failed";
  if (form.nbrpoints < 3) {
    if (cycled) return "a search of fewer than three points repeated itself";
    if (file != zero_file()) return "fewer than three points, and the result is not zeros";
    return {};
  }
  if (lines[3] != std::to_string(form.nbrpoints)) {
    return "line 4 reads " + lines[3] + " for " + std::to_string(form.nbrpoints) + " points";
  }
  const std::span<const TRealPoint> points(form.points.data(), static_cast<std::size_t>(form.nbrpoints));
  if (cycled && misses_a_point(points, unit.result.resultcircle))
    return "the search repeated itself and its circle misses a point";
  return {};
}

std::string scans_violation(std::string_view data) {
  if (data.size() < 2) return {};
  // 1. The points: the mode from the first byte, the power of two from the second (-1024 to 1016
  // in steps of 8, so both ends of the double range and the fast scans' bounds are reached).
  // Bit 2 of the first byte asks for points on a circle instead (bit 3: off the origin).
  const int mode = static_cast<unsigned char>(data[0]) & 3;
  const int exponent = static_cast<int>(static_cast<signed char>(data[1])) * 8;
  const bool on_circle = (static_cast<unsigned char>(data[0]) & 4) != 0;
  const double offset = (static_cast<unsigned char>(data[0]) & 8) != 0 ? std::ldexp(1.0, exponent + 3) : 0;
  const std::vector<TRealPoint> points = on_circle ? circle_points_of(data.substr(2), exponent, offset)
                                                   : points_of(data.substr(2), mode, exponent);

  // 2. The farthest pair.
  const std::string plain_pair = outcome_of([&] { return pair_text(plain_farthest_pair(points)); });
  const std::string fast_pair = outcome_of([&] { return pair_text(fast_farthest_pair(points)); });
  if (plain_pair != fast_pair) return "farthest pair: plain " + plain_pair + ", fast " + fast_pair;

  // 3. containsall on circles about the first points, through later ones, and a step either side,
  // where a rounding of the fast estimate would show first.
  const std::size_t centres = std::min<std::size_t>(points.size(), 4);
  for (std::size_t i = 0; i < centres; ++i) {
    for (std::size_t j = i; j < points.size(); ++j) {
      const double reach = std::hypot(points[j].x - points[i].x, points[j].y - points[i].y);
      if (!std::isfinite(reach)) continue;
      for (const double radius : {std::nextafter(reach, 0.0), reach, std::nextafter(reach, HUGE_VAL)}) {
        const TCircle circle{points[i], radius};
        const std::string plain =
            outcome_of([&] { return std::to_string(plain_containsall(points, circle)); });
        const std::string fast = outcome_of([&] { return std::to_string(fast_containsall(points, circle)); });
        if (plain != fast) {
          return "containsall about point " + std::to_string(i) + " with radius " + bits(radius) +
                 ": plain " + plain + ", fast " + fast;
        }
      }
    }
  }

  // 4. Whole searches.
  const std::string plain_search = outcome_of([&] { return search_text(points, kPlainScans); });
  const std::string fast_search = outcome_of([&] { return search_text(points, kFastScans); });
  if (plain_search != fast_search) return "search: plain " + plain_search + "; fast " + fast_search;
  if (plain_search.starts_with("a repeating search")) return "search: " + plain_search;
  return {};
}

}  // namespace zirkona::fuzzing
