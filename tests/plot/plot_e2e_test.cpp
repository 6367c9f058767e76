// Whole runs of the picture program: the SVG read back by a real XML parser and rendered to PNG,
// and bad input told exactly as the result program tells it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace zirkona::testing {
namespace {

namespace fs = std::filesystem;

// The tests pass relative names such as "six.svg", so `cwd` decides where the point file is found
// and where the picture lands.
ProcessResult run_plot(const std::vector<std::string>& args, const fs::path& cwd) {
  return run_built_program(ZIRKONA_PLOT_BINARY, args, cwd);
}

// The picture read back through xmllint: well-formed, and queried by XPath.
class Svg {
 public:
  // An empty `xmllint_` means the tool was not found, so callers ask available() before they use
  // any other method.
  explicit Svg(fs::path file) : file_(std::move(file)), xmllint_(find_program("xmllint")) {}
  bool available() const { return !xmllint_.empty(); }
  // Empty when the file is well-formed XML, else the parser's complaint.
  std::string parse_errors() const {
    // The exit status decides, not the error output. It is also appended to the complaint, so a
    // parser that fails silently still gives a non-empty string and fails the caller's comparison
    // with "".
    const auto result = run_process(xmllint_, {"--noout", file_.string()}, file_.parent_path());
    return result.exit_status == 0 ? std::string()
                                   : result.err + "(exit " + std::to_string(result.exit_status) + ")";
  }
  std::string query(const std::string& xpath) const {
    // One trailing newline is dropped so that results compare equal to plain text. The exit status
    // is not looked at here, which is why the tests assert on parse_errors() before they query.
    std::string out = run_process(xmllint_, {"--xpath", xpath, file_.string()}, file_.parent_path()).out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Elements are found by id, or elsewhere by local-name(), because an unprefixed name in XPath
  // 1.0 does not match elements in the SVG namespace. string() also joins the text of nested tags.
  // The id sits between single quotes, so it must not contain one.
  std::string text_of(const std::string& id) const { return query("string(//*[@id='" + id + "'])"); }
  int count(const std::string& xpath) const { return std::stoi(query("count(" + xpath + ")")); }

 private:
  fs::path file_;
  std::string xmllint_;
};

// The ten lines of a result file, without their CR LF.
std::vector<std::string> result_lines(const std::string& text) {
  std::vector<std::string> lines;
  // Every line, the last included, has to end in CR LF. "a\r\nb\r\n" gives ends at 1 and 4 and
  // starts at 0 and 3; the next start is 6, the size, so no empty line follows the last one.
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(Plot, TheSixPointsPictureShowsWhatTheResultFileSays) {
  TempDir dir;
  const std::string points = (source_dir() / "examples" / "six_points.txt").string();
  // Both programs read the same points, so the result file supplies the expected numbers and the
  // test holds no copy of them.
  ASSERT_EQ(run_zirkona({points, "result.txt"}, dir.path()).exit_status, 0);
  const auto plotted = run_plot({points, "six.svg"}, dir.path());
  ASSERT_EQ(plotted.exit_status, 0) << plotted.err;
  EXPECT_EQ(plotted.err, "");
  const Svg svg(dir / "six.svg");
  // The skip comes after the exit status and error output are checked, so those still count on a
  // machine without xmllint.
  if (!svg.available()) GTEST_SKIP() << "no xmllint (Debian: libxml2-utils) to read the picture with";
  ASSERT_EQ(svg.parse_errors(), "");

  const auto lines = result_lines(read_file(dir / "result.txt"));
  // An assertion rather than an expectation, because the lines are indexed directly below.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(svg.text_of("centre-text"), "Centre x " + lines[0] + ", y " + lines[1]);
  EXPECT_EQ(svg.text_of("radius-text"), "Radius " + lines[2]);
  EXPECT_EQ(svg.text_of("count-text"), lines[3] + " points");
  EXPECT_EQ(svg.count("//*[@id='points']/*"), 6);
  EXPECT_EQ(svg.count("//*[@id='circle']"), 1);
  EXPECT_EQ(svg.count("//*[@id='centre']/*"), 2);

  // Each ring sits on a point mark, numbered in the order of lines 5 to 10; the pair's squares sit
  // on the two points farthest apart, (1, 2) and (8, 0).
  ASSERT_EQ(svg.count("//*[@id='triangle']/*[local-name()='circle']"), 3);
  // XPath positions start at 1, which is also the first label, so `ring` serves as both index and
  // expected text.
  for (int ring = 1; ring <= 3; ++ring) {
    const std::string at = "//*[@id='triangle']/*[local-name()='circle'][" + std::to_string(ring) + "]";
    const std::string cx = svg.query("string(" + at + "/@cx)");
    const std::string cy = svg.query("string(" + at + "/@cy)");
    // The coordinates are compared as printed text, without a tolerance, so a ring must be written
    // with the same digits as its point mark. A count of 1 also rules out a second mark at that
    // place.
    EXPECT_EQ(svg.count("//*[@id='points']/*[@cx='" + cx + "' and @cy='" + cy + "']"), 1) << "ring " << ring;
    EXPECT_EQ(svg.query("string(//*[@id='triangle-labels']/*[" + std::to_string(ring) + "])"),
              std::to_string(ring));
  }
  // Lines 5 to 10 give (5, 5), (1, 0), (8, 0): the first ring is the topmost point, the second the
  // leftmost of the bottom row.
  const auto coordinate = [&](const std::string& xpath) {
    return std::stod(svg.query("string(" + xpath + ")"));
  };
  const std::string ring = "//*[@id='triangle']/*[local-name()='circle']";
  // Page y grows downwards, so the point with the greatest y in the plane, (5, 5), has the
  // smallest cy. The other two both have y = 0 and can only be told apart by cx.
  EXPECT_LT(coordinate(ring + "[1]/@cy"), coordinate(ring + "[2]/@cy"));
  EXPECT_LT(coordinate(ring + "[2]/@cx"), coordinate(ring + "[3]/@cx"));
  EXPECT_EQ(svg.count("//*[@id='farthest-pair']/*[local-name()='rect']"), 2);
}

// The README shows this picture: it must be what the program draws today.
TEST(Plot, TheDocumentedPictureIsTheProgramsOwn) {
  TempDir dir;
  ASSERT_EQ(
      run_plot({(source_dir() / "examples" / "six_points.txt").string(), "six.svg"}, dir.path()).exit_status,
      0);
  // Compared byte for byte, so any change to the drawing, even in spacing or number format, means
  // the documented files have to be redrawn.
  EXPECT_EQ(read_file(dir / "six.svg"), read_file(source_dir() / "docs" / "six_points.svg"))
      << "redraw docs/six_points.svg and docs/six_points.png (rsvg-convert -o six_points.png six_points.svg)";
}

// A coordinate as a point file holds it: no exponent, enough decimals for the smallest magnitudes.
std::string plain(double v) {
  // The longest output fits the buffer: the largest double has 309 digits before the point, which
  // with sign, point and 6 decimals makes 317 characters, and the small form takes at most 343.
  // For 1e-300 the first non-zero digit is at decimal 300, so 340 decimals leave 40 more places
  // after it.
  char buffer[720];
  std::snprintf(buffer, sizeof buffer, "%.*f", std::fabs(v) < 1 ? 340 : 6, v);
  return buffer;
}

// A point file of `count` points around (`offset`, `offset`), spread by `scale`.
std::string point_file(int count, double scale, double offset) {
  std::string text;
  // The remainders scatter the points without a random source, so each run gets the same file.
  // With scale 1 and offset 0, i = 1 gives (919 - 500) / 500 = 0.838 and (44 - 498) / 500 =
  // -0.908. x repeats after 1000 points and y after 997, so the pairs do not repeat within 3500.
  // The products stay within int for i up to 20505.
  for (int i = 0; i < count; ++i) {
    text += plain(offset + scale * ((i * 7919) % 1000 - 500) / 500.0) + " " +
            plain(offset + scale * ((i * 104729) % 997 - 498) / 500.0) + "\n";
  }
  return text;
}

// The size of a PNG image from its header, or 0 x 0 when the bytes are no PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
  // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type, then
  // width at 16 and height at 20.
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  const auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    // The cast matters where char is signed: the height 910 is stored as 03 8E, and 8E would
    // otherwise widen to a negative number and set all the upper bits. With it, 3 * 256 + 142 =
    // 910.
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

TEST(Plot, EveryCountAndMagnitudeGivesAPictureThatRenders) {
  struct Case {
    const char* name;
    int count;
    double scale;
    double offset;
  };
  const Case cases[] = {
      {"one point", 1, 1, 5},
      {"two points", 2, 1, 0},
      {"six points near 1e-300", 6, 1e-300, 2e-300},
      {"twelve points spread to 1e300", 12, 1e300, 0},
      {"a unit square at 1e15", 40, 1, 1e15},
      {"3500 points", 3500, 100, -30},
  };
  const std::string rsvg = find_program("rsvg-convert");
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    write_file(dir / "points.txt", point_file(row.count, row.scale, row.offset));
    const auto plotted = run_plot({"points.txt", "picture.svg"}, dir.path());
    ASSERT_EQ(plotted.exit_status, 0) << plotted.err;
    const Svg svg(dir / "picture.svg");
    if (!svg.available()) GTEST_SKIP() << "no xmllint (Debian: libxml2-utils) to read the picture with";
    ASSERT_EQ(svg.parse_errors(), "");
    EXPECT_EQ(svg.count("//*[@id='points']/*"), row.count);
    // The search needs at least three points; with one or two the picture has marks but no circle
    // element.
    EXPECT_EQ(svg.count("//*[@id='circle']"), row.count >= 3 ? 1 : 0);
    // Without the renderer the loop goes on, so the XML checks still cover every row, and the skip
    // is reported only after the loop.
    if (rsvg.empty()) continue;
    const auto rendered = run_process(rsvg, {"-o", "picture.png", "picture.svg"}, dir.path());
    EXPECT_EQ(rendered.exit_status, 0) << rendered.err;
    EXPECT_EQ(rendered.err, "");
    // The page size is fixed, so the same 800 x 910 is expected whatever the count or magnitude of
    // the points.
    EXPECT_EQ(png_size(read_file(dir / "picture.png")), (std::pair<std::uint32_t, std::uint32_t>{800, 910}));
  }
  if (rsvg.empty()) GTEST_SKIP() << "no rsvg-convert (Debian: librsvg2-bin) to render the pictures with";
}

TEST(Plot, BadInputIsToldAsByTheResultProgramAndLeavesNoPicture) {
  struct Case {
    const char* name;
    std::string input;  // the point file's bytes
    std::vector<std::string> args;
    int exit_status;
    bool written;  // the run ends with a picture (and a result file)
    // Only the last row sets this. There the picture is the point file under another spelling, and
    // the shared name must end in .svg to get past the check on the picture's name.
    const char* points_name = "points.txt";
  };
  std::string many;
  // One line more than the limit of 3500. The run still succeeds and writes a picture, but it must
  // say something on the error output.
  for (int i = 0; i < 3501; ++i) many += std::to_string(i % 7) + " " + std::to_string(i % 5) + "\n";
  // The NUL row passes its length, 12 + 1 + 5 = 18 bytes, because a string built from the bare
  // literal would end at the NUL.
  const Case cases[] = {
      {"no parameter", "0 0\n", {}, 2, false},
      {"three parameters", "0 0\n", {"points.txt", "out.svg", "more"}, 2, false},
      {"a missing point file", "", {"missing.txt", "out.svg"}, 1, false},
      {"a rejected line", "0 0\n2 0\n\n1;2\n", {"points.txt", "out.svg"}, 1, false},
      {"a coordinate beyond double",
       "1" + std::string(400, '0') + " 0\n0 0\n1 1\n",
       {"points.txt", "out.svg"},
       1,
       false},
      {"a folder that is not there", "0 0\n2 0\n1 2\n", {"points.txt", "none/out.svg"}, 1, false},
      {"more than 3500 lines", many, {"points.txt", "out.svg"}, 0, true},
      {"a NUL in the text", std::string("0 0\n2 0\n1 2\n\0rest\n", 18), {"points.txt", "out.svg"}, 0, true},
      {"a line past the bound",
       std::string("0 0\n").append((1 << 20) + 1, '0').append("\n"),
       {"points.txt", "out.svg"},
       1,
       false},
      {"the point file as the picture",
       "0 0\n2 0\n1 2\n",
       {"points.svg", "./points.svg"},
       1,
       false,
       "points.svg"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TempDir result_dir;
    TempDir plot_dir;
    // Each program gets its own folder, since both receive the same arguments and would write the
    // same out.svg. The file holds "old" beforehand, so a failed run can be seen to leave it
    // untouched.
    for (const TempDir* dir : {&result_dir, &plot_dir}) {
      write_file(*dir / row.points_name, row.input);
      write_file(*dir / "out.svg", "old");
    }
    const auto result = run_zirkona(row.args, result_dir.path());
    const auto plotted = run_plot(row.args, plot_dir.path());
    EXPECT_EQ(plotted.exit_status, row.exit_status) << plotted.err;
    EXPECT_EQ(plotted.exit_status, result.exit_status);
    EXPECT_NE(plotted.err, "");
    // The runs differ in program name and folder, so both are handed to told() and the remaining
    // message has to be the same.
    EXPECT_EQ(told(plotted.err, "zirkona-plot", plot_dir.path()),
              told(result.err, "zirkona", result_dir.path()));
    if (row.exit_status == 2) {
      EXPECT_NE(plotted.err.find("\nusage: zirkona-plot POINTS PICTURE.svg (zirkona "), std::string::npos);
    }
    const std::string picture = read_file(plot_dir / "out.svg");
    if (row.written) {
      // rfind with position 0 looks only at the start of the text, so this is a prefix test.
      EXPECT_EQ(picture.rfind("<?xml", 0), 0u);
    } else {
      EXPECT_EQ(picture, "old");
    }
    // The exact set of names also shows that no temporary file stays behind, after success or
    // failure. The check below matters most for the row whose picture is the point file itself.
    EXPECT_EQ(names_in(plot_dir.path()), (std::set<std::string>{row.points_name, "out.svg"}));
    EXPECT_EQ(read_file(plot_dir / row.points_name), row.input);
  }
}

TEST(Plot, APictureNameThatDoesNotEndInSvgIsRefusedBeforeAnythingIsRead) {
  struct Case {
    const char* name;
    bool refused;
  };
  // The ending is matched without regard to case and needs its full stop, so "svg" is refused,
  // while "sub/.svg" passes with nothing before the ending.
  const Case cases[] = {
      {"picture.png", true},  {"picture", true},      {"svg", true},          {"picture.svg.txt", true},
      {"picture.svgz", true}, {"picture.svg", false}, {"PICTURE.SVG", false}, {"sub/.svg", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // The folder must exist, or "sub/.svg" would fail for want of a folder and say nothing about
    // the name rule.
    fs::create_directory(dir / "sub");
    write_file(dir / "points.txt", "0 0\n2 0\n1 2\n");
    const auto plotted = run_plot({"points.txt", row.name}, dir.path());
    if (!row.refused) {
      EXPECT_EQ(plotted.exit_status, 0) << plotted.err;
      EXPECT_EQ(read_file(dir / row.name).rfind("<?xml", 0), 0u);
      continue;
    }
    // Status 1, not 2: the number of parameters is right, so no usage text is expected in the
    // message below.
    EXPECT_EQ(plotted.exit_status, 1);
    EXPECT_EQ(plotted.err,
              std::string("zirkona-plot: The picture's name ") + row.name +
                  " does not end in .svg; the picture is SVG, so nothing was read or written.\n");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"points.txt", "sub"}));
  }
  // Refused before the point file is opened: a missing one is not told.
  TempDir dir;
  const auto plotted = run_plot({"missing.txt", "picture.png"}, dir.path());
  EXPECT_EQ(plotted.exit_status, 1);
  EXPECT_EQ(plotted.err.find("missing.txt"), std::string::npos) << plotted.err;
}

}  // namespace
}  // namespace zirkona::testing
