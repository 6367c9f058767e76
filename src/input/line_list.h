// The line list of a run: the characters of all lines one after the other in one buffer, and
// where each line begins and ends. A list of 3500 lines is two allocations, not one per line, and
// taking a line out of it, or moving one up, moves two numbers and no characters.
#pragma once

#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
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

  std::size_t size() const { return bounds_.size(); }
  bool empty() const { return bounds_.empty(); }
  std::string_view operator[](std::size_t i) const {
    assert(i < bounds_.size() && "a line of the list");
    return std::string_view(text_).substr(bounds_[i].begin, bounds_[i].end - bounds_[i].begin);
  }
  std::string_view front() const { return (*this)[0]; }
  // The characters of every line (and of lines taken out), in file order, with the line breaks
  // between them where the reader copied the file's bytes as they stand: each line lies within
  // it, so a reader may look past a line's end up to the end of this.
  std::string_view text() const { return text_; }
  std::string_view back() const { return (*this)[size() - 1]; }

  // Room for `lines` lines and `characters` characters, taken at once.
  void reserve(std::size_t lines, std::size_t characters) {
    bounds_.reserve(lines);
    text_.reserve(characters);
  }

  // A line is added whole, or begun, added to and ended.
  void push_back(std::string_view line) {
    begin_line();
    append(line);
    end_line();
  }
  void begin_line() { open_begin_ = text_.size(); }
  void append(std::string_view characters) { text_.append(characters); }
  void append(char character) { text_ += character; }
  void end_line() { bounds_.push_back(Bounds{open_begin_, text_.size()}); }
  // The characters of the line begun and not yet ended.
  std::size_t open_size() const { return text_.size() - open_begin_; }
  // The same for characters already in the text: a line begins or ends at `at`. Characters
  // between two lines (line breaks) belong to none.
  void begin_line_at(std::size_t at) { open_begin_ = at; }
  void end_line_at(std::size_t at) {
    assert(open_begin_ <= at && at <= text_.size() && "a line within the text");
    bounds_.push_back(Bounds{open_begin_, at});
  }
  std::size_t open_begin() const { return open_begin_; }

  // Every `from` in every line becomes `to`.
  void replace_all(char from, char to) {
    // Without a branch per character, so that the compiler can do many at once.
    for (char& c : text_) c = c == from ? to : c;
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
  struct Bounds {
    std::size_t begin;
    std::size_t end;
  };
  std::string text_;
  std::vector<Bounds> bounds_;
  std::size_t open_begin_ = 0;
};

}  // namespace zirkona
