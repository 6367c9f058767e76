// The program's entry: the platform this build was made for, and the one processing run.
#include "main/form.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const auto platform = zirkona::make_platform(argc, argv);
  return zirkona::run_program(*platform);
}
