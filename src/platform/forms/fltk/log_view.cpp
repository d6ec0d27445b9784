#include "platform/forms/fltk/log_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "platform/forms/fltk/widgets.h"

namespace {

// The margins FLTK's text display keeps between its box and its text.
constexpr int kLeftMargin = 3, kRightMargin = 3, kTopMargin = 1, kBottomMargin = 1;
// Rows the wheel scrolls a notch, as FLTK's text display did for this log.
constexpr int kWheelRows = 3;
// Lines whose wrapping is kept; a few screens' worth. Past it the cache starts anew.
constexpr std::size_t kWrapCache = 2048;

// The bytes of the UTF-8 character that starts with c (a stray byte counts as one).
int CharBytes(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// Where a line's rows start, wrapped at margin pixels in the current font, as FLTK's text display
// wraps: characters are measured one by one; at the first that overflows, the row ends after the
// last space at or before it, or, with no space in the row, before it (a row holds at least one
// character). A line break starts a row too; without wrap only line breaks do.
std::vector<int> WrapLine(const std::string& text, bool wrap, int margin) {
  std::vector<int> starts{0};
  const int n = static_cast<int>(text.size());
  const bool fits = text.find('\n') == std::string::npos &&
                    (!wrap || fl_width(text.data(), n) <= static_cast<double>(margin));
  if (fits) return starts;
  int rowStart = 0;
  double width = 0;
  for (int p = 0; p < n;) {
    const int bytes = std::min(CharBytes(static_cast<unsigned char>(text[p])), n - p);
    if (text[p] == '\n') {
      p += 1;
      starts.push_back(p);
      rowStart = p;
      width = 0;
      continue;
    }
    if (wrap) {
      width += fl_width(text.data() + p, bytes);
      if (width > margin) {
        int next = -1;
        for (int b = p; b >= rowStart; --b)
          if (text[b] == ' ' || text[b] == '\t') {
            next = b + 1;
            break;
          }
        if (next < 0) next = p > rowStart ? p : p + bytes;
        if (next >= n) break;
        starts.push_back(next);
        rowStart = next;
        width = 0;
        p = next;
        continue;
      }
    }
    p += bytes;
  }
  return starts;
}

}  // namespace

LogView::LogView(int x, int y, int w, int h, const TStrings& lines) : Fl_Widget(x, y, w, h), lines_(lines) {
  box(FL_DOWN_BOX);
  color(WindowColour());
  selection_color(FL_SELECTION_COLOR);
  labeltype(FL_NO_LABEL);
}

void LogView::textfont(Fl_Font font) {
  font_ = font;
  Relayout();
}

void LogView::textsize(Fl_Fontsize size) {
  size_ = size;
  Relayout();
}

void LogView::SetWrap(bool wrap) {
  wrap_ = wrap;
  Relayout();
}

void LogView::Appended() {
  following_ = true;
  redraw();
}

void LogView::Reset() {
  following_ = true;
  top_ = {};
  anchor_ = caret_ = {};
  wrapped_.clear();
  redraw();
}

void LogView::resize(int x, int y, int w, int h) {
  const bool wider = w != this->w();
  Fl_Widget::resize(x, y, w, h);
  if (wider) Relayout();
}

// A new width or font wraps every line anew; a view scrolled back keeps its line.
void LogView::Relayout() {
  wrapped_.clear();
  top_.row = 0;
  redraw();
}

int LogView::TextX() const { return x() + Fl::box_dx(box()) + kLeftMargin; }
int LogView::TextY() const { return y() + Fl::box_dy(box()) + kTopMargin; }
int LogView::TextW() const { return std::max(0, w() - Fl::box_dw(box()) - kLeftMargin - kRightMargin); }
int LogView::TextH() const { return std::max(0, h() - Fl::box_dh(box()) - kTopMargin - kBottomMargin); }
int LogView::RowHeight() const { return std::max(1, fl_height(font_, size_)); }
int LogView::VisibleRows() const { return (TextH() + RowHeight() - 1) / RowHeight(); }
int LogView::RowsShown() const { return std::max(1, VisibleRows() - 1); }

const std::vector<int>& LogView::RowStarts(int line) const {
  auto found = wrapped_.find(line);
  if (found != wrapped_.end()) return found->second;
  if (wrapped_.size() >= kWrapCache) wrapped_.clear();
  fl_font(font_, size_);
  return wrapped_.emplace(line, WrapLine(lines_[line], wrap_, TextW())).first->second;
}

LogView::Place LogView::EndTop() const {
  int need = RowsShown();
  for (int line = lines_.Count() - 1; line >= 0; --line) {
    const int rows = Rows(line);
    if (rows >= need) return {line, rows - need};
    need -= rows;
  }
  return {};
}

LogView::Place LogView::Top() const {
  if (following_) return EndTop();
  Place top = top_;
  if (top.line >= lines_.Count()) return EndTop();
  top.row = std::min(top.row, Rows(top.line) - 1);
  return std::min(top, EndTop());
}

bool LogView::ShowsEnd() const { return following_ || !(Top() < EndTop()); }

void LogView::ScrollRows(int rows) {
  Place place = Top();
  place.row += rows;
  while (place.row < 0 && place.line > 0) place.row += Rows(--place.line);
  place.row = std::max(place.row, 0);
  while (place.line < lines_.Count() && place.row >= Rows(place.line)) place.row -= Rows(place.line++);
  following_ = !(place < EndTop());
  top_ = place;
  redraw();
}

void LogView::Select(Spot anchor, Spot caret) {
  if (anchor == anchor_ && caret == caret_) return;
  anchor_ = anchor;
  caret_ = caret;
  redraw();
}

std::string LogView::SelectedText() const {
  const Spot from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  const int last = std::min(to.line, lines_.Count() - 1);
  std::size_t bytes = 0;
  for (int i = from.line; i <= last; ++i) bytes += lines_[i].size() + 1;
  std::string text;
  text.reserve(bytes);
  for (int i = from.line; i <= last; ++i) {
    const std::string& line = lines_[i];
    const std::size_t begin = i == from.line ? std::min<std::size_t>(from.offset, line.size()) : 0;
    const std::size_t end = i == to.line ? std::min<std::size_t>(to.offset, line.size()) : line.size();
    if (end > begin) text.append(line, begin, end - begin);
    if (i < to.line) text += '\n';
  }
  return text;
}

LogView::Spot LogView::SpotAt(int x, int y) const {
  if (lines_.Count() == 0) return {};
  const int v = std::max(0, (y - TextY()) / RowHeight());
  Place place = Top();
  for (int i = 0; i < v; ++i)
    if (++place.row >= Rows(place.line)) {
      if (place.line + 1 >= lines_.Count()) return {place.line, static_cast<int>(lines_[place.line].size())};
      place = {place.line + 1, 0};
    }
  const std::vector<int>& starts = RowStarts(place.line);
  const std::string& line = lines_[place.line];
  const int end = place.row + 1 < static_cast<int>(starts.size())
                      ? starts[static_cast<std::size_t>(place.row) + 1]
                      : static_cast<int>(line.size());
  fl_font(font_, size_);
  double left = TextX();
  int p = starts[static_cast<std::size_t>(place.row)];
  while (p < end && line[static_cast<std::size_t>(p)] != '\n') {
    const int bytes =
        std::min(CharBytes(static_cast<unsigned char>(line[static_cast<std::size_t>(p)])), end - p);
    const double width = fl_width(line.data() + p, bytes);
    if (x < left + width / 2) break;
    left += width;
    p += bytes;
  }
  return {place.line, p};
}

int LogView::handle(int event) {
  const bool control = (Fl::event_state() & (FL_CTRL | FL_COMMAND)) != 0;
  switch (event) {
    case FL_MOUSEWHEEL:
      if (Fl::event_dy() == 0) return 0;
      ScrollRows(kWheelRows * Fl::event_dy());
      return 1;
    case FL_PUSH:
      // A click gives the log the keyboard, so that Ctrl+A and Ctrl+C reach it, and drops a selection.
      // Pressed, the button starts a selection there (none until the mouse moves).
      if (Fl::focus() != this) take_focus();
      if (Fl::event_button() == FL_LEFT_MOUSE) {
        const Spot spot = SpotAt(Fl::event_x(), Fl::event_y());
        Select(spot, spot);
      }
      return 1;
    case FL_DRAG:
      if (Fl::event_button() == FL_LEFT_MOUSE) Select(anchor_, SpotAt(Fl::event_x(), Fl::event_y()));
      return 1;
    case FL_RELEASE:
      if (Fl::event_button() != FL_LEFT_MOUSE) return 1;
      Select(anchor_, SpotAt(Fl::event_x(), Fl::event_y()));  // where the drag ended
      if (!(anchor_ == caret_)) {
        const std::string text = SelectedText();
        Fl::copy(text.data(), static_cast<int>(text.size()), 0);
      }
      return 1;
    case FL_FOCUS:
    case FL_UNFOCUS:
      if (!(anchor_ == caret_)) redraw();  // the selection's colour shows where the keyboard is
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
        Select({}, {lines_.Count(), 0});
        return 1;
      }
      if (control && Fl::event_key() == 'c') {
        const std::string text = SelectedText();
        if (!text.empty()) Fl::copy(text.data(), static_cast<int>(text.size()), 1);
        return 1;
      }
      switch (Fl::event_key()) {
        case FL_Up: ScrollRows(-1); return 1;
        case FL_Down: ScrollRows(1); return 1;
        case FL_Page_Up: ScrollRows(-RowsShown()); return 1;
        case FL_Page_Down: ScrollRows(RowsShown()); return 1;
        case FL_Home:
          following_ = false;
          top_ = {};
          redraw();
          return 1;
        case FL_End: Appended(); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

void LogView::draw() {
  draw_box();
  const int x0 = TextX() - kLeftMargin, y0 = TextY() - kTopMargin;
  const int w0 = TextW() + kLeftMargin + kRightMargin, h0 = TextH() + kTopMargin + kBottomMargin;
  fl_push_clip(x0, y0, w0, h0);
  fl_color(color());
  fl_rectf(x0, y0, w0, h0);
  const Fl_Color selection =
      Fl::focus() == this ? selection_color() : fl_color_average(color(), selection_color(), 0.4f);
  const Fl_Color ink = active_r() ? textColour_ : fl_inactive(textColour_);
  const int rowHeight = RowHeight();
  const int visible = VisibleRows();
  Place place = Top();
  for (int v = 0; v < visible && place.line < lines_.Count(); ++v) {
    const std::vector<int>& starts = RowStarts(place.line);
    const std::string& line = lines_[place.line];
    const int begin = starts[static_cast<std::size_t>(place.row)];
    int end = place.row + 1 < static_cast<int>(starts.size())
                  ? starts[static_cast<std::size_t>(place.row) + 1]
                  : static_cast<int>(line.size());
    if (end > begin && line[static_cast<std::size_t>(end) - 1] == '\n') --end;
    const int top = TextY() + v * rowHeight;
    fl_font(font_, size_);
    const int baseline = top + rowHeight - fl_descent();
    // The row's selected bytes [from, to); onward when the selection goes on past the row's end.
    const Spot low = std::min(anchor_, caret_), high = std::max(anchor_, caret_);
    const int last = static_cast<int>(line.size());
    int from = place.line < low.line ? last + 1 : place.line == low.line ? low.offset : 0;
    int to = place.line > high.line ? -1 : place.line == high.line ? high.offset : last + 1;
    from = std::max(from, begin);
    const bool onward = to > end && (end < last || to > last);
    to = std::min(to, end);
    const auto xAt = [&](int offset) {
      return TextX() + static_cast<int>(fl_width(line.data() + begin, offset - begin) + 0.5);
    };
    // fl_draw with a length draws the bytes as they are: no symbols, no shortcut marks.
    const auto text = [&](int a, int b, Fl_Color colour) {
      if (b <= a) return;
      fl_color(colour);
      fl_draw(line.data() + a, b - a, xAt(a), baseline);
    };
    if (from < to || (onward && from <= end)) {
      fl_color(selection);
      fl_rectf(xAt(from), top, onward ? x0 + w0 - xAt(from) : xAt(to) - xAt(from), rowHeight);
      text(begin, from, ink);
      text(from, to, fl_contrast(ink, selection));
      text(std::max(from, to), end, ink);
    } else {
      text(begin, end, ink);
    }
    if (++place.row >= static_cast<int>(starts.size())) place = {place.line + 1, 0};
  }
  fl_pop_clip();
}
