// The log window of the Win32 backend (log_window.h) under Wine, on the X display: what it draws, pixel
// for pixel against the read-only EDIT the log used to be; wrap; the newest line in view; the wheel
// and the keys; a selection dragged with the mouse; Ctrl+A and Ctrl+C of a long log; the context menu;
// WM_GETTEXT; WM_SETFONT. Input goes through SendInput, the system's own queue, as a user's does.
#include <gtest/gtest.h>

#include <windowsx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log_form.h"
#include "message_loop.h"
#include "platform/forms/backend.h"
#include "platform/forms/win32/win32_backend.h"
#include "platform/text/utf16.h"
#include "window_pixels.h"

namespace {

using win32forms::LogLayoutOf;
using win32forms::NativeOf;

// The form whose dialog manager the tests' loop runs, as the backend's loop runs the main form's.
HWND theForm = nullptr;
void Pump() { ::Pump(theForm); }
void PumpFor(DWORD ms) { ::PumpFor(ms, theForm); }

// The reference: a top-level window of its own holding the EDIT the log was, made as the backend made
// it (a read-only multi-line EDIT with the client edge, no limit on its text, drawn on the window
// colour), with the text as it held it and the caret after the last line, scrolled to it.
LRESULT CALLBACK ReferenceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CTLCOLORSTATIC) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class Reference {
 public:
  Reference(const RECT& place, HFONT font) {
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = ReferenceProc;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    kind.lpszClassName = L"LogTestReference";
    RegisterClassExW(&kind);
    RECT frame{0, 0, 420, 300};
    AdjustWindowRectEx(&frame, WS_OVERLAPPED | WS_CAPTION, FALSE, 0);
    window_ = CreateWindowExW(0, L"LogTestReference", L"Reference", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                              450, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                            WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_LEFT | ES_AUTOVSCROLL | ES_READONLY,
                            place.left, place.top, place.right - place.left, place.bottom - place.top,
                            window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
  }
  ~Reference() { DestroyWindow(window_); }
  void Show(const std::vector<std::string>& lines) {
    std::wstring text;
    for (const std::string& line : lines) text += text::Utf8ToUtf16(line) + L"\r\n";
    SetWindowTextW(edit_, text.c_str());
    const LRESULT end = GetWindowTextLengthW(edit_);
    SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  }
  HWND Edit() const { return edit_; }

 private:
  HWND window_ = nullptr;
  HWND edit_ = nullptr;
};

// A window's pixels and the ink in them (window_pixels.h), everything due drawn as the tests' loop
// runs it.
std::vector<unsigned> Pixels(HWND window, RECT* within = nullptr) {
  return winpixels::Pixels(window, within, theForm);
}
using winpixels::Ink;

// Input through the system's queue, as the keyboard and the mouse give it.
void Send(std::vector<INPUT> inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  PumpFor(50);
}
INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}
// A key, pressed with Ctrl when asked.
void Key(WORD key, bool control = false) {
  std::vector<INPUT> inputs;
  if (control) inputs.push_back(KeyInput(VK_CONTROL, false));
  inputs.push_back(KeyInput(key, false));
  inputs.push_back(KeyInput(key, true));
  if (control) inputs.push_back(KeyInput(VK_CONTROL, true));
  Send(inputs);
}
INPUT MouseInput(DWORD flags, DWORD data = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  input.mi.mouseData = data;
  return input;
}
// The pointer to a point of a window's client area.
void MoveTo(HWND window, int x, int y) {
  POINT at{x, y};
  ClientToScreen(window, &at);
  SetCursorPos(at.x, at.y);
  PumpFor(50);
}
void Click(HWND window, int x, int y) {
  MoveTo(window, x, y);
  Send({MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)});
}
// Notches of the wheel over a point: away from the user when positive.
void Wheel(HWND window, int x, int y, int notches) {
  MoveTo(window, x, y);
  for (int i = 0; i < std::abs(notches); ++i)
    Send({MouseInput(MOUSEEVENTF_WHEEL, static_cast<DWORD>(notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA))});
}

// The clipboard's Unicode text, and whether there was any.
bool ClipboardText(HWND owner, std::wstring& text) {
  if (!OpenClipboard(owner)) return false;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* chars = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (chars != nullptr) {
    text = chars;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return chars != nullptr;
}
void SetClipboardText(HWND owner, const std::wstring& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

// The whole log as the EDIT held it: UTF-16, CR LF after every line and for a line break inside one.
std::wstring EditText(const TStrings& lines) {
  std::wstring text;
  for (const std::string& line : lines.Lines()) {
    for (wchar_t c : text::Utf8ToUtf16(line)) text += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    text += L"\r\n";
  }
  return text;
}

class LogWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    form = ShowLogForm("zanbrel.exe", 0);
    window = NativeOf(*form);
    theForm = window;
    log = NativeOf(*form->Memo);
    ASSERT_NE(log, nullptr);
    layout = LogLayoutOf(log);
    ASSERT_NE(layout, nullptr);
    SetForegroundWindow(window);
    PumpFor(100);
  }
  void TearDown() override {
    theForm = nullptr;
    delete form;
    Pump();
  }
  void Add(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) form->Memo->Lines.Add(line);
  }

  // The client area within the edge, in the log's client coordinates, and its middle.
  RECT Inside() const {
    RECT inside;
    GetClientRect(log, &inside);
    return inside;
  }
  int MidX() const { return Inside().right / 2; }
  int MidY() const { return Inside().bottom / 2; }
  // The log's pixels inside its edge (of the whole client area unless given an area of it).
  std::vector<unsigned> Shown() const { return Shown(Inside()); }
  std::vector<unsigned> Shown(RECT area) const {
    OffsetRect(&area, 2, 2);
    return Pixels(log, &area);
  }
  // The pixels on the selection colour in an area of the client.
  int Marked(const RECT& area) const {
    const COLORREF marked = GetSysColor(COLOR_HIGHLIGHT);
    const unsigned rgb = (GetRValue(marked) << 16) | (GetGValue(marked) << 8) | GetBValue(marked);
    int n = 0;
    for (unsigned p : Shown(area)) n += p == rgb;
    return n;
  }
  // What a DC with the log's font selected answers: text measured as the window measures it.
  template <typename Ask>
  auto InLogFont(Ask ask) const {
    HDC dc = GetDC(log);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(log, WM_GETFONT, 0, 0)));
    const auto answer = ask(dc);
    SelectObject(dc, previous);
    ReleaseDC(log, dc);
    return answer;
  }
  int Width(const std::wstring& text) const {
    return InLogFont([&](HDC dc) {
      SIZE size{};
      GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
      return static_cast<int>(size.cx);
    });
  }
  int RowHeight() const {
    return InLogFont([](HDC dc) {
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      return static_cast<int>(metrics.tmHeight);
    });
  }
  // Where the system's EDIT of the log's size, edge and font would draw its text (its format
  // rectangle, in the client coordinates the log shares with it).
  RECT FormatRect() const {
    RECT frame;
    GetWindowRect(log, &frame);
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0,
                                frame.right - frame.left, frame.bottom - frame.top, window, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit, WM_SETFONT, SendMessageW(log, WM_GETFONT, 0, 0), FALSE);
    RECT text{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    DestroyWindow(edit);
    return text;
  }
  // The rows from where the view stands to where it stood when following.
  int RowsBack(int endLine, int endRow) const {
    int back = endRow - layout->TopRow();
    for (int line = layout->TopLine(); line < endLine; ++line)
      back += static_cast<int>(layout->RowStarts(line).size());
    return back;
  }

  TLogForm* form = nullptr;
  HWND window = nullptr;
  HWND log = nullptr;
  const LogLayout* layout = nullptr;
};

// The same font, inset, rows and colours as the EDIT: its pixels, for lines that both wrap alike. (A
// word longer than a row is broken where the row is full, as on FLTK; Wine's EDIT breaks it a
// character earlier, and also after a hyphen or before a plus, by Unicode's line-breaking rules.)
TEST_F(LogWin32, DrawsWhatTheEditDrewForTheSameLines) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool drawnEach;  // the window drawn after each line, as while polling
  };
  const std::vector<Case> cases = {
      {"an empty log", {}, false},
      {"two lines", {"Подано питание (Power Up) - 40h", "Включен (Idling) - 11h"}, false},
      {"a line longer than the pane, wrapped at its spaces",
       {"Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h Распознана купюра, канал 62, "
        "деноминация 02 (Escrow) - 13h+62h"},
       false},
      {"more lines than the pane holds, some wrapped: the newest in view", Numbered(150, 10), false},
      {"the same lines drawn one by one as they arrive", Numbered(150, 4), true},
  };
  RECT place;
  GetWindowRect(log, &place);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
  Reference reference(place, reinterpret_cast<HFONT>(SendMessageW(log, WM_GETFONT, 0, 0)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->Memo->Lines.Clear();
    for (const std::string& line : c.lines) {
      form->Memo->Lines.Add(line);
      if (c.drawnEach) RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    reference.Show(c.lines);
    const std::vector<unsigned> ours = Pixels(log), theirs = Pixels(reference.Edit());
    ASSERT_EQ(ours.size(), theirs.size());
    int differ = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) differ += ours[i] != theirs[i];
    EXPECT_EQ(differ, 0);
    if (const char* dump = std::getenv("DUMP")) {
      RECT r;
      GetWindowRect(log, &r);
      for (int k = 0; k < 2; ++k) {
        const std::vector<unsigned>& px = k ? theirs : ours;
        std::string name =
            std::string(dump) + "/" + std::to_string(&c - &cases[0]) + (k ? "-edit" : "-ours") + ".ppm";
        FILE* f = std::fopen(name.c_str(), "wb");
        std::fprintf(f, "P6 %ld %ld 255\n", r.right - r.left, r.bottom - r.top);
        for (unsigned p : px) {
          unsigned char b[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
          std::fwrite(b, 1, 3, f);
        }
        std::fclose(f);
      }
    }
    RECT inside;
    GetClientRect(log, &inside);
    OffsetRect(&inside, 2, 2);  // within the client edge
    EXPECT_EQ(Ink(Pixels(log, &inside)) == 0, c.lines.empty());
    EXPECT_TRUE(layout->ShowsEnd());
  }
}

TEST_F(LogWin32, KeepsTheNewestLineInViewAndTheWheelAndTheKeysScrollBack) {
  Add(Numbered(150, 10));
  EXPECT_TRUE(layout->ShowsEnd());
  EXPECT_GT(layout->TopLine(), 100);
  const int endLine = layout->TopLine(), endRow = layout->TopRow();
  UINT perNotch = 0;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
  ASSERT_GT(perNotch, 0u);

  // The wheel over the log while a button has the keyboard: three notches away from the user, two
  // back, then past the end, where it stays.
  EXPECT_EQ(GetFocus(), NativeOf(*form->Button));
  Wheel(log, MidX(), MidY(), 3);
  EXPECT_FALSE(layout->ShowsEnd());
  EXPECT_EQ(RowsBack(endLine, endRow), static_cast<int>(3 * perNotch));
  Wheel(log, MidX(), MidY(), -2);
  EXPECT_EQ(RowsBack(endLine, endRow), static_cast<int>(perNotch));
  Wheel(log, MidX(), MidY(), -3);
  EXPECT_TRUE(layout->ShowsEnd());
  EXPECT_EQ(layout->TopLine(), endLine);
  EXPECT_EQ(layout->TopRow(), endRow);

  // The keys, once a click has given the log the keyboard.
  Click(log, MidX(), MidY());
  EXPECT_EQ(GetFocus(), log);
  Key(VK_UP);
  EXPECT_EQ(RowsBack(endLine, endRow), 1);
  Key(VK_PRIOR);
  const int page = layout->RowsToEnd();
  EXPECT_EQ(RowsBack(endLine, endRow), 1 + page);
  Key(VK_NEXT);
  Key(VK_DOWN);
  EXPECT_TRUE(layout->ShowsEnd());
  Key(VK_HOME);
  EXPECT_EQ(layout->TopLine(), 0);
  EXPECT_EQ(layout->TopRow(), 0);
  Key(VK_END);
  EXPECT_TRUE(layout->ShowsEnd());

  // Scrolled back, a new line brings the view to it; the pane draws it.
  Key(VK_HOME);
  const std::vector<unsigned> before = Shown();
  form->Memo->Lines.Add("Уложена (Stacked) - 16h");
  EXPECT_TRUE(layout->ShowsEnd());
  EXPECT_NE(Shown(), before);
  // Tab moves on from the log to the next control.
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), NativeOf(*form->Next));
}

TEST_F(LogWin32, CtrlAAndCtrlCCopyAWholeLongLogAsUnicodeTextWithCrLf) {
  // About 8 MB of the log's own lines.
  for (int i = 0; i < 100000; ++i)
    form->Memo->Lines.Add(i % 2 ? "Включен (Idling) - 11h"
                                : "Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h №" +
                                      std::to_string(i));
  const std::wstring whole = EditText(form->Memo->Lines);
  const int inkBefore = Ink(Shown());
  Click(log, MidX(), MidY());
  Key('A', true);
  Key('C', true);
  std::wstring copied;
  ASSERT_TRUE(ClipboardText(window, copied));
  EXPECT_EQ(copied.size(), whole.size());
  EXPECT_TRUE(copied == whole);
  // The selection shows: the text is on the selection colour, no longer on the window's.
  EXPECT_GT(Marked(Inside()), inkBefore * 3);

  // A click drops the selection; what is on the clipboard stays.
  Click(log, MidX(), MidY());
  EXPECT_FALSE(layout->HasSelection());
  EXPECT_EQ(Ink(Shown()), inkBefore);
  ASSERT_TRUE(ClipboardText(window, copied));
  EXPECT_EQ(copied.size(), whole.size());
}

TEST_F(LogWin32, DraggingSelectsTextForCtrlCShownOnlyWhereSelected) {
  const std::vector<std::string> lines = {"Подано питание (Power Up) - 40h", "Включен (Idling) - 11h",
                                          "Уложена (Stacked) - 16h"};
  Add(lines);
  const std::wstring first = text::Utf8ToUtf16(lines[0]), second = text::Utf8ToUtf16(lines[1]);
  // Where the characters stand, measured in the log's font as the window measures them, whatever
  // face the system gave it; the text inset as the EDIT insets it.
  const RECT text = FormatRect();
  const int left = text.left, top = text.top, row = RowHeight();
  const auto x = [&](const std::wstring& line, std::size_t characters) {
    return left + Width(line.substr(0, characters));
  };
  // From between the 8th and 9th characters of the first line to after the 7th of the second.
  const int x1 = x(first, 8), y1 = top + row / 2;
  const int x2 = x(second, 7), y2 = top + row + row / 2;
  const std::string expected = text::Utf16ToUtf8(first.substr(8) + L"\n" + second.substr(0, 7));
  MoveTo(log, x1, y1);
  Send({MouseInput(MOUSEEVENTF_LEFTDOWN)});
  MoveTo(log, (x1 + x2) / 2, y2);
  MoveTo(log, x2, y2);
  Send({MouseInput(MOUSEEVENTF_LEFTUP)});
  EXPECT_EQ(layout->SelectedText(), expected);
  Key('C', true);
  std::wstring copied;
  ASSERT_TRUE(ClipboardText(window, copied));
  EXPECT_EQ(copied, first.substr(8) + L"\r\n" + second.substr(0, 7));
  // Only the selected part is on the selection colour: the first line's tail up to its last character,
  // the second line's head; not the first line's head, nor past its end, nor the third line.
  const int end0 = x(first, first.size());
  ASSERT_LT(end0, Inside().right);
  EXPECT_GT(Marked({x1, top, end0, top + row}), (end0 - x1) * row / 2);
  EXPECT_GT(Marked({left, top + row, x2, top + 2 * row}), (x2 - left) * row / 2);
  EXPECT_EQ(Marked({left, top, x1, top + row}), 0);
  EXPECT_EQ(Marked({end0, top, Inside().right, top + row}), 0);
  EXPECT_EQ(Marked({x2, top + row, Inside().right, top + 2 * row}), 0);
  EXPECT_EQ(Marked({left, top + 2 * row, Inside().right, top + 3 * row}), 0);
  // Without the keyboard the selection does not show, as the EDIT's did not.
  SetFocus(NativeOf(*form->Button));
  EXPECT_EQ(Marked({left, top, Inside().right, top + 3 * row}), 0);
  EXPECT_EQ(layout->SelectedText(), expected);
}

TEST_F(LogWin32, AnEmptyLogShowsNothingAndCopiesNothing) {
  form->Memo->Lines.Add("Подано питание (Power Up) - 40h");
  form->Memo->Lines.Clear();
  EXPECT_EQ(Ink(Shown()), 0);
  EXPECT_TRUE(layout->ShowsEnd());
  SetClipboardText(window, L"untouched");
  Click(log, MidX(), MidY());
  Key('A', true);
  Key('C', true);
  Wheel(log, MidX(), MidY(), 1);
  std::wstring copied;
  ASSERT_TRUE(ClipboardText(window, copied));
  EXPECT_EQ(copied, L"untouched");
  EXPECT_FALSE(layout->HasSelection());
  EXPECT_TRUE(layout->ShowsEnd());
  EXPECT_EQ(SendMessageW(log, WM_GETTEXTLENGTH, 0, 0), 0);
  wchar_t text[8] = L"x";
  EXPECT_EQ(SendMessageW(log, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(text)), 0);
  EXPECT_STREQ(text, L"");
  // The caret, while the log has the keyboard, is at its start.
  POINT caret{};
  GetCaretPos(&caret);
  EXPECT_EQ(caret.y, 1);
}

TEST_F(LogWin32, WmGetTextAnswersTheWholeLogWithCrLfAndWmSetFontLaysItOutAnew) {
  Add(Numbered(2000, 7));
  form->Memo->Lines.Add("первая\nвторая");  // a line with a line break of its own
  const std::wstring whole = EditText(form->Memo->Lines);
  EXPECT_NE(whole.find(L"первая\r\nвторая\r\n"), std::wstring::npos);
  ASSERT_EQ(SendMessageW(log, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(whole.size()));
  std::vector<wchar_t> buffer(whole.size() + 1, L'?');
  EXPECT_EQ(SendMessageW(log, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())),
            static_cast<LRESULT>(whole.size()));
  EXPECT_TRUE(std::wstring(buffer.data()) == whole);
  // A short buffer takes the start, closed by a zero.
  wchar_t start[11];
  EXPECT_EQ(SendMessageW(log, WM_GETTEXT, 11, reinterpret_cast<LPARAM>(start)), 10);
  EXPECT_EQ(std::wstring(start), whole.substr(0, 10));
  // A line more, and the length follows; a text set from outside is refused.
  form->Memo->Lines.Add("Уложена (Stacked) - 16h");
  EXPECT_EQ(SendMessageW(log, WM_GETTEXTLENGTH, 0, 0),
            static_cast<LRESULT>(EditText(form->Memo->Lines).size()));
  EXPECT_FALSE(SendMessageW(log, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"other")));
  EXPECT_EQ(GetWindowTextLengthW(log), static_cast<int>(EditText(form->Memo->Lines).size()));

  // Another font: its rows, and the newest line still in view.
  HFONT larger =
      CreateFontW(-26, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Fixedsys");
  const int rowsBefore = layout->RowsDrawn();
  HFONT before = reinterpret_cast<HFONT>(SendMessageW(log, WM_GETFONT, 0, 0));
  SendMessageW(log, WM_SETFONT, reinterpret_cast<WPARAM>(larger), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(log, WM_GETFONT, 0, 0)), larger);
  EXPECT_LT(layout->RowsDrawn(), rowsBefore * 2 / 3);
  EXPECT_TRUE(layout->ShowsEnd());
  EXPECT_GT(layout->RowStarts(6).size(), 2u) << "a long line wraps into more rows";
  SendMessageW(log, WM_SETFONT, reinterpret_cast<WPARAM>(before), TRUE);
  DeleteObject(larger);
  EXPECT_EQ(layout->RowsDrawn(), rowsBefore);
}

// The popup menu open now: its items' texts and whether each is enabled, read as it shows.
struct MenuSeen {
  std::vector<std::wstring> items;
  std::vector<bool> enabled;
  WORD choose = VK_ESCAPE;  // the key then pressed in it
  ULONGLONG deadline = 0;
};
MenuSeen* theMenuSeen = nullptr;

// On a timer while the menu's own loop runs: the key goes to the system's queue, where the menu
// reads it (a loop of ours here would take it first).
void CALLBACK ReadMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND popup = FindWindowW(L"#32768", nullptr);
  if (theMenuSeen == nullptr || popup == nullptr || !IsWindowVisible(popup)) {
    if (theMenuSeen == nullptr || GetTickCount64() > theMenuSeen->deadline) {
      KillTimer(nullptr, timer);
      EndMenu();
    }
    return;
  }
  KillTimer(nullptr, timer);
  HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[64] = L"";
    GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    theMenuSeen->items.push_back(text);
    theMenuSeen->enabled.push_back((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) ==
                                   0);
  }
  INPUT keys[2] = {KeyInput(theMenuSeen->choose, false), KeyInput(theMenuSeen->choose, true)};
  SendInput(2, keys, sizeof(INPUT));
}

// Opens the context menu with a right click in the log, reads it, and presses a key in it.
MenuSeen OpenMenu(HWND log, int x, int y, WORD choose) {
  MenuSeen seen;
  seen.choose = choose;
  seen.deadline = GetTickCount64() + 5000;
  theMenuSeen = &seen;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, ReadMenu);
  MoveTo(log, x, y);
  Send({MouseInput(MOUSEEVENTF_RIGHTDOWN), MouseInput(MOUSEEVENTF_RIGHTUP)});
  PumpFor(300);
  KillTimer(nullptr, timer);
  theMenuSeen = nullptr;
  return seen;
}

TEST_F(LogWin32, TheContextMenuOffersCopyAndSelectAllAsTheReadOnlyEditDid) {
  Add({"Подано питание (Power Up) - 40h", "Включен (Idling) - 11h"});
  // Nothing selected: Copy is greyed. "A" chooses Select All, and the menu gave the log the keyboard.
  MenuSeen seen = OpenMenu(log, MidX(), MidY(), 'A');
  EXPECT_EQ(seen.items, (std::vector<std::wstring>{L"&Copy", L"Select &All"}));
  EXPECT_EQ(seen.enabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(GetFocus(), log);
  EXPECT_TRUE(layout->AllSelected());
  // All selected: Select All is greyed, and "C" copies.
  SetClipboardText(window, L"untouched");
  seen = OpenMenu(log, MidX(), MidY(), 'C');
  EXPECT_EQ(seen.enabled, (std::vector<bool>{true, false}));
  std::wstring copied;
  ASSERT_TRUE(ClipboardText(window, copied));
  EXPECT_EQ(copied, EditText(form->Memo->Lines));
}

}  // namespace
