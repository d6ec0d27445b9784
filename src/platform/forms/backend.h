// The seam between the form toolkit and one platform's widgets. Each platform folder (fltk/, win32/)
// implements it; the build picks one.
//
//   Show         realise a form and all its controls and timers, and show it
//   Run          the event loop, until the main form is closed
//   MessageBox   a modal message box with one "OK" button
//   Quit         end the event loop
#pragma once

#include "platform/forms/forms.h"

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
