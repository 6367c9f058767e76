// The program's entry: wires the console to the one processing run.
#include "main/form.h"
#include "main/main_unit.h"
#include "platform/application.h"
#include "platform/console/console_platform.h"

int main(int argc, char** argv) {
  using namespace zirkona;
  ConsolePlatform platform(argc > 0 ? argv[0] : "zirkona");
  const CommandLine command_line(argc, argv);
  MainUnit unit;
  TForm1 form(platform, command_line, unit);
  Application application(platform);
  if (!application.Run(form)) unit.outcome = RunOutcome::Failed;
  return exit_status(unit.outcome);
}
