#include "input/parser.h"

namespace zirkona {

// Provisional.
bool parse_points(std::vector<std::string>&, std::vector<TRealPoint>&, std::int64_t& nbrpoints, std::string&) {
  nbrpoints = 0;
  return true;
}

}  // namespace zirkona
