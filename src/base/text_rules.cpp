#include "base/text_rules.h"

#include "base/utf.h"

namespace zirkona {

std::string application_title(std::string_view program_path) {
  std::string title(application_title_name(program_path));
  for (std::size_t i = 0; i < title.size(); ++i) title[i] = application_title_character(title[i], i == 0);
  return title;
}

namespace {

// The escape of one byte that a terminal must not get as it is.
std::string_view escape_of(unsigned char byte, char (&room)[4]) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\\': return "\\\\";
    default: break;
  }
  room[0] = '\\';
  room[1] = static_cast<char>('0' + (byte >> 6));
  room[2] = static_cast<char>('0' + ((byte >> 3) & 7));
  room[3] = static_cast<char>('0' + (byte & 7));
  return std::string_view(room, 4);
}

}  // namespace

void write_for_terminal(std::string_view text, TextSink sink, void* context, CarriageReturn cr) {
  std::size_t plain_from = 0;
  std::size_t i = 0;
  // Hands over the plain run before `i`, then `piece` in place of the bytes up to `next`.
  const auto replace = [&](std::string_view piece, std::size_t next) {
    if (i > plain_from) sink(context, text.substr(plain_from, i - plain_from));
    sink(context, piece);
    i = next;
    plain_from = next;
  };
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char room[4];
    if (byte == '\r' && cr == CarriageReturn::LineBreak) {
      replace("\n", i + 1);
    } else if (byte < 0x20 || byte == 0x7F || byte == '\\') {
      replace(escape_of(byte, room), i + 1);
    } else if (byte < 0x80) {
      ++i;
    } else if (const DecodedCharacter decoded = decode_utf8(text.substr(i)); !decoded.well_formed) {
      replace(escape_of(byte, room), i + 1);
    } else if (decoded.character <= 0x9F) {
      // A C1 control character: the terminal must not see its bytes.
      const std::size_t end = i + decoded.length;
      while (i < end) replace(escape_of(static_cast<unsigned char>(text[i]), room), i + 1);
    } else {
      i += decoded.length;
    }
  }
  if (i > plain_from) sink(context, text.substr(plain_from, i - plain_from));
}

std::string for_terminal(std::string_view text, CarriageReturn cr) {
  std::string shown;
  write_for_terminal(
      text, [](void* context, std::string_view piece) { static_cast<std::string*>(context)->append(piece); },
      &shown, cr);
  return shown;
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
