#include "platform/console/console_platform.h"

#include "base/text_rules.h"
#include "platform/posix/posix.h"

namespace zirkona {

ConsolePlatform::ConsolePlatform(int argc, const char* const* argv) : PosixPlatform(argc, argv) {}

void ConsolePlatform::message_box(std::string_view text) { write_message_line(title(), text); }

std::unique_ptr<Platform> make_platform(int argc, char** argv) {
  return std::make_unique<ConsolePlatform>(argc, argv);
}

void show_out_of_memory(const char* program_path) noexcept { write_out_of_memory_line(program_path); }

}  // namespace zirkona
