// The log's widget on FLTK (TMemo): a read-only view of the memo's lines that keeps no copy of them
// and lays out only the lines in view.
//
// FLTK's own text display keeps its text in a buffer of its own and, with word wrap on, counts the
// rows of the whole text again for every line appended, so a line cost more the longer the log grew
// (about 0.5 µs for each line already there, half a second a line at a million). What this view shows
// and where it stands come from the log's layout (log_layout.h), which reads the lines in place and
// wraps only those in view; the widget measures text in its font, draws the rows, and turns FLTK's
// events into scrolling and selecting.
//
// It looks and behaves as FLTK's text display did for the memo: a sunken box on the window colour,
// the text inset 3 pixels left and right and 1 at the top and bottom (at the designed scale), rows one
// font height apart;
// no scroll bars; the newest line in view whenever one arrives, on the row above the last (partly)
// visible one; the wheel scrolls three rows a notch, the arrow keys one, Page Up and Down a page,
// Home and End to either end. A click gives it the keyboard; dragging the mouse selects text (also
// put in the primary selection when the button is let go), Ctrl+A selects every line, drawn on the
// selection colour, and Ctrl+C puts the selection on the clipboard, every whole line followed by a
// line break. A line with a line break of its own shows as two.
//
//   fltkforms::LogView  the widget, over the lines it is given (which outlive it)
//     Appended       a line was added at the end: the view follows it
//     Reset          the lines were emptied or replaced
//     SetWrap        word wrap at the pane's width (on), or one row a line, cut at the right edge
//     SetScale       the text's insets at a screen's scale (scale.h)
//     textfont, textsize, textcolor   as FLTK's text widgets name them
//     Layout         where it stands, the selection and its text, the rows as it wraps them
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Widget.H>

#include "platform/forms/fltk/fonts.h"
#include "platform/forms/lines.h"
#include "platform/forms/log_layout.h"
#include "platform/forms/scale.h"

namespace fltkforms {

class LogView : public Fl_Widget {
 public:
  LogView(int x, int y, int w, int h, const TStrings& lines);

  void Appended();
  void Reset();
  void SetWrap(bool wrap);
  void SetScale(TScale scale);

  Fl_Font textfont() const { return measurer_.face.font; }
  void textfont(Fl_Font font);
  Fl_Fontsize textsize() const { return measurer_.face.size; }
  void textsize(Fl_Fontsize size);
  Fl_Color textcolor() const { return textColour_; }
  void textcolor(Fl_Color colour) { textColour_ = colour; }

  const LogLayout& Layout() const { return layout_; }

  int handle(int event) override;
  void resize(int x, int y, int w, int h) override;

 protected:
  void draw() override;

 private:
  // fl_width in the view's font.
  struct Measurer : TextMeasurer {
    double Width(const char* text, int bytes) const override;
    Face face;
  };
  // The text area inside the box and its margins.
  int TextX() const;
  int TextY() const;
  int TextW() const;
  int TextH() const;
  int RowHeight() const;
  void Fit();  // the layout's pane from the widget's size and font
  void Scroll(int rows);
  LogSpot SpotAt(int x, int y) const;  // the character boundary nearest to a point in the view
  void Select(LogSpot anchor, LogSpot caret);

  Measurer measurer_;
  LogLayout layout_;
  struct {
    int left, right, top, bottom;
  } margin_;
  Fl_Color textColour_ = FL_FOREGROUND_COLOR;
};

}  // namespace fltkforms
