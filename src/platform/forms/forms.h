// The form toolkit the window is written against: the application object, forms, panels, labels,
// drop-down lists, buttons, memos, group boxes, list boxes, a message-driven timer and message boxes.
//
// Controls are plain C++ objects that hold their own properties, so the window's logic runs and is
// tested without any display. A backend (one per platform, chosen by the build, see backend.h)
// realises a form and its controls as real widgets when the form is shown; from then on every
// property change is passed to it through the control's peer, so the widgets stay in step.
//
// Texts are UTF-8. Positions are pixels within the parent, as Left, Top, Width, Height.
//
//   TStrings     lines of text (memo lines, list and combo items), in lines.h
//   TComponent   owns the components created with it as owner, and destroys them with itself
//   TControl     a visible control: bounds, caption, enabled, visible, tab order, font, click
//   TWinControl  a control that holds others (form, panel, group box)
//   TTimer       a message-driven timer: ticks are messages, they never interrupt a handler and never pile up
//   TApplication Initialize, CreateForm, Run, Title, MessageBox, HandleException, Dispatch, AfterHandler
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/lines.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TControl;
class TTimer;

// What changed on a control, for its peer. A list's lines (memo lines, list and combo items) report
// an appended line as ItemAdded (the new line is the last one) and an emptied list as ItemsCleared,
// so the widget appends or clears instead of taking all lines again; Items asks for all lines anew.
enum class TProperty {
  Bounds,
  Caption,
  Enabled,
  Visible,
  Font,
  Items,
  ItemAdded,
  ItemsCleared,
  ItemIndex,
  Interval
};

// The backend's side of one realised control or timer.
class TPeer {
 public:
  virtual ~TPeer() = default;
  virtual void Changed(TProperty what) = 0;
};

// A component is destroyed with its owner.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* const Owner;
  std::string Name;

  const std::vector<TComponent*>& Components() const { return owned_; }

 private:
  std::vector<TComponent*> owned_;
};

enum class TFontCharset { Default, Russian };

struct TFont {
  std::string Name = "Tahoma";
  int Height = -11;  // negative: character height in pixels, as the platform counts it
  TFontCharset Charset = TFontCharset::Default;
};

class TWinControl;

// What a control is. A backend realises each kind in one switch on it, with no default, so that the
// compiler names a kind the backend has forgotten.
enum class TControlKind { Form, Panel, GroupBox, Label, Button, ComboBox, Memo, ListBox };

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner) : TComponent(owner) {}
  ~TControl() override;

  virtual TControlKind Kind() const = 0;

  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  int TabOrder = -1;  // within the parent; -1 for controls that take no focus (labels)
  bool TakesFocus() const { return TabOrder >= 0; }

  // The control's font: its parent's unless set here.
  const TFont& Font() const;
  void SetFont(const TFont& font);
  bool ParentFont() const { return parentFont_; }

  TNotifyEvent OnClick;
  // What a click on the widget runs: the OnClick handler, when there is one and the control is enabled.
  virtual void Click();

  // Realised by the backend: not null once the form has been shown.
  std::unique_ptr<TPeer> Peer;

 protected:
  void Changed(TProperty what) {
    if (Peer) Peer->Changed(what);
  }
  virtual void CaptionChanged() {}

 private:
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::string caption_;
  bool enabled_ = true;
  bool visible_ = true;
  TFont font_;
  bool parentFont_ = true;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner) : TControl(owner) {}
  // Lets go of the children first: their owner (often this same object, in ~TComponent) destroys them
  // only after this part of the object is gone, and they must not reach back into it then.
  ~TWinControl() override;
  // Children in the order they were given this parent.
  const std::vector<TControl*>& Controls() const { return controls_; }
  // Children in tab order, the order the focus moves through them and the order both backends realise
  // them in: those that take focus by their TabOrder (equal ones in the order they were given this
  // parent), then those that take none, in the order they were given it. Those that take no focus lie
  // beneath the others where they overlap, as the platform's own forms draw their labels.
  std::vector<TControl*> TabOrdered() const;

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
};

enum class TBevel { None, Raised, Lowered };

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner) : TWinControl(owner) {}
  TControlKind Kind() const override { return TControlKind::Panel; }
  TBevel BevelOuter = TBevel::Raised;
};

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* owner) : TWinControl(owner) {}
  TControlKind Kind() const override { return TControlKind::GroupBox; }
};

// A static text. With AutoSize it grows to its text's width as the platform's font measures it;
// with ShowAccelChar, '&' marks an accelerator: it is not shown and underlines the next character,
// and "&&" shows one '&'. Nothing else in the caption is markup.
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner) : TControl(owner) {}
  TControlKind Kind() const override { return TControlKind::Label; }
  bool AutoSize = true;
  bool ShowAccelChar = true;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner) : TWinControl(owner) {}
  TControlKind Kind() const override { return TControlKind::Button; }
};

enum class TComboBoxStyle { DropDown, DropDownList };

// A drop-down list. In DropDownList style it cannot be typed into; its text is the selected item's.
// Its list is at least as wide as its longest item, however narrow the closed box. An item may have a
// note that the open list shows after it ("ttyUSB0 — FT232R USB UART"); Text() and the items
// themselves are the item alone, and so is the closed box, unless the item has shorter forms for it:
// then the box shows the widest of them that fits it whole ("127.0.0.1:2217" for
// "rfc2217://127.0.0.1:2217"), and the narrowest, cut as the box cuts any text, when none does.
class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);
  TControlKind Kind() const override { return TControlKind::ComboBox; }
  TComboBoxStyle Style = TComboBoxStyle::DropDownList;
  TStrings Items;  // each change reaches the peer (ItemAdded, ItemsCleared)
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  std::string Text() const;
  // The notes, by item index (none past the end); set before the items, as the peer reads them with
  // the items. ListText: what the open list shows of an item.
  std::vector<std::string> ItemNotes;
  std::string ListText(int index) const;
  // The shorter forms, by item index, widest first (none past the end); set with the notes. ClosedText:
  // what the closed box shows of an item in `room` pixels, as `width` measures a text in the box's font.
  std::vector<std::vector<std::string>> ItemShortForms;
  std::string ClosedText(int index, int room, const std::function<int(const std::string&)>& width) const;

  TNotifyEvent OnDropDown;
  // What the backend runs as the operator opens the list, before it shows the items: the OnDropDown
  // handler, when there is one and the control is enabled (it may change the items).
  void DropDown();

 private:
  int itemIndex_ = -1;
  base::Subscription itemsToPeer_;
};

enum class TScrollStyle { None, Vertical, Both };

// A multi-line text box whose text is its Lines.
class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* owner);
  TControlKind Kind() const override { return TControlKind::Memo; }
  TStrings Lines;  // each change reaches the peer first, then the other listeners
  bool ReadOnly = false;
  bool WordWrap = true;
  TScrollStyle ScrollBars = TScrollStyle::None;

 private:
  base::Subscription linesToPeer_;
};

class TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* owner);
  TControlKind Kind() const override { return TControlKind::ListBox; }
  TStrings Items;
  int ItemHeight = 13;

 private:
  base::Subscription itemsToPeer_;
};

enum class TBorderStyle { Single, Sizeable };
enum class TPosition { Designed, DesktopCenter, ScreenCenter };
enum class TColor { BtnFace, Window };

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner) : TWinControl(owner) {}
  TControlKind Kind() const override { return TControlKind::Form; }

  int ClientWidth = 0;
  int ClientHeight = 0;
  TBorderStyle BorderStyle = TBorderStyle::Sizeable;
  bool BorderIconMinimize = true;
  bool BorderIconMaximize = true;
  TPosition Position = TPosition::Designed;
  TColor Color = TColor::BtnFace;

  TNotifyEvent OnCreate;  // run by TApplication::CreateForm once the form is built

  // The control that gives up height when the screen is too low for the window (see PlaceForm); none:
  // the form keeps its height whatever the screen.
  TControl* Yielding = nullptr;

  // Timers the form owns, for the backend to realise.
  std::vector<TTimer*> Timers() const;
};

// A rectangle of the screen (a work area, a window's client area), in pixels.
struct TScreenRect {
  int left, top, width, height;
  bool operator==(const TScreenRect&) const = default;
};
// A screen's density in dots per inch, which the backends show the designed pixels at (scale.h).
inline constexpr int kDesignedDpi = 96;
struct TScale {
  int dpi = kDesignedDpi;
  bool operator==(const TScale&) const = default;
};
// How far a window's frame reaches beyond its client area on each side.
struct TFrameSize {
  int left, top, right, bottom;
};
// The smallest height PlaceForm leaves the yielding control: a few lines of the log.
inline constexpr int kYieldingMinHeight = 100;

// Where a form's client area goes in a work area, given its frame. A window that fits is placed as
// its Position says (DesktopCenter and ScreenCenter: centred in `work`) and nothing of it changes.
// One whose frame reaches below the work area loses what is missing from the bottom: the client area
// and the Yielding control (down to kYieldingMinHeight) are that much lower, everything above the
// control stays where it is, and the frame's top is at the work area's top. A window wider than the
// work area keeps its width and its left edge at the work area's. Called again with a larger frame
// (one the window manager showed later), it shortens by what is missing then. At a scale (scale.h) the
// work area, the frame and the rectangle returned are the screen's pixels, the form's sizes the designed
// ones: the client area is the form's scaled, and the yielding control gives up designed pixels until
// the scaled window fits.
TScreenRect PlaceForm(TForm& form, TScreenRect work, TFrameSize frame, TScale scale = {});

// A timer whose ticks are messages of the event loop: a tick never interrupts a handler, one that
// falls due while a handler runs comes right after it, and ticks never pile up. Ticks are due at a
// fixed pace, Interval apart from tick start to tick start (counted from when the timer was enabled,
// and anew from a tick that came late), not Interval after each handler ends.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner) : TComponent(owner) {}

  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  TNotifyEvent OnTimer;
  void Tick() {
    if (enabled_ && OnTimer) OnTimer(this);
  }

  std::unique_ptr<TPeer> Peer;

 private:
  unsigned interval_ = 1000;
  bool enabled_ = true;
};

enum class TMessageIcon { None, Error };

struct TMessageBoxRequest {
  std::string text;
  std::string caption;
  TMessageIcon icon = TMessageIcon::None;
};

class TFormsBackend;

class TApplication : public TComponent {
 public:
  TApplication() : TComponent(nullptr) {}

  void Initialize();
  // Creates the main form through the factory, runs its OnCreate, and makes it the main form.
  template <class Form>
  void CreateForm(Form*& ref) {
    ref = new Form(this);
    mainForm_ = ref;
    if (ref->OnCreate) ref->OnCreate(ref);
  }
  // Shows the main form and runs the event loop until it is closed.
  void Run();

  // The program file's name without folder and extension, first character kept, the rest lower case.
  const std::string& Title() const { return title_; }
  void SetTitleFromProgram(const std::string& programPath);

  // A modal message box with one "OK" button, centred on the screen.
  void MessageBox(const TMessageBoxRequest& request);
  // The default handler for a failure that escaped an event handler: its own text, the error icon.
  void HandleException(const std::exception& failure);
  // Runs an event handler; a failure it raises goes to HandleException and the program carries on.
  void Dispatch(const std::function<void()>& handler);
  // Runs `later` once the event handler now running has returned (at once when none is running), so
  // that what it does (a message box, whose loop goes on ticking the timers) never runs in the middle
  // of an exchange. Those asked for run in the order they were asked for.
  void AfterHandler(std::function<void()> later);

  TForm* MainForm() const { return mainForm_; }

  // The backend that realises forms; none in programs and tests that run without a display.
  void SetBackend(TFormsBackend* backend) { backend_ = backend; }
  TFormsBackend* Backend() const { return backend_; }

  // Without a backend, message boxes are kept here instead of shown (what a display-free test reads).
  std::vector<TMessageBoxRequest> UnshownMessages;

 private:
  void RunAfterHandlers();

  std::string title_;
  TForm* mainForm_ = nullptr;
  TFormsBackend* backend_ = nullptr;
  int handlersRunning_ = 0;
  std::vector<std::function<void()>> afterHandlers_;
};

extern TApplication* Application;
