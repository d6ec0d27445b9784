// The log on Win32 (TMemo): a window class of our own (kLogClass) over the memo's lines, which keeps
// no copy of them and lays out only the lines in view.
//
// The system's EDIT control keeps the whole text in one buffer and lays it out again as it grows, so
// a line cost more the longer the log was (under Wine 5.6 ms at 1,000 lines, 50 ms at 10,000). What
// this window shows and where it stands come from the log's layout (log_layout.h), the same as on
// FLTK; the window measures and draws text with GDI and turns the messages into scrolling and
// selecting.
//
// It looks and behaves as the read-only multi-line EDIT that was the log: the client edge; the text inset as
// the system's EDIT insets it for the font (its format rectangle, asked of an EDIT made for the purpose:
// margins from the font, a pixel inside the edge), rows the font's height apart, only whole rows drawn; the
// window, text and selection colours of the system (grey text when disabled); no scroll bars; long lines
// wrapped at the pane's width (unless the memo's WordWrap is off); the newest line in view whenever one
// arrives, with the empty row after it where the EDIT's caret stood. The wheel scrolls as many rows a notch
// as the system's setting says (a page when it says so), the arrow keys one, Page Up and Down a page, Home
// and End to either end. A click takes the keyboard, dragging selects (Shift+click extends; past the top or
// bottom edge the view scrolls), Ctrl+A selects every line and Ctrl+C (or Ctrl+Insert) puts the selection on
// the clipboard as CF_UNICODETEXT, CR LF between lines. The selection shows while the window has the
// keyboard, and the caret blinks where the EDIT's did. The context menu has the EDIT's items that a read-only
// text offers, "Copy" and "Select All". WM_GETTEXT and WM_GETTEXTLENGTH answer the whole log, CR LF after
// every line, as the EDIT did (automation tools and screen readers read the log that way); WM_SETTEXT is
// refused; WM_SETFONT and WM_GETFONT as for any control. It is a tab stop that wants the arrow keys and
// characters, not Tab: Tab moves on to the next control.
//
//   RegisterLogClass  registers kLogClass (once); a window of it is made with the lines (a const
//                     TStrings*, which outlive it) as CreateWindowEx's last argument
//   LogWindow::Of     the window's own state, for its peer: Appended, Reset, SetWrap; Layout
#pragma once

#include "platform/windows_api.h"

#include "platform/forms/lines.h"
#include "platform/forms/log_layout.h"

namespace win32forms {

void RegisterLogClass();

class LogWindow {
 public:
  static LogWindow* Of(HWND window);

  // A line was added at the end: the view follows it. The lines were emptied or replaced. Word wrap at
  // the pane's width (on), or one row a line, cut at the right edge.
  void Appended();
  void Reset();
  void SetWrap(bool wrap);
  const LogLayout& Layout() const { return layout_; }

  // The class's window procedure: makes the state with the window and deletes it with it.
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LogWindow(HWND window, const TStrings& lines);
  ~LogWindow();
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  // GetTextExtentPoint32W in the window's font.
  struct Measurer : TextMeasurer {
    double Width(const char* text, int bytes) const override;
    HDC dc = nullptr;
  };
  void UseFont(HFONT font);  // null: the system font
  void Fit();                // the format rectangle and the layout's pane, from the size and the font
  void Render();             // the picture of the client area brought up to date
  void Changed();            // the picture drawn anew and the window painted from it
  void Invalidate();         // the window painted, once for all that comes before the paint
  void PlaceCaret();
  void Scroll(int rows);
  void Wheel(int delta);
  LogSpot SpotAt(int x, int y) const;
  void Drag(int x, int y);
  void Select(LogSpot anchor, LogSpot caret);
  void Copy() const;
  void ContextMenu(int x, int y);
  LRESULT GetText(std::size_t room, wchar_t* buffer) const;
  LRESULT TextLength();

  HWND window_;
  const TStrings& lines_;
  Measurer measurer_;
  LogLayout layout_;
  HFONT font_ = nullptr;
  RECT text_{};  // where the rows are drawn: the EDIT's format rectangle
  int rowHeight_ = 1;
  int wheel_ = 0;  // wheel movement not yet scrolled, in the system's units (WHEEL_DELTA a notch)
  bool dragging_ = false;
  POINT dragAt_{};  // where the pointer was last while dragging
  bool caret_ = false;
  // The picture the window is painted from, and what it still needs: drawn anew whole (stale), or
  // moved up by rows for lines added and drawn from a row on.
  HDC canvas_ = nullptr;
  HBITMAP picture_ = nullptr;
  HGDIOBJ previousPicture_ = nullptr;
  SIZE pictureSize_{};
  bool stale_ = true;
  bool invalid_ = false;  // a paint is asked for
  struct {
    bool due = false;
    int rows = 0, firstRow = 0;
  } shift_;
  struct {
    int line = 0, row = 0;
    bool end = false;  // following the newest line
  } drawnTop_;         // where the view stood when the picture was last drawn
  // The UTF-16 length of the lines counted so far, for WM_GETTEXTLENGTH.
  int counted_ = 0;
  std::size_t units_ = 0;
};

}  // namespace win32forms
