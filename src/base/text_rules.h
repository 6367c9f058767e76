// Texts the platform forms for the user: the application title, the error-box text and the file
// messages. Plain functions, so the rules can be checked without a terminal or a file system.
#pragma once

#include <string>
#include <string_view>

namespace zirkona {

// The title from the program file's name: the part after the last '/' or '\', cut before its first
// '.', every character after the first in lower case ("POINTS.V2.EXE" gives "Points").
std::string application_title(std::string_view program_path);

// The error box shows the message with a full stop appended when the message is not empty and its
// last character's code lies above that of the full stop (46).
std::string error_box_text(std::string_view message);

// "Datei %s kann nicht geöffnet werden. %s" and "Datei %s kann nicht erstellt werden. %s".
std::string file_open_message(std::string_view full_path, std::string_view reason);
std::string file_create_message(std::string_view full_path, std::string_view reason);

}  // namespace zirkona
