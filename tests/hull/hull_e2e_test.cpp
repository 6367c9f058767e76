// Whole runs of the hull program: the circle of a file beyond the cap, and the result program's
// rules, messages and exit status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hull/convex_hull.h"
#include "solver/exact_circle.h"
#include "solver/exact_inside.h"
#include "solver/search.h"
#include "support/process.h"

namespace zirkona::testing {
namespace {

namespace fs = std::filesystem;

ProcessResult run_hull(const std::vector<std::string>& args, const fs::path& cwd) {
  return run_built_program(ZIRKONA_HULL_BINARY, args, cwd);
}

// The ten lines of a result file, without their CR LF.
std::vector<std::string> result_lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.size() - 1));
  return lines;
}

TEST(HullRun, TheHullOfTenThousandPointsGivesTheCircleOfAllOfThem) {
  // Survey-like coordinates with millimetres, the cloud denser at its centre.
  std::mt19937_64 random(2026);
  std::normal_distribution<double> offset(0, 300);
  std::vector<TRealPoint> points;
  std::string file;
  for (int i = 0; i < 10000; ++i) {
    const auto x = static_cast<std::int64_t>(std::llround((500000 + offset(random)) * 1000));
    const auto y = static_cast<std::int64_t>(std::llround((5400000 + offset(random)) * 1000));
    const std::string line = std::to_string(x / 1000) + "." + std::to_string(1000 + x % 1000).substr(1) +
                             " " + std::to_string(y / 1000) + "." + std::to_string(1000 + y % 1000).substr(1);
    file += line + (i % 10 == 9 ? "\n\n" : "\n");  // blank lines too
    points.push_back(TRealPoint{std::stod(line), std::stod(line.substr(line.find(' ') + 1))});
  }
  TempDir dir;
  write_file(dir / "big.txt", file);
  const auto hulled = run_hull({"big.txt", "hull.txt"}, dir.path());
  ASSERT_EQ(hulled.exit_status, 0) << hulled.err;
  EXPECT_EQ(hulled.err, "");
  const auto circled = run_zirkona({"hull.txt", "result.txt"}, dir.path());
  ASSERT_EQ(circled.exit_status, 0) << circled.err;
  EXPECT_EQ(circled.err, "");

  // The circle as written: within the printing's half unit of the exact smallest circle of all
  // 10,000 points, and line 4 counts the hull's corners.
  const ExactCircle exact = exact_enclosing_circle(points);
  const std::vector<std::string> lines = result_lines(dir / "result.txt");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_NEAR(std::stod(lines[0]), exact.circle.center.x, 0.0005 + 1e-9);
  EXPECT_NEAR(std::stod(lines[1]), exact.circle.center.y, 0.0005 + 1e-9);
  EXPECT_NEAR(std::stod(lines[2]), exact.circle.radius, 0.0005 + 1e-9);
  const std::vector<TRealPoint> hull = hull_file_points(points);
  EXPECT_EQ(lines[3], std::to_string(hull.size()));
  EXPECT_LT(hull.size(), 100u);

  // The file is that hull: corners that turn counterclockwise, and every point inside each edge.
  std::vector<TRealPoint> written;
  std::istringstream corners(read_file(dir / "hull.txt"));
  for (double x = 0, y = 0; corners >> x >> y;) written.push_back(TRealPoint{x, y});
  ASSERT_EQ(written.size(), hull.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    const TRealPoint& a = written[i];
    const TRealPoint& b = written[(i + 1) % written.size()];
    EXPECT_EQ(exact_orientation(a, b, written[(i + 2) % written.size()]), 1) << i;
    for (const TRealPoint& p : points) ASSERT_GE(exact_orientation(a, b, p), 0) << i;
  }

  // The circle the search finds on the hull holds every one of the points, exactly, within the
  // search's margin of 1e-6.
  ResultRecord result;
  drawshape(hull, result);
  const TCircle& circle = result.resultcircle;
  for (const TRealPoint& p : points) ASSERT_TRUE(exactly_within(p, circle, 1e-6 / circle.radius));
  EXPECT_NEAR(circle.radius, exact.circle.radius, 1e-6);
}

TEST(HullRun, BadInputIsToldAsByTheResultProgramAndLeavesNoHull) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> args;
    int exit_status;
    const char* hull;  // the hull file written, or nullptr: the old file stays
  };
  const Case cases[] = {
      {"no parameter", "0 0\n", {}, 2, nullptr},
      {"three parameters", "0 0\n", {"points.txt", "out", "more"}, 2, nullptr},
      {"a missing point file", "", {"missing.txt", "out"}, 1, nullptr},
      {"a rejected line after a blank one", "0 0\n2 0\n\n1;2\n", {"points.txt", "out"}, 1, nullptr},
      {"a coordinate beyond double",
       std::string("1").append(400, '0').append(" 0\n0 0\n1 1\n"),
       {"points.txt", "out"},
       1,
       nullptr},
      {"a folder that is not there", "0 0\n2 0\n1 2\n", {"points.txt", "none/out"}, 1, nullptr},
      {"a NUL in the text",
       std::string("0 0\n2 0\n1 2\n\0rest\n", 18),
       {"points.txt", "out"},
       0,
       "0 0\n2 0\n1 2\n"},
      {"a line past the bound",
       std::string("0 0\n").append((1 << 20) + 1, '0').append("\n"),
       {"points.txt", "out"},
       1,
       nullptr},
      {"the point file as the hull", "0 0\n2 0\n1 2\n", {"points.txt", "./points.txt"}, 1, nullptr},
      {"an empty file", "", {"points.txt", "out"}, 0, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TempDir result_dir;
    TempDir hull_dir;
    for (const TempDir* dir : {&result_dir, &hull_dir}) {
      write_file(*dir / "points.txt", row.input);
      write_file(*dir / "out", "old");
    }
    const auto result = run_zirkona(row.args, result_dir.path());
    const auto hulled = run_hull(row.args, hull_dir.path());
    EXPECT_EQ(hulled.exit_status, row.exit_status) << hulled.err;
    EXPECT_EQ(hulled.exit_status, result.exit_status);
    EXPECT_EQ(told(hulled.err, "zirkona-hull", hull_dir.path()),
              told(result.err, "zirkona", result_dir.path()));
    if (row.exit_status == 2) {
      EXPECT_NE(hulled.err.find("\nusage: zirkona-hull POINTS HULL (zirkona "), std::string::npos)
          << hulled.err;
    }
    EXPECT_EQ(read_file(hull_dir / "out"), row.hull != nullptr ? row.hull : "old");
    EXPECT_EQ(names_in(hull_dir.path()), (std::set<std::string>{"points.txt", "out"}));
    EXPECT_EQ(read_file(hull_dir / "points.txt"), row.input);
  }
}

TEST(HullRun, AHullBeyondTheCapIsWrittenWholeAndTold) {
  // Points on a parabola: every one is a corner.
  std::string file;
  for (int i = 0; i < 3600; ++i) file += std::to_string(i) + " " + std::to_string(i * i) + "\n";
  TempDir dir;
  write_file(dir / "points.txt", file);
  const auto hulled = run_hull({"points.txt", "hull.txt"}, dir.path());
  EXPECT_EQ(hulled.exit_status, 0);
  EXPECT_EQ(hulled.err,
            "zirkona-hull: The hull has 3600 points; zirkona reads only the first 3500 of them.\n");
  EXPECT_EQ(read_file(dir / "hull.txt"), file);
}

}  // namespace
}  // namespace zirkona::testing
