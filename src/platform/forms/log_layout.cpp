#include "platform/forms/log_layout.h"

#include <algorithm>

namespace {

// Lines whose wrapping is kept; a few screens' worth. Past it the cache starts anew.
constexpr std::size_t kWrapCache = 2048;

// The bytes of the UTF-8 character that starts with c (a stray byte counts as one).
int CharBytes(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// The bytes of the character at p of a run of n bytes, never past its end.
int CharAt(const std::string_view text, int p) {
  return std::min(CharBytes(static_cast<unsigned char>(text[static_cast<std::size_t>(p)])),
                  static_cast<int>(text.size()) - p);
}

// Where a line's rows start, wrapped at margin pixels (see the header).
std::vector<int> WrapLine(const std::string& text, bool wrap, int margin, const TextMeasurer& measure) {
  std::vector<int> starts{0};
  const int n = static_cast<int>(text.size());
  const bool fits = text.find('\n') == std::string::npos &&
                    (!wrap || measure.Width(text.data(), n) <= static_cast<double>(margin));
  if (fits) return starts;
  int rowStart = 0;
  double width = 0;
  for (int p = 0; p < n;) {
    const int bytes = CharAt(text, p);
    if (text[static_cast<std::size_t>(p)] == '\n') {
      p += 1;
      starts.push_back(p);
      rowStart = p;
      width = 0;
      continue;
    }
    if (wrap) {
      width += measure.Width(text.data() + p, bytes);
      if (width > margin) {
        int next = -1;
        for (int b = p; b >= rowStart; --b)
          if (text[static_cast<std::size_t>(b)] == ' ' || text[static_cast<std::size_t>(b)] == '\t') {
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

void LogLayout::SetPane(int width, int rowsDrawn, int rowsToEnd) {
  rowsDrawn_ = std::max(1, rowsDrawn);
  rowsToEnd_ = std::clamp(rowsToEnd, 1, rowsDrawn_);
  if (width == width_) return;
  width_ = width;
  Relayout();
}

void LogLayout::SetWrap(bool wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  Relayout();
}

void LogLayout::Remeasure() { Relayout(); }

// A new width or font wraps every line anew; a view scrolled back keeps its line.
void LogLayout::Relayout() {
  wrapped_.clear();
  top_.row = 0;
}

void LogLayout::Appended() {
  following_ = true;
  const LogSpot end{known_, 0};
  known_ = lines_.Count();
  if (anchor_ == end && caret_ == end) anchor_ = caret_ = {known_, 0};
}

void LogLayout::Reset() {
  following_ = true;
  top_ = {};
  known_ = lines_.Count();
  anchor_ = caret_ = {known_, 0};
  wrapped_.clear();
}

const std::vector<int>& LogLayout::RowStarts(int line) const {
  ++work_.visited;
  auto found = wrapped_.find(line);
  if (found != wrapped_.end()) return found->second;
  ++work_.wrapped;
  if (wrapped_.size() >= kWrapCache) wrapped_.clear();
  return wrapped_.emplace(line, WrapLine(lines_[line], wrap_, width_, measurer_)).first->second;
}

LogLayout::Place LogLayout::EndTop() const {
  int need = rowsToEnd_;
  for (int line = lines_.Count() - 1; line >= 0; --line) {
    const int rows = Rows(line);
    if (rows >= need) return {line, rows - need};
    need -= rows;
  }
  return {};
}

LogLayout::Place LogLayout::Top() const {
  if (following_) return EndTop();
  Place top = top_;
  if (top.line >= lines_.Count()) return EndTop();
  top.row = std::min(top.row, Rows(top.line) - 1);
  return std::min(top, EndTop());
}

bool LogLayout::ShowsEnd() const { return following_ || !(Top() < EndTop()); }

void LogLayout::ScrollRows(int rows) {
  Place place = Top();
  place.row += rows;
  while (place.row < 0 && place.line > 0) place.row += Rows(--place.line);
  place.row = std::max(place.row, 0);
  while (place.line < lines_.Count() && place.row >= Rows(place.line)) place.row -= Rows(place.line++);
  following_ = !(place < EndTop());
  top_ = place;
}

void LogLayout::Home() {
  following_ = false;
  top_ = {};
}

void LogLayout::Key(LogKey key) {
  switch (key) {
    case LogKey::Up: ScrollRows(-1); break;
    case LogKey::Down: ScrollRows(1); break;
    case LogKey::PageUp: ScrollRows(-rowsToEnd_); break;
    case LogKey::PageDown: ScrollRows(rowsToEnd_); break;
    case LogKey::Home: Home(); break;
    case LogKey::End: End(); break;
  }
}

std::vector<LogRow> LogLayout::RowsInView() const {
  std::vector<LogRow> rows;
  const LogSpot low = std::min(anchor_, caret_), high = std::max(anchor_, caret_);
  Place place = Top();
  for (int v = 0; v < rowsDrawn_ && place.line < lines_.Count(); ++v) {
    const std::vector<int>& starts = RowStarts(place.line);
    LogRow row;
    row.line = place.line;
    row.text = lines_[place.line];
    const int last = static_cast<int>(row.text.size());
    row.begin = starts[static_cast<std::size_t>(place.row)];
    row.end = place.row + 1 < static_cast<int>(starts.size())
                  ? starts[static_cast<std::size_t>(place.row) + 1]
                  : last;
    if (row.end > row.begin && row.text[static_cast<std::size_t>(row.end) - 1] == '\n') --row.end;
    // The row's selected bytes; onward when the selection goes on past the row's end.
    int from = place.line < low.line ? last + 1 : place.line == low.line ? low.offset : 0;
    int to = place.line > high.line ? -1 : place.line == high.line ? high.offset : last + 1;
    from = std::max(from, row.begin);
    row.onward = to > row.end && (row.end < last || to > last);
    to = std::min(to, row.end);
    row.selected = from < to || (row.onward && from <= row.end);
    if (row.selected) {
      row.selectFrom = from;
      row.selectTo = std::max(from, to);
    } else {
      row.onward = false;
    }
    rows.push_back(row);
    if (++place.row >= static_cast<int>(starts.size())) place = {place.line + 1, 0};
  }
  return rows;
}

int LogLayout::XOf(const LogRow& row, int offset) const {
  if (offset <= row.begin) return 0;
  offset = std::min(offset, row.end);  // never measured past the row
  return static_cast<int>(measurer_.Width(row.text.data() + row.begin, offset - row.begin) + 0.5);
}

LogSpot LogLayout::SpotAt(int viewRow, int x) const {
  if (lines_.Count() == 0) return {};
  Place place = Top();
  for (int i = 0; i < viewRow; ++i)
    if (++place.row >= Rows(place.line)) {
      if (place.line + 1 >= lines_.Count()) return {place.line, static_cast<int>(lines_[place.line].size())};
      place = {place.line + 1, 0};
    }
  const std::vector<int>& starts = RowStarts(place.line);
  const std::string_view line = lines_[place.line];
  const int end = place.row + 1 < static_cast<int>(starts.size())
                      ? starts[static_cast<std::size_t>(place.row) + 1]
                      : static_cast<int>(line.size());
  double left = 0;
  int p = starts[static_cast<std::size_t>(place.row)];
  while (p < end && line[static_cast<std::size_t>(p)] != '\n') {
    const int bytes = std::min(CharAt(line, p), end - p);
    const double width = measurer_.Width(line.data() + p, bytes);
    if (x < left + width / 2) break;
    left += width;
    p += bytes;
  }
  return {place.line, p};
}

bool LogLayout::Locate(LogSpot spot, int& viewRow, int& x) const {
  Place place = Top();
  for (int v = 0; v < rowsDrawn_; ++v) {
    if (place.line >= lines_.Count()) {
      if (!(spot == LogSpot{lines_.Count(), 0})) return false;
      viewRow = v;
      x = 0;
      return true;
    }
    const std::vector<int>& starts = RowStarts(place.line);
    const std::string& line = lines_[place.line];
    const bool lastRow = place.row + 1 >= static_cast<int>(starts.size());
    const int begin = starts[static_cast<std::size_t>(place.row)];
    const int end =
        lastRow ? static_cast<int>(line.size()) + 1 : starts[static_cast<std::size_t>(place.row) + 1];
    if (spot.line == place.line && spot.offset >= begin && spot.offset < end) {
      viewRow = v;
      x = static_cast<int>(measurer_.Width(line.data() + begin, spot.offset - begin) + 0.5);
      return true;
    }
    if (lastRow) {
      place = {place.line + 1, 0};
    } else {
      ++place.row;
    }
  }
  return false;
}

// A place in the text nearest to a spot given: a line that is there, a character boundary of it.
LogSpot LogLayout::InText(LogSpot spot) const {
  if (spot.line < 0) return {};
  if (spot.line >= lines_.Count()) return {lines_.Count(), 0};
  const std::string& line = lines_[spot.line];
  int offset = std::clamp(spot.offset, 0, static_cast<int>(line.size()));
  while (offset > 0 && offset < static_cast<int>(line.size()) &&
         (static_cast<unsigned char>(line[static_cast<std::size_t>(offset)]) & 0xC0) == 0x80)
    --offset;  // inside a character: before it
  return {spot.line, offset};
}

bool LogLayout::Select(LogSpot anchor, LogSpot caret) {
  anchor = InText(anchor);
  caret = InText(caret);
  if (anchor == anchor_ && caret == caret_) return false;
  anchor_ = anchor;
  caret_ = caret;
  return true;
}

bool LogLayout::AllSelected() const {
  const LogSpot low = std::min(anchor_, caret_), high = std::max(anchor_, caret_);
  return low == LogSpot{} && !(high < LogSpot{lines_.Count(), 0});
}

std::string LogLayout::SelectedText() const {
  const LogSpot from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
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
