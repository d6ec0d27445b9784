// The form toolkit on Win32: every control is realised as a native window, drawn by the system.
//
// A form is a top-level window (kFormClass) sized so that its client area is ClientWidth × ClientHeight;
// a panel is a child window of our own (kPanelClass) with a raised edge; the memo is the log window of
// our own (kLogClass, log_window.h) over its lines; the other controls are the system's: BUTTON (push
// buttons, and BS_GROUPBOX for group boxes), STATIC for labels (where '&' marks the accelerator
// natively), a drop-down-list COMBOBOX and a LISTBOX. Children are created in their tab order
// (TWinControl::TabOrdered: labels last, so that they lie beneath the others), the kinds that take focus with
// WS_TABSTOP, and the message loop runs them through IsDialogMessage, so Tab and the arrow keys move as in a
// dialog.
//
// Every text goes through the Unicode API, converted from UTF-8. A control's peer keeps the native
// window in step with the model: a changed caption, state, font or list reaches the window at once.
// Notifications (a click, a new selection, a timer tick) come back as WM_COMMAND and WM_TIMER; the
// handlers they run go through Application->Dispatch, so a failure reaches the default handler.
//
// The timer is SetTimer's: WM_TIMER is made by the message loop only when nothing else is waiting and
// is never queued twice, so a tick never interrupts a handler and ticks do not pile up.
//
// The programs declare themselves aware of each monitor's DPI (dpi_aware.manifest, a resource of every
// program that links this backend), so the system never stretches the window's picture: the backend
// scales the designed layout itself (scale.h) by the window's DPI over 96, every position, size, font
// height and item height, the form's client area with them. At 96 DPI that is the designed window, pixel
// for pixel. The DPI is the window's (GetDpiForWindow, Windows 10 1607 on; before, the system's), and
// when the window moves to a monitor of another DPI, it tells the system its size there
// (WM_GETDPISCALEDSIZE), and then (WM_DPICHANGED) every control is laid out and given its fonts anew at
// the new DPI and the window takes the rectangle the system suggests.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/forms/backend.h"
#include "platform/forms/scale.h"
#include "platform/forms/win32/log_window.h"
#include "platform/forms/win32/win32_backend.h"
#include "platform/text/utf16.h"

namespace win32forms {
namespace {

// The part of a drop-down combo box's window below its selection field, where the list opens.
constexpr int kDropDownHeight = 160;
// The resource name of the program's icon (src/app/common/win32/zanbrel.rc.in).
constexpr const wchar_t* kIconName = L"MAINICON";

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

std::wstring Wide(const std::string& utf8) { return text::Utf8ToUtf16(utf8); }

// The calls for a window's own DPI, which came with Windows 10 1607, looked up as the program runs so
// that it still starts on older systems (which then scale by the system's DPI).
struct DpiCalls {
  UINT(WINAPI* forWindow)(HWND) = nullptr;                                    // GetDpiForWindow
  BOOL(WINAPI* adjustWindowRect)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;  // AdjustWindowRectExForDpi
  int(WINAPI* systemMetric)(int, UINT) = nullptr;                             // GetSystemMetricsForDpi
};

template <class Call>
void Find(HMODULE module, const char* name, Call& call) {
  call = reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const DpiCalls& Dpi() {
  static const DpiCalls calls = [] {
    DpiCalls found;
    if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
      Find(user32, "GetDpiForWindow", found.forWindow);
      Find(user32, "AdjustWindowRectExForDpi", found.adjustWindowRect);
      Find(user32, "GetSystemMetricsForDpi", found.systemMetric);
    }
    return found;
  }();
  return calls;
}

// The system's DPI: the primary monitor's when the program started.
TScale SystemScale() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return {dpi > 0 ? dpi : kDesignedDpi};
}

TScale WindowScale(HWND window) {
  const UINT dpi = Dpi().forWindow != nullptr ? Dpi().forWindow(window) : 0;
  return dpi > 0 ? TScale{static_cast<int>(dpi)} : SystemScale();
}

// A system metric (a scroll bar's width, an edge) at a DPI.
int Metric(int index, TScale scale) {
  if (Dpi().systemMetric != nullptr) return Dpi().systemMetric(index, static_cast<UINT>(scale.dpi));
  return MulDiv(GetSystemMetrics(index), scale.dpi, SystemScale().dpi);
}

// The frame a top-level window of these styles has around its client area at a DPI.
RECT FrameOf(DWORD style, DWORD exStyle, TScale scale) {
  RECT frame{0, 0, 0, 0};
  if (Dpi().adjustWindowRect != nullptr) {
    Dpi().adjustWindowRect(&frame, style, FALSE, exStyle, static_cast<UINT>(scale.dpi));
  } else {
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  }
  return frame;
}

// Fonts live as long as the program; each distinct face, height and character set is made once. The
// height is the designed one at the window's scale.
HFONT FontFor(const TFont& font, TScale scale) {
  static std::map<std::tuple<std::string, int, TFontCharset>, HFONT> fonts;
  const int height = ScaledFont(font.Height, scale);
  const auto key = std::make_tuple(font.Name, height, font.Charset);
  auto found = fonts.find(key);
  if (found != fonts.end()) return found->second;
  const BYTE charset = font.Charset == TFontCharset::Russian ? RUSSIAN_CHARSET : DEFAULT_CHARSET;
  HFONT made =
      CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(font.Name).c_str());
  fonts.emplace(key, made);
  return made;
}

class ControlPeer;
class TimerPeer;

// A change of a list box's or a combo box's items, by the box's messages for adding an item and for
// emptying it (LB_ADDSTRING and LB_RESETCONTENT, or the CB_ ones).
void ApplyItems(HWND box, const TStrings& items, TProperty what, UINT addMessage, UINT resetMessage) {
  const auto add = [&](const std::string& item) {
    const std::wstring wide = Wide(item);
    SendMessageW(box, addMessage, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  };
  if (what == TProperty::ItemAdded && items.Count() > 0) {
    add(items[items.Count() - 1]);
  } else if (what == TProperty::ItemsCleared) {
    SendMessageW(box, resetMessage, 0, 0);
  } else if (what == TProperty::Items) {
    SendMessageW(box, resetMessage, 0, 0);
    for (const std::string& item : items.Lines()) add(item);
  }
}

HWND theMainWindow = nullptr;  // the shown main form; its closing ends the loop
UINT_PTR theNextTimerId = 1;

// SetTimer's id → the timer it ticks. Never destroyed: the application object, which is destroyed
// at the program's exit, may be destroyed after this file's objects, and its form's timers leave
// this map as they go.
std::map<UINT_PTR, TimerPeer*>& Timers() {
  static auto* timers = new std::map<UINT_PTR, TimerPeer*>;
  return *timers;
}

ControlPeer* PeerOf(HWND hwnd) {
  return hwnd != nullptr ? reinterpret_cast<ControlPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)) : nullptr;
}

// The scale of the form a control is on: its window's DPI (the designed one before it is shown).
TScale ScaleOf(const TControl& control);

// One realised control: the control's properties, passed on to its window. The kinds that show more
// than the common properties have a peer of their own below.
class ControlPeer : public TControlPeer {
 public:
  ControlPeer(TControl& control, HWND hwnd) : control_(control), hwnd_(hwnd) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  ~ControlPeer() override {
    if (!IsWindow(hwnd_)) return;
    if (hwnd_ == theMainWindow) theMainWindow = nullptr;  // taken down by the program, not closed
    if (previousProc_ != nullptr)
      SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }

  HWND Native() const { return hwnd_; }
  TControl& Control() const { return control_; }
  WNDPROC PreviousProc() const { return previousProc_; }
  void Subclass(WNDPROC proc) {
    previousProc_ =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
  }

  // Everything the model holds that the window shows, once, right after the window is made (its
  // visibility and state are given when it is created).
  void Load() override {
    UseFont(false);
    ApplyCaption();
  }

  // The window laid out and given its font at its form's scale, which has changed.
  virtual void Rescale() {
    UseFont(false);
    ApplyBounds();
  }

  // A notification this control sent its parent (WM_COMMAND).
  virtual void Command(WORD) {}
  // An owner-drawn control's item to draw (WM_DRAWITEM): false when the control draws none.
  virtual bool DrawItem(const DRAWITEMSTRUCT&) { return false; }

 protected:
  bool Realised() const override { return IsWindow(hwnd_) != FALSE; }
  void ApplyFont() final { UseFont(true); }
  void ApplyBounds() override {
    const TScreenRect place = Place();
    SetWindowPos(hwnd_, nullptr, place.left, place.top, place.width, place.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void ApplyCaption() override { SetWindowTextW(hwnd_, Wide(control_.Caption()).c_str()); }
  void ApplyEnabled() override { EnableWindow(hwnd_, control_.Enabled() ? TRUE : FALSE); }
  void ApplyVisible() override { ShowWindow(hwnd_, control_.Visible() ? SW_SHOW : SW_HIDE); }
  // The control's font on its window, redrawn at once when it was already shown.
  virtual void UseFont(bool redraw) {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), redraw ? TRUE : FALSE);
  }
  // The control's font and its rectangle in its parent, at its form's scale.
  HFONT Font() const { return FontFor(control_.Font(), ScaleOf(control_)); }
  TScreenRect Place() const { return ScaledInParent(control_, ScaleOf(control_)); }
  int Scaled(int length) const { return ::Scaled(length, ScaleOf(control_)); }

  TControl& control_;
  HWND hwnd_;

 private:
  WNDPROC previousProc_ = nullptr;
};

// The form: a top-level window whose size is its client size, set when it is shown, at its scale.
class FormPeer : public ControlPeer {
 public:
  FormPeer(TForm& form, HWND hwnd, TScale scale) : ControlPeer(form, hwnd), scale(scale) {}
  TScale scale;

  // The window's size at a scale: the form's client area at it, with the frame the system draws there.
  SIZE SizeAt(TScale at) const {
    const RECT frame = FrameOf(static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)),
                               static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)), at);
    const auto& form = static_cast<const TForm&>(control_);
    return {::Scaled(form.ClientWidth, at) - frame.left + frame.right,
            ::Scaled(form.ClientHeight, at) - frame.top + frame.bottom};
  }

  // On a monitor of another DPI: the controls at the new scale, then the window where the system
  // suggests (the same window at that scale: the size SizeAt told it).
  void MoveToDpi(TScale to, const RECT& suggested) {
    scale = to;
    RescaleChildren(static_cast<const TWinControl&>(control_));
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }

 protected:
  void ApplyBounds() override {}

 private:
  static void RescaleChildren(const TWinControl& parent) {
    for (TControl* child : parent.Controls()) {
      if (auto* peer = dynamic_cast<ControlPeer*>(child->Peer.get())) peer->Rescale();
      if (auto* holder = dynamic_cast<const TWinControl*>(child)) RescaleChildren(*holder);
    }
  }
};

TScale ScaleOf(const TControl& control) {
  const TControl* form = &control;
  while (form->Parent() != nullptr) form = form->Parent();
  const auto* peer = dynamic_cast<const FormPeer*>(form->Peer.get());
  return peer != nullptr ? peer->scale : TScale{};
}

// An auto-sized label is as wide as its text in its font, as the system draws it.
class LabelPeer : public ControlPeer {
 public:
  LabelPeer(TLabel& label, HWND hwnd) : ControlPeer(label, hwnd) {}

 protected:
  void ApplyBounds() override {
    ControlPeer::ApplyBounds();
    Fit();
  }
  void ApplyCaption() override {
    ControlPeer::ApplyCaption();
    Fit();
  }
  void UseFont(bool redraw) override {
    ControlPeer::UseFont(redraw);
    Fit();
  }

 private:
  void Fit() {
    const auto& label = static_cast<TLabel&>(control_);
    if (!label.AutoSize) return;
    const std::wstring caption = Wide(label.Caption());
    HDC dc = GetDC(hwnd_);
    HGDIOBJ previous = SelectObject(dc, Font());
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &extent,
              DT_CALCRECT | DT_SINGLELINE | DT_LEFT | (label.ShowAccelChar ? 0u : DT_NOPREFIX));
    SelectObject(dc, previous);
    ReleaseDC(hwnd_, dc);
    SetWindowPos(hwnd_, nullptr, 0, 0, extent.right - extent.left, Place().height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
};

// A click runs TControl::Click through Application->Dispatch.
class ButtonPeer : public ControlPeer {
 public:
  ButtonPeer(TButton& button, HWND hwnd) : ControlPeer(button, hwnd) {}
  void Command(WORD code) override {
    if (code == BN_CLICKED) Application->Dispatch([this] { control_.Click(); });
  }
};

// A drop-down list: its window reaches kDropDownHeight below the selection field, where the list opens.
// As the list opens (CBN_DROPDOWN, before it shows) the model may read its items again, and the list is
// made as wide as the longest of them. It holds the items as they are (what CB_GETLBTEXT and the
// selection give) and draws them itself (owner-drawn, fixed height): the open list shows each with its
// note after it, the selection field the item alone, or the form of it that fits (TComboBox::ClosedText).
class ComboPeer : public ControlPeer {
 public:
  ComboPeer(TComboBox& combo, HWND hwnd) : ControlPeer(combo, hwnd) {}
  void Load() override {
    UseFont(false);
    FitItemHeights();
    ApplyLines(TProperty::Items);
    ApplyLines(TProperty::ItemIndex);
  }
  bool DrawItem(const DRAWITEMSTRUCT& item) override {
    const bool field = (item.itemState & ODS_COMBOBOXEDIT) != 0;
    const int index = static_cast<int>(item.itemID);
    const bool chosen = (item.itemState & ODS_SELECTED) != 0 && !field;
    const bool greyed = (item.itemState & ODS_DISABLED) != 0;
    const RECT& box = item.rcItem;
    HDC dc = item.hDC;
    HGDIOBJ previous = SelectObject(dc, Font());
    const std::wstring text =
        index < 0 ? L"" : Wide(field ? ClosedText(dc, index, box) : Combo().ListText(index));
    SetTextColor(dc, GetSysColor(greyed ? COLOR_GRAYTEXT : chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(chosen ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int top = box.top + (box.bottom - box.top - metrics.tmHeight) / 2;
    ExtTextOutW(dc, box.left + kItemInset, top, ETO_OPAQUE | ETO_CLIPPED, &box, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
    if ((item.itemState & ODS_FOCUS) != 0 && field) DrawFocusRect(dc, &box);
    SelectObject(dc, previous);
    return true;
  }
  void Command(WORD code) override {
    auto& combo = Combo();
    if (code == CBN_SELCHANGE) {
      const int chosen = static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0));
      Application->Dispatch([&combo, chosen] { combo.SetItemIndex(chosen); });
    } else if (code == CBN_DROPDOWN) {
      Application->Dispatch([&combo] { combo.DropDown(); });
      FitDroppedWidth();
    }
  }

 protected:
  void Rescale() override {
    ControlPeer::Rescale();
    FitItemHeights();
  }
  void ApplyBounds() override {
    const TScreenRect place = Place();
    SetWindowPos(hwnd_, nullptr, place.left, place.top, place.width, place.height + Scaled(kDropDownHeight),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void ApplyCaption() override {}
  void ApplyLines(TProperty what) override {
    ApplyItems(hwnd_, Combo().Items, what, CB_ADDSTRING, CB_RESETCONTENT);
    if (what == TProperty::Items || what == TProperty::ItemIndex)
      SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(Combo().ItemIndex()), 0);
  }

 private:
  TComboBox& Combo() const { return static_cast<TComboBox&>(control_); }

  // Where an item's text begins within its box.
  static constexpr int kItemInset = 2;

  // What the selection field shows of item `index` (TComboBox::ClosedText): it is clipped to the
  // field's box, after the item's inset, and measured in the field's font, selected into `dc`.
  std::string ClosedText(HDC dc, int index, const RECT& box) const {
    return Combo().ClosedText(index, box.right - box.left - kItemInset,
                              [dc](const std::string& text) { return TextWidth(dc, text); });
  }

  // How wide a text is drawn in the font selected into `dc`.
  static int TextWidth(HDC dc, const std::string& text) {
    const std::wstring wide = Wide(text);
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    return static_cast<int>(extent.cx);
  }

  // The longest item in the control's font, with the list's frame, the item's margins and a scroll
  // bar; never narrower than the closed box.
  void FitDroppedWidth() {
    HDC dc = GetDC(hwnd_);
    HGDIOBJ previous = SelectObject(dc, Font());
    int widest = 0;
    for (int i = 0; i < Combo().Items.Count(); ++i)
      widest = std::max(widest, TextWidth(dc, Combo().ListText(i)));
    SelectObject(dc, previous);
    ReleaseDC(hwnd_, dc);
    const TScale scale = ScaleOf(control_);
    const int width = widest + 2 * Metric(SM_CXEDGE, scale) + Metric(SM_CXVSCROLL, scale) + Scaled(8);
    SendMessageW(hwnd_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(std::max(width, Place().width)), 0);
  }

  // An owner-drawn box is told its heights: the selection field keeps the box's designed height at the
  // scale (its frame takes 3 pixels above and below), the list's items are a line of the font.
  void FitItemHeights() {
    HDC dc = GetDC(hwnd_);
    HGDIOBJ previous = SelectObject(dc, Font());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(hwnd_, dc);
    SendMessageW(hwnd_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), std::max(1, Place().height - 6));
    SendMessageW(hwnd_, CB_SETITEMHEIGHT, 0, std::max(1, static_cast<int>(metrics.tmHeight)));
  }
};

// The log: the log window over the memo's lines (made with them), which reads them as it draws.
class MemoPeer : public ControlPeer {
 public:
  MemoPeer(TMemo& memo, HWND hwnd) : ControlPeer(memo, hwnd) {}
  void Load() override {
    if (LogWindow* log = LogWindow::Of(hwnd_)) log->SetWrap(static_cast<TMemo&>(control_).WordWrap);
    UseFont(false);
  }

 protected:
  void ApplyCaption() override {}
  // The one place the memo's lines' changes reach the log window.
  void ApplyLines(TProperty what) override {
    LogWindow* log = LogWindow::Of(hwnd_);
    if (log == nullptr) return;
    if (what == TProperty::ItemAdded) {
      log->Appended();
    } else if (what == TProperty::ItemsCleared || what == TProperty::Items) {
      log->Reset();
    }
  }
};

class ListPeer : public ControlPeer {
 public:
  ListPeer(TListBox& list, HWND hwnd) : ControlPeer(list, hwnd) {}
  void Load() override {
    UseFont(false);
    FitItemHeight();
    ApplyLines(TProperty::Items);
  }
  void Rescale() override {
    ControlPeer::Rescale();
    FitItemHeight();
  }

 protected:
  void ApplyCaption() override {}
  void ApplyLines(TProperty what) override {
    ApplyItems(hwnd_, static_cast<TListBox&>(control_).Items, what, LB_ADDSTRING, LB_RESETCONTENT);
  }

 private:
  void FitItemHeight() {
    const int height = ScaledPitch(static_cast<TListBox&>(control_).ItemHeight, ScaleOf(control_));
    SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, height);
  }
};

class TimerPeer : public TPeer {
 public:
  TimerPeer(TTimer& timer, HWND owner) : timer_(timer), owner_(owner), id_(theNextTimerId++) {
    Timers()[id_] = this;
    Apply();
  }
  ~TimerPeer() override {
    KillTimer(owner_, id_);
    Timers().erase(id_);
  }
  void Changed(TProperty) override { Apply(); }
  void Tick() {
    Application->Dispatch([this] { timer_.Tick(); });
  }

 private:
  // A timer that is enabled again, or given a new interval, counts from now.
  void Apply() {
    if (timer_.Enabled() && timer_.Interval() > 0) {
      SetTimer(owner_, id_, timer_.Interval(), nullptr);
    } else {
      KillTimer(owner_, id_);
    }
  }

  TTimer& timer_;
  HWND owner_;
  UINT_PTR id_;
};

// What every window that holds controls does with its children's messages: notifications go to the
// child's peer; labels and group boxes are drawn on the face colour. The wheel turned over the log
// while another control has the keyboard reaches the log (the focused control passes it up here):
// the wheel scrolls what is under the pointer, as on FLTK.
bool ChildMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_COMMAND && lParam != 0) {
    if (ControlPeer* peer = PeerOf(reinterpret_cast<HWND>(lParam))) {
      peer->Command(HIWORD(wParam));
      result = 0;
      return true;
    }
  } else if (message == WM_DRAWITEM && lParam != 0) {
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (ControlPeer* peer = PeerOf(item.hwndItem); peer != nullptr && peer->DrawItem(item)) {
      result = TRUE;
      return true;
    }
  } else if (message == WM_CTLCOLORSTATIC) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    return true;
  } else if (message == WM_MOUSEWHEEL) {
    const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    HWND under = WindowFromPoint(at);
    if (LogWindow::Of(under) != nullptr && under != GetFocus()) {
      result = SendMessageW(under, WM_MOUSEWHEEL, wParam, lParam);
      return true;
    }
  }
  return false;
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (ChildMessage(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_TIMER: {
      auto timer = Timers().find(static_cast<UINT_PTR>(wParam));
      if (timer != Timers().end()) timer->second->Tick();
      return 0;
    }
    case WM_GETDPISCALEDSIZE:
      // Asked before WM_DPICHANGED what size the window wants at the new DPI (wParam): its client area
      // scales with the layout, its frame does not in proportion.
      if (auto* form = dynamic_cast<FormPeer*>(PeerOf(hwnd)); form != nullptr && lParam != 0) {
        *reinterpret_cast<SIZE*>(lParam) = form->SizeAt({static_cast<int>(wParam)});
        return TRUE;
      }
      break;
    case WM_DPICHANGED:
      // The new DPI in wParam (the same both ways), the rectangle the system suggests in lParam.
      if (auto* form = dynamic_cast<FormPeer*>(PeerOf(hwnd)); form != nullptr && lParam != 0) {
        form->MoveToDpi({LOWORD(wParam)}, *reinterpret_cast<const RECT*>(lParam));
        return 0;
      }
      break;
    case WM_ERASEBKGND: {
      ControlPeer* peer = PeerOf(hwnd);
      const bool window = peer != nullptr && static_cast<TForm&>(peer->Control()).Color == TColor::Window;
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client,
               GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
      return 1;
    }
    case WM_ACTIVATE: {
      // The focused control is kept while another window is active and given back on return.
      static HWND focused = nullptr;
      if (LOWORD(wParam) == WA_INACTIVE) {
        focused = GetFocus();
      } else if (focused != nullptr && IsChild(hwnd, focused)) {
        SetFocus(focused);
        return 0;
      }
      break;
    }
    case WM_DESTROY:
      if (hwnd == theMainWindow) {
        theMainWindow = nullptr;
        PostQuitMessage(0);
      }
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (ChildMessage(message, wParam, lParam, result)) return result;
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    ControlPeer* peer = PeerOf(hwnd);
    const TBevel bevel = peer != nullptr ? static_cast<TPanel&>(peer->Control()).BevelOuter : TBevel::Raised;
    RECT client;
    GetClientRect(hwnd, &client);
    if (bevel == TBevel::Raised) DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
    if (bevel == TBevel::Lowered) DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A system group box that holds controls: their notifications reach us through it.
LRESULT CALLBACK GroupBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (ChildMessage(message, wParam, lParam, result)) return result;
  if (message == WM_ERASEBKGND) {
    // The system's group box draws its frame and title only; the inside is the face colour.
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
    return 1;
  }
  ControlPeer* peer = PeerOf(hwnd);
  if (peer == nullptr || peer->PreviousProc() == nullptr)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  return CallWindowProcW(peer->PreviousProc(), hwnd, message, wParam, lParam);
}

void RegisterClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  HICON icon = LoadIconW(Instance(), kIconName);
  HICON smallIcon =
      static_cast<HICON>(LoadImageW(Instance(), kIconName, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = FormProc;
  form.hInstance = Instance();
  form.hIcon = icon != nullptr ? icon : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  form.hIconSm = smallIcon;
  form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  form.lpszClassName = kFormClass;
  RegisterClassExW(&form);

  WNDCLASSEXW panel{};
  panel.cbSize = sizeof panel;
  panel.lpfnWndProc = PanelProc;
  panel.hInstance = Instance();
  panel.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  panel.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  panel.lpszClassName = kPanelClass;
  RegisterClassExW(&panel);

  RegisterLogClass();
}

void RealiseChildren(const TWinControl& parent, HWND parentWindow);

// Makes a child window of the given class and styles for a control, and its peer.
// Its rectangle is the control's at its form's scale, extraHeight (designed pixels) taller.
template <class Peer, class Control>
std::unique_ptr<ControlPeer> Make(Control& control, HWND parentWindow, const wchar_t* windowClass,
                                  DWORD style, DWORD exStyle, int extraHeight = 0,
                                  const void* param = nullptr) {
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  if (control.Visible()) style |= WS_VISIBLE;
  if (!control.Enabled()) style |= WS_DISABLED;
  const TScale scale = ScaleOf(control);
  const TScreenRect place = ScaledInParent(control, scale);
  HWND window = CreateWindowExW(exStyle, windowClass, L"", style, place.left, place.top, place.width,
                                place.height + Scaled(extraHeight, scale), parentWindow, nullptr, Instance(),
                                const_cast<void*>(param));
  if (window == nullptr) return nullptr;
  return std::make_unique<Peer>(control, window);
}

// Makes the window and the peer of a child control: panels are windows of our own class, the other
// kinds the system's controls. Each that takes focus is a tab stop.
void Realise(TControl& control, HWND parentWindow) {
  std::unique_ptr<ControlPeer> peer;
  bool holder = false;
  switch (control.Kind()) {
    case TControlKind::Form: return;  // a top-level window, made by Show
    case TControlKind::Panel:
      peer = Make<ControlPeer>(control, parentWindow, kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
      holder = true;
      break;
    case TControlKind::GroupBox:
      peer = Make<ControlPeer>(control, parentWindow, L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN,
                               WS_EX_CONTROLPARENT);
      if (peer != nullptr) peer->Subclass(GroupBoxProc);
      holder = true;
      break;
    case TControlKind::Label: {
      auto& label = static_cast<TLabel&>(control);
      peer = Make<LabelPeer>(label, parentWindow, L"STATIC",
                             static_cast<DWORD>(SS_LEFT | (label.ShowAccelChar ? 0 : SS_NOPREFIX)), 0);
      break;
    }
    case TControlKind::Button:
      peer = Make<ButtonPeer>(static_cast<TButton&>(control), parentWindow, L"BUTTON",
                              BS_PUSHBUTTON | WS_TABSTOP, 0);
      break;
    case TControlKind::ComboBox: {
      auto& combo = static_cast<TComboBox&>(control);
      const DWORD style = combo.Style == TComboBoxStyle::DropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN;
      peer = Make<ComboPeer>(combo, parentWindow, L"COMBOBOX",
                             style | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 0,
                             kDropDownHeight);
      break;
    }
    case TControlKind::Memo: {
      // Read-only and without scroll bars, whatever ReadOnly and ScrollBars say: the memo is the log
      // (as on FLTK). It wraps as WordWrap says.
      auto& memo = static_cast<TMemo&>(control);
      peer = Make<MemoPeer>(memo, parentWindow, kLogClass, WS_TABSTOP, WS_EX_CLIENTEDGE, 0, &memo.Lines);
      break;
    }
    case TControlKind::ListBox:
      peer = Make<ListPeer>(static_cast<TListBox&>(control), parentWindow, L"LISTBOX",
                            LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
      break;
  }
  if (peer == nullptr) return;
  HWND window = peer->Native();
  peer->Load();
  control.Peer = std::move(peer);
  if (holder) RealiseChildren(static_cast<TWinControl&>(control), window);
}

// The children in tab order: the order they are created in, which is the order IsDialogMessage walks
// them (each new child window goes beneath its siblings, so those that take no focus lie beneath).
void RealiseChildren(const TWinControl& parent, HWND parentWindow) {
  for (TControl* child : parent.TabOrdered()) Realise(*child, parentWindow);
}

class Win32Backend : public TFormsBackend {
 public:
  void Show(TForm& form) override {
    RegisterClasses();
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (form.BorderStyle == TBorderStyle::Sizeable) style |= WS_THICKFRAME;
    if (form.BorderIconMinimize) style |= WS_MINIMIZEBOX;
    if (form.BorderIconMaximize) style |= WS_MAXIMIZEBOX;
    const DWORD exStyle = WS_EX_CONTROLPARENT;
    // The window with the frame the system draws around the client area for this style at a scale, in
    // the work area of the monitor the window opens on (the primary one: it has the task bar).
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const auto outer = [&](TScale scale) {
      const RECT frame = FrameOf(style, exStyle, scale);
      const TScreenRect client =
          PlaceForm(form, {work.left, work.top, work.right - work.left, work.bottom - work.top},
                    {-frame.left, -frame.top, frame.right, frame.bottom}, scale);
      return TScreenRect{client.left + frame.left, client.top + frame.top,
                         client.width - frame.left + frame.right, client.height - frame.top + frame.bottom};
    };
    // Made at the system's DPI, which is the primary monitor's unless the settings changed since the
    // session began; placed again at its own if that is another.
    const TScale system = SystemScale();
    const TScreenRect at = outer(system);
    HWND window = CreateWindowExW(exStyle, kFormClass, Wide(form.Caption()).c_str(), style, at.left, at.top,
                                  at.width, at.height, nullptr, nullptr, Instance(), nullptr);
    if (window == nullptr) return;
    const TScale scale = WindowScale(window);
    if (scale != system) {
      const TScreenRect again = outer(scale);
      SetWindowPos(window, nullptr, again.left, again.top, again.width, again.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    auto peer = std::make_unique<FormPeer>(form, window, scale);
    peer->Load();
    form.Peer = std::move(peer);
    RealiseChildren(form, window);
    for (TTimer* timer : form.Timers()) timer->Peer = std::make_unique<TimerPeer>(*timer, window);

    if (Application->MainForm() == &form || theMainWindow == nullptr) theMainWindow = window;
    // Accelerator marks are underlined at all times, not only once the Alt key has been pressed.
    SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE)) SetFocus(first);
  }

  void Run() override {
    MSG message;
    while (theMainWindow != nullptr && GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (theMainWindow != nullptr && IsDialogMessageW(theMainWindow, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  void MessageBox(const TMessageBoxRequest& request) override {
    HWND owner = theMainWindow != nullptr && IsWindow(theMainWindow) ? theMainWindow : nullptr;
    UINT flags = MB_OK | MB_SETFOREGROUND | (owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL);
    if (request.icon == TMessageIcon::Error) flags |= MB_ICONERROR;
    MessageBoxW(owner, Wide(request.text).c_str(), Wide(request.caption).c_str(), flags);
  }

  void Quit() override { PostQuitMessage(0); }
};

}  // namespace

HWND NativeOf(const TControl& control) { return NativeOfPeer<ControlPeer>(control); }

}  // namespace win32forms

TFormsBackend& PlatformBackend() {
  static win32forms::Win32Backend backend;
  return backend;
}
