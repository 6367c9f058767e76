// Texts the platform forms for the user: the application title, the error-box text and the file
// messages. Plain functions, so the rules can be checked without a terminal or a file system.
#pragma once

#include <string>
#include <string_view>

namespace zirkona {

// The title from the program file's name: the part after the last '/' or '\', cut before its first
// '.', every character after the first in lower case ("POINTS.V2.EXE" gives "Points").
std::string application_title(std::string_view program_path);

// The same without allocating, for UTF-8 and UTF-16 paths alike: the name part that the title is
// made of, and each of its characters as the title shows it (for the out-of-memory report, where
// nothing may be allocated).
template <typename Char>
constexpr std::basic_string_view<Char> application_title_name(std::basic_string_view<Char> program_path) {
  std::size_t begin = program_path.size();
  while (begin > 0 && program_path[begin - 1] != '/' && program_path[begin - 1] != '\\') --begin;
  const std::basic_string_view<Char> name = program_path.substr(begin);
  std::size_t end = 0;
  while (end < name.size() && name[end] != '.') ++end;
  return name.substr(0, end);
}
constexpr std::string_view application_title_name(std::string_view program_path) {
  return application_title_name<char>(program_path);
}

// Lower-casing touches ASCII letters only: a byte of a multi-byte UTF-8 character is never an
// ASCII letter, so names in other scripts keep their characters intact.
template <typename Char>
constexpr Char application_title_character(Char c, bool first) {
  return !first && c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

// Receives the pieces of a text as it is to be written.
using TextSink = void (*)(void* context, std::string_view piece);

// What a CR in a text is: the line break of a message of the program's own (a box's text, whose
// data, point lines, holds no CR), or a byte of data like any other (an error box's text, which has
// no line breaks of its own, so that a CR in it comes from a file name).
enum class CarriageReturn { LineBreak, Data };

// Hands `text` to `sink` as a terminal is to show it, so that no text that reaches a message can
// move the cursor, retitle or clear the terminal, or forge a line: a CR that is a line break
// becomes LF; every other control character (codes 0 to 31, 127, and U+0080 to U+009F) and every
// byte that is not part of well-formed UTF-8 becomes a visible escape as `ls -b` writes it (\t,
// \n, \r, \a, \b, \v, \f, else three octal digits such as \033 for ESC); a backslash is doubled
// so that the escapes cannot be mistaken. Allocates nothing.
void write_for_terminal(std::string_view text, TextSink sink, void* context,
                        CarriageReturn cr = CarriageReturn::LineBreak);

// The same into a string.
std::string for_terminal(std::string_view text, CarriageReturn cr = CarriageReturn::LineBreak);

// The error box shows the message with a full stop appended when the message is not empty and its
// last character's code lies above that of the full stop (46).
std::string error_box_text(std::string_view message);

// What the error box shows when memory ran out: "Zu wenig Arbeitsspeicher" with its full stop,
// made beforehand, since composing it would need memory.
inline constexpr std::string_view kOutOfMemoryBoxText = "Zu wenig Arbeitsspeicher.";

// "Datei %s kann nicht geöffnet werden. %s" and "Datei %s kann nicht erstellt werden. %s".
std::string file_open_message(std::string_view full_path, std::string_view reason);
std::string file_create_message(std::string_view full_path, std::string_view reason);

// The reason in the file-create message when the result file's name leads to the input file.
inline constexpr const char* kInputFileReason = "It is the input file";

}  // namespace zirkona
