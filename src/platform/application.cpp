#include "platform/application.h"

#include <exception>
#include <new>

#include "base/floating.h"

namespace zirkona {

bool Application::Run(TForm& main_form) {
  try {
    main_form.Activate();
    return true;
  } catch (const std::bad_alloc&) {
    platform_.error_box(kOutOfMemoryMessage);
  } catch (const std::exception& error) {
    platform_.error_box(error.what());
  }
  return false;
}

CommandLine::CommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '\0') parameters_.emplace_back(argv[i]);
  }
}

CommandLine::CommandLine(std::vector<std::string> parameters) {
  for (auto& parameter : parameters) {
    if (!parameter.empty()) parameters_.push_back(std::move(parameter));
  }
}

std::string CommandLine::ParamStr(int n) const {
  if (n < 1 || n > ParamCount()) return {};
  return parameters_[static_cast<std::size_t>(n - 1)];
}

}  // namespace zirkona
