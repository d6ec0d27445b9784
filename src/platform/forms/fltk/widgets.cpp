#include "platform/forms/fltk/widgets.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>

#include "platform/forms/accel_text.h"

namespace fltkforms {

namespace {

// The lines of a caption, as [begin, end) byte ranges.
std::vector<std::pair<std::size_t, std::size_t>> SplitLines(const std::string& text) {
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) {
      lines.emplace_back(begin, text.size());
      return lines;
    }
    lines.emplace_back(begin, end);
    begin = end + 1;
  }
}

TAccelText Shown(const char* caption, bool accel) {
  const std::string text = caption != nullptr ? caption : "";
  if (accel) return AccelText(text);
  return TAccelText{text};
}

void DrawLabelType(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align, bool accel) {
  DrawCaption(label->value, accel, {label->font, label->size}, label->color, x, y, w, h, align);
}

void MeasureLabelType(const Fl_Label* label, int& w, int& h, bool accel) {
  MeasureCaption(label->value, accel, {label->font, label->size}, w, h);
}

}  // namespace

Fl_Color FaceColour() { return fl_rgb_color(240, 240, 240); }
Fl_Color WindowColour() { return fl_rgb_color(255, 255, 255); }
Fl_Color ShadowColour() { return fl_rgb_color(160, 160, 160); }
Fl_Color HighlightColour() { return fl_rgb_color(255, 255, 255); }

void UseLabelTypes() {
  static const bool done = [] {
    Fl::set_labeltype(
        kAccelLabel,
        [](const Fl_Label* l, int x, int y, int w, int h, Fl_Align a) {
          DrawLabelType(l, x, y, w, h, a, true);
        },
        [](const Fl_Label* l, int& w, int& h) { MeasureLabelType(l, w, h, true); });
    Fl::set_labeltype(
        kPlainLabel,
        [](const Fl_Label* l, int x, int y, int w, int h, Fl_Align a) {
          DrawLabelType(l, x, y, w, h, a, false);
        },
        [](const Fl_Label* l, int& w, int& h) { MeasureLabelType(l, w, h, false); });
    return true;
  }();
  (void)done;
}

void DrawCaption(const char* caption, bool accel, Face face, Fl_Color colour, int x, int y, int w, int h,
                 Fl_Align align) {
  const TAccelText shown = Shown(caption, accel);
  if (shown.text.empty()) return;
  fl_font(face.font, face.size);
  fl_color(colour);
  const auto lines = SplitLines(shown.text);
  const int lineHeight = fl_height();
  const int total = lineHeight * static_cast<int>(lines.size());
  int top = y + (h - total) / 2;
  if (align & FL_ALIGN_TOP) top = y;
  if (align & FL_ALIGN_BOTTOM) top = y + h - total;
  for (const auto& [begin, end] : lines) {
    const char* text = shown.text.c_str() + begin;
    const int length = static_cast<int>(end - begin);
    const int width = static_cast<int>(fl_width(text, length) + 0.5);
    int left = x + (w - width) / 2;
    if (align & FL_ALIGN_LEFT) left = x;
    if (align & FL_ALIGN_RIGHT) left = x + w - width;
    const int baseline = top + lineHeight - fl_descent();
    // fl_draw with a length draws the bytes as they are: no symbols, no shortcut marks.
    fl_draw(text, length, left, baseline);
    if (shown.underline >= static_cast<int>(begin) && shown.underline < static_cast<int>(end)) {
      const int offset = shown.underline - static_cast<int>(begin);
      const int from = left + static_cast<int>(fl_width(text, offset) + 0.5);
      const int span = static_cast<int>(fl_width(text + offset, shown.underlineLength) + 0.5);
      fl_xyline(from, baseline + 1, from + std::max(span, 1) - 1);
    }
    top += lineHeight;
  }
}

void MeasureCaption(const char* caption, bool accel, Face face, int& w, int& h) {
  const TAccelText shown = Shown(caption, accel);
  w = 0;
  h = 0;
  if (shown.text.empty()) return;
  fl_font(face.font, face.size);
  const auto lines = SplitLines(shown.text);
  for (const auto& [begin, end] : lines)
    w = std::max(w,
                 static_cast<int>(fl_width(shown.text.c_str() + begin, static_cast<int>(end - begin)) + 0.5));
  h = fl_height() * static_cast<int>(lines.size());
}

TextLabel::TextLabel(int x, int y, int w, int h, bool accel) : Fl_Box(x, y, w, h), accel(accel) {
  box(FL_FLAT_BOX);
  color(FaceColour());
  labeltype(accel ? kAccelLabel : kPlainLabel);
}

void TextLabel::draw() {
  draw_box();
  fl_push_clip(x(), y(), w(), h());
  DrawCaption(label(), accel, {labelfont(), labelsize()},
              active_r() ? labelcolor() : fl_inactive(labelcolor()), x(), y(), w(), h(), FL_ALIGN_TOP_LEFT);
  fl_pop_clip();
}

FrameGroup::FrameGroup(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
  box(FL_FLAT_BOX);
  color(FaceColour());
  labeltype(FL_NO_LABEL);  // the caption is drawn on the frame by draw()
  resizable(nullptr);
}

void FrameGroup::draw() {
  if (damage() & ~FL_DAMAGE_CHILD) {
    fl_color(color());
    fl_rectf(x(), y(), w(), h());
    fl_font(labelfont(), labelsize());
    // The frame's top line runs through the middle of the caption's line, two etched rectangles
    // (shadow outside, highlight inside) as the platform draws a group box.
    const int x0 = x(), y0 = y() + fl_height() / 2 - 1, x1 = x() + w() - 1, y1 = y() + h() - 1;
    auto frame = [](int l, int t, int r, int b, Fl_Color topLeft, Fl_Color bottomRight) {
      fl_color(topLeft);
      fl_xyline(l, t, r - 1);
      fl_yxline(l, t, b - 1);
      fl_color(bottomRight);
      fl_xyline(l, b, r);
      fl_yxline(r, t, b);
    };
    frame(x0, y0, x1, y1, ShadowColour(), HighlightColour());
    frame(x0 + 1, y0 + 1, x1 - 1, y1 - 1, HighlightColour(), ShadowColour());
    int tw = 0, th = 0;
    MeasureCaption(label(), true, {labelfont(), labelsize()}, tw, th);
    if (tw > 0) {
      fl_color(color());
      fl_rectf(x() + captionLeft, y(), tw, th);
      DrawCaption(label(), true, {labelfont(), labelsize()},
                  active_r() ? labelcolor() : fl_inactive(labelcolor()), x() + captionLeft, y(), tw, th,
                  FL_ALIGN_TOP_LEFT);
    }
  }
  draw_children();
}

ItemList::ItemList(int x, int y, int w, int h) : Fl_Browser(x, y, w, h) {
  type(FL_NORMAL_BROWSER);  // no selection
  box(FL_DOWN_BOX);
  color(WindowColour());
  has_scrollbar(Fl_Browser_::VERTICAL);
  labeltype(FL_NO_LABEL);
}

int ItemList::item_height(void*) const { return itemHeight; }

int ItemList::item_width(void* item) const {
  fl_font(textfont(), textsize());
  return static_cast<int>(fl_width(item_text(item)) + 0.5) + 2 * itemInset;
}

void ItemList::item_draw(void* item, int x, int y, int, int h) const {
  const char* text = item_text(item);
  fl_font(textfont(), textsize());
  fl_color(active_r() ? textcolor() : fl_inactive(textcolor()));
  fl_draw(text, static_cast<int>(std::strlen(text)), x + itemInset,
          y + (h - fl_height()) / 2 + fl_height() - fl_descent());
}

void ErrorMark::draw() {
  const int d = std::min(w(), h());
  fl_color(fl_rgb_color(200, 30, 30));
  fl_pie(x(), y(), d, d, 0, 360);
  fl_color(FL_WHITE);
  fl_line_style(FL_SOLID | FL_CAP_ROUND, std::max(2, d / 10));
  const int m = d * 3 / 10;
  fl_line(x() + m, y() + m, x() + d - m, y() + d - m);
  fl_line(x() + d - m, y() + m, x() + m, y() + d - m);
  fl_line_style(0);
}

}  // namespace fltkforms
