// The form the log's tests show on each platform (tests/ui_x11/log_view_x11_test.cpp on FLTK,
// tests/win32/log_win32_test.cpp on Win32), and the lines they fill it with.
//
//   TLogForm     the memo as the tool's window has it (read-only, wrapping, no scroll bars, the log's
//                font), 420 × 260 below a strip of 40 pixels, at a left edge of the test's choosing;
//                a button before it in the tab order, which has the keyboard first, and one after it
//   ShowLogForm  one made and shown by the platform's backend, owned by the application
//   Numbered     lines of the log's kind, every longEvery-th one long enough to wrap (at its spaces)
#pragma once

#include <string>
#include <vector>

#include "platform/forms/backend.h"
#include "platform/forms/forms.h"

class TLogForm : public TForm {
 public:
  TLogForm(TComponent* owner, int left) : TForm(owner) {
    SetCaption("Log test");
    ClientWidth = 420;
    ClientHeight = 300;
    SetBounds(left, 0, 0, 0);
    Button = Place(new TButton(this), 8, 8, 80, 24, 0);
    Button->SetCaption("First");
    Memo = Place(new TMemo(this), 0, 40, 420, 260, 1);
    Memo->ReadOnly = true;
    Memo->SetFont({"Fixedsys", -13, TFontCharset::Russian});
    Next = Place(new TButton(this), 100, 8, 80, 24, 2);
    Next->SetCaption("Next");
  }
  TButton* Button;
  TMemo* Memo;
  TButton* Next;

 private:
  template <class Control>
  Control* Place(Control* control, int left, int top, int width, int height, int tabOrder) {
    control->SetParent(this);
    control->SetBounds(left, top, width, height);
    control->TabOrder = tabOrder;
    return control;
  }
};

inline TLogForm* ShowLogForm(const char* program, int left) {
  Application->SetTitleFromProgram(program);
  Application->SetBackend(&PlatformBackend());
  auto* form = new TLogForm(Application, left);
  PlatformBackend().Show(*form);
  return form;
}

inline std::vector<std::string> Numbered(int count, int longEvery) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i)
    lines.push_back(
        "Строка " + std::to_string(i) +
        (i % longEvery == 0 ? " Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h конец" : ""));
  return lines;
}
