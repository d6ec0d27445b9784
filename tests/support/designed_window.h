// The tool's window as it was designed, written apart from the window's own code as an oracle for the
// tests that read a shown window back (at a screen's scale too): each control's name, its parent's, and
// its rectangle within the parent in the pixels of a 96-DPI screen.
//
//   designed::kClientWidth, kClientHeight   the window's client area
//   designed::kFontHeight, kLogFontHeight, kItemHeight   the window's font, the log's, the channel list's rows
//   designed::kControls  every control of the window
//   designed::InForm     a control's rectangle in the window's client area (its parents' positions added)
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace designed {

inline constexpr int kClientWidth = 679, kClientHeight = 769;
inline constexpr int kFontHeight = 11, kLogFontHeight = 13, kItemHeight = 13;

struct Control {
  std::string_view name, parent;  // the parent "Main" is the window
  int left, top, width, height;
  enum Kind { Panel, Label, Combo, Button, Memo, Group, List } kind;
  int reach = 0;  // a label's: where in its parent the next control begins, which its caption must not reach
};

inline constexpr Control kControls[] = {
    {"Panel1", "Main", 0, 0, 302, 49, Control::Panel},
    {"Label1", "Panel1", 8, 21, 102, 13, Control::Label, 112},
    {"ComboBox1", "Panel1", 112, 13, 89, 21, Control::Combo},
    {"ConButton", "Panel1", 208, 13, 81, 21, Control::Button},
    {"Memo1", "Main", 0, 136, 680, 633, Control::Memo},
    {"Panel2", "Main", 583, 0, 95, 132, Control::Panel},
    {"AcceptButton1", "Panel2", 3, 3, 88, 26, Control::Button},
    {"AcceptButton2", "Panel2", 3, 28, 88, 26, Control::Button},
    {"ReturnButton", "Panel2", 3, 53, 88, 26, Control::Button},
    {"HoldButton", "Panel2", 3, 78, 88, 26, Control::Button},
    {"Button1", "Panel2", 3, 103, 88, 26, Control::Button},
    {"Panel3", "Main", 302, 0, 138, 132, Control::Panel},
    {"GroupBox1", "Panel3", 4, 2, 130, 126, Control::Group},
    {"ListBox1", "GroupBox1", 4, 13, 122, 109, Control::List},
    {"Panel4", "Main", 0, 49, 302, 83, Control::Panel},
    {"GroupBox2", "Panel4", 2, 1, 297, 78, Control::Group},
    {"Label2", "GroupBox2", 8, 24, 26, 13, Control::Label, 55},
    {"Label3", "GroupBox2", 8, 48, 44, 13, Control::Label, 55},
    {"Label4", "GroupBox2", 55, 24, 3, 13, Control::Label, 295},
    {"Label5", "GroupBox2", 55, 48, 3, 13, Control::Label, 295},
    {"Panel5", "Main", 440, 0, 143, 132, Control::Panel},
    {"GroupBox3", "Panel5", 4, 3, 135, 124, Control::Group},
    {"UnInhButton", "GroupBox3", 5, 45, 125, 26, Control::Button},
    {"InhibButton", "GroupBox3", 5, 70, 125, 26, Control::Button},
};

struct Rect {
  int left, top, width, height;
};

inline Rect InForm(std::string_view name) {
  for (const Control& c : kControls) {
    if (c.name != name) continue;
    Rect at{c.left, c.top, c.width, c.height};
    if (c.parent != "Main") {
      const Rect parent = InForm(c.parent);
      at.left += parent.left;
      at.top += parent.top;
    }
    return at;
  }
  throw std::logic_error("no designed control " + std::string(name));
}

}  // namespace designed
