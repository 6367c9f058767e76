// The picture program's entry.
#include "platform/entry.h"
#include "plot/plot_form.h"

int main(int argc, char** argv) { return zirkona::run_entry(argc, argv, zirkona::run_plot); }
