/*
 * Drives the form through whole runs against a fake platform whose files, messages and error boxes
 * live in memory. Most tests fill the fake's files, start a FormRun with the command-line
 * parameters, and then check what the platform and the unit recorded. They cover wrong parameter
 * counts, files that cannot be read or written, the number forms in the result file and the code
 * page used for reading and reporting.
 */
#include "main/form.h"

#include <gtest/gtest.h>

#include <array>

#include "support/fake_platform.h"

namespace zirkona {
namespace {

using testing::FakePlatform;

constexpr const char* kWrongParameters =
    "Das Programm erwartet die Parameter Eingabedateiname und Ausgabedateiname.";

struct FormRun {
  FakePlatform platform;
  MainUnit unit;
  // What Application::Run returned: false in the test where a missing input ends the handler
  // early, true where it reached its end.
  bool handler_returned = false;
  bool closed = false;

  void start(std::vector<std::string> parameters) {
    const CommandLine command_line(std::move(parameters));
    // The form lives only for this call, so its closed state is copied out below. The platform and
    // unit are members and can be inspected afterwards.
    TForm1 form(platform, command_line, unit);
    handler_returned = Application(platform).Run(form);
    closed = form.closed();
  }
};

TEST(FormActivate, AnyCountButTwoParametersIsReportedAndNothingIsTouched) {
  const std::vector<std::vector<std::string>> counts = {{}, {"in.txt"}, {"in.txt", "out.txt", "x"}};
  for (const auto& parameters : counts) {
    FormRun run;
    // A readable input is present, so only the parameter count can stop the run. A file count
    // still at 1 afterwards shows that no output was created.
    run.platform.files_by_name["in.txt"] = "0 0\n2 0\n1 2\n";
    run.start(parameters);
    EXPECT_TRUE(run.handler_returned);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(run.platform.messages, std::vector<std::string>{kWrongParameters});
    EXPECT_EQ(run.unit.outcome, RunOutcome::WrongParameters);
    EXPECT_EQ(exit_status(run.unit.outcome), 2);
    EXPECT_EQ(run.platform.files_by_name.size(), 1u) << parameters.size() << " parameters";
    EXPECT_TRUE(run.unit.infilename.empty());
  }
}

TEST(FormActivate, ResetsTheFormStateBeforeTheRun) {
  FakePlatform platform;
  platform.files_by_name["in.txt"] = "";
  MainUnit unit;
  const CommandLine command_line({"in.txt", "out.txt"});
  TForm1 form(platform, command_line, unit);
  // A stale count: the input is empty and adds no points, so a missing reset would show as 7.
  form.nbrpoints = 7;
  form.FormActivate(&form);
  EXPECT_EQ(form.nbrpoints, 0);
  EXPECT_GE(form.points.size(), 25u);
  EXPECT_EQ(unit.infilename, "in.txt");
  EXPECT_EQ(unit.outfilename, "out.txt");
  EXPECT_FALSE(unit.filelines.has_value());  // freed at the end of the run
  EXPECT_TRUE(form.closed());
}

TEST(LoadbtnClick, AMissingInputEndsTheRunInTheErrorBoxWithoutAResult) {
  FormRun run;
  run.platform.files_by_name["out.txt"] = "old result";
  // The output name is valid and already holds a result, which must survive because the run ends
  // before anything is written.
  run.start({"missing.txt", "out.txt"});
  EXPECT_FALSE(run.handler_returned);
  EXPECT_FALSE(run.closed);
  EXPECT_EQ(run.platform.error_boxes,
            std::vector<std::string>{
                "Datei /fake/missing.txt kann nicht geöffnet werden. No such file or directory."});
  EXPECT_EQ(run.platform.files_by_name["out.txt"], "old result");
}

TEST(LoadbtnClick, AResultFileThatCannotBeWrittenIsToldAndFailsTheRun) {
  FormRun run;
  run.platform.files_by_name["in.txt"] = "0 0\n2 0\n1 2\n";
  // The input is good, so the failure comes from creating the output in a folder that does not
  // exist. Unlike a missing input, it lets the handler return and the form close, yet the exit
  // status is 1.
  run.start({"in.txt", "missing/out.txt"});
  EXPECT_TRUE(run.handler_returned);
  EXPECT_TRUE(run.closed);  // the closing steps still ran
  EXPECT_EQ(run.platform.error_boxes,
            std::vector<std::string>{
                "Datei /fake/missing/out.txt kann nicht erstellt werden. No such file or directory."});
  EXPECT_EQ(exit_status(run.unit.outcome), 1);
}

// The triangle (0, 0), (2, 0), (1, 2) scaled by 10^17: the fixed and the exponent form, both with
// full stops, in the result file.
TEST(LoadbtnClick, LargeResultsTakeTheExponentForm) {
  FormRun run;
  run.platform.files_by_name["in.txt"] = "0 0\n200000000000000000 0\n100000000000000000 200000000000000000\n";
  run.start({"in.txt", "out.txt"});
  // The unscaled circle has centre (1, 0.75) and radius 1.25. Scaled, 7.5 * 10^16 has 17 integer
  // digits and stays fixed, while 10^17 and 1.25 * 10^17 have 18 and take the exponent form. The
  // count 3 and the three corners follow.
  EXPECT_EQ(run.platform.files_by_name["out.txt"],
            "1E017\r\n75000000000000000.000\r\n1.25E017\r\n3\r\n0.000\r\n0.000\r\n1E017\r\n2E017\r\n2E017\r\n"
            "0.000\r\n");
}

// A code page that differs from Windows-1252 where Windows-1251 does: byte C6 is Cyrillic Zhe.
CodePage cyrillic_page() {
  // Starts as a copy of Windows-1252 and changes one entry, so Æ, which held byte C6 there, no
  // longer has a byte in this page.
  std::array<char32_t, 256> characters{};
  for (unsigned byte = 0; byte < 256; ++byte) characters[byte] = CodePage::windows_1252().to_unicode(byte);
  characters[0xC6] = U'\u0416';
  return CodePage(characters);
}

TEST(LoadbtnClick, ReadsAndReportsLinesInTheSystemsCodePage) {
  // The first file has no byte order mark and its byte C6 is read through the page; the others
  // start with the UTF-8 mark. Messages are UTF-8 in each case, and a character without a place in
  // the page appears as "?". The mark is a separate literal because a hex escape takes in every
  // hex digit that follows, and the "3" would be one.
  const struct {
    const char* name;
    std::string file;
    const char* message;
  } cases[] = {
      {"ANSI byte C6", "1 2\n3 \xC6\n",
       "Invalid character \xD0\x96 in line 2\r3 \xD0\x96\rCorrect and try again"},
      {"UTF-8 Zhe",
       "\xEF\xBB\xBF"
       "3 \xD0\x96",
       "Invalid character \xD0\x96 in line 1\r3 \xD0\x96\rCorrect and try again"},
      {"UTF-8 AE, not in the page",
       "\xEF\xBB\xBF"
       "3 \xC3\x86",
       "Invalid character ? in line 1\r3 ?\rCorrect and try again"},
  };
  for (const auto& c : cases) {
    FormRun run;
    // Must be set before start, which performs the whole run.
    run.platform.page = cyrillic_page();
    run.platform.files_by_name["in.txt"] = c.file;
    run.start({"in.txt", "out.txt"});
    EXPECT_EQ(run.platform.messages, std::vector<std::string>{c.message}) << c.name;
  }
}

}  // namespace
}  // namespace zirkona
