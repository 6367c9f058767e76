#include "output/result_text.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zirkona {
namespace {

constexpr int kPrecision = 17;  // significant digits that may survive
constexpr int kDecimals = 3;
constexpr int kScaledDigits = 18;

// The significant digits of a positive finite value, most significant first, and the decimal
// exponent k: the value is close to 0.d1d2... x 10^k.
struct DecimalDigits {
  std::string digits;
  int k = 0;
};

// 18 significant digits of `magnitude` (> 0), the exact value rounded half to even. A tie at the
// 18th digit can never change the printed text: the decimal expansion of a double ends in 25 or
// 75, so rounding it there cannot move a digit across the 5 that the next rounding looks at.
DecimalDigits scaled_digits(double magnitude) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                          std::chars_format::scientific, kScaledDigits - 1);
  assert(error == std::errc() && "64 bytes hold any double in scientific form");
  // The form is d.ddddddddddddddddde[+-]xx.
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const auto e = text.find('e');
  DecimalDigits result;
  result.digits.reserve(kScaledDigits);
  for (const char c : text.substr(0, e)) {
    if (c != '.') result.digits += c;
  }
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  int scientific_exponent = 0;
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), scientific_exponent);
  result.k = scientific_exponent + 1;
  return result;
}

// Keeps n = min(k + 3, 17) digits, rounded half away from zero on the 18 digits, without trailing
// zeros. Empty when the value rounds to zero.
DecimalDigits kept_digits(DecimalDigits scaled) {
  const int n = std::min(scaled.k + kDecimals, kPrecision);
  if (n < 0) return {};
  std::string& digits = scaled.digits;
  const bool round_up = digits[static_cast<std::size_t>(n)] >= '5';
  digits.resize(static_cast<std::size_t>(n));
  if (round_up) {
    int i = n - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      // All kept digits were nines, or none was kept: the carry makes a new leading digit.
      digits.assign(1, '1');
      ++scaled.k;
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return scaled;
}

char digit_at(const std::string& digits, int index) {
  return index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(index)]
                                                               : '0';
}

constexpr const char* kZeroText = "0.000";

void append_line(std::string& file, std::string_view ascii) {
  file += ascii;
  file += "\r\n";
}

}  // namespace

std::string format_fixed(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  if (v == 0) return kZeroText;

  const DecimalDigits kept = kept_digits(scaled_digits(std::fabs(v)));
  if (kept.digits.empty()) return kZeroText;

  std::string text = v < 0 ? "-" : "";
  if (kept.k > kPrecision) {
    // 18 or more digits before the decimal point: d[.ddd]E with at least three exponent digits.
    text += kept.digits.front();
    if (kept.digits.size() > 1) {
      text += '.';
      text.append(kept.digits, 1);
    }
    std::string exponent = std::to_string(kept.k - 1);
    if (exponent.size() < 3) exponent.insert(0, 3 - exponent.size(), '0');
    return text + "E" + exponent;
  }
  if (kept.k <= 0) {
    text += '0';
  } else {
    for (int i = 0; i < kept.k; ++i) text += digit_at(kept.digits, i);
  }
  text += '.';
  for (int i = 0; i < kDecimals; ++i) text += digit_at(kept.digits, kept.k + i);
  return text;
}

std::string result_text(const ResultRecord& result) {
  // Plain ASCII: the same bytes in every ASCII-compatible code page.
  std::string file;
  const auto fixed = [&](double v) { append_line(file, format_fixed(v)); };
  fixed(result.resultcircle.center.x);
  fixed(result.resultcircle.center.y);
  fixed(result.resultcircle.radius);
  append_line(file, std::to_string(result.resultcount));
  for (const TRealPoint& point : result.resulttriangle) {
    fixed(point.x);
    fixed(point.y);
  }
  return file;
}

}  // namespace zirkona
