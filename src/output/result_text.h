// The result file's text: ten lines, CR LF each.
#pragma once

#include <string>

#include "base/types.h"

namespace zirkona {

// Fixed-point text of `v` with precision 17 and 3 decimals, UTF-8, with `decimal_separator`.
std::string format_fixed(double v, char32_t decimal_separator);

// The bytes of the result file, in the ANSI code page: each line converted, every ',' replaced by
// '.', ended by CR LF.
std::string result_text(const ResultRecord& result, char32_t decimal_separator);

}  // namespace zirkona
