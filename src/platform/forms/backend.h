// The seam between the form toolkit and one platform's widgets. Each platform folder (fltk/, win32/)
// implements it; the build picks one.
//
//   Show         realise a form and all its controls and timers, and show it
//   Run          the event loop, until the main form is closed
//   MessageBox   a modal message box with one "OK" button
//   Quit         end the event loop
//
// Both backends give a realised control a peer of the same shape, a TControlPeer: a change of a
// property calls the one method that shows it, and the kinds that show more than the common
// properties override those methods in a peer of their own (FormPeer, LabelPeer, ButtonPeer,
// ComboPeer, MemoPeer, ListPeer; TimerPeer for a timer). Each backend makes them in one switch on
// TControl::Kind() (Realise), and realises a parent's children in TWinControl::TabOrdered().
//
//   NativeOfPeer  the widget or window of a control realised by a backend whose peers are Peer, or
//                 null while the control is not realised (each backend's NativeOf)
#pragma once

#include "platform/forms/forms.h"

class TControlPeer : public TPeer {
 public:
  void Changed(TProperty what) final {
    if (!Realised()) return;
    switch (what) {
      case TProperty::Bounds: ApplyBounds(); break;
      case TProperty::Caption: ApplyCaption(); break;
      case TProperty::Enabled: ApplyEnabled(); break;
      case TProperty::Visible: ApplyVisible(); break;
      case TProperty::Font: ApplyFont(); break;
      case TProperty::Items:
      case TProperty::ItemAdded:
      case TProperty::ItemsCleared:
      case TProperty::ItemIndex: ApplyLines(what); break;
      case TProperty::Interval: break;
    }
  }
  // Everything the widget shows, taken from the control once the widget is made.
  virtual void Load() = 0;

 protected:
  virtual bool Realised() const = 0;  // the widget still exists
  virtual void ApplyBounds() = 0;
  virtual void ApplyCaption() = 0;
  virtual void ApplyEnabled() = 0;
  virtual void ApplyVisible() = 0;
  virtual void ApplyFont() = 0;
  virtual void ApplyLines(TProperty) {}  // lists and memos: Items, ItemAdded, ItemsCleared, ItemIndex
};

class TFormsBackend {
 public:
  virtual ~TFormsBackend() = default;
  virtual void Show(TForm& form) = 0;
  virtual void Run() = 0;
  virtual void MessageBox(const TMessageBoxRequest& request) = 0;
  virtual void Quit() = 0;
};

// The platform's backend, made on first use.
TFormsBackend& PlatformBackend();

template <class Peer>
auto NativeOfPeer(const TControl& control) -> decltype(static_cast<Peer*>(nullptr)->Native()) {
  const auto* peer = dynamic_cast<const Peer*>(control.Peer.get());
  return peer != nullptr ? peer->Native() : nullptr;
}
