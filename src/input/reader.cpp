#include "input/reader.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "base/codepage.h"
#include "base/utf.h"

namespace zirkona {
namespace {

// The characters the line list's text has room for before its first line when the file does not
// tell its size: a whole read of the usual size and an eighth more. Doubled, the room then passes
// each bound of the lines (1 MiB, 4 MiB) with space for their line breaks and one more read,
// instead of falling just short of it: the doubling past a bound would hold the old and the new
// text at once.
constexpr std::size_t kFirstTextRoom = 72 * 1024;
// The most text room taken at once for a file that tells its size: the bound of all lines, with
// their line breaks.
std::size_t max_text_room(const LineBounds& bounds) {
  const auto lines = static_cast<std::size_t>(std::max<std::int64_t>(bounds.lines, 0));
  return bounds.text_characters + 2 * std::min(lines, std::size_t{1} << 28);
}

enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct Detected {
  Encoding encoding;
  std::size_t mark_size;
};

// The encoding by the byte-order mark at the start of `head`, which holds the first three bytes
// of the file, or all of it when it is shorter.
Detected detect_encoding(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) return {Encoding::Utf8, 3};
  if (head.starts_with("\xFF\xFE")) return {Encoding::Utf16LE, 2};
  if (head.starts_with("\xFE\xFF")) return {Encoding::Utf16BE, 2};
  return {Encoding::Ansi, 0};
}

bool is_break_or_nul(char byte) { return byte == '\r' || byte == '\n' || byte == '\0'; }

// The bytes of `word` (eight bytes in memory order) that are zero, as their high bits. Exact for
// the lowest flagged byte, the one the reader looks for; a borrow may flag bytes above it.
constexpr std::uint64_t zero_bytes(std::uint64_t word) {
  constexpr std::uint64_t kLow = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  return (word - kLow) & ~word & kHigh;
}

// The end of the run of bytes from `from` on that need nothing but copying in UTF-8 text: ASCII,
// and no line end or NUL. Eight bytes at a time where it can: the lines are short, so the search
// for their ends is most of the work.
std::size_t ascii_run_end(std::string_view bytes, std::size_t from) {
  constexpr std::uint64_t kLow = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  if constexpr (std::endian::native == std::endian::little) {
    for (; from + 8 <= bytes.size(); from += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + from, 8);
      const std::uint64_t stops = zero_bytes(word) | zero_bytes(word ^ ('\r' * kLow)) |
                                  zero_bytes(word ^ ('\n' * kLow)) | (word & kHigh);
      if (stops != 0) return from + static_cast<std::size_t>(std::countr_zero(stops) / 8);
    }
  }
  while (from < bytes.size() && !is_break_or_nul(bytes[from]) &&
         static_cast<unsigned char>(bytes[from]) < 0x80)
    ++from;
  return from;
}

// The CR, LF and NUL bytes of `bytes` in order, found eight bytes at a time: each word is looked
// at once, however many lines end in it.
class StopFinder {
 public:
  explicit StopFinder(std::string_view bytes) : bytes_(bytes) {}

  // The first CR, LF or NUL at or after `from`, or the end of the bytes. `from` never goes back.
  std::size_t next(std::size_t from) {
    if constexpr (std::endian::native == std::endian::little) {
      for (;;) {
        if (from < word_end_) {
          assert(from >= word_begin_ && "the search never goes back");
          std::uint64_t left = candidates_ & (~std::uint64_t{0} << (8 * (from - word_begin_)));
          for (; left != 0; left &= left - 1) {
            const std::size_t at = word_begin_ + static_cast<std::size_t>(std::countr_zero(left) / 8);
            if (is_break_or_nul(bytes_[at])) return at;
          }
          from = word_end_;
        }
        if (bytes_.size() - from < 8) break;
        std::uint64_t word = 0;
        std::memcpy(&word, bytes_.data() + from, 8);
        candidates_ = ~(((word & kSeven) + 0x0101010101010101u * (0x80 - '\r' - 1)) | word) & kHigh;
        word_begin_ = from;
        word_end_ = from + 8;
      }
    }
    while (from < bytes_.size() && !is_break_or_nul(bytes_[from])) ++from;
    return from;
  }

 private:
  static constexpr std::uint64_t kSeven = 0x7F7F7F7F7F7F7F7Fu;
  static constexpr std::uint64_t kHigh = 0x8080808080808080u;

  std::string_view bytes_;
  // The word loaded last: the places of its bytes, and its bytes up to CR (NUL, LF and CR among
  // them, the other control characters rarely) as high bits: fewer steps than testing for the
  // three exactly, and exact for every byte.
  std::size_t word_begin_ = 0;
  std::size_t word_end_ = 0;
  std::uint64_t candidates_ = 0;
};

enum class BoundBreach { None, Line, Text };

// Which bound the first of `count` more characters of a line breaks, if any, when the line holds
// `line` characters and the lines before it `kept`, all lines together being bounded by
// `text_bound`: the same answer whether the characters come one by one or as a run. The line's
// bound wins when both break at the same character.
BoundBreach first_breach(std::size_t kept, std::size_t line, std::size_t count,
                         std::size_t text_bound = kMaxTextCharacters) {
  const std::size_t line_room = kMaxLineCharacters - line;
  const std::size_t text_room = text_bound - std::min(text_bound, kept + line);
  if (count <= std::min(line_room, text_room)) return BoundBreach::None;
  return line_room <= text_room ? BoundBreach::Line : BoundBreach::Text;
}

// ---------------------------------------------------------------------------------------------
// The streaming reader: characters go one by one into the line collector, which says when the
// lines are decided, so reading can stop there.

class LineCollector {
 public:
  LineCollector(const CodePage& code_page, const LineBounds& bounds)
      : code_page_(code_page), bounds_(bounds) {}

  // Takes the next character of the text. Returns false once the lines are decided: the text
  // ended at a NUL, or a line beyond the kept ones began.
  bool take(char32_t ch) {
    if (ch == U'\n' && after_cr_) {  // the second half of a CR LF
      after_cr_ = false;
      return true;
    }
    after_cr_ = false;
    if (ch == 0) {
      nul_line_ = static_cast<std::int64_t>(loaded_.lines.size()) + 1;
      end_line();
      decided_ = true;
      return false;
    }
    if (!begin_line()) return false;
    if (ch == U'\r' || ch == U'\n') {
      end_line();
      after_cr_ = ch == U'\r';
      return true;
    }
    if (code_page_.single_byte()) {
      if (!room_for(1)) return false;
      loaded_.lines.append(static_cast<char>(code_page_.from_unicode(ch)));
      return true;
    }
    const std::string bytes = code_page_.encoded(ch);
    if (!room_for(bytes.size())) return false;
    loaded_.lines.append(bytes);
    return true;
  }

  // Takes a run of characters that are their own code-page bytes, none of them a CR, LF or NUL,
  // as take() would one by one: only the first can decide the lines, by beginning a line past
  // the kept ones. Returns false then.
  bool take_plain(std::string_view run) {
    assert(std::none_of(run.begin(), run.end(), is_break_or_nul) && "a plain run holds no line end");
    if (run.empty()) return true;
    after_cr_ = false;
    if (!begin_line()) return false;
    if (!room_for(run.size())) return false;
    loaded_.lines.append(run);
    return true;
  }

  // Takes the `count` characters that a read has just put into the room at the end of the list's
  // text (LineList::text_room), all of them their own code-page bytes, as take() would one by one.
  // They stay where they are, line breaks included: a line is only its bounds. What is not kept
  // is cut off again. Returns how many were used, as StreamDecoder::feed.
  std::size_t take_ansi(std::size_t count) {
    LineList& list = loaded_.lines;
    const std::size_t base = list.text().size();
    list.grow_text(count);
    const std::string_view piece = list.text().substr(base);
    const auto keep = [&](std::size_t kept) { list.cut_text(base + kept); };
    StopFinder stops(piece);
    std::size_t i = 0;
    while (i < piece.size()) {
      if (after_cr_) {  // the second half of a CR LF
        after_cr_ = false;
        if (piece[i] == '\n') {
          ++i;
          continue;
        }
      }
      // A run of characters, then a CR, an LF, a NUL or the piece's end; a character or a
      // line break begins a line unless one is open.
      const std::size_t end = stops.next(i);
      const bool at_end = end == piece.size();
      const bool at_nul = !at_end && piece[end] == '\0';
      if ((end > i || !(at_end || at_nul)) &&
          (!begin_line_at(base + i) || !room_for(base + i - list.open_begin(), end - i))) {
        keep(i);
        return i + 1;
      }
      if (at_end) break;
      // The NUL ends the text; a CR or an LF ends the line.
      if (at_nul) nul_line_ = static_cast<std::int64_t>(list.size()) + 1;
      end_line_at(base + end);
      if (at_nul) {
        decided_ = true;
        keep(end);
        return end + 1;
      }
      after_cr_ = piece[end] == '\r';
      i = end + 1;
    }
    return piece.size();
  }

  // The list the lines go into, for reads straight into its text.
  LineList& list() { return loaded_.lines; }

  // The end of the file: the last line needs no line break.
  void finish() { end_line(); }

  // The text ended at a NUL, or a line beyond the kept ones began: nothing more is taken.
  bool decided() const { return decided_; }
  // The line of the NUL that ended the text, or 0.
  std::int64_t nul_line() const { return nul_line_; }

  LoadedLines take_result(bool more_after_nul) {
    if (more_after_nul) loaded_.nul_line = nul_line_;
    return std::move(loaded_);
  }

 private:
  // A character arrives: it begins a line at `at` of the text unless one is open. A line past the
  // kept ones decides the cap instead; returns false then.
  bool begin_line_at(std::size_t at) {
    if (in_line_) return true;
    if (static_cast<std::int64_t>(loaded_.lines.size()) == bounds_.lines) {
      loaded_.capped = true;
      decided_ = true;
      return false;
    }
    loaded_.lines.begin_line_at(at);
    in_line_ = true;
    return true;
  }
  bool begin_line() { return begin_line_at(loaded_.lines.text().size()); }

  // Whether `count` more characters fit the current line, which holds `line_size`, and the bound
  // of all lines; decides the lines when they do not. Checked before the line grows, so it never
  // holds more than the bound.
  bool room_for(std::size_t line_size, std::size_t count) {
    const BoundBreach breach = first_breach(kept_characters_, line_size, count, bounds_.text_characters);
    if (breach == BoundBreach::None) return true;
    const auto line = static_cast<std::int64_t>(loaded_.lines.size()) + 1;
    (breach == BoundBreach::Line ? loaded_.too_long_line : loaded_.too_large_line) = line;
    decided_ = true;
    return false;
  }
  bool room_for(std::size_t count) { return room_for(loaded_.lines.open_size(), count); }

  // The open line, if any, ends at `at` of the text.
  void end_line_at(std::size_t at) {
    if (!in_line_) return;
    kept_characters_ += at - loaded_.lines.open_begin();
    loaded_.lines.end_line_at(at);
    in_line_ = false;
  }
  void end_line() { end_line_at(loaded_.lines.text().size()); }

  const CodePage& code_page_;
  const LineBounds bounds_;
  LoadedLines loaded_;
  bool in_line_ = false;
  bool after_cr_ = false;
  bool decided_ = false;
  std::int64_t nul_line_ = 0;
  std::size_t kept_characters_ = 0;
};

// Decodes the bytes after the byte-order mark piece by piece. A character split across two
// pieces is carried over in the decoder's state.
class StreamDecoder {
 public:
  StreamDecoder(Encoding encoding, LineCollector& lines) : encoding_(encoding), lines_(lines) {}

  // Decodes `bytes` into the collector. Returns how many of them were used: all of them, or,
  // when the collector has decided the lines, those up to and including the deciding character.
  std::size_t feed(std::string_view bytes) {
    switch (encoding_) {
      case Encoding::Ansi: assert(false && "ANSI text goes to LineCollector::take_ansi"); break;
      case Encoding::Utf8: return feed_utf8(bytes);
      case Encoding::Utf16LE:
      case Encoding::Utf16BE: return feed_utf16(bytes);
    }
    return bytes.size();
  }

  // The end of the file: a character cut off by it is one U+FFFD (which may still begin the line
  // that decides the cap).
  void finish() {
    if (utf8_.open() && !lines_.take(kReplacementCharacter)) return;
    if (utf16_.open() && !lines_.take(kReplacementCharacter)) return;
    if (has_odd_byte_ && !lines_.take(kReplacementCharacter)) return;
    lines_.finish();
  }

 private:
  std::size_t feed_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Between sequences, a run of ASCII characters is copied whole.
      if (!utf8_.open()) {
        const std::size_t end = ascii_run_end(bytes, i);
        if (!lines_.take_plain(bytes.substr(i, end - i))) return i + 1;
        if (end == bytes.size()) break;
        i = end;
      }
      const auto byte = static_cast<unsigned char>(bytes[i]);
      DecodeStep step = utf8_.take(byte);
      if (step.again) {
        if (!lines_.take(step.character)) return i;
        step = utf8_.take(byte);
      }
      if (step.done && !lines_.take(step.character)) return i + 1;
    }
    return bytes.size();
  }

  std::size_t feed_utf16(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (!has_odd_byte_) {
        odd_byte_ = byte;
        has_odd_byte_ = true;
        continue;
      }
      has_odd_byte_ = false;
      const auto unit = static_cast<char16_t>(encoding_ == Encoding::Utf16LE ? (byte << 8) | odd_byte_
                                                                             : (odd_byte_ << 8) | byte);
      if (!take_utf16_unit(unit)) return i + 1;
    }
    return bytes.size();
  }

  bool take_utf16_unit(char16_t unit) {
    DecodeStep step = utf16_.take(unit);
    if (step.again) {
      if (!lines_.take(step.character)) return false;
      step = utf16_.take(unit);
    }
    return !step.done || lines_.take(step.character);
  }

  Encoding encoding_;
  LineCollector& lines_;
  Utf8Decoder utf8_;
  Utf16Decoder utf16_;
  // UTF-16: the first byte of a unit.
  bool has_odd_byte_ = false;
  unsigned char odd_byte_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The whole-file reader: decode everything up to the NUL, split, then cut. Kept apart from the
// streaming one on purpose, written the plain way, so that the two can check each other.

struct DecodedText {
  std::u32string text;  // up to the NUL, without it
  bool ended_at_nul = false;
  bool more_after_nul = false;
  bool ansi = false;  // the file had no byte-order mark
};

// The text of the bytes after the byte-order mark, collected up to its NUL.
class WholeText {
 public:
  explicit WholeText(std::size_t body_size) : body_size_(body_size) {}

  // Appends a character; true when it is the NUL that ends the text, `next` being where the bytes
  // after it start.
  bool append(char32_t ch, std::size_t next) {
    if (ch != 0) {
      decoded_.text += ch;
      return false;
    }
    decoded_.ended_at_nul = true;
    decoded_.more_after_nul = next < body_size_;
    return true;
  }

  DecodedText& decoded() { return decoded_; }

 private:
  std::size_t body_size_;
  DecodedText decoded_;
};

// A code page of more bytes per character decodes each line whole, once it is cut: here each byte
// stands for itself.
void decode_ansi_whole(std::string_view body, const CodePage& code_page, WholeText& text) {
  text.decoded().ansi = true;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto byte = static_cast<unsigned char>(body[i]);
    if (text.append(code_page.single_byte() ? code_page.to_unicode(byte) : byte, i + 1)) return;
  }
}

void decode_utf8_whole(std::string_view body, WholeText& text) {
  for (std::size_t i = 0; i < body.size();) {
    const DecodedCharacter next = decode_utf8(body.substr(i));
    i += next.length;
    if (text.append(next.character, i)) return;
  }
}

void decode_utf16_whole(std::string_view body, bool little, WholeText& text) {
  std::u16string units(body.size() / 2, u'\0');
  for (std::size_t at = 0; at < units.size(); ++at) {
    const auto first = static_cast<unsigned char>(body[2 * at]);
    const auto second = static_cast<unsigned char>(body[2 * at + 1]);
    units[at] = static_cast<char16_t>(little ? (second << 8) | first : (first << 8) | second);
  }
  const std::u16string_view rest = units;
  for (std::size_t i = 0; i < units.size();) {
    const DecodedCharacter next = decode_utf16(rest.substr(i));
    i += next.length;
    if (text.append(next.character, 2 * i)) return;
  }
  if (body.size() % 2 != 0) text.append(kReplacementCharacter, body.size());  // odd last byte
}

DecodedText decode_whole(std::string_view bytes, const CodePage& code_page) {
  const Detected detected = detect_encoding(bytes.substr(0, 3));
  const std::string_view body = bytes.substr(detected.mark_size);
  WholeText text(body.size());
  switch (detected.encoding) {
    case Encoding::Ansi: decode_ansi_whole(body, code_page, text); break;
    case Encoding::Utf8: decode_utf8_whole(body, text); break;
    case Encoding::Utf16LE: decode_utf16_whole(body, true, text); break;
    case Encoding::Utf16BE: decode_utf16_whole(body, false, text); break;
  }
  return std::move(text.decoded());
}

// `raw`: the characters are bytes that stand for themselves.
LineList split_lines(const std::u32string& text, const CodePage& code_page, bool raw) {
  LineList lines;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t ch = text[i];
    if (ch == U'\r' || ch == U'\n') {
      if (!open) lines.begin_line();
      lines.end_line();
      open = false;
      if (ch == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      continue;
    }
    if (!open) lines.begin_line();
    if (raw || code_page.single_byte()) {
      lines.append(static_cast<char>(raw ? ch : code_page.from_unicode(ch)));
    } else {
      lines.append(code_page.encoded(ch));
    }
    open = true;
  }
  if (open) lines.end_line();
  return lines;
}

// ANSI lines in a code page of more bytes per character, cut at their line ends, pass through its
// conversion one by one: bytes that make no character (a lead byte before a line end, say) become
// what the system makes of them. A single-byte code page's lines are its characters as they stand.
LoadedLines through_code_page(LoadedLines loaded, const CodePage& code_page) {
  if (code_page.single_byte()) return loaded;
  LineList lines;
  lines.reserve(loaded.lines.size(), loaded.lines.text().size());
  for (std::size_t i = 0; i < loaded.lines.size(); ++i)
    lines.push_back(code_page.round_trip(loaded.lines[i]));
  loaded.lines = std::move(lines);
  return loaded;
}

const CodePage& windows_1252_page() {
  static const CodePage page = CodePage::windows_1252();
  return page;
}

}  // namespace

LoadedLines load_lines(ByteSource& source, std::size_t chunk_size) {
  return load_lines(source, windows_1252_page(), chunk_size);
}

LoadedLines decode_lines(std::string_view bytes) { return decode_lines(bytes, windows_1252_page()); }

LoadedLines load_lines(ByteSource& source, const CodePage& code_page, std::size_t chunk_size) {
  return load_lines(source, code_page, LineBounds{}, chunk_size);
}

namespace {

// The first three bytes of a file (or the whole file, if shorter), for the byte-order mark, read
// into the room of the line list's text.
struct FirstBytes {
  char* data;
  std::size_t room;  // the first read's, at least three bytes
  std::size_t filled;
  bool at_end;
};

// The rooms taken at once before the first read.
struct FirstRooms {
  std::size_t lines;
  std::size_t text;
};

// Room for every line that can be kept, and for the text as much as the file tells it holds and
// the byte that finds its end, so that a file that tells its size is read where it stays, never
// copied to grow, and touches no page beyond its text: in the allocator, the page after a room
// is written too. A file of n bytes holds at most n lines. A file larger than the bounds keep has
// room for them and one read more; one that cannot tell, a first read's worth.
FirstRooms first_rooms(std::optional<std::uint64_t> size, const LineBounds& bounds, std::size_t chunk_size) {
  const auto kept_lines = static_cast<std::size_t>(std::clamp<std::int64_t>(bounds.lines, 0, kMaxLines));
  const std::size_t read_room = std::max<std::size_t>(chunk_size, 3);
  if (!size) return {kept_lines, std::max(kFirstTextRoom, read_room)};
  if (*size >= max_text_room(bounds)) return {kept_lines, max_text_room(bounds) + read_room};
  const auto bytes = static_cast<std::size_t>(*size);
  return {std::min(kept_lines, bytes), std::max<std::size_t>(bytes + 1, 3)};
}

// The bytes the next read asks for: what is left of the room, at most a chunk, or a chunk once the
// room is full (the file has grown since it told its size).
std::size_t next_read_size(const LineList& list, std::size_t chunk_size) {
  const std::size_t left = list.text_capacity() - list.text().size();
  return left == 0 ? chunk_size : std::min(left, chunk_size);
}

// Text without a mark is its lines' characters as they stand, and is read where it stays.
FirstBytes read_first_bytes(ByteSource& source, LineList& list, const LineBounds& bounds,
                            std::size_t chunk_size) {
  const FirstRooms rooms = first_rooms(source.size_hint(), bounds, chunk_size);
  list.reserve(rooms.lines, rooms.text);
  const std::size_t first_room = std::max<std::size_t>(next_read_size(list, chunk_size), 3);
  FirstBytes first{list.text_room(first_room), first_room, 0, false};
  while (first.filled < 3 && !first.at_end) {
    const std::size_t n =
        source.read(first.data + first.filled, std::min(chunk_size, first_room - first.filled));
    first.filled += n;
    first.at_end = n == 0;
  }
  return first;
}

// The lines once they are decided. Only a NUL asks whether anything follows them: bytes left in
// the last piece, or another read.
LoadedLines decided_lines(LineCollector& lines, ByteSource& source, bool bytes_left) {
  char probe = 0;
  return lines.take_result(lines.nul_line() != 0 && (bytes_left || source.read(&probe, 1) > 0));
}

// ANSI text, read piece by piece straight into the list until the lines are decided or the file
// ends, then through `code_page`.
LoadedLines read_ansi(ByteSource& source, LineCollector& lines, const FirstBytes& first,
                      const CodePage& code_page, std::size_t chunk_size) {
  std::size_t count = first.filled;
  bool at_end = first.at_end;
  for (;;) {
    const std::size_t used = lines.take_ansi(count);
    if (lines.decided()) return through_code_page(decided_lines(lines, source, used < count), code_page);
    if (at_end) break;
    const std::size_t size = next_read_size(lines.list(), chunk_size);
    count = source.read(lines.list().text_room(size), size);
    at_end = count == 0;
  }
  lines.finish();
  return through_code_page(lines.take_result(false), code_page);
}

// Text with a byte-order mark, decoded piece by piece from a buffer of its own until the lines
// are decided or the file ends.
LoadedLines read_decoded(ByteSource& source, LineCollector& lines, const FirstBytes& first,
                         const Detected& detected, std::size_t chunk_size) {
  // Not zero-filled: only what a read has filled is looked at.
  const std::unique_ptr<char[]> buffer_memory(new char[first.room]);
  const std::span<char> buffer(buffer_memory.get(), first.room);
  std::copy_n(first.data, first.filled, buffer.data());
  StreamDecoder decoder(detected.encoding, lines);
  std::string_view piece(buffer.data() + detected.mark_size, first.filled - detected.mark_size);
  bool at_end = first.at_end;
  for (;;) {
    const std::size_t used = decoder.feed(piece);
    if (lines.decided()) return decided_lines(lines, source, used < piece.size());
    if (at_end) break;
    const std::size_t n = source.read(buffer.data(), std::min(chunk_size, buffer.size()));
    at_end = n == 0;
    piece = std::string_view(buffer.data(), n);
  }
  decoder.finish();
  return lines.take_result(false);
}

}  // namespace

LoadedLines load_lines(ByteSource& source, const CodePage& code_page, const LineBounds& bounds,
                       std::size_t chunk_size) {
  assert(chunk_size > 0 && "reads need room for at least one byte");
  LineCollector lines(code_page, bounds);
  const FirstBytes first = read_first_bytes(source, lines.list(), bounds, chunk_size);
  const Detected detected =
      detect_encoding(std::string_view(first.data, std::min<std::size_t>(first.filled, 3)));
  if (detected.encoding == Encoding::Ansi) return read_ansi(source, lines, first, code_page, chunk_size);
  return read_decoded(source, lines, first, detected, chunk_size);
}

LoadedLines decode_lines(std::string_view bytes, const CodePage& code_page) {
  const DecodedText decoded = decode_whole(bytes, code_page);
  LoadedLines loaded;
  loaded.lines = split_lines(decoded.text, code_page, decoded.ansi && !code_page.single_byte());
  // The NUL stands in the line after the last line break before it.
  const bool nul_starts_line =
      decoded.text.empty() || decoded.text.back() == U'\r' || decoded.text.back() == U'\n';
  const auto line_count = static_cast<std::int64_t>(loaded.lines.size());
  if (decoded.more_after_nul && line_count <= kMaxLines)
    loaded.nul_line = nul_starts_line ? line_count + 1 : line_count;
  if (line_count > kMaxLines) {
    loaded.lines.shrink(static_cast<std::size_t>(kMaxLines));
    loaded.capped = true;
  }
  // The first kept line past a bound stops the reading there: what came after it is not known.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < loaded.lines.size(); ++i) {
    const BoundBreach breach = first_breach(kept, 0, loaded.lines[i].size());
    kept += loaded.lines[i].size();
    if (breach == BoundBreach::None) continue;
    LoadedLines stopped;
    (breach == BoundBreach::Line ? stopped.too_long_line : stopped.too_large_line) =
        static_cast<std::int64_t>(i) + 1;
    stopped.lines = std::move(loaded.lines);
    stopped.lines.shrink(i);
    return decoded.ansi ? through_code_page(std::move(stopped), code_page) : stopped;
  }
  return decoded.ansi ? through_code_page(std::move(loaded), code_page) : loaded;
}

void replace_commas(LineList& lines) { lines.replace_all(',', '.'); }

std::string line_cap_message() {
  return "System error - max. " + std::to_string(kMaxLines) + " Punkte werden berücksichtigt.";
}

std::string too_long_message(std::int64_t line) {
  return "Line " + std::to_string(line) + " is longer than " + std::to_string(kMaxLineCharacters) +
         " characters; the file is not read.";
}

std::string too_large_message(std::int64_t line) { return too_large_message(line, kMaxTextCharacters); }

std::string too_large_message(std::int64_t line, std::size_t text_characters) {
  return "Lines 1 to " + std::to_string(line) + " hold more than " + std::to_string(text_characters) +
         " characters; the file is not read.";
}

std::string nul_message(std::int64_t line) {
  return "NUL character in line " + std::to_string(line) +
         " ends the text; the rest of the file is not read.";
}

}  // namespace zirkona
