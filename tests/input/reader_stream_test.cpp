// Reading in pieces: it stops early, and it gives what decoding the whole file gives, wherever the
// pieces happen to split a character, a line break or the byte-order mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "input/reader.h"
#include "sources.h"

// The byte tables below read best one case a line, with their literals split where the bytes change
// meaning, so this file keeps its own layout.
// clang-format off

namespace zirkona::testing {
namespace {

using namespace std::string_literals;

TEST(ReaderStream, StopsReadingOnceTheLineAfterTheLastKeptOneBegins) {
  constexpr std::size_t kChunk = 1000;
  RepeatingSource source("", "1 2\n");  // without end
  const LoadedLines loaded = load_lines(source, kChunk);
  EXPECT_TRUE(loaded.capped);
  EXPECT_EQ(loaded.lines, std::vector<std::string>(3500, "1 2"));
  EXPECT_LE(source.served(), 3500 * 4 + kChunk);
}

TEST(ReaderStream, StopsAtTheNulAfterLookingWhetherMoreFollows) {
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{6}, std::size_t{4096}}) {
    RepeatingSource source("1 2\n3 4\0"s, "junk\n");  // without end
    const LoadedLines loaded = load_lines(source, chunk);
    EXPECT_FALSE(loaded.capped);
    EXPECT_EQ(loaded.nul_line, 2) << "chunks of " << chunk;
    EXPECT_EQ(loaded.lines, (std::vector<std::string>{"1 2", "3 4"}));
    EXPECT_LE(source.served(), 8 + chunk);
  }
}

TEST(ReaderStream, AFileOfAGigabyteAfterTheCapIsNotRead) {
  RepeatingSource source(numbered_lines(3501), "5 6\r\n", 250'000'000);
  const LoadedLines loaded = load_lines(source);
  EXPECT_TRUE(loaded.capped);
  EXPECT_EQ(loaded.lines.back(), "3500 0");
  EXPECT_LT(source.served(), 1'000'000u);
}

// A file that tells its size is read where it stays: its rooms are taken once, no larger than the
// file and the byte that finds its end (and the kept lines), so no page past its text is touched.
TEST(ReaderStream, AFileThatTellsItsSizeIsReadIntoRoomsOfThatSize) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t piece;  // the most a read hands out
    std::size_t chunk;
  };
  const Case cases[] = {
      {"three lines", "0 0\n2 0\n1 2\n", 4096, 65536},
      {"CR LF, no final break", "0 0\r\n2 0\r\n1 2", 4096, 65536},
      {"a byte a read", "0 0\n2 0\n1 2\n", 1, 65536},
      {"chunks of two", "0 0\n2 0\n1 2\n", 4096, 2},
      {"empty", "", 4096, 65536},
      {"one byte", "7", 4096, 65536},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "0 0\n2 0\n1 2\n", 4096, 65536},
      {"a NUL before more", "0 0\n2 0\0" "1 2\n", 4096, 65536},
      {"3500 lines", numbered_lines(3500), 4096, 65536},
      {"past the cap", numbered_lines(3600, "\r\n"), 65536, 65536},
  };
  for (const Case& c : cases) {
    MemorySource source(c.bytes, c.piece);
    const LoadedLines loaded = load_lines(source, c.chunk);
    const LoadedLines whole = decode_lines(c.bytes);
    EXPECT_EQ(loaded.lines, whole.lines) << c.what;
    EXPECT_EQ(loaded.capped, whole.capped) << c.what;
    EXPECT_EQ(loaded.nul_line, whole.nul_line) << c.what;
    EXPECT_LE(loaded.lines.text_capacity(), std::max<std::size_t>(c.bytes.size() + 1, 3)) << c.what;
    EXPECT_LE(loaded.lines.line_capacity(), std::min<std::size_t>(c.bytes.size(), 3500)) << c.what;
  }
}

// The size a file told is only a hint: one that has grown or shrunk since is read whole all the same.
TEST(ReaderStream, AFileWhoseSizeChangedSinceItToldItIsReadWhole) {
  class Told final : public ByteSource {
   public:
    Told(std::string_view bytes, std::uint64_t told) : source_(bytes, 4096), told_(told) {}
    std::size_t read(char* buffer, std::size_t size) override { return source_.read(buffer, size); }
    std::optional<std::uint64_t> size_hint() const override { return told_; }

   private:
    MemorySource source_;
    std::uint64_t told_;
  };
  const std::string bytes = numbered_lines(3600);
  for (const std::uint64_t told : {std::uint64_t{0}, std::uint64_t{3}, std::uint64_t{bytes.size() - 1},
                                   std::uint64_t{bytes.size() + 1000}, std::uint64_t{1} << 40}) {
    for (const std::size_t size : {std::size_t{2}, std::size_t{1000}, bytes.size()}) {
      Told source(std::string_view(bytes).substr(0, size), told);
      const LoadedLines loaded = load_lines(source, 1000);
      const LoadedLines whole = decode_lines(bytes.substr(0, size));
      EXPECT_EQ(loaded.lines, whole.lines) << size << " bytes, told " << told;
      EXPECT_EQ(loaded.capped, whole.capped) << size << " bytes, told " << told;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The differential test: random files, random chunk sizes and random read sizes.

enum class Form { Ansi, Utf8, Utf16LE, Utf16BE, Raw };

// Code units that make the decoders' decisions: line breaks, the NUL, lead and continuation bytes
// at the edges of their ranges, mark bytes, surrogates, and the characters of points.
const std::vector<unsigned> kByteUnits = {'\r', '\n', '\r', '\n', 0xEF, 0xBB, 0xBF, 0xFF, 0xFE, 0xC0, 0xC1, 0xC2,
                                          0xC3, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0x80, 0x82, 0x8F,
                                          0x90, 0x9F, 0xA0, 0xA4, 0xBF, '0', '1', '9', ' ', '\t', ',', '.', '-'};
const std::vector<unsigned> kWideUnits = {'\r', '\n', '\r', '\n', 0xD83D, 0xD800, 0xDBFF, 0xDC00, 0xDE00, 0xDFFF,
                                          0x00E4, 0x20AC, 0x0100, 0xFFFD, 0xFEFF, 0x0A00, 0x0D00, '0',
                                          '1', '9', ' ', '\t', ',', '.', '-'};

class RandomFiles {
 public:
  explicit RandomFiles(unsigned seed) : random_(seed) {}

  std::mt19937& random() { return random_; }

  // A file of `form`: with `long_body`, 3495 to 3505 short lines first, so that the cap falls
  // somewhere near the end; then a short stretch of random units.
  std::string file(Form form, bool long_body) {
    const bool wide = form == Form::Utf16LE || form == Form::Utf16BE;
    std::vector<unsigned> units;
    if (long_body) {
      const int count = pick(3495, 3505);
      bool after_lone_cr = false;
      for (int line = 0; line < count; ++line) {
        // After a lone CR an empty line ended by LF would merge with it into one CR LF.
        for (int k = pick(after_lone_cr ? 1 : 0, 2); k > 0; --k) units.push_back(body_unit(wide));
        const int end = pick(0, 2);
        after_lone_cr = end == 0;
        if (end != 1) units.push_back('\r');
        if (end != 0) units.push_back('\n');
      }
    }
    for (int k = pick(0, 40); k > 0; --k) units.push_back(unit(wide));

    std::string bytes;
    switch (form) {
      case Form::Ansi: break;
      case Form::Utf8: bytes = "\xEF\xBB\xBF"; break;
      case Form::Utf16LE: bytes = "\xFF\xFE"; break;
      case Form::Utf16BE: bytes = "\xFE\xFF"; break;
      case Form::Raw: {
        const char* const kMarkStarts[] = {"", "\xEF", "\xEF\xBB", "\xFF", "\xFE", "\xEF\xBB\xBF"};
        bytes = kMarkStarts[pick(0, 5)];
        break;
      }
    }
    for (const unsigned u : units) {
      if (form == Form::Utf16LE) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
      else if (form == Form::Utf16BE) bytes += {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
      else bytes += static_cast<char>(u);
    }
    if (wide && pick(0, 3) == 0) bytes += '1';  // an odd last byte
    return bytes;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  // A unit for the long body: neither a line break nor a NUL, which would move the cap away.
  unsigned body_unit(bool wide) {
    for (;;) {
      const unsigned u = unit(wide);
      if (u != 0 && u != '\r' && u != '\n') return u;
    }
  }

  // A unit from the table, or now and then a NUL (rarely, or most texts would end early) or any.
  unsigned unit(bool wide) {
    const int roll = pick(0, 199);
    if (roll == 0) return 0;
    if (roll < 10) return wide ? static_cast<unsigned>(pick(0, 0xFFFF)) : static_cast<unsigned>(pick(0, 255));
    const std::vector<unsigned>& table = wide ? kWideUnits : kByteUnits;
    return table[static_cast<std::size_t>(pick(0, static_cast<int>(table.size()) - 1))];
  }

  std::mt19937 random_;
};

void expect_same_as_whole(const std::string& file, std::mt19937& random, std::size_t max_chunk) {
  const LoadedLines whole = decode_lines(file);
  const std::size_t chunk = std::uniform_int_distribution<std::size_t>(1, max_chunk)(random);
  MemorySource source(file, [&] { return std::uniform_int_distribution<std::size_t>(1, chunk)(random); });
  const LoadedLines pieces = load_lines(source, chunk);
  ASSERT_EQ(pieces.lines, whole.lines) << ::testing::PrintToString(file) << " in chunks of " << chunk;
  ASSERT_EQ(pieces.capped, whole.capped) << ::testing::PrintToString(file) << " in chunks of " << chunk;
  ASSERT_EQ(pieces.nul_line, whole.nul_line) << ::testing::PrintToString(file) << " in chunks of " << chunk;
  ASSERT_EQ(pieces.too_long_line, whole.too_long_line) << "in chunks of " << chunk;
  ASSERT_EQ(pieces.too_large_line, whole.too_large_line) << "in chunks of " << chunk;
}

const Form kForms[] = {Form::Ansi, Form::Utf8, Form::Utf16LE, Form::Utf16BE, Form::Raw};

TEST(ReaderStream, ShortFilesReadInPiecesAsWhole) {
  RandomFiles files(20240611);
  for (int i = 0; i < 20000; ++i) {
    const Form form = kForms[i % 5];
    ASSERT_NO_FATAL_FAILURE(expect_same_as_whole(files.file(form, false), files.random(), 9)) << "file " << i;
  }
}

TEST(ReaderStream, FilesAroundTheCapReadInPiecesAsWhole) {
  RandomFiles files(7);
  int capped = 0;
  for (int i = 0; i < 300; ++i) {
    const Form form = kForms[i % 5];
    const std::string file = files.file(form, true);
    ASSERT_NO_FATAL_FAILURE(expect_same_as_whole(file, files.random(), i % 2 == 0 ? 7 : 5000)) << "file " << i;
    capped += decode_lines(file).capped ? 1 : 0;
  }
  // Both sides of the cap must have been tried.
  EXPECT_GT(capped, 30);
  EXPECT_LT(capped, 270);
}

}  // namespace
}  // namespace zirkona::testing
// clang-format on
