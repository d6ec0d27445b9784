// Lines of UTF-8 text: a memo's lines, a list's or a combo box's items, the decoder's log. Kept apart
// from the controls (forms.h) so that code below the window, such as the decoder, can write lines
// without the form toolkit.
//
//   TStrings  Add, Clear, Count, [], Lines, Text; OnChange hears of every change
#pragma once

#include <functional>
#include <string>
#include <vector>

// Lines of UTF-8 text. The owner's peer hears of every change.
class TStrings {
 public:
  enum class Change { Added, Cleared };

  void Add(const std::string& line) {
    lines_.push_back(line);
    if (OnChange) OnChange(Change::Added);
  }
  void Clear() {
    lines_.clear();
    if (OnChange) OnChange(Change::Cleared);
  }
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_.at(static_cast<std::size_t>(index)); }
  const std::vector<std::string>& Lines() const { return lines_; }
  // The lines, each followed by a line break; in one allocation, so that a long log (a million
  // lines) is copied once, not regrown.
  std::string Text() const {
    std::size_t bytes = 0;
    for (const std::string& line : lines_) bytes += line.size() + 1;
    std::string text;
    text.reserve(bytes);
    for (const std::string& line : lines_) {
      text += line;
      text += '\n';
    }
    return text;
  }

  // Called after every change with what changed (the backend appends or clears its widget).
  std::function<void(Change)> OnChange;

 private:
  std::vector<std::string> lines_;
};
