#include "platform/application.h"

#include <exception>
#include <new>

#include "base/errors.h"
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
    } catch (const std::exception& error) {
      failed = true;
      // Composing the text needs memory too; without it, the box below tells that instead.
      try {
        return platform_.error_box(error_box_text(error.what()));
      } catch (const std::bad_alloc&) {
      }
    }
    // A box that cannot be shown for want of memory either leaves to the entry, which tells it
    // without allocating.
    platform_.error_box(kOutOfMemoryBoxText);
  });
  return !failed;
}

}  // namespace zirkona
