// The application object and the main form, as far as a batch run needs them: the form is shown,
// activated once, and the run ends when the form is closed or its handler fails.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zirkona {

class TObject {
 public:
  virtual ~TObject() = default;
};

class TForm : public TObject {
 public:
  // Like posting the quit request: takes effect once the handler has returned.
  void Close() { closed_ = true; }
  bool closed() const { return closed_; }

 protected:
  friend class Application;
  // The first activation of the window; the only one a batch run has.
  virtual void Activate() = 0;

 private:
  bool closed_ = false;
};

class Application {
 public:
  explicit Application(Platform& platform) : platform_(platform) {}

  // Shows the main form and fires its first activation. An exception that leaves the handler is
  // shown in the error box; with no window to keep open, the run is over then too.
  // Returns false when the error box was shown.
  bool Run(TForm& main_form);

 private:
  Platform& platform_;
};

// The parameters of the command line. The shell has already split and unquoted them; an empty
// argument is skipped, like a pair of double quotes standing alone.
class CommandLine {
 public:
  CommandLine(int argc, const char* const* argv);
  explicit CommandLine(std::vector<std::string> parameters);

  int ParamCount() const { return static_cast<int>(parameters_.size()); }
  // Parameter n from 1; empty when there are fewer.
  std::string ParamStr(int n) const;

 private:
  std::vector<std::string> parameters_;
};

}  // namespace zirkona
