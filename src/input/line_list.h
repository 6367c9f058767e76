// The line list of a run: the characters of all lines one after the other in one buffer, and
// where each line begins and ends. A list of 3500 lines is two allocations, not one per line, and
// taking a line out of it, or moving one up, moves two numbers and no characters.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zirkona {

class LineList {
 public:
  LineList() = default;
  LineList(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) push_back(line);
  }
  explicit LineList(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) push_back(line);
  }

  LineList(const LineList& other) { *this = other; }
  LineList& operator=(const LineList& other) {
    if (this == &other) return *this;
    text_ = nullptr;
    text_size_ = 0;
    text_capacity_ = 0;
    grow_text_capacity(other.text_size_);
    std::copy_n(other.text_.get(), other.text_size_, text_.get());
    text_size_ = other.text_size_;
    bounds_ = other.bounds_;
    open_begin_ = other.open_begin_;
    return *this;
  }
  LineList(LineList&& other) noexcept { *this = std::move(other); }
  LineList& operator=(LineList&& other) noexcept {
    text_ = std::move(other.text_);
    text_size_ = std::exchange(other.text_size_, 0);
    text_capacity_ = std::exchange(other.text_capacity_, 0);
    bounds_ = std::move(other.bounds_);
    other.bounds_.clear();
    open_begin_ = std::exchange(other.open_begin_, 0);
    return *this;
  }
  ~LineList() = default;

  std::size_t size() const { return bounds_.size(); }
  bool empty() const { return bounds_.empty(); }
  std::string_view operator[](std::size_t i) const {
    assert(i < bounds_.size() && "a line of the list");
    return std::string_view(text_.get() + bounds_[i].begin, bounds_[i].end - bounds_[i].begin);
  }
  std::string_view front() const { return (*this)[0]; }
  // The characters of every line (and of lines taken out), in file order, with the line breaks
  // between them where the reader copied the file's bytes as they stand: each line lies within
  // it, so a reader may look past a line's end up to the end of this.
  std::string_view text() const { return std::string_view(text_.get(), text_size_); }
  std::string_view back() const { return (*this)[size() - 1]; }

  // The lines and the characters the list has room for without taking more memory.
  std::size_t line_capacity() const { return bounds_.capacity(); }
  std::size_t text_capacity() const { return text_capacity_; }
  // Room for `lines` lines and `characters` characters, taken at once.
  void reserve(std::size_t lines, std::size_t characters) {
    bounds_.reserve(lines);
    grow_text_capacity(characters);
  }

  // A line is added whole, or begun, added to and ended.
  void push_back(std::string_view line) {
    begin_line();
    append(line);
    end_line();
  }
  void begin_line() { open_begin_ = text_size_; }
  void append(std::string_view characters) {
    std::copy_n(characters.data(), characters.size(), text_room(characters.size()));
    text_size_ += characters.size();
  }
  void append(char character) {
    *text_room(1) = character;
    ++text_size_;
  }
  void end_line() { bounds_.push_back(bounds(open_begin_, text_size_)); }
  // The characters of the line begun and not yet ended.
  std::size_t open_size() const { return text_size_ - open_begin_; }

  // Room for `count` more characters at the end of the text, to be written there (by a read, say)
  // without a copy; they hold nothing defined until then. grow_text() then takes the first in.
  char* text_room(std::size_t count) {
    if (text_capacity_ - text_size_ < count)
      grow_text_capacity(std::max(2 * text_capacity_, text_size_ + count));
    return text_.get() + text_size_;
  }
  void grow_text(std::size_t count) {
    assert(count <= text_capacity_ - text_size_ && "within the room");
    text_size_ += count;
  }
  // The text keeps its first `size` characters; every line and the line begun lie within them.
  void cut_text(std::size_t size) {
    assert(size <= text_size_ && (bounds_.empty() || bounds_.back().end <= size));
    text_size_ = size;
  }
  // The same for characters already in the text: a line begins or ends at `at`. Characters
  // between two lines (line breaks) belong to none.
  void begin_line_at(std::size_t at) { open_begin_ = at; }
  void end_line_at(std::size_t at) {
    assert(open_begin_ <= at && at <= text_size_ && "a line within the text");
    bounds_.push_back(bounds(open_begin_, at));
  }
  std::size_t open_begin() const { return open_begin_; }

  // Every `from` in every line becomes `to`.
  void replace_all(char from, char to) {
    // Without a branch per character, so that the compiler can do many at once.
    // (The size read once: a store through a char may change any object, so a member bound
    // would be read again at every character.)
    char* const text = text_.get();
    const std::size_t size = text_size_;
    for (std::size_t i = 0; i < size; ++i) text[i] = text[i] == from ? to : text[i];
  }

  // Line `to` becomes line `from`; `from` is left as it was.
  void copy_line(std::size_t to, std::size_t from) { bounds_[to] = bounds_[from]; }
  // Lines [first, last) leave the list.
  void erase(std::size_t first, std::size_t last) {
    bounds_.erase(bounds_.begin() + static_cast<std::ptrdiff_t>(first),
                  bounds_.begin() + static_cast<std::ptrdiff_t>(last));
  }
  // The first `count` lines stay.
  void shrink(std::size_t count) {
    assert(count <= bounds_.size());
    bounds_.resize(count);
  }

  std::vector<std::string> strings() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < size(); ++i) lines.emplace_back((*this)[i]);
    return lines;
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    const_iterator() = default;
    const_iterator(const LineList* list, std::size_t at) : list_(list), at_(at) {}
    std::string_view operator*() const { return (*list_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    difference_type operator-(const const_iterator& other) const {
      return static_cast<difference_type>(at_) - static_cast<difference_type>(other.at_);
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    const LineList* list_ = nullptr;
    std::size_t at_ = 0;
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  friend bool operator==(const LineList& list, const std::vector<std::string>& lines) {
    if (list.size() != lines.size()) return false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (list[i] != lines[i]) return false;
    }
    return true;
  }
  friend bool operator==(const LineList& a, const LineList& b) { return a == b.strings(); }

 private:
  // Eight bytes a line, since memory first touched costs more than the work on it: the text of a
  // list stays far below 4 GiB (the reader keeps at most a few MiB).
  struct Bounds {
    std::uint32_t begin;
    std::uint32_t end;
  };
  static Bounds bounds(std::size_t begin, std::size_t end) {
    assert(end <= UINT32_MAX && "a text below 4 GiB");
    return Bounds{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)};
  }
  // The text's memory starts on a cache line. A copy into memory that starts a little above the
  // source's place in its page (a read from the page cache starts at 0) can take many times as
  // long on some processors; a start on a cache line keeps clear of that.
  static constexpr std::align_val_t kTextAlignment{64};
  struct TextDelete {
    void operator()(char* text) const { ::operator delete[](text, kTextAlignment); }
  };

  // At least `capacity` characters of room, the text kept. Not zero-filled: only characters
  // written are read.
  void grow_text_capacity(std::size_t capacity) {
    if (capacity <= text_capacity_) return;
    std::unique_ptr<char[], TextDelete> grown(static_cast<char*>(::operator new[](capacity, kTextAlignment)));
    if (text_size_ > 0) std::copy_n(text_.get(), text_size_, grown.get());
    text_ = std::move(grown);
    text_capacity_ = capacity;
  }

  // A buffer of its own rather than a string: a read can go straight into its room.
  std::unique_ptr<char[], TextDelete> text_;
  std::size_t text_size_ = 0;
  std::size_t text_capacity_ = 0;
  std::vector<Bounds> bounds_;
  std::size_t open_begin_ = 0;
};

}  // namespace zirkona
