#include "base/text_rules.h"


namespace zirkona {

std::string application_title(std::string_view program_path) {
  const auto slash = program_path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  std::string title(name);
  // Lower-casing touches ASCII letters only: a UTF-8 byte is never an ASCII letter, so names in
  // other scripts keep their characters intact.
  for (std::size_t i = 1; i < title.size(); ++i) {
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
  }
  return title;
}

std::string error_box_text(std::string_view message) {
  std::string text(message);
  // In UTF-8 the last byte of a character above the full stop is itself above it.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

std::string file_open_message(std::string_view full_path, std::string_view reason) {
  return "Datei " + std::string(full_path) + " kann nicht geöffnet werden. " + std::string(reason);
}

std::string file_create_message(std::string_view full_path, std::string_view reason) {
  return "Datei " + std::string(full_path) + " kann nicht erstellt werden. " + std::string(reason);
}

}  // namespace zirkona
