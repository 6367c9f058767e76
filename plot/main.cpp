// The picture program's entry: the platform this build was made for, and the one run.
#include "platform/platform.h"
#include "plot/plot_form.h"

int main(int argc, char** argv) {
  const auto platform = zirkona::make_platform(argc, argv);
  return zirkona::run_plot(*platform);
}
