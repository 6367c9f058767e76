// The desktop program under a private X server: its main window as the server has it, its boxes
// and their keys, the window left open after an error, and the result files and exit statuses,
// which must be those of the console program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/background.h"
#include "support/process.h"
#include "support/x11.h"

namespace zirkona::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTrianglePoints = "0 0\n2 0\n1 2\n";
const std::string kTriangleFile =
    "1.000\r\n0.750\r\n1.250\r\n3\r\n0.000\r\n0.000\r\n1.000\r\n2.000\r\n2.000\r\n0.000\r\n";
const std::string kZeroFile =
    "0.000\r\n0.000\r\n0.000\r\n0\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n";
constexpr const char* kWrongParameters =
    "Das Programm erwartet die Parameter Eingabedateiname und Ausgabedateiname.";
constexpr Rgb kButtonFace{240, 240, 240};

std::string window_binary() { return ZIRKONA_WINDOW_BINARY; }

// The title that the program file's name gives: "zirkona" for "zirkona.window".
std::string program_title() {
  const std::string name = fs::path(window_binary()).filename().string();
  return name.substr(0, name.find('.'));
}

// The strong red of the error icon, which nothing else in a box has.
bool shows_error_red(const std::vector<Rgb>& colours) {
  return std::any_of(colours.begin(), colours.end(),
                     [](const Rgb& c) { return c.red > 160 && c.green < 80 && c.blue < 80; });
}

// Black text, which a box shows once it is drawn.
bool shows_text(const std::vector<Rgb>& colours) {
  return std::any_of(colours.begin(), colours.end(),
                     [](const Rgb& c) { return c.red < 60 && c.green < 60 && c.blue < 60; });
}

// Points for more lines than the cap keeps.
std::string points_beyond_the_cap() {
  std::string text;
  for (int i = 0; i < 3501; ++i) text += std::to_string(i % 71) + " " + std::to_string((i * i) % 97) + "\n";
  return text;
}

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!screen_.unavailable_reason().empty()) GTEST_SKIP() << screen_.unavailable_reason();
    client_.emplace(screen_);
    ASSERT_TRUE(client_->connected()) << "cannot connect to " << screen_.display();
  }

  XClient& x() { return *client_; }

  void start(const std::vector<std::string>& args, const std::string& program = window_binary()) {
    program_.emplace(program, args, dir_.path(), desktop_environment(screen_));
  }
  BackgroundProcess& program() { return *program_; }

  // The program's main window: its window without box text.
  std::optional<XWindow> main_window() {
    for (const XWindow window : x().windows_of(program_->pid())) {
      if (!x().text_property(window, "_ZIRKONA_BOX_TEXT")) return window;
    }
    return std::nullopt;
  }

  std::optional<XWindow> box() {
    for (const XWindow window : x().windows_of(program_->pid())) {
      if (x().text_property(window, "_ZIRKONA_BOX_TEXT")) return window;
    }
    return std::nullopt;
  }

  // Waits for the next box, described for tests (its OK button's place is set last); fails the
  // test when the program ends or time runs out first.
  XWindow wait_for_box() {
    std::optional<XWindow> found;
    const bool appeared = x().wait_until([&] {
      found = box();
      if (found && x().cardinals(*found, "_ZIRKONA_BOX_OK").size() != 4) found.reset();
      return found.has_value() || !program_->running();
    });
    EXPECT_TRUE(appeared && found) << "no box appeared";
    return found.value_or(0);
  }

  std::string box_text(XWindow window) { return x().text_property(window, "_ZIRKONA_BOX_TEXT").value_or(""); }

  // The texts of every box the program shows until it ends, each confirmed with Return.
  std::vector<std::string> confirm_boxes_until_exit() {
    std::vector<std::string> texts;
    std::vector<XWindow> seen;
    for (;;) {
      std::optional<XWindow> current;
      const bool changed = x().wait_until([&] {
        current = box();
        return (current && std::find(seen.begin(), seen.end(), *current) == seen.end()) ||
               !program_->running();
      });
      if (!changed || !current) return texts;
      seen.push_back(*current);
      texts.push_back(box_text(*current));
      EXPECT_TRUE(press_key(screen_, *current, "Return"));
    }
  }

  ProcessResult finish() {
    auto result = program_->wait_for_exit(60);
    EXPECT_TRUE(result.has_value()) << "the program did not end";
    return result.value_or(ProcessResult{});
  }

  // What the console program writes for the same input, for comparison.
  std::string console_result(const std::string& input) {
    TempDir other;
    fs::copy_file(dir_ / input, other / input);
    run_zirkona({input, "out.txt"}, other.path());
    return read_file(other / "out.txt");
  }

  VirtualScreen screen_;
  std::optional<XClient> client_;
  TempDir dir_;
  std::optional<BackgroundProcess> program_;
};

// --- The main window ---

TEST_F(Desktop, TheMainWindowHasItsSettingsOnTheServerWhileTheRunWaitsForInput) {
  // A pipe as input holds the run inside the first activation, with the window on the screen.
  ASSERT_EQ(::mkfifo((dir_ / "in.fifo").c_str(), 0600), 0);
  start({"in.fifo", "out.txt"});
  std::optional<XWindow> window;
  ASSERT_TRUE(x().wait_until([&] { return (window = main_window()).has_value(); }));

  EXPECT_EQ(x().caption(*window), "Zirkona");
  EXPECT_EQ(x().text_property(*window, "WM_ICON_NAME"), program_title()) << "the taskbar shows the title";
  EXPECT_EQ(x().geometry(*window),
            (Rectangle{(VirtualScreen::kWidth - 323) / 2, (VirtualScreen::kHeight - 169) / 2, 323, 169}));
  const SizeHints hints = x().size_hints(*window);
  EXPECT_TRUE(hints.position_given) << "a window manager must keep it centred";
  EXPECT_EQ(hints.max_width, 0) << "sizeable, and maximise is offered";
  EXPECT_LE(hints.min_width, 1);
  // The frame is the window manager's default: no restriction of its functions (minimise, maximise
  // among them) or decorations, if the hints are there at all.
  const auto motif = x().cardinals(*window, "_MOTIF_WM_HINTS");
  if (!motif.empty()) {
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_TRUE((motif[0] & 1) == 0 || motif[1] == 1) << "functions restricted";
    EXPECT_TRUE((motif[0] & 2) == 0 || motif[2] == 1) << "decorations restricted";
  }
  // Painted in the button face before the run went on, corners and middle alike.
  EXPECT_TRUE(x().wait_until([&] { return x().pixel(*window, 161, 84) == kButtonFace; }));
  EXPECT_EQ(x().pixel(*window, 0, 0), kButtonFace);
  EXPECT_EQ(x().pixel(*window, 322, 168), kButtonFace);
  EXPECT_TRUE(program().running());

  // Feeding the input lets the run finish and close the window by itself.
  int fifo = -1;
  ASSERT_TRUE(x().wait_until([&] {
    return (fifo = ::open((dir_ / "in.fifo").c_str(), O_WRONLY | O_NONBLOCK)) >= 0;
  })) << "the run never opened its input";
  ASSERT_EQ(::write(fifo, kTrianglePoints, 12), 12);
  ::close(fifo);
  const auto result = finish();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(dir_ / "out.txt"), kTriangleFile);
  EXPECT_TRUE(x().windows_of(program().pid()).empty());
}

TEST_F(Desktop, ATypicalFileRunsWithoutABoxAndTheWindowClosesByItself) {
  write_file(dir_ / "in.txt", kTrianglePoints);
  start({"in.txt", "out.txt"});
  const auto boxes = confirm_boxes_until_exit();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const auto result = finish();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(dir_ / "out.txt"), kTriangleFile);
}

// --- The boxes ---

TEST_F(Desktop, ARejectedLineShowsItsThreeLinesAsTheyStandThenTheZeroFile) {
  write_file(dir_ / "in.txt", "0 0\n1@&%;2\n2 0\n");
  start({"in.txt", "out.txt"});
  const XWindow shown = wait_for_box();
  EXPECT_EQ(x().caption(shown), program_title());
  // A dialog of the main window, of one size.
  const std::optional<XWindow> main = main_window();
  ASSERT_TRUE(main.has_value());
  EXPECT_EQ(x().cardinals(shown, "WM_TRANSIENT_FOR"), std::vector<long>{static_cast<long>(*main)});
  EXPECT_EQ(x().atom_names(shown, "_NET_WM_WINDOW_TYPE"),
            std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
  const SizeHints hints = x().size_hints(shown);
  EXPECT_EQ(hints.min_width, x().geometry(shown).width);
  EXPECT_EQ(hints.max_width, hints.min_width);
  EXPECT_EQ(hints.min_height, x().geometry(shown).height);
  EXPECT_EQ(hints.max_height, hints.min_height);
  std::vector<Rgb> colours;
  ASSERT_TRUE(x().wait_until([&] {
    colours = x().pixels(shown, {0, 0, x().geometry(shown).width, x().geometry(shown).height});
    return shows_text(colours);
  })) << "the box was never drawn";
  EXPECT_FALSE(shows_error_red(colours)) << "a message box has no error icon";
  EXPECT_EQ(confirm_boxes_until_exit(),
            (std::vector<std::string>{"Invalid character @ in line 2\n1@&%;2\nCorrect and try again"}))
      << "one box, confirmed once, and no second run";
  const auto result = finish();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(read_file(dir_ / "out.txt"), kZeroFile);
}

TEST_F(Desktop, TheCapBoxComesFirstAndTheRunGoesOnOnceWithTheConsoleProgramsResult) {
  write_file(dir_ / "in.txt", points_beyond_the_cap());
  start({"in.txt", "out.txt"});
  EXPECT_EQ(confirm_boxes_until_exit(),
            (std::vector<std::string>{"System error - max. 3500 Punkte werden berücksichtigt."}));
  const auto result = finish();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(dir_ / "out.txt"), console_result("in.txt"));
}

TEST_F(Desktop, AHugeRejectedLineGivesABoxThatFitsOnTheScreenWithTheTextCut) {
  // Just under the bound of a line, past which the run ends before the parser sees the line.
  write_file(dir_ / "in.txt", "0 0\n1 x" + std::string(1'000'000, 'y') + "\n");
  start({"in.txt", "out.txt"});
  const XWindow shown = wait_for_box();
  const Rectangle area = x().geometry(shown);
  EXPECT_GE(area.x, 0);
  EXPECT_GE(area.y, 0);
  EXPECT_LE(area.x + area.width, VirtualScreen::kWidth);
  EXPECT_LE(area.y + area.height, VirtualScreen::kHeight);
  const std::string text = box_text(shown);
  EXPECT_EQ(text.substr(0, text.find('\n')), "Invalid character x in line 2");
  EXPECT_EQ(text.substr(text.size() - 4), "y\u2026") << "the cut is shown";
  const auto ok = x().cardinals(shown, "_ZIRKONA_BOX_OK");
  ASSERT_EQ(ok.size(), 4u);
  EXPECT_LE(ok[1] + ok[3], area.height) << "the OK button stays inside the box";
  EXPECT_TRUE(press_key(screen_, shown, "Return"));
  EXPECT_EQ(finish().exit_status, 1);
  EXPECT_EQ(read_file(dir_ / "out.txt"), kZeroFile);
}

// Every way a person confirms a box ends it alike; the parameter-count box, then the program ends
// with exit 2 and no file.
TEST_F(Desktop, ReturnEscapeAClickAndTheCloseButtonConfirmTheParameterCountBox) {
  const char* const kWays[] = {"Return", "Escape", "click", "close button"};
  for (const std::string way : kWays) {
    SCOPED_TRACE(way);
    start({"only-one"});
    const XWindow shown = wait_for_box();
    ASSERT_NE(shown, 0u);
    EXPECT_EQ(box_text(shown), kWrongParameters);
    if (way == "click") {
      const auto ok = x().cardinals(shown, "_ZIRKONA_BOX_OK");
      ASSERT_EQ(ok.size(), 4u);
      EXPECT_TRUE(
          click(screen_, shown, static_cast<int>(ok[0] + ok[2] / 2), static_cast<int>(ok[1] + ok[3] / 2)));
    } else if (way == "close button") {
      x().request_close(shown);
    } else {
      EXPECT_TRUE(press_key(screen_, shown, way));
    }
    const auto result = finish();
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(names_in(dir_.path()).empty());
  }
}

TEST_F(Desktop, TheBoxCaptionIsTheTitleOfTheProgramFileName) {
  fs::copy_file(window_binary(), dir_ / "Points.V2.bin");
  start({}, (dir_ / "Points.V2.bin").string());
  const XWindow shown = wait_for_box();
  EXPECT_EQ(x().caption(shown), "Points");
  EXPECT_TRUE(press_key(screen_, shown, "Return"));
  EXPECT_EQ(finish().exit_status, 2);
}

// --- The error box ---

TEST_F(Desktop, AMissingInputShowsTheErrorBoxAndTheWindowStaysOpenUntilClosed) {
  start({"missing.txt", "out.txt"});
  const XWindow shown = wait_for_box();
  const std::string full_path = fs::canonical(dir_.path()).string() + "/missing.txt";
  EXPECT_EQ(box_text(shown),
            "Datei " + full_path + " kann nicht geöffnet werden. No such file or directory.");
  EXPECT_EQ(x().caption(shown), program_title());
  EXPECT_TRUE(x().wait_until([&] {
    return shows_error_red(x().pixels(shown, {0, 0, x().geometry(shown).width, x().geometry(shown).height}));
  })) << "the error box shows its icon";
  // The box is modal: the main window does not close under it. The request reaches the program
  // before the key does, both being queued by the server in this order.
  const auto window_under_box = main_window();
  ASSERT_TRUE(window_under_box.has_value());
  x().request_close(*window_under_box);
  EXPECT_TRUE(press_key(screen_, shown, "Return"));

  // Idle: the box is gone, the main window stays, nothing is written.
  ASSERT_TRUE(x().wait_until([&] { return !box().has_value(); }));
  const auto window = main_window();
  ASSERT_TRUE(window.has_value()) << "the main window must stay open";
  EXPECT_TRUE(program().running());
  EXPECT_TRUE(names_in(dir_.path()).empty());

  x().request_close(*window);
  const auto result = finish();
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(names_in(dir_.path()).empty());
}

// --- The boxes in a window manager's frames ---

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class FramedDesktop : public Desktop {
 protected:
  void SetUp() override {
    Desktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    manager_.emplace(screen_);
    if (find_program("fluxbox").empty()) GTEST_SKIP() << manager_->unavailable_reason();
    ASSERT_EQ(manager_->unavailable_reason(), "");
  }

  // What the window manager offers for a window, once it has taken it on.
  std::vector<std::string> offered(XWindow window) {
    std::vector<std::string> actions;
    EXPECT_TRUE(x().wait_until([&] {
      return !(actions = x().atom_names(window, "_NET_WM_ALLOWED_ACTIONS")).empty();
    })) << "the window manager never took the window on";
    return actions;
  }

  std::optional<WindowManager> manager_;
};

// A box is a dialog of the main window's, which the window manager frames with a caption and offers
// to move and close, nothing else; the main window it leaves as sizeable as any.
TEST_F(FramedDesktop, TheWindowManagerOffersToMoveAndCloseABoxButNotToMinimiseMaximiseOrResizeIt) {
  struct Case {
    const char* name;
    const char* input;  // nothing: no input file
  };
  const Case kCases[] = {{"message box", "0 0\n1@&%;2\n"}, {"error box", nullptr}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "in.txt");
    if (c.input != nullptr) write_file(dir_ / "in.txt", c.input);
    start({"in.txt", "out.txt"});
    const XWindow shown = wait_for_box();
    ASSERT_NE(shown, 0u);
    const std::optional<XWindow> main = main_window();
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(x().cardinals(shown, "WM_TRANSIENT_FOR"), std::vector<long>{static_cast<long>(*main)});

    const std::vector<std::string> actions = offered(shown);
    for (const char* kept : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"})
      EXPECT_TRUE(has(actions, kept)) << kept;
    for (const char* refused :
         {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
          "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN"}) {
      EXPECT_FALSE(has(actions, refused)) << refused;
    }
    // Framed, with a title bar for the caption.
    const std::vector<long> frame = x().cardinals(shown, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_GE(frame[2], 10) << "no title bar";
    EXPECT_EQ(x().caption(shown), program_title());

    const std::vector<std::string> main_actions = offered(*main);
    for (const char* kept :
         {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_RESIZE"}) {
      EXPECT_TRUE(has(main_actions, kept)) << "the main window lost " << kept;
    }

    EXPECT_TRUE(press_key(screen_, shown, "Return"));
    if (c.input == nullptr) {
      // The error box leaves the main window open.
      ASSERT_TRUE(x().wait_until([&] { return !box().has_value(); }));
      x().request_close(*main);
    }
    EXPECT_EQ(finish().exit_status, 1);
  }
}

TEST(DesktopWithoutDisplay, TheProgramSaysSoAndEndsWithExitOne) {
  TempDir dir;
  write_file(dir / "in.txt", kTrianglePoints);
  const auto result = run_process(window_binary(), {"in.txt", "out.txt"}, dir.path(), {"DISPLAY="});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(
      result.err,
      program_title() +
          ": cannot open the X display (DISPLAY is not set); the console program zirkona needs none.\n");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"in.txt"}));
}

}  // namespace
}  // namespace zirkona::testing
