/*
 * Converts whole strings between UTF-8 and UTF-16 through one loop that decodes a character,
 * appends its encoding and moves on, so ill-formed input comes out as U+FFFD and no conversion
 * fails.
 */
#include "base/utf.h"

namespace zirkona {

void append_utf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

void append_utf16(std::u16string& out, char32_t ch) {
  if (ch < 0x10000) {
    out += static_cast<char16_t>(ch);
    return;
  }
  // The offset above 0x10000 has 20 bits, ten for each surrogate: U+1F600 leaves 0xF600, giving
  // D83D DE00.
  out += static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
  out += static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
}

namespace {

// Every character of `text`, read by `decode` and written by `append`.
template <typename Out, typename In, typename Decode, typename Append>
Out convert(In text, Decode decode, Append append) {
  Out out;
  // Only a first guess: a UTF-16 unit can need three UTF-8 bytes, while UTF-16 never needs more
  // units than UTF-8 has bytes.
  out.reserve(text.size());
  while (!text.empty()) {
    const DecodedCharacter decoded = decode(text);
    append(out, decoded.character);
    // The length is at least 1, even for ill-formed units, so the loop ends.
    text.remove_prefix(decoded.length);
  }
  return out;
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view utf16) {
  return convert<std::string>(utf16, decode_utf16, append_utf8);
}

std::u16string utf8_to_utf16(std::string_view utf8) {
  return convert<std::u16string>(utf8, decode_utf8, append_utf16);
}

}  // namespace zirkona
