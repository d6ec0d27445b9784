// Lines of UTF-8 text: a memo's lines, a list's or a combo box's items, the decoder's log. Kept apart
// from the controls (forms.h) so that code below the window, such as the decoder, can write lines
// without the form toolkit.
//
//   TStrings  Add, Clear, Count, [], Lines, Text; Listen to every change, ListenToAdded for each new line
//
// Whoever hears of the changes holds a subscription (base/listeners.h): the control's own peer, which
// appends to or clears the widget, first, as the control subscribes when it is made; then the log
// file and the client, each for as long as it holds its subscription, whichever goes first.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/listeners.h"

// Lines of UTF-8 text. A list of their own: a copy would not take the listeners along.
class TStrings {
 public:
  enum class Change { Added, Cleared };

  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  // The line is moved in: made once where it is kept (from a literal, or moved from a string the
  // caller built), with no copy made and freed beside it. A log of a million lines is a million
  // blocks on the heap; a freed copy below each would leave the allocator as many holes to search.
  void Add(std::string line) {
    lines_.push_back(std::move(line));
    listeners_.Notify(Change::Added);
  }
  void Clear() {
    lines_.clear();
    listeners_.Notify(Change::Cleared);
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

  // Heard after every change, with what changed (an added line is the last one), in the order of
  // subscribing, for as long as the subscription is held.
  base::Subscription Listen(std::function<void(Change)> listener) {
    return listeners_.Subscribe(std::move(listener));
  }
  // Heard with each line as it is added.
  base::Subscription ListenToAdded(std::function<void(const std::string& line)> listener) {
    return listeners_.Subscribe([this, listener = std::move(listener)](Change change) {
      if (change == Change::Added) listener(lines_.back());
    });
  }

 private:
  std::vector<std::string> lines_;
  base::Listeners<Change> listeners_;
};
