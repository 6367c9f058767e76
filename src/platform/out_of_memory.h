// Memory running out anywhere in a program: told, never an abort.
#pragma once

namespace zirkona {

// The first step of main: when memory runs out, the first time a reserve set aside here is given
// back so that the failure can unwind to the error box; if it runs out again with nothing left to
// give (or the reserve could not even be had), "Zu wenig Arbeitsspeicher." is shown without
// allocating and the program ends with exit status 1 at once. Never an abort.
void prepare_for_out_of_memory(const char* program_path) noexcept;

}  // namespace zirkona
