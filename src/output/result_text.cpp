#include "output/result_text.h"

namespace zirkona {

// Provisional.
std::string format_fixed(double, char32_t) { return "0.000"; }
std::string result_text(const ResultRecord&, char32_t) { return {}; }

}  // namespace zirkona
