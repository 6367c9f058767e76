/*
 * Puts the bytes directly into the named file through C stdio, throwing PlatformError if it cannot
 * be opened.
 */
#include <cerrno>
#include <cstdio>

#include "platform/floating.h"
#include "platform/result_file.h"
#include "platform/text_rules.h"

namespace zirkona {

// Provisional: writes in place.
void replace_file(const std::string& name, std::string_view bytes) {
  // Mode "wb" creates a missing file and empties an existing one already at the open.
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) throw PlatformError(file_create_message(name, system_error_text(errno)));
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

}  // namespace zirkona
