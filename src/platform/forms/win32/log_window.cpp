#include "platform/forms/win32/log_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/forms/win32/win32_backend.h"
#include "platform/text/utf16.h"

namespace win32forms {
namespace {

// The timer that scrolls the view while a drag is past the top or bottom edge, and its pace: a row
// every 100 ms, as the EDIT scrolled.
constexpr UINT_PTR kDragTimer = 1;
constexpr UINT kDragScrollMs = 100;
// The keys that move the view.
constexpr std::pair<WPARAM, LogKey> kKeys[] = {{VK_UP, LogKey::Up},        {VK_DOWN, LogKey::Down},
                                               {VK_PRIOR, LogKey::PageUp}, {VK_NEXT, LogKey::PageDown},
                                               {VK_HOME, LogKey::Home},    {VK_END, LogKey::End}};
// The context menu's commands.
constexpr UINT kCopyCommand = 1;
constexpr UINT kSelectAllCommand = 2;

// A line as the EDIT held it: UTF-16, CR LF for each line break.
std::wstring EditText(std::string_view utf8) {
  std::wstring wide;
  for (wchar_t c : text::Utf8ToUtf16(utf8)) {
    if (c == L'\n' && (wide.empty() || wide.back() != L'\r')) wide += L'\r';
    wide += c;
  }
  return wide;
}

std::wstring LineText(const std::string& line) { return EditText(line) + L"\r\n"; }

// The system's EDIT control's format rectangle, for a multi-line read-only EDIT with the client edge
// of this window's size and this font: where it would draw its text. The margins an EDIT takes from
// a font are the system's own rule (under Wine half the average character width of a TrueType font,
// none for a bitmap font), so the EDIT is asked.
RECT EditFormatRect(HWND window, HFONT font) {
  RECT frame;
  GetWindowRect(window, &frame);
  RECT formatted{0, 0, 0, 0};
  HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, L"EDIT", L"",
                              WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, frame.right - frame.left,
                              frame.bottom - frame.top, window, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (edit == nullptr) {
    GetClientRect(window, &formatted);
    return formatted;
  }
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&formatted));
  DestroyWindow(edit);
  return formatted;
}

}  // namespace

void RegisterLogClass() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  WNDCLASSEXW log{};
  log.cbSize = sizeof log;
  log.lpfnWndProc = LogWindow::Proc;
  log.cbWndExtra = sizeof(LogWindow*);
  log.hInstance = GetModuleHandleW(nullptr);
  log.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_IBEAM));
  log.lpszClassName = kLogClass;
  RegisterClassExW(&log);
}

LogWindow* LogWindow::Of(HWND window) {
  wchar_t name[32] = L"";
  if (window == nullptr || GetClassNameW(window, name, 32) == 0 || lstrcmpiW(name, kLogClass) != 0)
    return nullptr;
  return reinterpret_cast<LogWindow*>(GetWindowLongPtrW(window, 0));
}

const LogLayout* LogLayoutOf(HWND window) {
  const LogWindow* log = LogWindow::Of(window);
  return log != nullptr ? &log->Layout() : nullptr;
}

double LogWindow::Measurer::Width(const char* text, int bytes) const {
  const std::wstring wide = text::Utf8ToUtf16(std::string_view(text, static_cast<std::size_t>(bytes)));
  SIZE extent{0, 0};
  GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &extent);
  return extent.cx;
}

LogWindow::LogWindow(HWND window, const TStrings& lines)
    : window_(window), lines_(lines), layout_(lines, measurer_) {
  measurer_.dc = CreateCompatibleDC(nullptr);
  canvas_ = CreateCompatibleDC(nullptr);
  UseFont(nullptr);
}

LogWindow::~LogWindow() {
  if (picture_ != nullptr) DeleteObject(SelectObject(canvas_, previousPicture_));
  DeleteDC(canvas_);
  DeleteDC(measurer_.dc);
}

LRESULT CALLBACK LogWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* log = reinterpret_cast<LogWindow*>(GetWindowLongPtrW(window, 0));
  if (message == WM_NCCREATE) {
    const auto* lines =
        static_cast<const TStrings*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (lines == nullptr) return FALSE;
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(new LogWindow(window, *lines)));
  } else if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, 0, 0);
    delete log;
    log = nullptr;
  } else if (log != nullptr) {
    return log->Handle(message, wParam, lParam);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT LogWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window_, &paint);
      invalid_ = false;
      Render();
      const RECT& due = paint.rcPaint;
      BitBlt(dc, due.left, due.top, due.right - due.left, due.bottom - due.top, canvas_, due.left, due.top,
             SRCCOPY);
      EndPaint(window_, &paint);
      PlaceCaret();
      return 0;
    }
    case WM_PRINTCLIENT:
      Render();
      BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, pictureSize_.cx, pictureSize_.cy, canvas_, 0, 0, SRCCOPY);
      return 0;
    case WM_ERASEBKGND: return 1;  // painted whole by WM_PAINT
    case WM_SIZE:
      Fit();
      Changed();
      return 0;
    case WM_SETFONT:
      UseFont(reinterpret_cast<HFONT>(wParam));
      Fit();
      stale_ = true;  // drawn anew at the next paint, which comes now only when asked for
      if (LOWORD(lParam) != 0) Changed();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_ENABLE: Changed(); return 0;
    case WM_GETTEXT: return GetText(wParam, reinterpret_cast<wchar_t*>(lParam));
    case WM_GETTEXTLENGTH: return TextLength();
    case WM_SETTEXT: return FALSE;  // the text is the memo's lines
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      CreateCaret(window_, nullptr, 1, rowHeight_);
      caret_ = true;
      PlaceCaret();
      ShowCaret(window_);
      if (layout_.HasSelection()) Changed();  // the selection shows
      return 0;
    case WM_KILLFOCUS:
      caret_ = false;
      DestroyCaret();
      if (layout_.HasSelection()) Changed();
      return 0;
    case WM_KEYDOWN:
      if (control && wParam == 'A') {
        Select({}, {lines_.Count(), 0});
        return 0;
      }
      if (control && (wParam == 'C' || wParam == VK_INSERT)) {
        Copy();
        return 0;
      }
      for (const auto& [virtualKey, key] : kKeys)
        if (wParam == virtualKey) {
          layout_.Key(key);
          Changed();
          return 0;
        }
      break;
    case WM_CHAR: return 0;  // read-only: typing does nothing
    case WM_MOUSEWHEEL: Wheel(GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
    case WM_LBUTTONDOWN: {
      // A click takes the keyboard and puts the caret there; with Shift it extends the selection.
      if (GetFocus() != window_) SetFocus(window_);
      const LogSpot spot = SpotAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      Select((wParam & MK_SHIFT) != 0 ? layout_.Anchor() : spot, spot);
      SetCapture(window_);
      dragging_ = true;
      dragAt_ = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      return 0;
    }
    case WM_MOUSEMOVE:
      if (dragging_) Drag(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (dragging_) {
        Drag(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        ReleaseCapture();  // WM_CAPTURECHANGED ends the drag
      }
      return 0;
    case WM_CAPTURECHANGED:
      dragging_ = false;
      KillTimer(window_, kDragTimer);
      return 0;
    case WM_TIMER:
      if (wParam == kDragTimer && dragging_) Drag(dragAt_.x, dragAt_.y);
      return 0;
    case WM_CONTEXTMENU: ContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    default: break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// A line added while the view follows the newest, the picture drawn, moves the picture up by the rows
// the view moved and has the rows from the new line on drawn (Render). The lines are read as the
// layout needs them, so the rows are counted from where the view stood when the picture was drawn.
void LogWindow::Appended() {
  layout_.Appended();
  if (stale_ || shift_.due || !drawnTop_.end) {  // lines come faster than paints: one paint for all
    Changed();
    return;
  }
  int moved = layout_.TopRow() - drawnTop_.row, first = 0, x = 0;
  for (int line = drawnTop_.line; line < layout_.TopLine() && moved < layout_.RowsDrawn(); ++line)
    moved += static_cast<int>(layout_.RowStarts(line).size());
  if (moved < 0 || moved >= layout_.RowsDrawn() || !layout_.Locate({lines_.Count() - 1, 0}, first, x)) {
    Changed();
    return;
  }
  shift_ = {true, moved, first};
  Invalidate();
}

void LogWindow::SetWrap(bool wrap) {
  layout_.SetWrap(wrap);
  Changed();
}

void LogWindow::Reset() {
  layout_.Reset();
  counted_ = 0;
  units_ = 0;
  Changed();
}

void LogWindow::UseFont(HFONT font) {
  font_ = font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  SelectObject(measurer_.dc, font_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(measurer_.dc, &metrics);
  rowHeight_ = std::max(1, static_cast<int>(metrics.tmHeight));
  layout_.Remeasure();
  if (caret_) {  // a caret of the new row height
    DestroyCaret();
    CreateCaret(window_, nullptr, 1, rowHeight_);
    PlaceCaret();
    ShowCaret(window_);
  }
}

// The EDIT draws whole rows only; its caret stood on the row after the newest line.
void LogWindow::Fit() {
  text_ = EditFormatRect(window_, font_);
  const int rows = std::max(1, static_cast<int>(text_.bottom - text_.top) / rowHeight_);
  layout_.SetPane(std::max(0, static_cast<int>(text_.right - text_.left)), rows, rows - 1);
}

// Everything is drawn anew at the next paint. Lines added faster than the window paints (a log filled
// at once) ask for one paint, not one each.
void LogWindow::Changed() {
  stale_ = true;
  Invalidate();
}

void LogWindow::Invalidate() {
  if (invalid_) return;
  InvalidateRect(window_, nullptr, FALSE);
  invalid_ = true;
}

void LogWindow::PlaceCaret() {
  if (!caret_) return;
  int row = 0, x = 0;
  if (layout_.Locate(layout_.Caret(), row, x)) {
    SetCaretPos(text_.left + x, text_.top + row * rowHeight_);
  } else {
    SetCaretPos(-4 * rowHeight_, -4 * rowHeight_);  // out of view: not shown
  }
}

// The rows are drawn into a picture of the window's client area, kept between paints, and the window
// is painted from it: a line added while the view follows the newest moves the picture up by the
// rows it takes and draws only the rows from the new line on, not every row in view (GDI's text
// drawing is most of a paint's cost). ScrollWindowEx would move the window's own pixels instead, but
// it costs more than drawing every row under Wine.
void LogWindow::Render() {
  RECT client;
  GetClientRect(window_, &client);
  if (picture_ == nullptr || pictureSize_.cx != client.right || pictureSize_.cy != client.bottom) {
    if (picture_ != nullptr) DeleteObject(SelectObject(canvas_, previousPicture_));
    HDC screen = GetDC(window_);
    picture_ = CreateCompatibleBitmap(screen, std::max(1L, client.right), std::max(1L, client.bottom));
    ReleaseDC(window_, screen);
    previousPicture_ = SelectObject(canvas_, picture_);
    pictureSize_ = {client.right, client.bottom};
    stale_ = true;
  }
  const LONG rowsBottom =
      std::min(client.bottom, static_cast<LONG>(text_.top + layout_.RowsDrawn() * rowHeight_));
  int fromRow = 0;
  if (!stale_ && shift_.due) {
    if (shift_.rows > 0)
      BitBlt(canvas_, 0, text_.top, client.right, rowsBottom - text_.top - shift_.rows * rowHeight_, canvas_,
             0, text_.top + shift_.rows * rowHeight_, SRCCOPY);
    fromRow = shift_.firstRow;
  } else if (!stale_) {
    return;  // the picture is as it was: the window was uncovered
  }
  HDC dc = canvas_;
  HGDIOBJ previousFont = SelectObject(dc, font_);
  const COLORREF paper = GetSysColor(COLOR_WINDOW);
  const COLORREF ink = GetSysColor(IsWindowEnabled(window_) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  const COLORREF marked = GetSysColor(COLOR_HIGHLIGHT), markedInk = GetSysColor(COLOR_HIGHLIGHTTEXT);
  const bool showSelection = GetFocus() == window_;
  SetBkMode(dc, OPAQUE);
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  const auto fill = [&](LONG left, LONG top, LONG right, LONG bottom) {
    if (right <= left || bottom <= top) return;
    const RECT area{left, top, right, bottom};
    SetBkColor(dc, paper);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
  };
  if (fromRow == 0) {  // around the rows: the margins, and below the last whole row
    fill(client.left, client.top, client.right, text_.top);
    fill(client.left, text_.top, text_.left, client.bottom);
    fill(text_.right, text_.top, client.right, client.bottom);
    fill(text_.left, rowsBottom, text_.right, client.bottom);
  }
  // Each row in runs: before the selection, the selection, after it; each run fills its own part of
  // the row with its background as it draws, so no pixel is drawn twice.
  LONG top = text_.top;
  int v = 0;
  for (const LogRow& row : layout_.RowsInView()) {
    const LONG bottom = top + rowHeight_;
    if (v++ < fromRow) {
      top = bottom;
      continue;
    }
    const auto run = [&](int from, int to, LONG left, LONG right, bool selected) {
      if (right <= left) return;
      const RECT area{left, top, right, bottom};
      const std::wstring wide = text::Utf8ToUtf16(
          row.text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(std::max(0, to - from))));
      SetBkColor(dc, selected ? marked : paper);
      SetTextColor(dc, selected ? markedInk : ink);
      ExtTextOutW(dc, text_.left + layout_.XOf(row, from), top, ETO_OPAQUE | ETO_CLIPPED, &area, wide.data(),
                  static_cast<UINT>(wide.size()), nullptr);
    };
    // The EDIT marks the selected characters only, not the rest of a row the selection goes on past.
    if (showSelection && row.selected && row.selectTo > row.selectFrom) {
      const LONG from = text_.left + layout_.XOf(row, row.selectFrom);
      const LONG to = text_.left + layout_.XOf(row, row.selectTo);
      run(row.begin, row.selectFrom, text_.left, from, false);
      run(row.selectFrom, row.selectTo, from, to, true);
      run(row.selectTo, row.end, to, text_.right, false);
    } else {
      run(row.begin, row.end, text_.left, text_.right, false);
    }
    top = bottom;
  }
  fill(text_.left, std::max(top, static_cast<LONG>(text_.top + fromRow * rowHeight_)), text_.right,
       rowsBottom);
  SelectObject(dc, previousFont);
  stale_ = false;
  shift_ = {};
  drawnTop_ = {layout_.TopLine(), layout_.TopRow(), layout_.ShowsEnd()};
}

void LogWindow::Scroll(int rows) {
  layout_.ScrollRows(rows);
  Changed();
}

// The system's setting: rows a notch (three unless changed), or a page a notch.
void LogWindow::Wheel(int delta) {
  UINT perNotch = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
  if (perNotch == 0) return;
  wheel_ += delta;
  const int notches = wheel_ / WHEEL_DELTA;
  if (notches == 0) return;
  wheel_ -= notches * WHEEL_DELTA;
  const int rows = perNotch == WHEEL_PAGESCROLL ? layout_.RowsToEnd() : static_cast<int>(perNotch);
  Scroll(-notches * rows);  // away from the user: back in the log
}

LogSpot LogWindow::SpotAt(int x, int y) const {
  const int row = y < text_.top ? 0 : (y - text_.top) / rowHeight_;
  return layout_.SpotAt(row, x - text_.left);
}

// The selection's end follows the pointer; past the top or the bottom row the view scrolls a row at a
// time (on a timer while the pointer stays there), and the end with it.
void LogWindow::Drag(int x, int y) {
  dragAt_ = {x, y};
  const int bottom = text_.top + layout_.RowsDrawn() * rowHeight_;
  int scroll = 0;
  if (y < text_.top) scroll = -1;
  if (y >= bottom) scroll = 1;
  if (scroll != 0) {
    layout_.ScrollRows(scroll);
    SetTimer(window_, kDragTimer, kDragScrollMs, nullptr);
  } else {
    KillTimer(window_, kDragTimer);
  }
  Select(layout_.Anchor(), SpotAt(x, std::clamp(y, static_cast<int>(text_.top), bottom - 1)));
  if (scroll != 0) Changed();
}

void LogWindow::Select(LogSpot anchor, LogSpot caret) {
  if (layout_.Select(anchor, caret)) Changed();
}

void LogWindow::Copy() const {
  if (!layout_.HasSelection()) return;
  const std::wstring wide = EditText(layout_.SelectedText());
  if (OpenClipboard(window_) == FALSE) return;
  EmptyClipboard();
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t))) {
    if (void* bytes = GlobalLock(memory)) {
      std::memcpy(bytes, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
      GlobalUnlock(memory);
      if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    } else {
      GlobalFree(memory);
    }
  }
  CloseClipboard();
}

// The EDIT's own menu, with the items a read-only text offers: Copy while something is selected,
// Select All while not everything is. From the keyboard (no point given) it opens at the middle.
void LogWindow::ContextMenu(int x, int y) {
  POINT at{x, y};
  if (x == -1 && y == -1) {
    RECT client;
    GetClientRect(window_, &client);
    at = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(window_, &at);
  }
  if (GetFocus() != window_) SetFocus(window_);
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_STRING | (layout_.HasSelection() ? MF_ENABLED : MF_GRAYED), kCopyCommand, L"&Copy");
  AppendMenuW(menu, MF_STRING | (layout_.AllSelected() ? MF_GRAYED : MF_ENABLED), kSelectAllCommand,
              L"Select &All");
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (chosen == kCopyCommand) Copy();
  if (chosen == kSelectAllCommand) Select({}, {lines_.Count(), 0});
}

// As much of the whole log as fits, converted a line at a time, and a closing zero.
LRESULT LogWindow::GetText(std::size_t room, wchar_t* buffer) const {
  if (buffer == nullptr || room == 0) return 0;
  std::size_t copied = 0;
  for (int i = 0; i < lines_.Count() && copied + 1 < room; ++i) {
    const std::wstring line = LineText(lines_[i]);
    const std::size_t n = std::min(line.size(), room - 1 - copied);
    std::memcpy(buffer + copied, line.data(), n * sizeof(wchar_t));
    copied += n;
  }
  buffer[copied] = L'\0';
  return static_cast<LRESULT>(copied);
}

// Counted once for each line: a line added since is counted when the length is next asked for.
LRESULT LogWindow::TextLength() {
  if (counted_ > lines_.Count()) {
    counted_ = 0;
    units_ = 0;
  }
  for (; counted_ < lines_.Count(); ++counted_) units_ += LineText(lines_[counted_]).size();
  return static_cast<LRESULT>(units_);
}

}  // namespace win32forms
