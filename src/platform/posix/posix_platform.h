// What both Linux backends take alike from their surroundings: the title from the program file's
// name, the parameters as the shell split them, POSIX files and Windows-1252. A backend adds its
// window and its boxes.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_files.h"

namespace zirkona {

class PosixPlatform : public Platform {
 public:
  // The program file's name (argv[0]) gives the application title.
  PosixPlatform(int argc, const char* const* argv);

  const CommandLine& command_line() const final { return command_line_; }
  FileSystem& files() final { return files_; }
  const CodePage& code_page() const final { return code_page_; }

 protected:
  const std::string& title() const { return title_; }

 private:
  std::string title_;
  CommandLine command_line_;
  PosixFileSystem files_;
  CodePage code_page_ = CodePage::windows_1252();
};

}  // namespace zirkona
