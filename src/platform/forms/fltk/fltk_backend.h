// The form toolkit on FLTK 1.3: each control becomes a widget when its form is shown, and its peer
// keeps the widget in step with the control's properties from then on.
//
// How the controls are realised:
//   TForm      an Fl_Double_Window of ClientWidth × ClientHeight, its X class the application's
//              title; a single border fixes the size range (the window manager then offers no
//              maximise); centred on the desktop; the program's icon (app_icon.h); on a work area
//              too low for it, shortened and placed inside (PlaceForm), again once it is framed
//   TPanel     an Fl_Group with a one-pixel raised bevel
//   TGroupBox  a FrameGroup (caption on the frame line)
//   TLabel     a TextLabel; AutoSize widens the widget to its text, measured in its font
//   TButton    an Fl_Button; a click runs TControl::Click through Application->Dispatch
//   TComboBox  an Fl_Choice: not editable, exactly its items; a choice sets ItemIndex; opening the
//              menu runs DropDown first
//   TMemo      a LogView (log_view.h): read-only, over the memo's own lines, wrapping as WordWrap
//              says, no scroll bars (whatever ScrollBars asks), newest line in view
//   TListBox   an ItemList (no selection; greyed when disabled, its items readable)
//   TTimer     an FLTK timeout, paced from the due time (see TimerPeer in the .cpp)
// Every position, size, font height and item height is the model's at the screen's scale (scale.h,
// screen_scale.h); the model keeps the designed pixels, so at 96 DPI the widgets are exactly them.
// Children are added to their parent widget in tab order (TWinControl::TabOrdered), which is the
// order FLTK moves the focus in; those that take no focus go first, as FLTK draws a group's children
// first to last and they lie beneath the others. FLTK places child widgets in window coordinates: a control's
// position within its parent is translated by the positions of the parents above it.
//
// Everything of this backend is in the namespace fltkforms, as the Win32 backend's is in win32forms.
//
//   FltkBackend  the backend (PlatformBackend() on this platform)
//   NativeOf     the widget that realises a control, or null before its form is shown
#pragma once

#include <FL/Fl_Widget.H>

#include "platform/forms/backend.h"

namespace fltkforms {

class FltkBackend : public TFormsBackend {
 public:
  void Show(TForm& form) override;
  void Run() override;
  void MessageBox(const TMessageBoxRequest& request) override;
  void Quit() override;
};

Fl_Widget* NativeOf(const TControl& control);

}  // namespace fltkforms
