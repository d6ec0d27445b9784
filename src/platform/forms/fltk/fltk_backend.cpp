#include "platform/forms/fltk/fltk_backend.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/forms/app_icon.h"
#include "platform/forms/fltk/fonts.h"
#include "platform/forms/fltk/log_view.h"
#include "platform/forms/fltk/screen_scale.h"
#include "platform/forms/fltk/widgets.h"
#include "platform/forms/scale.h"

namespace fltkforms {
namespace {

// The X class of our windows: the application's title, or the program's own name. FLTK may keep
// the pointer, so every name given out stays.
const char* WindowClass() {
  static std::set<std::string> names;
  std::string name = Application->Title();
  if (name.empty()) {
    name = program_invocation_short_name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  }
  return names.insert(name).first->c_str();
}

// Once per process: fonts, label types, the face colour behind FLTK's bevels, the icon.
void Prepare() {
  static const bool done = [] {
    // The window has no text entry (the log is read-only, the port list a drop-down list), so the
    // input method's compose table, some 6000 lines that Xlib parses at every start (about 10 ms),
    // is never used: an empty one stands in, unless the user has named one.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    UseFontFolders();
    UseLabelTypes();
    // The list's scroll bar as wide as the scale makes the platform's.
    Fl::scrollbar_size(Scaled(Fl::scrollbar_size(), ScreenScale()));
    Fl::background(240, 240, 240);
    Fl::background2(255, 255, 255);
    static std::vector<std::vector<std::uint8_t>> pixels;
    static std::vector<std::unique_ptr<Fl_RGB_Image>> images;
    std::vector<const Fl_RGB_Image*> icons;
    // The sizes window managers show. Each pixel is drawn from 16 samples, so 64 and 128 as well
    // would cost six times as much, some 10 ms at every start.
    for (int size : {16, 32, 48}) {
      pixels.push_back(DrawAppIcon(size));
      images.push_back(std::make_unique<Fl_RGB_Image>(pixels.back().data(), size, size, 4));
      icons.push_back(images.back().get());
    }
    Fl_Window::default_icons(icons.data(), static_cast<int>(icons.size()));
    return true;
  }();
  (void)done;
}

// Where a control's widget lies in window coordinates, at the screen's scale.
TScreenRect PlaceOf(const TControl& control) { return ScaledInForm(control, ScreenScale()); }

// Asks the window to repaint what lies under a widget (before it shrinks or moves away).
void RepaintUnder(Fl_Widget* widget) {
  if (Fl_Window* window = widget->window())
    window->damage(FL_DAMAGE_ALL, widget->x(), widget->y(), widget->w(), widget->h());
}

void ApplyFontTree(TControl& control);

// The face and size of the text inside a choice, log or list (their labels are not shown).
template <class TextWidget>
void SetTextFont(TextWidget& widget, Face face) {
  widget.textfont(face.font);
  widget.textsize(face.size);
  widget.redraw();
}

// The face and size of a widget's label.
void SetLabelFont(Fl_Widget& widget, Face face) {
  widget.labelfont(face.font);
  widget.labelsize(face.size);
  widget.redraw();
}

// A control's font at the screen's scale.
Face FaceOfControl(const TControl& control) { return FaceOf(control.Font(), ScreenScale()); }

// One realised control: the control's properties, passed on to its widget. The kinds that show more
// than the common properties have a peer of their own below.
class ControlPeer : public TControlPeer {
 public:
  ControlPeer(TControl& control, Fl_Widget* widget) : control_(control), widget_(widget) {
    widget_->user_data(&control);
    Fl::watch_widget_pointer(widget_);
  }
  ~ControlPeer() override {
    Fl_Widget* alive = widget_;  // null once its window has taken it along
    Fl::release_widget_pointer(widget_);
    delete alive;
  }

  Fl_Widget* Native() const { return widget_; }

  void Load() override {
    UseFont();
    ApplyCaption();
    ApplyEnabled();
    ApplyLines(TProperty::Items);
    if (!control_.Visible()) widget_->hide();
  }

  // The face and size of the control's font, on this widget alone.
  virtual void UseFont() { SetLabelFont(*widget_, FaceOfControl(control_)); }

 protected:
  bool Realised() const override { return widget_ != nullptr; }
  void ApplyFont() final { ApplyFontTree(control_); }  // and on the children that take it from here
  void ApplyBounds() override {
    const TScreenRect place = PlaceOf(control_);
    RepaintUnder(widget_);
    widget_->resize(place.left, place.top, place.width, place.height);
    RepaintUnder(widget_);
  }
  void ApplyCaption() override {
    widget_->copy_label(control_.Caption().c_str());
    widget_->redraw();
  }
  void ApplyEnabled() override {
    if (control_.Enabled() == (widget_->active() != 0)) return;
    control_.Enabled() ? widget_->activate() : widget_->deactivate();
  }
  void ApplyVisible() override {
    RepaintUnder(widget_);
    control_.Visible() ? widget_->show() : widget_->hide();
  }

  TControl& control_;
  Fl_Widget* widget_;
};

void ApplyFontTree(TControl& control) {
  if (auto* peer = dynamic_cast<ControlPeer*>(control.Peer.get())) peer->UseFont();
  if (auto* holder = dynamic_cast<TWinControl*>(&control))
    for (TControl* child : holder->Controls())
      if (child->ParentFont()) ApplyFontTree(*child);
}

// The form: a window, whose caption is the form's.
class FormPeer : public ControlPeer {
 public:
  using ControlPeer::ControlPeer;
  void UseFont() override {}

 protected:
  void ApplyBounds() override {}
  void ApplyEnabled() override {}
};

class LabelPeer : public ControlPeer {
 public:
  LabelPeer(TLabel& label, TextLabel* text) : ControlPeer(label, text) {}
  void UseFont() override {
    ControlPeer::UseFont();
    Fit();
  }

 protected:
  void ApplyBounds() override {
    ControlPeer::ApplyBounds();
    Fit();
  }
  void ApplyCaption() override {
    RepaintUnder(widget_);
    widget_->copy_label(control_.Caption().c_str());
    Fit();
    RepaintUnder(widget_);
  }

 private:
  // An AutoSize label is as wide as its text in its font, and at least one line tall.
  void Fit() {
    const auto& label = static_cast<const TLabel&>(control_);
    if (!label.AutoSize) return;
    int w = 0, h = 0;
    MeasureCaption(widget_->label(), label.ShowAccelChar, {widget_->labelfont(), widget_->labelsize()}, w, h);
    h = std::max(h, PlaceOf(label).height);
    if (w == widget_->w() && h == widget_->h()) return;
    RepaintUnder(widget_);
    widget_->size(w, h);
  }
};

// A click runs TControl::Click through Application->Dispatch.
class ButtonPeer : public ControlPeer {
 public:
  ButtonPeer(TButton& control, Fl_Button* button) : ControlPeer(control, button) {
    button->callback([](Fl_Widget*, void* data) {
      auto* clicked = static_cast<TControl*>(data);
      Application->Dispatch([clicked] { clicked->Click(); });
    });
  }
};

// An Fl_Choice that has the model read its items again as the operator opens the menu (a press, or
// Space while it has the focus: what opens an Fl_Choice), before the menu takes them. FLTK makes the
// menu as wide as its widest item, so a long name shows whole however narrow the closed box is.
class DropChoice : public Fl_Choice {
 public:
  DropChoice(int x, int y, int w, int h, TComboBox& combo) : Fl_Choice(x, y, w, h), combo_(combo) {}
  int handle(int event) override {
    const bool space = event == FL_KEYBOARD && Fl::event_key() == ' ' &&
                       (Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META)) == 0;
    if ((event == FL_PUSH || space) && active_r()) Application->Dispatch([this] { combo_.DropDown(); });
    return Fl_Choice::handle(event);
  }
  // The closed box shows the chosen item without the note the open list shows after it, or the form of
  // it that fits (TComboBox::ClosedText).
  void draw() override {
    const int chosen = value();
    auto* items = const_cast<Fl_Menu_Item*>(menu());
    if (chosen < 0 || items == nullptr || chosen >= combo_.Items.Count()) return Fl_Choice::draw();
    fl_font(textfont(), textsize());
    const std::string shown = combo_.ClosedText(chosen, TextRoom(), [](const std::string& text) {
      return static_cast<int>(fl_width(text.c_str(), static_cast<int>(text.size())) + 0.5);
    });
    const char* listed = items[chosen].label();
    items[chosen].label(shown.c_str());
    Fl_Choice::draw();
    items[chosen].label(listed);
  }

 private:
  // The width the chosen item's text has in the box, as Fl_Choice lays it out and clips it: from the
  // box's left edge to the arrow's area (as wide as the inside is high, up to 20 pixels, or 20 in the
  // schemes that fix it, and two edges), less the item's inset of 3 pixels. The box is sunken, or
  // raised in a scheme.
  int TextRoom() const {
    const Fl_Boxtype box = Fl::scheme() != nullptr ? FL_UP_BOX : FL_DOWN_BOX;
    const int inside = h() - 2 * Fl::box_dy(box);
    const bool fixed = Fl::is_scheme("gtk+") || Fl::is_scheme("gleam");
    const int arrow = (fixed ? 20 : std::min(inside, 20)) + 2 * Fl::box_dx(box);
    return w() - arrow - 3;
  }

  TComboBox& combo_;
};

class ComboPeer : public ControlPeer {
 public:
  ComboPeer(TComboBox& combo, Fl_Choice* choice) : ControlPeer(combo, choice) {
    choice->callback([](Fl_Widget* widget, void* data) {
      auto* box = static_cast<TComboBox*>(data);
      const int chosen = static_cast<Fl_Choice*>(widget)->value();
      Application->Dispatch([box, chosen] { box->SetItemIndex(chosen); });
    });
    choice->when(FL_WHEN_CHANGED);
  }
  void UseFont() override { SetTextFont(*Choice(), FaceOfControl(control_)); }

 protected:
  void ApplyCaption() override {}
  void ApplyLines(TProperty what) override {
    auto& combo = static_cast<TComboBox&>(control_);
    Fl_Choice* choice = Choice();
    if (what != TProperty::ItemIndex) {
      // Exactly the items, each drawn as it is: the menu is the peer's own, so that no text is read as
      // menu syntax ('/', '\\', '&', '@') and none is copied through the fixed buffer in which
      // Fl_Menu_::add takes a label apart (a name of over a thousand bytes overran it).
      choice->menu(nullptr);
      labels_.clear();
      for (int i = 0; i < combo.Items.Count(); ++i) labels_.push_back(combo.ListText(i));
      menu_.assign(labels_.size() + 1, Fl_Menu_Item{});
      for (std::size_t i = 0; i < labels_.size(); ++i) {
        menu_[i].label(labels_[i].c_str());
        menu_[i].labeltype(kPlainLabel);
      }
      choice->menu(menu_.data());
    }
    if (combo.ItemIndex() >= 0 && combo.ItemIndex() < choice->size() - 1) {
      choice->value(combo.ItemIndex());
    } else {
      choice->value(static_cast<const Fl_Menu_Item*>(nullptr));
    }
    choice->redraw();
  }

 private:
  Fl_Choice* Choice() const { return static_cast<Fl_Choice*>(widget_); }
  std::vector<std::string> labels_;  // the items' texts, which menu_ points into
  std::vector<Fl_Menu_Item> menu_;   // the items and the end of the menu
};

class MemoPeer : public ControlPeer {
 public:
  MemoPeer(TMemo& memo, LogView* view) : ControlPeer(memo, view) {
    view->SetWrap(memo.WordWrap);
    view->SetScale(ScreenScale());
  }
  void UseFont() override { SetTextFont(*View(), FaceOfControl(control_)); }

 protected:
  void ApplyCaption() override {}
  void ApplyLines(TProperty what) override {
    if (what == TProperty::ItemAdded) {
      View()->Appended();
    } else if (what == TProperty::ItemsCleared || what == TProperty::Items) {
      View()->Reset();
    }
  }

 private:
  LogView* View() const { return static_cast<LogView*>(widget_); }
};

class ListPeer : public ControlPeer {
 public:
  ListPeer(TListBox& list, ItemList* view) : ControlPeer(list, view) {
    view->itemHeight = ScaledPitch(list.ItemHeight, ScreenScale());
    view->itemInset = Scaled(view->itemInset, ScreenScale());
  }
  void UseFont() override { SetTextFont(*View(), FaceOfControl(control_)); }

 protected:
  void ApplyCaption() override {}
  void ApplyLines(TProperty what) override {
    const TStrings& items = static_cast<TListBox&>(control_).Items;
    if (what == TProperty::ItemAdded && items.Count() > 0) {
      View()->add(items[items.Count() - 1].c_str());
    } else if (what == TProperty::ItemsCleared) {
      View()->clear();
    } else if (what == TProperty::Items) {
      View()->clear();
      for (const std::string& item : items.Lines()) View()->add(item.c_str());
    }
  }

 private:
  ItemList* View() const { return static_cast<ItemList*>(widget_); }
};

// A timer on FLTK's timeouts. Ticks are due Interval apart counted from the due time of the
// previous tick, not from the end of its handler; a tick that fell due while the handler ran runs
// as soon as the loop is back, and the pace starts anew from there. Only one timeout is ever
// pending, so ticks never queue up.
//
// The next timeout is set from a check (run once the expired timeouts are done, before the loop
// reads the display's events), not from the tick itself: FLTK runs a timeout that is already due
// within the same pass, so a tick re-armed from inside a long handler would run again and again
// without the loop ever handling a click.
//
// FLTK 1.3 takes the lateness of the timeout that ran last off the time of every timeout added
// after it (add_timeout counts as repeat_timeout does, even from a check). The next tick's time
// gives that lateness back; otherwise a tick that came late made the next one come as much early,
// and the period's jitter doubled.
class TimerPeer : public TPeer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TimerPeer(TTimer& timer) : timer_(timer) {}
  ~TimerPeer() override {
    Fl::remove_timeout(&TimerPeer::OnTimeout, this);
    Fl::remove_check(&TimerPeer::OnCheck, this);
  }

  void Changed(TProperty) override { Restart(); }

  void Restart() {
    Fl::remove_timeout(&TimerPeer::OnTimeout, this);
    Fl::remove_check(&TimerPeer::OnCheck, this);
    if (!timer_.Enabled() || timer_.Interval() == 0) return;
    due_ = Clock::now() + Interval();
    Fl::add_timeout(Seconds(Interval()), &TimerPeer::OnTimeout, this);
  }

 private:
  std::chrono::milliseconds Interval() const { return std::chrono::milliseconds(timer_.Interval()); }
  static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
  static void OnTimeout(void* data) { static_cast<TimerPeer*>(data)->Fire(); }
  static void OnCheck(void* data) { static_cast<TimerPeer*>(data)->Rearm(); }

  // The next tick is armed before the handler runs, at the next turn of the event loop: after the
  // handler, or inside a message box it opens (a failed record write's), which runs a loop of its own,
  // so that polling goes on behind the box as it does on Windows. A handler that stops or restarts
  // the timer takes the armed tick away with it.
  void Fire() {
    late_ = Clock::now() - due_;
    due_ += Interval();
    Fl::add_check(&TimerPeer::OnCheck, this);
    Application->Dispatch([this] { timer_.Tick(); });
  }

  void Rearm() {
    Fl::remove_check(&TimerPeer::OnCheck, this);
    const Clock::time_point now = Clock::now();
    if (due_ < now) due_ = now;  // fell due during the handler: once, right away, and paced from here
    Fl::add_timeout(Seconds(due_ - now + late_), &TimerPeer::OnTimeout, this);
  }

  TTimer& timer_;
  Clock::time_point due_{};
  Clock::duration late_{};  // how late the last tick ran
};

void RealiseChildren(const TWinControl& parent, Fl_Group& into);

// Makes the widget and the peer of a child control, in its parent's group at the given place.
void Realise(TControl& control, Fl_Group& into, int place) {
  const TScreenRect at = PlaceOf(control);
  const int x = at.left, y = at.top, w = at.width, h = at.height;
  Fl_Group::current(nullptr);
  std::unique_ptr<ControlPeer> peer;
  Fl_Group* holder = nullptr;
  switch (control.Kind()) {
    case TControlKind::Form: return;  // a top-level window, made by Show
    case TControlKind::Panel: {
      const TBevel bevel = static_cast<TPanel&>(control).BevelOuter;
      holder = new Fl_Group(x, y, w, h);
      holder->box(bevel == TBevel::Raised    ? FL_THIN_UP_BOX
                  : bevel == TBevel::Lowered ? FL_THIN_DOWN_BOX
                                             : FL_FLAT_BOX);
      holder->labeltype(kAccelLabel);
      holder->align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER);
      peer = std::make_unique<ControlPeer>(control, holder);
      break;
    }
    case TControlKind::GroupBox: {
      auto* frame = new FrameGroup(x, y, w, h);
      frame->captionLeft = Scaled(frame->captionLeft, ScreenScale());
      holder = frame;
      peer = std::make_unique<ControlPeer>(control, holder);
      break;
    }
    case TControlKind::Label: {
      auto& label = static_cast<TLabel&>(control);
      peer = std::make_unique<LabelPeer>(label, new TextLabel(x, y, w, h, label.ShowAccelChar));
      break;
    }
    case TControlKind::Button: {
      auto* button = new Fl_Button(x, y, w, h);
      button->labeltype(kAccelLabel);
      peer = std::make_unique<ButtonPeer>(static_cast<TButton&>(control), button);
      break;
    }
    case TControlKind::ComboBox: {
      auto* choice = new DropChoice(x, y, w, h, static_cast<TComboBox&>(control));
      choice->box(FL_DOWN_BOX);
      choice->color(WindowColour());
      choice->labeltype(FL_NO_LABEL);
      peer = std::make_unique<ComboPeer>(static_cast<TComboBox&>(control), choice);
      break;
    }
    case TControlKind::Memo:
      peer = std::make_unique<MemoPeer>(static_cast<TMemo&>(control),
                                        new LogView(x, y, w, h, static_cast<TMemo&>(control).Lines));
      break;
    case TControlKind::ListBox:
      peer = std::make_unique<ListPeer>(static_cast<TListBox&>(control), new ItemList(x, y, w, h));
      break;
  }
  if (holder != nullptr) {
    holder->end();
    holder->color(FaceColour());
    holder->resizable(nullptr);  // a moved holder moves its children along, unchanged in size
  }
  into.insert(*peer->Native(), place);
  ControlPeer& realised = *peer;
  control.Peer = std::move(peer);
  realised.Load();
  if (holder != nullptr) RealiseChildren(static_cast<TWinControl&>(control), *holder);
}

// The children in tab order, which is the order FLTK moves the focus in. FLTK draws a group's
// children first to last: those that take no focus go before the others, so that they lie beneath.
void RealiseChildren(const TWinControl& parent, Fl_Group& into) {
  int beneath = into.children();
  for (TControl* child : parent.TabOrdered())
    Realise(*child, into, child->TakesFocus() ? into.children() : beneath++);
}

// The window of a form. Where the screen's work area is lower than the window, the form gives up
// height (PlaceForm). FLTK knows the window manager's frame only once the window has been framed
// (reparented: FLTK then moves the window to where the frame put it), so the window is placed first
// as if it had none, and placed again, once, as soon as it has one.
class FormWindow : public Fl_Double_Window {
 public:
  explicit FormWindow(TForm& form)
      : Fl_Double_Window(Scaled(form.ClientWidth, ScreenScale()), Scaled(form.ClientHeight, ScreenScale())),
        form_(form) {}

  TScreenRect WorkArea() const {
    int x = 0, y = 0, w = 0, h = 0;
    if (form_.Position == TPosition::ScreenCenter) {
      Fl::screen_xywh(x, y, w, h);
    } else {
      Fl::screen_work_area(x, y, w, h);
    }
    return {x, y, w, h};
  }

  void Place(TFrameSize frame) {
    const TScreenRect place = PlaceForm(form_, WorkArea(), frame, ScreenScale());
    if (form_.BorderStyle == TBorderStyle::Single || !form_.BorderIconMaximize)
      size_range(place.width, place.height, place.width, place.height);
    Fl_Double_Window::resize(place.left, place.top, place.width, place.height);
  }

  // Placed anew only when the window with its frame does not fit; else it stays where the window
  // manager put it.
  void resize(int x, int y, int w, int h) override {
    Fl_Double_Window::resize(x, y, w, h);
    if (framed_ || !shown()) return;
    const int sides = decorated_w() - this->w(), ends = decorated_h() - this->h();
    if (sides <= 0 && ends <= 0) return;
    framed_ = true;
    // FLTK tells the frame's whole width and height: the sides and the bottom alike, the title above.
    const int side = std::max(0, sides / 2);
    if (decorated_h() <= WorkArea().height) return;
    Place({side, std::max(0, ends - side), side, side});
  }

 private:
  TForm& form_;
  bool framed_ = false;
};

// A modal box: the text (and the error icon), one "OK" button that Enter also presses; Escape
// and the window's close button close it too.
void RunMessageBox(const TMessageBoxRequest& request) {
  const auto scaled = [](int length) { return Scaled(length, ScreenScale()); };
  const int kMargin = scaled(12), kIcon = scaled(32), kGap = scaled(10), kButtonW = scaled(75),
            kButtonH = scaled(23);
  const Face face = FaceOf(TFont{}, ScreenScale());
  int textW = 0, textH = 0;
  MeasureCaption(request.text.c_str(), false, face, textW, textH);
  const bool icon = request.icon == TMessageIcon::Error;
  const int contentH = std::max(textH, icon ? kIcon : 0);
  const int textLeft = kMargin + (icon ? kIcon + kGap : 0);
  const int w = std::max({textLeft + textW + kMargin, kButtonW + 2 * kMargin, scaled(180)});
  const int h = kMargin + contentH + kMargin + kButtonH + kGap;

  Fl_Group::current(nullptr);
  Fl_Double_Window box(w, h);
  box.end();
  box.color(FaceColour());
  box.xclass(WindowClass());
  const std::string caption = request.caption.empty() ? Application->Title() : request.caption;
  box.copy_label(caption.c_str());
  box.set_modal();
  if (icon) box.add(new ErrorMark(kMargin, kMargin + (contentH - kIcon) / 2, kIcon, kIcon));
  auto* text = new TextLabel(textLeft, kMargin + (contentH - textH) / 2, textW, textH, false);
  text->copy_label(request.text.c_str());
  SetLabelFont(*text, face);
  box.add(text);
  auto* ok = new Fl_Button((w - kButtonW) / 2, h - kGap - kButtonH, kButtonW, kButtonH, "OK");
  ok->labeltype(kPlainLabel);
  SetLabelFont(*ok, face);
  ok->shortcut(FL_Enter);
  ok->callback([](Fl_Widget* button, void*) { button->window()->hide(); });
  box.add(ok);
  int sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::screen_xywh(sx, sy, sw, sh);
  box.position(sx + (sw - w) / 2, sy + (sh - h) / 2);
  box.show();
  ok->take_focus();
  while (box.shown()) Fl::wait();
}

}  // namespace

void FltkBackend::Show(TForm& form) {
  Prepare();
  if (auto* peer = dynamic_cast<ControlPeer*>(form.Peer.get())) {
    peer->Native()->show();
    return;
  }
  Fl_Group::current(nullptr);
  auto* window = new FormWindow(form);
  window->end();
  window->color(FaceColour());
  window->xclass(WindowClass());
  window->resizable(nullptr);
  window->Place(TFrameSize{0, 0, 0, 0});
  // Closing the window ends the program; Escape, which FLTK takes as a close, does not.
  window->callback([](Fl_Widget* widget, void*) {
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    widget->hide();
  });
  auto peer = std::make_unique<FormPeer>(form, window);
  FormPeer& realised = *peer;
  form.Peer = std::move(peer);
  realised.Load();
  RealiseChildren(form, *window);
  for (TTimer* timer : form.Timers()) {
    if (timer->Peer) continue;
    auto timerPeer = std::make_unique<TimerPeer>(*timer);
    timerPeer->Restart();
    timer->Peer = std::move(timerPeer);
  }
  window->show();
}

void FltkBackend::Run() { Fl::run(); }

void FltkBackend::MessageBox(const TMessageBoxRequest& request) {
  Prepare();
  RunMessageBox(request);
}

void FltkBackend::Quit() {
  while (Fl_Window* window = Fl::first_window()) window->hide();
}

Fl_Widget* NativeOf(const TControl& control) { return NativeOfPeer<ControlPeer>(control); }

}  // namespace fltkforms

TFormsBackend& PlatformBackend() {
  static fltkforms::FltkBackend backend;
  return backend;
}
