#include "platform/forms/fltk/log_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/forms/fltk/widgets.h"

namespace fltkforms {
namespace {

// The margins FLTK's text display keeps between its box and its text, at the designed scale.
constexpr int kLeftMargin = 3, kRightMargin = 3, kTopMargin = 1, kBottomMargin = 1;
// Rows the wheel scrolls a notch, as FLTK's text display did for this log.
constexpr int kWheelRows = 3;
// The keys that move the view.
constexpr std::pair<int, LogKey> kKeys[] = {{FL_Up, LogKey::Up},          {FL_Down, LogKey::Down},
                                            {FL_Page_Up, LogKey::PageUp}, {FL_Page_Down, LogKey::PageDown},
                                            {FL_Home, LogKey::Home},      {FL_End, LogKey::End}};

}  // namespace

double LogView::Measurer::Width(const char* text, int bytes) const {
  if (fl_font() != face.font || fl_size() != face.size) fl_font(face.font, face.size);
  return fl_width(text, bytes);
}

LogView::LogView(int x, int y, int w, int h, const TStrings& lines)
    : Fl_Widget(x, y, w, h),
      layout_(lines, measurer_),
      margin_{kLeftMargin, kRightMargin, kTopMargin, kBottomMargin} {
  box(FL_DOWN_BOX);
  color(WindowColour());
  selection_color(FL_SELECTION_COLOR);
  labeltype(FL_NO_LABEL);
  Fit();
}

void LogView::textfont(Fl_Font font) {
  measurer_.face.font = font;
  layout_.Remeasure();
  Fit();
}

void LogView::textsize(Fl_Fontsize size) {
  measurer_.face.size = size;
  layout_.Remeasure();
  Fit();
}

void LogView::SetWrap(bool wrap) {
  layout_.SetWrap(wrap);
  redraw();
}

void LogView::SetScale(TScale scale) {
  margin_ = {Scaled(kLeftMargin, scale), Scaled(kRightMargin, scale), Scaled(kTopMargin, scale),
             Scaled(kBottomMargin, scale)};
  Fit();
}

void LogView::Appended() {
  layout_.Appended();
  redraw();
}

void LogView::Reset() {
  layout_.Reset();
  redraw();
}

void LogView::resize(int x, int y, int w, int h) {
  Fl_Widget::resize(x, y, w, h);
  Fit();
}

int LogView::TextX() const { return x() + Fl::box_dx(box()) + margin_.left; }
int LogView::TextY() const { return y() + Fl::box_dy(box()) + margin_.top; }
int LogView::TextW() const { return std::max(0, w() - Fl::box_dw(box()) - margin_.left - margin_.right); }
int LogView::TextH() const { return std::max(0, h() - Fl::box_dh(box()) - margin_.top - margin_.bottom); }
int LogView::RowHeight() const { return std::max(1, fl_height(measurer_.face.font, measurer_.face.size)); }

// Every row that shows at least in part is drawn; the newest line ends on the row above the last.
void LogView::Fit() {
  const int drawn = (TextH() + RowHeight() - 1) / RowHeight();
  layout_.SetPane(TextW(), drawn, drawn - 1);
  redraw();
}

void LogView::Scroll(int rows) {
  layout_.ScrollRows(rows);
  redraw();
}

void LogView::Select(LogSpot anchor, LogSpot caret) {
  if (layout_.Select(anchor, caret)) redraw();
}

LogSpot LogView::SpotAt(int x, int y) const {
  return layout_.SpotAt(std::max(0, (y - TextY()) / RowHeight()), x - TextX());
}

int LogView::handle(int event) {
  const bool control = (Fl::event_state() & (FL_CTRL | FL_COMMAND)) != 0;
  switch (event) {
    case FL_MOUSEWHEEL:
      if (Fl::event_dy() == 0) return 0;
      Scroll(kWheelRows * Fl::event_dy());
      return 1;
    case FL_PUSH:
      // A click gives the log the keyboard, so that Ctrl+A and Ctrl+C reach it, and drops a selection.
      // Pressed, the button starts a selection there (none until the mouse moves).
      if (Fl::focus() != this) take_focus();
      if (Fl::event_button() == FL_LEFT_MOUSE) {
        const LogSpot spot = SpotAt(Fl::event_x(), Fl::event_y());
        Select(spot, spot);
      }
      return 1;
    case FL_DRAG:
      if (Fl::event_button() == FL_LEFT_MOUSE) Select(layout_.Anchor(), SpotAt(Fl::event_x(), Fl::event_y()));
      return 1;
    case FL_RELEASE:
      if (Fl::event_button() != FL_LEFT_MOUSE) return 1;
      Select(layout_.Anchor(), SpotAt(Fl::event_x(), Fl::event_y()));  // where the drag ended
      if (layout_.HasSelection()) {
        const std::string text = layout_.SelectedText();
        Fl::copy(text.data(), static_cast<int>(text.size()), 0);
      }
      return 1;
    case FL_FOCUS:
    case FL_UNFOCUS:
      if (layout_.HasSelection()) redraw();  // the selection's colour shows where the keyboard is
      return 1;
    case FL_ENTER:
    case FL_MOVE:
      if (!active_r() || window() == nullptr) return 0;
      window()->cursor(Fl::event_inside(TextX(), TextY(), TextW(), TextH()) ? FL_CURSOR_INSERT
                                                                            : FL_CURSOR_DEFAULT);
      return 1;
    case FL_LEAVE:
    case FL_HIDE:
      if (!active_r() || window() == nullptr) return 0;
      window()->cursor(FL_CURSOR_DEFAULT);
      return 1;
    case FL_KEYBOARD:
      if (control && Fl::event_key() == 'a') {
        if (layout_.SelectAll()) redraw();
        return 1;
      }
      if (control && Fl::event_key() == 'c') {
        const std::string text = layout_.SelectedText();
        if (!text.empty()) Fl::copy(text.data(), static_cast<int>(text.size()), 1);
        return 1;
      }
      for (const auto& [flKey, key] : kKeys)
        if (Fl::event_key() == flKey) {
          layout_.Key(key);
          redraw();
          return 1;
        }
      return 0;
    default: return 0;
  }
}

void LogView::draw() {
  draw_box();
  const int x0 = TextX() - margin_.left, y0 = TextY() - margin_.top;
  const int w0 = TextW() + margin_.left + margin_.right, h0 = TextH() + margin_.top + margin_.bottom;
  fl_push_clip(x0, y0, w0, h0);
  fl_color(color());
  fl_rectf(x0, y0, w0, h0);
  const Fl_Color selection =
      Fl::focus() == this ? selection_color() : fl_color_average(color(), selection_color(), 0.4f);
  const Fl_Color ink = active_r() ? textColour_ : fl_inactive(textColour_);
  const int rowHeight = RowHeight();
  int top = TextY();
  for (const LogRow& row : layout_.RowsInView()) {
    fl_font(measurer_.face.font, measurer_.face.size);
    const int baseline = top + rowHeight - fl_descent();
    const auto xAt = [&](int offset) { return TextX() + layout_.XOf(row, offset); };
    // fl_draw with a length draws the bytes as they are: no symbols, no shortcut marks.
    const auto text = [&](int a, int b, Fl_Color colour) {
      if (b <= a) return;
      fl_color(colour);
      fl_draw(row.text.data() + a, b - a, xAt(a), baseline);
    };
    if (row.selected) {
      fl_color(selection);
      const int left = xAt(row.selectFrom);
      fl_rectf(left, top, row.onward ? x0 + w0 - left : xAt(row.selectTo) - left, rowHeight);
      text(row.begin, row.selectFrom, ink);
      text(row.selectFrom, row.selectTo, fl_contrast(ink, selection));
      text(row.selectTo, row.end, ink);
    } else {
      text(row.begin, row.end, ink);
    }
    top += rowHeight;
  }
  fl_pop_clip();
}

}  // namespace fltkforms
