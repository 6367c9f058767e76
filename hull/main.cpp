// The hull program's entry.
#include "hull/hull_form.h"
#include "platform/entry.h"

int main(int argc, char** argv) { return zirkona::run_entry(argc, argv, zirkona::run_hull); }
