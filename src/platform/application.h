// The application object and the main form over the platform's window: the form's first
// activation is the run, and an exception that leaves it is shown once, here, in the error box.
#pragma once

#include "platform/platform.h"

namespace zirkona {

class TObject {
 public:
  virtual ~TObject() = default;
};

class TForm : public TObject {
 public:
  explicit TForm(Platform& platform) : platform_(platform) {}

  // Posts the quit request: takes effect once the handler has returned.
  void Close() {
    closed_ = true;
    platform_.close_main_window();
  }
  bool closed() const { return closed_; }

 protected:
  friend class Application;
  // The window's first activation; later ones start nothing.
  virtual void Activate() = 0;

 private:
  Platform& platform_;
  bool closed_ = false;
};

class Application {
 public:
  explicit Application(Platform& platform) : platform_(platform) {}

  // Runs the message loop with `main_form` as the main window. An exception that leaves its first
  // activation is shown in the error box; the window then stays open, idle, until the user closes
  // it. Returns false when the error box was shown.
  bool Run(TForm& main_form);

 private:
  Platform& platform_;
};

}  // namespace zirkona
