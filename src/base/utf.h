// UTF-8 and UTF-16: reading characters from either, whole or as the bytes arrive, and writing them.
//
// Ill-formed text decodes and never fails: each maximal ill-formed UTF-8 subsequence (the longest
// start of a well-formed sequence, or a single byte that starts none) and each lone surrogate is
// one U+FFFD. Overlong forms, surrogates and code points above U+10FFFF are ill-formed in UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zirkona {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// What a UTF-8 lead byte starts (Unicode's table of well-formed byte sequences): the number of
// continuation bytes, and the range the first of them must lie in; the later ones lie in 80..BF.
// The narrower first ranges exclude overlong forms, surrogates and code points above U+10FFFF.
struct Utf8Lead {
  int continuations;  // 0: the byte starts nothing and is ill-formed by itself
  unsigned char low;
  unsigned char high;
};

constexpr Utf8Lead utf8_lead(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

// The payload bits of a lead byte that starts `continuations` more bytes.
constexpr char32_t utf8_lead_bits(unsigned char byte, int continuations) {
  return byte & (0x7F >> (continuations + 1));
}

constexpr bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

constexpr char32_t combine_surrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// One character read from the start of a text.
struct DecodedCharacter {
  char32_t character;  // U+FFFD when the units are ill-formed
  std::size_t length;  // in code units, at least 1
  bool well_formed;
};

// The character at the start of `text`, which is not empty.
constexpr DecodedCharacter decode_utf8(std::string_view text) {
  const auto lead_byte = static_cast<unsigned char>(text[0]);
  if (lead_byte < 0x80) return {lead_byte, 1, true};
  const Utf8Lead lead = utf8_lead(lead_byte);
  char32_t code = utf8_lead_bits(lead_byte, lead.continuations);
  std::size_t end = 1;
  for (int k = 0; k < lead.continuations && end < text.size(); ++k, ++end) {
    const auto next = static_cast<unsigned char>(text[end]);
    if (next < (k == 0 ? lead.low : 0x80) || next > (k == 0 ? lead.high : 0xBF)) break;
    code = (code << 6) | (next & 0x3F);
  }
  const bool whole = lead.continuations > 0 && end == static_cast<std::size_t>(lead.continuations) + 1;
  return {whole ? code : kReplacementCharacter, end, whole};
}

// The character at the start of `text`, which is not empty: a surrogate pair is one character.
constexpr DecodedCharacter decode_utf16(std::u16string_view text) {
  const char32_t unit = text[0];
  if (is_high_surrogate(unit) && text.size() > 1 && is_low_surrogate(text[1]))
    return {combine_surrogates(unit, text[1]), 2, true};
  if (is_high_surrogate(unit) || is_low_surrogate(unit)) return {kReplacementCharacter, 1, false};
  return {unit, 1, true};
}

// What one more code unit of a text that arrives piece by piece completes.
struct DecodeStep {
  bool done;           // a character is complete
  bool again;          // the unit broke the open sequence, whose U+FFFD `character` is: take the
                       // unit once more, it starts afresh
  char32_t character;  // when `done`
};

// UTF-8 that arrives in pieces: a sequence split between two of them is carried over.
class Utf8Decoder {
 public:
  constexpr DecodeStep take(unsigned char byte) {
    if (needed_ > 0) {
      if (byte < low_ || byte > high_) {
        needed_ = 0;
        return {true, true, kReplacementCharacter};
      }
      code_ = (code_ << 6) | (byte & 0x3F);
      low_ = 0x80;
      high_ = 0xBF;
      if (--needed_ > 0) return {false, false, 0};
      return {true, false, code_};
    }
    if (byte < 0x80) return {true, false, byte};
    const Utf8Lead lead = utf8_lead(byte);
    if (lead.continuations == 0) return {true, false, kReplacementCharacter};
    needed_ = lead.continuations;
    low_ = lead.low;
    high_ = lead.high;
    code_ = utf8_lead_bits(byte, lead.continuations);
    return {false, false, 0};
  }

  // A sequence has begun and is not complete; cut off by the end of the text, it is one U+FFFD.
  constexpr bool open() const { return needed_ > 0; }

 private:
  int needed_ = 0;  // continuation bytes still to come
  unsigned char low_ = 0;
  unsigned char high_ = 0;
  char32_t code_ = 0;
};

// UTF-16 units that arrive one by one: a high surrogate waits for its low one.
class Utf16Decoder {
 public:
  constexpr DecodeStep take(char16_t unit) {
    if (high_ != 0) {
      const char32_t high = high_;
      high_ = 0;
      if (is_low_surrogate(unit)) return {true, false, combine_surrogates(high, unit)};
      return {true, true, kReplacementCharacter};
    }
    if (is_high_surrogate(unit)) {
      high_ = unit;
      return {false, false, 0};
    }
    return {true, false, is_low_surrogate(unit) ? kReplacementCharacter : char32_t{unit}};
  }

  // A high surrogate waits; cut off by the end of the text, it is one U+FFFD.
  constexpr bool open() const { return high_ != 0; }

 private:
  char32_t high_ = 0;
};

// Appends the encoding of a scalar value (no validation: callers pass scalar values).
void append_utf8(std::string& out, char32_t ch);
void append_utf16(std::u16string& out, char32_t ch);

std::string utf16_to_utf8(std::u16string_view utf16);
std::u16string utf8_to_utf16(std::string_view utf8);

}  // namespace zirkona
