#include "input/reader.h"

namespace zirkona {

// Provisional.
LoadedLines load_lines(ByteSource&, std::size_t) { return {}; }
LoadedLines decode_lines(std::string_view) { return {}; }
void replace_commas(std::vector<std::string>&) {}
std::string line_cap_message() { return "System error - max. 3500 Punkte werden berücksichtigt."; }
std::string nul_message(std::int64_t) { return {}; }

}  // namespace zirkona
