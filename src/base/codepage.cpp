/*
 * Converts text between an ANSI code page and UTF-8 in both directions. A single-byte code page is
 * a table of 256 characters with an index sorted by character, so decoding is an array access and
 * encoding a binary search. A code page with longer characters passes the work to its conversion
 * object, and the methods choose between the two by whether that pointer is null. The Windows-1252
 * table and index are compile-time constants, while the free functions work from the short table
 * of high bytes and need no CodePage object.
 */
#include "base/codepage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <tuple>
#include <utility>

namespace zirkona {
namespace {

// Bytes 80 to 9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Calls `take` with each character of UTF-8 text.
template <typename Take>
void for_each_character(std::string_view utf8, Take take) {
  // Each turn cuts off the bytes just decoded, so the loop ends only if decode_utf8 reports a
  // length of at least 1.
  while (!utf8.empty()) {
    const DecodedCharacter decoded = decode_utf8(utf8);
    take(decoded.character);
    utf8.remove_prefix(decoded.length);
  }
}

// The characters of each byte, unassigned bytes standing for their control characters.
constexpr std::array<char32_t, 256> with_controls(std::array<char32_t, 256> characters) {
  // An unassigned byte 0x81 becomes character 0x81. This must happen before the index is built,
  // which leaves out characters below 0x80 and so would drop a 0.
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (characters[byte] == 0) characters[byte] = byte;
  }
  return characters;
}

// The bytes of the characters above 0x7F, sorted by character; the count of them.
constexpr std::pair<std::array<std::pair<char32_t, unsigned char>, 256>, std::size_t> index_of(
    const std::array<char32_t, 256>& characters) {
  std::array<std::pair<char32_t, unsigned char>, 256> index{};
  std::size_t count = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    // Characters below 0x80 stay out because from_unicode answers them without the index. The
    // array keeps its full size, with unused entries after the first `count`.
    if (characters[byte] >= 0x80) index[count++] = {characters[byte], static_cast<unsigned char>(byte)};
  }
  // Pairs sort by character and then by byte, so when two bytes stand for one character the lower
  // byte comes first.
  std::sort(index.begin(), index.begin() + static_cast<std::ptrdiff_t>(count));
  return {index, count};
}

// Windows-1252 and its index, made when compiling: every run on Linux needs it, and building it
// took a sort at each start.
constexpr std::array<char32_t, 256> kWindows1252 = [] {
  std::array<char32_t, 256> characters{};
  for (unsigned byte = 0; byte < 256; ++byte)
    characters[byte] = byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : byte;
  return characters;
}();
constexpr auto kWindows1252Index = index_of(kWindows1252);

}  // namespace

char32_t ansi_to_unicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

unsigned char unicode_to_ansi(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
  // Characters 0x80 to 0x9F have to pass through this search, since only some are in the table:
  // 0x81 is found at place 1 and gives byte 0x81, while 0x80 is not found and gives '?'.
  for (unsigned i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == ch) return static_cast<unsigned char>(0x80 + i);
  }
  return '?';
}

std::string ansi_to_utf8(std::string_view ansi) {
  std::string out;
  // Only a lower bound: a byte above 0x7F takes two or three bytes in UTF-8, and the string then
  // grows.
  out.reserve(ansi.size());
  for (const char c : ansi) append_utf8(out, ansi_to_unicode(static_cast<unsigned char>(c)));
  return out;
}

std::string utf8_to_ansi(std::string_view utf8) {
  std::string ansi;
  ansi.reserve(utf8.size());
  for_each_character(utf8, [&](char32_t ch) { ansi += static_cast<char>(unicode_to_ansi(ch)); });
  return ansi;
}

CodePage::CodePage(const std::array<char32_t, 256>& characters) : characters_(with_controls(characters)) {
  // Built from the member and not from the parameter, so that the filled-in control characters are
  // indexed too.
  std::tie(bytes_, indexed_) = index_of(characters_);
}

// Takes the table and index as they are, so they must already match and have no unassigned bytes
// left at 0.
CodePage::CodePage(const std::array<char32_t, 256>& characters, const Index& index, std::size_t indexed)
    : characters_(characters), bytes_(index), indexed_(indexed) {}

CodePage::CodePage(std::shared_ptr<const MultiByteConversion> conversion)
    : conversion_(std::move(conversion)) {
  // Only the ASCII half has a meaning byte by byte; the entries from 0x80 up stay 0, because such
  // a byte may be just part of a character.
  for (unsigned byte = 0; byte < 0x80; ++byte) characters_[byte] = byte;
}

CodePage CodePage::windows_1252() {
  return CodePage(kWindows1252, kWindows1252Index.first, kWindows1252Index.second);
}

std::string CodePage::encoded(char32_t ch) const {
  if (conversion_ == nullptr) return std::string(1, static_cast<char>(from_unicode(ch)));
  if (ch < 0x80) return std::string(1, static_cast<char>(ch));
  std::string utf8;
  append_utf8(utf8, ch);
  return conversion_->from_utf8(utf8);
}

std::string_view CodePage::first_character(std::string_view bytes) const {
  if (conversion_ == nullptr || static_cast<unsigned char>(bytes[0]) < 0x80) return bytes.substr(0, 1);
  // The clamp keeps the result between one byte and what is left: if a two-byte character is cut
  // off after its first byte, a reported size of 2 becomes 1.
  return bytes.substr(0, std::clamp<std::size_t>(conversion_->character_size(bytes), 1, bytes.size()));
}

std::string CodePage::round_trip(std::string_view bytes) const {
  if (conversion_ == nullptr) return std::string(bytes);
  return conversion_->from_utf8(conversion_->to_utf8(bytes));
}

unsigned char CodePage::from_unicode(char32_t ch) const {
  // A code page may give a byte below 0x80 another character. If 0x5C stands for U+00A5, a
  // backslash becomes '?', and U+00A5 finds byte 0x5C through the index.
  if (ch < 0x80) return characters_[ch] == ch ? static_cast<unsigned char>(ch) : '?';
  const auto end = bytes_.begin() + static_cast<std::ptrdiff_t>(indexed_);
  // Byte 0 makes the key no greater than any entry of the same character, so the search lands on
  // the first of them. It stops at `indexed_`, since the zeros behind it would break the order.
  const auto found = std::lower_bound(bytes_.begin(), end, std::make_pair(ch, static_cast<unsigned char>(0)));
  return found != end && found->first == ch ? found->second : '?';
}

std::string CodePage::to_utf8(std::string_view bytes) const {
  if (conversion_ != nullptr) return conversion_->to_utf8(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) append_utf8(out, to_unicode(static_cast<unsigned char>(c)));
  return out;
}

std::string CodePage::from_utf8(std::string_view utf8) const {
  if (conversion_ != nullptr) return conversion_->from_utf8(utf8);
  std::string bytes;
  bytes.reserve(utf8.size());
  for_each_character(utf8, [&](char32_t ch) { bytes += static_cast<char>(from_unicode(ch)); });
  return bytes;
}

}  // namespace zirkona
