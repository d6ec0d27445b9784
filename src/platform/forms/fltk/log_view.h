// The log's widget on FLTK (TMemo): a read-only view of the memo's lines that keeps no copy of them
// and lays out only the lines in view.
//
// FLTK's own text display keeps its text in a buffer of its own and, with word wrap on, counts the
// rows of the whole text again for every line appended, so a line cost more the longer the log grew
// (about 0.5 µs for each line already there, half a second a line at a million). This view reads
// each line from the model's TStrings when it draws it, wraps a line once when it comes into view
// (kept in a small cache until the width or the font changes), and never lays out lines out of view:
// where it stands is the line and row at its top, or "following", the newest line at the bottom.
//
// It looks and behaves as FLTK's text display did for the memo: a sunken box on the window colour,
// the text inset 3 pixels left and right and 1 at the top and bottom, rows one font height apart;
// lines wrapped after the last space that fits (a word longer than the row is broken at the row's
// end); no scroll bars; the newest line in view whenever one arrives, on the row above the last
// (partly) visible one; the wheel scrolls three rows a notch, the arrow keys one, Page Up and Down a
// page, Home and End to either end. A click gives it the keyboard; dragging the mouse selects text
// (also put in the primary selection when the button is let go), Ctrl+A selects every line, drawn on
// the selection colour, and Ctrl+C puts the selection on the clipboard, every whole line followed by
// a line break. A line with a line break of its own shows as two.
//
//   LogView          the widget, over the lines it is given (which outlive it)
//     Appended       a line was added at the end: the view follows it
//     Reset          the lines were emptied or replaced
//     SetWrap        word wrap at the pane's width (on), or one row a line, cut at the right edge
//     textfont, textsize, textcolor   as FLTK's text widgets name them
//     TopLine, TopRow  the line (from 0) and its row (from 0) at the top of the view
//     ShowsEnd       whether the newest line's last row is in view
//     SelectedText   what Ctrl+C copies
//     RowStarts      where each row of a line starts (byte offsets), as the view wraps it
#pragma once

#include <FL/Fl_Widget.H>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/forms/lines.h"

class LogView : public Fl_Widget {
 public:
  LogView(int x, int y, int w, int h, const TStrings& lines);

  void Appended();
  void Reset();
  void SetWrap(bool wrap);

  Fl_Font textfont() const { return font_; }
  void textfont(Fl_Font font);
  Fl_Fontsize textsize() const { return size_; }
  void textsize(Fl_Fontsize size);
  Fl_Color textcolor() const { return textColour_; }
  void textcolor(Fl_Color colour) { textColour_ = colour; }

  int TopLine() const { return Top().line; }
  int TopRow() const { return Top().row; }
  bool ShowsEnd() const;
  std::string SelectedText() const;
  const std::vector<int>& RowStarts(int line) const;

  int handle(int event) override;
  void resize(int x, int y, int w, int h) override;

 protected:
  void draw() override;

 private:
  struct Place {
    int line = 0, row = 0;
    bool operator<(const Place& other) const {
      return line < other.line || (line == other.line && row < other.row);
    }
  };
  // A place in the text: before byte offset of line; {Count(), 0} is after the last line's break.
  struct Spot {
    int line = 0, offset = 0;
    bool operator<(const Spot& other) const {
      return line < other.line || (line == other.line && offset < other.offset);
    }
    bool operator==(const Spot& other) const { return line == other.line && offset == other.offset; }
  };
  // The text area inside the box and its margins.
  int TextX() const;
  int TextY() const;
  int TextW() const;
  int TextH() const;
  int RowHeight() const;
  // Rows that show at least in part, and the rows that the newest line may take from the top.
  int VisibleRows() const;
  int RowsShown() const;
  int Rows(int line) const { return static_cast<int>(RowStarts(line).size()); }
  Place Top() const;
  Place EndTop() const;  // the top when following
  void ScrollRows(int rows);
  void Relayout();
  Spot SpotAt(int x, int y) const;  // the character boundary nearest to a point in the view
  void Select(Spot anchor, Spot caret);

  const TStrings& lines_;
  Fl_Font font_ = FL_HELVETICA;
  Fl_Fontsize size_ = FL_NORMAL_SIZE;
  Fl_Color textColour_ = FL_FOREGROUND_COLOR;
  bool wrap_ = true;
  bool following_ = true;
  Place top_;            // where the view stands when not following
  Spot anchor_, caret_;  // the selection lies between them; none when they are the same
  // The row starts of lines wrapped lately, at the width and font they were wrapped for.
  mutable std::unordered_map<int, std::vector<int>> wrapped_;
};
