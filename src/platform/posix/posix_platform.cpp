#include "platform/posix/posix_platform.h"

#include "base/text_rules.h"
#include "platform/posix/posix.h"

namespace zirkona {

PosixPlatform::PosixPlatform(int argc, const char* const* argv)
    : title_(application_title(argc > 0 ? argv[0] : "zirkona")), command_line_(argc, argv) {}

char32_t PosixPlatform::decimal_separator() const {
  if (!decimal_separator_) decimal_separator_ = read_decimal_separator();
  return *decimal_separator_;
}

}  // namespace zirkona
