// The result file's text: ten lines, CR LF each.
#pragma once

#include <string>

#include "base/types.h"

namespace zirkona {

// Fixed-point text of `v` with precision 17 and 3 decimals and a full stop.
std::string format_fixed(double v);

// The bytes of the result file: ten lines, each ended by CR LF, the numbers with a full stop
// whatever the regional settings, so that other programs can read them back.
std::string result_text(const ResultRecord& result);

}  // namespace zirkona
