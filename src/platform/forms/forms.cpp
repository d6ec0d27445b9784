#include "platform/forms/forms.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "platform/forms/backend.h"
#include "platform/forms/scale.h"

namespace {
// What a change of a control's lines is, for the control's peer.
TProperty LinesChange(TStrings::Change change) {
  return change == TStrings::Change::Added ? TProperty::ItemAdded : TProperty::ItemsCleared;
}
}  // namespace

TComponent::TComponent(TComponent* owner) : Owner(owner) {
  if (owner != nullptr) owner->owned_.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go first, newest first; each leaves its owner's list as it goes.
  while (!owned_.empty()) {
    TComponent* last = owned_.back();
    owned_.pop_back();
    delete last;
  }
  if (Owner != nullptr) {
    auto& siblings = Owner->owned_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

TControl::~TControl() { SetParent(nullptr); }

TWinControl::~TWinControl() {
  while (!controls_.empty()) controls_.back()->SetParent(nullptr);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent_ != nullptr) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_ != nullptr) parent_->controls_.push_back(this);
}

std::vector<TControl*> TWinControl::TabOrdered() const {
  std::vector<TControl*> children = controls_;
  std::stable_sort(children.begin(), children.end(), [](const TControl* a, const TControl* b) {
    if (a->TakesFocus() != b->TakesFocus()) return a->TakesFocus();
    return a->TakesFocus() && a->TabOrder < b->TabOrder;
  });
  return children;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed(TProperty::Bounds);
}

void TControl::SetCaption(const std::string& caption) {
  caption_ = caption;
  CaptionChanged();
  Changed(TProperty::Caption);
}

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Changed(TProperty::Enabled);
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  Changed(TProperty::Visible);
}

const TFont& TControl::Font() const {
  if (parentFont_ && parent_ != nullptr) return parent_->Font();
  return font_;
}

void TControl::SetFont(const TFont& font) {
  font_ = font;
  parentFont_ = false;
  Changed(TProperty::Font);
}

void TControl::Click() {
  if (enabled_ && OnClick) OnClick(this);
}

TComboBox::TComboBox(TComponent* owner)
    : TWinControl(owner),
      itemsToPeer_(Items.Listen([this](TStrings::Change change) { Changed(LinesChange(change)); })) {}

void TComboBox::SetItemIndex(int index) {
  itemIndex_ = index >= 0 && index < Items.Count() ? index : -1;
  Changed(TProperty::ItemIndex);
}

std::string TComboBox::Text() const {
  return itemIndex_ >= 0 && itemIndex_ < Items.Count() ? Items[itemIndex_] : std::string();
}

std::string TComboBox::ListText(int index) const {
  if (index < 0 || index >= Items.Count()) return "";
  const std::size_t at = static_cast<std::size_t>(index);
  if (at >= ItemNotes.size() || ItemNotes[at].empty()) return Items[index];
  return Items[index] + " \u2014 " + ItemNotes[at];
}

std::string TComboBox::ClosedText(int index, int room,
                                  const std::function<int(const std::string&)>& width) const {
  if (index < 0 || index >= Items.Count()) return "";
  const std::size_t at = static_cast<std::size_t>(index);
  if (at >= ItemShortForms.size() || ItemShortForms[at].empty() || width(Items[index]) <= room)
    return Items[index];
  for (const std::string& form : ItemShortForms[at])
    if (width(form) <= room) return form;
  return ItemShortForms[at].back();
}

void TComboBox::DropDown() {
  if (Enabled() && OnDropDown) OnDropDown(this);
}

TMemo::TMemo(TComponent* owner)
    : TWinControl(owner),
      linesToPeer_(Lines.Listen([this](TStrings::Change change) { Changed(LinesChange(change)); })) {}

TListBox::TListBox(TComponent* owner)
    : TWinControl(owner),
      itemsToPeer_(Items.Listen([this](TStrings::Change change) { Changed(LinesChange(change)); })) {}

std::vector<TTimer*> TForm::Timers() const {
  std::vector<TTimer*> timers;
  for (TComponent* c : Components())
    if (auto* timer = dynamic_cast<TTimer*>(c)) timers.push_back(timer);
  return timers;
}

TScreenRect PlaceForm(TForm& form, TScreenRect work, TFrameSize frame, TScale scale) {
  const auto outerHeight = [&](int clientHeight) {
    return frame.top + Scaled(clientHeight, scale) + frame.bottom;
  };
  const int missing = outerHeight(form.ClientHeight) - work.height;
  if (missing > 0 && form.Yielding != nullptr) {
    TControl& yielding = *form.Yielding;
    const int room = std::max(0, yielding.Height() - kYieldingMinHeight);
    // What is missing in designed pixels, and a pixel more while the rounding still leaves it short.
    int given = std::min(room, missing * kDesignedDpi / scale.dpi);
    while (given < room && outerHeight(form.ClientHeight - given) > work.height) ++given;
    yielding.SetBounds(yielding.Left(), yielding.Top(), yielding.Width(), yielding.Height() - given);
    form.ClientHeight -= given;
  }
  const int width = Scaled(form.ClientWidth, scale), height = Scaled(form.ClientHeight, scale);
  if (form.Position == TPosition::Designed)
    return {Scaled(form.Left(), scale), Scaled(form.Top(), scale), width, height};
  // Centred; a window larger than the work area at its top or left edge.
  const auto start = [](int from, int room, int outer, int before) {
    return from + std::max(0, (room - outer) / 2) + before;
  };
  return {start(work.left, work.width, frame.left + width + frame.right, frame.left),
          start(work.top, work.height, frame.top + height + frame.bottom, frame.top), width, height};
}

void TTimer::SetInterval(unsigned ms) {
  interval_ = ms;
  if (Peer) Peer->Changed(TProperty::Interval);
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (Peer) Peer->Changed(TProperty::Enabled);
}

namespace {
TApplication theApplication;
}
TApplication* Application = &theApplication;

void TApplication::Initialize() {}

void TApplication::Run() {
  if (backend_ == nullptr || mainForm_ == nullptr) return;
  backend_->Show(*mainForm_);
  backend_->Run();
}

void TApplication::SetTitleFromProgram(const std::string& programPath) {
  std::string name = programPath.substr(programPath.find_last_of("/\\") + 1);
  const auto dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  for (std::size_t i = 1; i < name.size(); ++i)
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  title_ = name;
}

void TApplication::MessageBox(const TMessageBoxRequest& request) {
  if (backend_ != nullptr) {
    backend_->MessageBox(request);
  } else {
    UnshownMessages.push_back(request);
  }
}

void TApplication::HandleException(const std::exception& failure) {
  MessageBox({failure.what(), title_, TMessageIcon::Error});
}

void TApplication::Dispatch(const std::function<void()>& handler) {
  ++handlersRunning_;
  try {
    handler();
  } catch (const std::exception& failure) {
    HandleException(failure);
  } catch (...) {
    HandleException(std::runtime_error("Unknown failure"));
  }
  if (--handlersRunning_ == 0) RunAfterHandlers();
}

void TApplication::AfterHandler(std::function<void()> later) {
  afterHandlers_.push_back(std::move(later));
  if (handlersRunning_ == 0) RunAfterHandlers();
}

void TApplication::RunAfterHandlers() {
  // Each runs as a handler of its own; one may ask for more, which run after it.
  while (!afterHandlers_.empty()) {
    std::function<void()> next = std::move(afterHandlers_.front());
    afterHandlers_.erase(afterHandlers_.begin());
    Dispatch(next);
  }
}
