// The picture program's entry: wires the console to its one run.
#include "platform/application.h"
#include "platform/console/console_platform.h"
#include "plot/plot_form.h"

int main(int argc, char** argv) {
  using namespace zirkona;
  ConsolePlatform platform(argc > 0 ? argv[0] : "zirkona-plot");
  const CommandLine command_line(argc, argv);
  PlotForm form(platform, command_line);
  Application application(platform);
  const bool returned = application.Run(form);
  return exit_status(returned ? form.outcome() : RunOutcome::Failed);
}
