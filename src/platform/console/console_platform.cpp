#include "platform/console/console_platform.h"

#include <string>

#include "base/text_rules.h"
#include "main/main_unit.h"
#include "platform/posix/posix.h"

namespace zirkona {

namespace {

// What a program of the project takes, by the title its file name gives; a renamed copy of the
// result program takes what it does.
std::string_view operands(std::string_view title) {
  if (title == "zirkona-plot") return "POINTS PICTURE.svg";
  if (title == "zirkona-hull") return "POINTS HULL";
  return "POINTS RESULT";
}

}  // namespace

ConsolePlatform::ConsolePlatform(int argc, const char* const* argv) : PosixPlatform(argc, argv) {}

void ConsolePlatform::message_box(std::string_view text) {
  write_message_line(title(), text);
  // On the console a wrong call is answered with how to call the program, too.
  if (text == kWrongParametersMessage) {
    const std::string usage = "usage: " + title() + " " + std::string(operands(title())) +
                              " (zirkona " ZIRKONA_VERSION "; see man zirkona)\n";
    write_to_stderr(usage);
  }
}

// The system's own texts have no line breaks: a CR in them comes from a file name.
void ConsolePlatform::error_box(std::string_view text) {
  write_message_line(title(), text, CarriageReturn::Data);
}

// A box here is a line made on the stack: what is set aside is for the failure thrown. More than
// the allocator keeps back for reuse by one size (1 KiB), so that, given back, it serves any
// smaller request; no more, since the blocks after it begin that much later and a run touches as
// many more pages as it spans.
std::size_t out_of_memory_reserve_bytes() noexcept { return 1280; }

std::unique_ptr<Platform> make_platform(int argc, char** argv) {
  return std::make_unique<ConsolePlatform>(argc, argv);
}

}  // namespace zirkona
