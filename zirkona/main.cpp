// The result program's entry.
#include "main/form.h"
#include "platform/entry.h"

int main(int argc, char** argv) { return zirkona::run_entry(argc, argv, zirkona::run_program); }
