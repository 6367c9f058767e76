#include "platform/application.h"

#include <exception>
#include <new>

#include "base/floating.h"
#include "base/text_rules.h"

namespace zirkona {

bool Application::Run(TForm& main_form) {
  bool failed = false;
  platform_.run_main_window([&] {
    try {
      main_form.Activate();
      return;
    } catch (const std::bad_alloc&) {
      failed = true;
      platform_.error_box(error_box_text(kOutOfMemoryMessage));
    } catch (const std::exception& error) {
      failed = true;
      platform_.error_box(error_box_text(error.what()));
    }
  });
  return !failed;
}

}  // namespace zirkona
