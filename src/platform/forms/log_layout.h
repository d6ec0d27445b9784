// The log's layout, apart from any toolkit: which rows of which lines are in view, where a point falls
// in the text, the selection and its text. The log control of each backend (fltk/log_view.h, the
// Win32 backend's log window) measures text in its font, draws the rows this gives it and passes it
// the operator's scrolling and selecting.
//
// It keeps no copy of the log: it reads each line from the memo's TStrings when it needs it, wraps a
// line once when it comes into view (kept in a small cache until the width or the font changes), and
// never lays out lines out of view, so one more line costs the same at a million lines as at ten.
// Where it stands is the line and row at its top, or "following": the newest line's last row on the
// pane's row the backend names (the row above the last, as the platforms' text boxes leave the last
// one to the caret after the final line break).
//
// Rows wrap on both platforms as FLTK's text display wraps: characters are measured one by one; at
// the first that overflows the width, the row ends after the last space at or before it, or, with no
// space in the row, before it (a row holds at least one character). A line break inside a line starts a row too;
// without wrap only line breaks do. A place in the text is a character boundary, a line and a byte
// offset in it; {Count(), 0} is after the last line's break.
//
//   TextMeasurer  the width in pixels of a run of UTF-8 text in the font the log is drawn in
//   LogLayout     over the lines and a measurer, which outlive it
//     SetPane           the text's width (rows wrap there), the rows drawn (the last may show in
//                       part) and the rows from the top the newest line's last row takes when following
//     SetWrap, Remeasure  wrap at the width, or one row a line; the font changed: wrap anew
//     Appended, Reset     a line was added at the end (the view follows it); the lines were emptied
//                         or replaced
//     ScrollRows, Home, End  move the view by rows, to the first line, back to following the newest
//     Key               what a key of the log does: the arrow keys a row, Page Up and Down a page
//                       (the rows to the newest line when following), Home and End either end
//     TopLine, TopRow, ShowsEnd  where it stands; whether the newest line's last row is in view
//     RowsInView        the rows to draw, top to bottom, with the part of each that is selected
//     XOf               where a byte of a row starts, in pixels from the text's left edge (the row's
//                       end for a byte past it)
//     SpotAt            the character boundary nearest to a point on a row in view
//     Locate            where a place shows: its row in view and its x, or not in view
//     Select, SelectAll, HasSelection, AllSelected, SelectedText  the selection, and what a copy takes
//                       (every whole line followed by a line break); either end may come first, and a
//                       spot outside the text is taken to the nearest place in it (a line before the
//                       first to the start, after the last to the end, an offset past its line to the
//                       line's end, one inside a character to before it); the selection's moving end is
//                       the caret, which stays after the last line as lines arrive when it is there
//                       with nothing selected (where a text box's caret is while it only shows a log)
//     RowStarts         where each row of a line starts (byte offsets), as the layout wraps it
//     Work              what it has done so far: the lines whose rows it looked up, those it wrapped
//                       (read and measured); a test holds what one more line costs to the rows in view
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/forms/lines.h"

class TextMeasurer {
 public:
  virtual double Width(const char* text, int bytes) const = 0;

 protected:
  ~TextMeasurer() = default;
};

// A character boundary: before byte offset of line.
struct LogSpot {
  int line = 0, offset = 0;
  bool operator<(const LogSpot& other) const {
    return line < other.line || (line == other.line && offset < other.offset);
  }
  bool operator==(const LogSpot& other) const { return line == other.line && offset == other.offset; }
};

// One row to draw: bytes [begin, end) of the line (a closing line break left out); the selected bytes
// [selectFrom, selectTo) when selected, and whether the selection goes on past the row's end.
struct LogRow {
  int line = 0;
  std::string_view text;  // the whole line
  int begin = 0, end = 0;
  bool selected = false;
  int selectFrom = 0, selectTo = 0;
  bool onward = false;
};

enum class LogKey { Up, Down, PageUp, PageDown, Home, End };

struct LogWork {
  long visited = 0;  // lines whose rows were looked up (each RowStarts)
  long wrapped = 0;  // of them, lines read and wrapped anew (not in the cache)
};

class LogLayout {
 public:
  LogLayout(const TStrings& lines, const TextMeasurer& measurer) : lines_(lines), measurer_(measurer) {}

  void SetPane(int width, int rowsDrawn, int rowsToEnd);
  void SetWrap(bool wrap);
  void Remeasure();

  void Appended();
  void Reset();

  void ScrollRows(int rows);
  void Home();
  void End() { following_ = true; }
  void Key(LogKey key);
  int RowsDrawn() const { return rowsDrawn_; }
  int RowsToEnd() const { return rowsToEnd_; }

  int TopLine() const { return Top().line; }
  int TopRow() const { return Top().row; }
  bool ShowsEnd() const;

  std::vector<LogRow> RowsInView() const;
  int XOf(const LogRow& row, int offset) const;
  LogSpot SpotAt(int viewRow, int x) const;
  bool Locate(LogSpot spot, int& viewRow, int& x) const;

  // Whether the selection changed.
  bool Select(LogSpot anchor, LogSpot caret);
  bool SelectAll() { return Select({}, {lines_.Count(), 0}); }
  bool HasSelection() const { return !(anchor_ == caret_); }
  bool AllSelected() const;
  LogSpot Anchor() const { return anchor_; }
  LogSpot Caret() const { return caret_; }
  std::string SelectedText() const;

  const std::vector<int>& RowStarts(int line) const;
  const LogWork& Work() const { return work_; }

 private:
  struct Place {
    int line = 0, row = 0;
    bool operator<(const Place& other) const {
      return line < other.line || (line == other.line && row < other.row);
    }
  };
  int Rows(int line) const { return static_cast<int>(RowStarts(line).size()); }
  Place Top() const;
  Place EndTop() const;  // the top when following
  LogSpot InText(LogSpot spot) const;
  void Relayout();

  const TStrings& lines_;
  const TextMeasurer& measurer_;
  int width_ = 0;
  int rowsDrawn_ = 1, rowsToEnd_ = 1;
  bool wrap_ = true;
  bool following_ = true;
  Place top_;               // where the view stands when not following
  LogSpot anchor_, caret_;  // the selection lies between them; none when they are the same
  int known_ = 0;           // the lines there were at the last Appended or Reset
  // The row starts of lines wrapped lately, at the width and font they were wrapped for.
  mutable std::unordered_map<int, std::vector<int>> wrapped_;
  mutable LogWork work_;
};
