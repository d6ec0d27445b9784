// The FLTK widgets that stand for the toolkit's controls where FLTK's own differ from the platform's.
//
// Captions are drawn by label types of our own: FLTK's stock label reads '@' as the start of a
// symbol (and drops what follows) and shows '&' as it is. AccelLabel treats '&' as an accelerator
// mark (see accel_text.h) and PlainLabel draws the text as it is; neither knows any other markup.
//
//   UseLabelTypes  register the two label types with FLTK (once)
//   DrawCaption    draw a caption's lines within a box, aligned as asked, with its underline
//   MeasureCaption the width and height a caption takes
//   TextLabel      a static text drawn from its box's top left corner, not inset (TLabel)
//   FrameGroup     a group box whose caption interrupts the frame's top line (TGroupBox)
//   ItemList       a list of plain items, not selectable, each ItemHeight tall (TListBox)
// The lengths of their own (the group box's caption inset, the list's item inset) are public, for the
// backend to give at the screen's scale.
//   ErrorMark      the error icon of a message box
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Group.H>

#include <string>
#include <vector>

#include "platform/forms/fltk/fonts.h"

namespace fltkforms {

constexpr Fl_Labeltype kAccelLabel = FL_FREE_LABELTYPE;
constexpr Fl_Labeltype kPlainLabel = static_cast<Fl_Labeltype>(FL_FREE_LABELTYPE + 1);

void UseLabelTypes();
void DrawCaption(const char* caption, bool accel, Face face, Fl_Color colour, int x, int y, int w, int h,
                 Fl_Align align);
void MeasureCaption(const char* caption, bool accel, Face face, int& w, int& h);

// The platform's face colours.
Fl_Color FaceColour();       // clBtnFace
Fl_Color WindowColour();     // clWindow
Fl_Color ShadowColour();     // clBtnShadow
Fl_Color HighlightColour();  // clBtnHighlight

class TextLabel : public Fl_Box {
 public:
  TextLabel(int x, int y, int w, int h, bool accel);
  bool accel;

 protected:
  void draw() override;
};

class FrameGroup : public Fl_Group {
 public:
  FrameGroup(int x, int y, int w, int h);
  int captionLeft = 8;  // where the caption starts, from the frame's left edge

 protected:
  void draw() override;
};

class ItemList : public Fl_Browser {
 public:
  ItemList(int x, int y, int w, int h);
  int itemHeight = 13;
  int itemInset = 2;  // between the list's inside left edge and an item's text, and after the text

 protected:
  int item_height(void* item) const override;
  int item_width(void* item) const override;
  void item_draw(void* item, int x, int y, int w, int h) const override;
};

class ErrorMark : public Fl_Widget {
 public:
  ErrorMark(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}

 protected:
  void draw() override;
};

}  // namespace fltkforms
