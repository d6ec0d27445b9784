// The log's layout (log_layout.h) without a display: wrapping, where the view stands as lines arrive
// and as it scrolls, the point under the mouse, the selection and the text a copy takes. The text is
// measured by a measurer of the test's own: every character 10 pixels wide, "W" 20; the selection also
// with one whose characters are of uneven widths and whose runs are kerned.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log_lines.h"
#include "platform/forms/lines.h"
#include "platform/forms/log_layout.h"

namespace {

// Each character 10 pixels, "W" 20; counts the characters it was asked to measure.
class Cells : public TextMeasurer {
 public:
  double Width(const char* text, int bytes) const override {
    double width = 0;
    for (int i = 0; i < bytes; ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
      width += text[i] == 'W' ? 20 : 10;
      ++measured;
    }
    return width;
  }
  mutable long measured = 0;
};

class LogLayoutTest : public ::testing::Test {
 protected:
  // A pane 100 pixels wide (ten cells), ten rows drawn, the newest line on the ninth.
  LogLayoutTest() { layout.SetPane(100, 10, 9); }

  // The rows of one line as the layout wraps it.
  std::vector<std::string> Rows(const std::string& line) {
    lines.Clear();
    layout.Reset();
    lines.Add(line);
    std::vector<std::string> out;
    const std::vector<int>& starts = layout.RowStarts(0);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const int end = i + 1 < starts.size() ? starts[i + 1] : static_cast<int>(line.size());
      out.push_back(
          line.substr(static_cast<std::size_t>(starts[i]), static_cast<std::size_t>(end - starts[i])));
    }
    return out;
  }
  void AddNumbered(int count, int longEvery = 0) {
    for (int i = lines.Count(); i < count; ++i) {
      // A long line takes three rows: 25 cells.
      lines.Add(longEvery > 0 && i % longEvery == 0 ? std::string(25, 'x') : "L" + std::to_string(i));
      layout.Appended();
    }
  }
  std::vector<int> LinesInView() const {
    std::vector<int> shown;
    for (const LogRow& row : layout.RowsInView()) shown.push_back(row.line);
    return shown;
  }

  TStrings lines;
  Cells cells;
  LogLayout layout{lines, cells};
};

using Strings = std::vector<std::string>;

TEST_F(LogLayoutTest, WrapsAtTheLastSpaceThatFitsAndBreaksAWordLongerThanTheRow) {
  struct Case {
    const char* what;
    std::string line;
    Strings rows;
  };
  const std::vector<Case> cases = {
      {"a line that fits", "Idling 11h", {"Idling 11h"}},
      {"exactly the width", "0123456789", {"0123456789"}},
      {"wrapped after the last space that fits", "ab cd efg hij", {"ab cd efg ", "hij"}},
      {"the space that overflows ends the row", "abcde fghij klm", {"abcde ", "fghij klm"}},
      {"a word longer than the row, broken at the row's end",
       "abcdefghijklmnopqrstuvw",
       {"abcdefghij", "klmnopqrst", "uvw"}},
      {"a long word after a short one starts a row of its own",
       "ab abcdefghijklm",
       {"ab ", "abcdefghij", "klm"}},
      {"characters of two bytes are never split", "абвгдежзийклм", {"абвгдежзий", "клм"}},
      {"wide characters count as they are drawn", "WWWWWWab", {"WWWWW", "Wab"}},
      {"a line break of its own starts a row", "first\nsecond", {"first\n", "second"}},
      {"an empty line is one row", "", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.line), c.rows) << c.what;

  layout.SetPane(5, 10, 9);  // narrower than one character: one character a row
  EXPECT_EQ(Rows("abc"), (Strings{"a", "b", "c"}));
  layout.SetPane(100, 10, 9);
  layout.SetWrap(false);  // one row a line, but for its own line breaks
  EXPECT_EQ(Rows("abcdefghijklmnopqrstuvw x"), (Strings{"abcdefghijklmnopqrstuvw x"}));
  EXPECT_EQ(Rows("first\nsecond"), (Strings{"first\n", "second"}));
}

TEST_F(LogLayoutTest, FollowsTheNewestLineOnTheRowItIsGivenWhileLinesArrive) {
  EXPECT_TRUE(layout.ShowsEnd());
  EXPECT_TRUE(layout.RowsInView().empty());
  AddNumbered(5);
  EXPECT_EQ(LinesInView(), (std::vector<int>{0, 1, 2, 3, 4}));  // fewer lines than rows: from the top
  AddNumbered(100);
  EXPECT_TRUE(layout.ShowsEnd());
  // Nine rows to the newest line's last, and the tenth row empty below it.
  EXPECT_EQ(layout.TopLine(), 91);
  EXPECT_EQ(LinesInView(), (std::vector<int>{91, 92, 93, 94, 95, 96, 97, 98, 99}));

  // A newest line of three rows: its last row on the ninth, its first on the seventh.
  lines.Add(std::string(25, 'x'));
  layout.Appended();
  EXPECT_EQ(LinesInView(), (std::vector<int>{94, 95, 96, 97, 98, 99, 100, 100, 100}));
  const std::vector<LogRow> rows = layout.RowsInView();
  EXPECT_EQ(rows[6].begin, 0);
  EXPECT_EQ(rows[7].begin, 10);
  EXPECT_EQ(rows[8].begin, 20);
  EXPECT_EQ(rows[8].end, 25);

  // A top line taller than the rows left for it stands at the row that ends the newest line there.
  layout.SetPane(100, 2, 1);
  EXPECT_EQ(layout.TopLine(), 100);
  EXPECT_EQ(layout.TopRow(), 2);
}

TEST_F(LogLayoutTest, ScrollsByRowsAcrossWrappedLinesAndANewLineBringsTheViewBack) {
  AddNumbered(200, 7);  // every seventh line three rows long
  const int endLine = layout.TopLine(), endRow = layout.TopRow();
  // Rows back from the end, counted over the lines' rows.
  const auto rowsBack = [&] {
    int back = endRow - layout.TopRow();
    for (int line = layout.TopLine(); line < endLine; ++line)
      back += static_cast<int>(layout.RowStarts(line).size());
    return back;
  };
  layout.ScrollRows(-9);
  EXPECT_FALSE(layout.ShowsEnd());
  EXPECT_EQ(rowsBack(), 9);
  layout.ScrollRows(-40);
  EXPECT_EQ(rowsBack(), 49);
  layout.ScrollRows(45);
  EXPECT_EQ(rowsBack(), 4);
  layout.ScrollRows(10);  // past the end: stays at the end, following
  EXPECT_TRUE(layout.ShowsEnd());
  EXPECT_EQ(layout.TopLine(), endLine);
  EXPECT_EQ(layout.TopRow(), endRow);

  layout.ScrollRows(-1000000);  // before the start: the first row
  EXPECT_EQ(layout.TopLine(), 0);
  EXPECT_EQ(layout.TopRow(), 0);
  layout.ScrollRows(2);  // line 0 has three rows
  EXPECT_EQ(layout.TopLine(), 0);
  EXPECT_EQ(layout.TopRow(), 2);
  layout.ScrollRows(2);
  EXPECT_EQ(layout.TopLine(), 2);
  EXPECT_EQ(layout.TopRow(), 0);
  layout.ScrollRows(-2);

  // Scrolled back, the view keeps its place while nothing arrives, and a wider pane keeps its line.
  layout.SetPane(300, 10, 9);
  EXPECT_EQ(layout.TopLine(), 0);
  EXPECT_EQ(layout.TopRow(), 0);
  EXPECT_FALSE(layout.ShowsEnd());
  layout.SetPane(100, 10, 9);
  lines.Add("Stacked");
  layout.Appended();
  EXPECT_TRUE(layout.ShowsEnd());
  EXPECT_EQ(LinesInView().back(), 200);

  layout.Home();
  EXPECT_EQ(layout.TopLine(), 0);
  EXPECT_FALSE(layout.ShowsEnd());
  layout.End();
  EXPECT_TRUE(layout.ShowsEnd());

  lines.Clear();
  layout.Reset();
  EXPECT_TRUE(layout.ShowsEnd());
  EXPECT_TRUE(layout.RowsInView().empty());
  layout.ScrollRows(-3);
  EXPECT_TRUE(layout.ShowsEnd());
}

TEST_F(LogLayoutTest, LaysOutOnlyTheLinesInViewHoweverLongTheLog) {
  const std::string line = "Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h";  // seven rows
  Rows(line);
  const long one = cells.measured;  // what wrapping this line takes
  cells.measured = 0;
  lines.Clear();
  layout.Reset();
  for (int i = 0; i < 100000; ++i) {
    lines.Add(line);
    layout.Appended();
  }
  const std::vector<LogRow> rows = layout.RowsInView();
  ASSERT_EQ(rows.size(), 9u);
  // The two lines that fill the view are wrapped, and no other.
  EXPECT_EQ(cells.measured, 2 * one);
  // Drawn again, nothing is measured (the wrap is kept); one more line, that line alone.
  cells.measured = 0;
  layout.RowsInView();
  EXPECT_EQ(cells.measured, 0);
  lines.Add(line);
  layout.Appended();
  layout.RowsInView();
  EXPECT_EQ(cells.measured, one);
}

// What one more line costs the layout as a backend adds and draws it (where the view stands, the rows
// in view and where each ends, the caret), in work done: the lines it visited and wrapped, and the
// characters it measured.
long OneMoreLine(TStrings& lines, LogLayout& layout, const Cells& cells, const std::string& line) {
  const LogWork before = layout.Work();
  const long measured = cells.measured;
  lines.Add(line);
  layout.Appended();
  layout.TopLine();
  layout.TopRow();
  layout.ShowsEnd();
  for (const LogRow& row : layout.RowsInView()) layout.XOf(row, row.end);
  int viewRow = 0, x = 0;
  layout.Locate(layout.Caret(), viewRow, x);
  const LogWork& after = layout.Work();
  return (after.visited - before.visited) + (after.wrapped - before.wrapped) + (cells.measured - measured);
}

TEST_F(LogLayoutTest, OneMoreLineCostsTheSameWorkAtAHundredThousandLinesAsAtAThousand) {
  // The log's own lines in turn: idling and accepting take three rows, the longest reject 25, more
  // than the view holds. Lines are added in runs longer than the wrap cache, so that its starting
  // anew is counted in.
  const std::vector<std::string> mix = {logline::kIdling, logline::kAccepting, logline::Reject(0x79)};
  constexpr int kRun = 3000;
  struct Case {
    const char* what;
    bool wrap;
    bool selected;  // the newest lines selected, the selection shown on the rows in view
  };
  const Case cases[] = {
      {"wrapped", true, false}, {"one row a line", false, false}, {"a selection", true, true}};
  for (const Case& c : cases) {
    std::vector<long> work;
    for (const int size : {1200, 120000}) {  // both the mix's length times a whole number
      lines.Clear();
      layout.Reset();
      layout.SetWrap(c.wrap);
      for (int i = 0; i < size; ++i) {
        lines.Add(mix[static_cast<std::size_t>(i) % mix.size()]);
        layout.Appended();
      }
      layout.RowsInView();
      if (c.selected) layout.Select({size - 20, 0}, {size - 1, 5});
      long total = 0;
      for (int i = 0; i < kRun; ++i) total += OneMoreLine(lines, layout, cells, mix[i % mix.size()]);
      work.push_back(total);
    }
    ASSERT_GT(work[0], kRun) << c.what;  // every line visits at least its own rows
    EXPECT_LE(static_cast<double>(work[1]), 1.1 * static_cast<double>(work[0]))
        << c.what << ": " << work[0] << " at 1,200 lines, " << work[1] << " at 120,000";
  }
}

TEST_F(LogLayoutTest, ThePointUnderTheMouseIsTheNearestCharacterBoundary) {
  EXPECT_EQ(layout.SpotAt(0, 50), (LogSpot{0, 0}));  // an empty log
  lines.Add("abcdefghijklmno");                      // two rows: 10 and 5 cells
  lines.Add("яблоко\nгруша");                        // a line break of its own: two rows
  layout.Appended();
  struct Case {
    int row, x;
    LogSpot spot;
  };
  const std::vector<Case> cases = {
      {0, -20, {0, 0}}, {0, 4, {0, 0}},    {0, 5, {0, 1}},  {0, 14, {0, 1}},   {0, 99, {0, 10}},
      {1, 0, {0, 10}},  {1, 200, {0, 15}}, {2, 25, {1, 6}}, {2, 500, {1, 12}},  // before the line break
      {3, 12, {1, 15}},                                                         // after it: "г" is 2 bytes
      {4, 30, {1, 23}}, {9, 0, {1, 23}},                                        // below the text: its end
  };
  for (const Case& c : cases) {
    const LogSpot spot = layout.SpotAt(c.row, c.x);
    EXPECT_EQ(spot, c.spot) << "row " << c.row << " x " << c.x << ": " << spot.line << "," << spot.offset;
  }
}

TEST_F(LogLayoutTest, TheSelectionShowsOnItsRowsAndACopyEndsEveryWholeLineWithALineBreak) {
  EXPECT_TRUE(layout.AllSelected());  // an empty log: nothing to select
  EXPECT_EQ(layout.SelectedText(), "");
  lines.Add("Power Up 40h");  // two rows: "Power Up " and "40h"
  lines.Add("Idling 11h");
  lines.Add("Stacked 16h");  // two rows
  layout.Appended();
  EXPECT_FALSE(layout.HasSelection());
  EXPECT_FALSE(layout.AllSelected());

  // From inside the first line to inside the third.
  EXPECT_TRUE(layout.Select({0, 6}, {2, 3}));
  EXPECT_FALSE(layout.Select({0, 6}, {2, 3}));  // the same: no change
  EXPECT_EQ(layout.SelectedText(), "Up 40h\nIdling 11h\nSta");
  const std::vector<LogRow> rows = layout.RowsInView();
  ASSERT_EQ(rows.size(), 5u);
  struct Shown {
    bool selected;
    int from, to;
    bool onward;
  };
  const std::vector<Shown> expected = {
      {true, 6, 9, true},    // "Power Up ": from "Up" to the row's end, and on
      {true, 9, 12, true},   // "40h", all of it, and on past the line's end
      {true, 0, 10, true},   // "Idling 11h"
      {true, 0, 3, false},   // "Sta" of "Stacked "
      {false, 0, 0, false},  // "16h"
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].selected, expected[i].selected) << i;
    if (!rows[i].selected) continue;
    EXPECT_EQ(rows[i].selectFrom, expected[i].from) << i;
    EXPECT_EQ(rows[i].selectTo, expected[i].to) << i;
    EXPECT_EQ(rows[i].onward, expected[i].onward) << i;
  }
  EXPECT_EQ(layout.XOf(rows[0], 6), 60);
  EXPECT_EQ(layout.XOf(rows[1], 12), 30);

  // Dragged backwards: the same text.
  layout.Select({2, 3}, {0, 6});
  EXPECT_EQ(layout.SelectedText(), "Up 40h\nIdling 11h\nSta");
  layout.SelectAll();
  EXPECT_TRUE(layout.AllSelected());
  EXPECT_EQ(layout.SelectedText(), "Power Up 40h\nIdling 11h\nStacked 16h\n");
  EXPECT_EQ(layout.SelectedText(), lines.Text());

  // A new line keeps the selection; emptied lines drop it.
  lines.Add("Idling 11h");
  layout.Appended();
  EXPECT_FALSE(layout.AllSelected());
  EXPECT_EQ(layout.SelectedText(), "Power Up 40h\nIdling 11h\nStacked 16h\n");
  lines.Clear();
  layout.Reset();
  EXPECT_FALSE(layout.HasSelection());
  EXPECT_EQ(layout.SelectedText(), "");
}

TEST_F(LogLayoutTest, TheCaretStaysAfterTheLastLineWhileNothingIsSelectedAndShowsWhereItIs) {
  int row = -1, x = -1;
  ASSERT_TRUE(layout.Locate(layout.Caret(), row, x));  // an empty log: on the first row
  EXPECT_EQ(row, 0);
  AddNumbered(3);
  EXPECT_EQ(layout.Caret(), (LogSpot{3, 0}));
  ASSERT_TRUE(layout.Locate(layout.Caret(), row, x));  // on the row after the last line
  EXPECT_EQ(row, 3);
  EXPECT_EQ(x, 0);
  AddNumbered(100);
  lines.Add(std::string(25, 'x'));  // three rows, on the seventh to the ninth
  layout.Appended();
  EXPECT_EQ(layout.Caret(), (LogSpot{101, 0}));
  ASSERT_TRUE(layout.Locate(layout.Caret(), row, x));  // the tenth row, below the newest line
  EXPECT_EQ(row, 9);
  ASSERT_TRUE(layout.Locate({100, 12}, row, x));
  EXPECT_EQ(row, 7);
  EXPECT_EQ(x, 20);
  ASSERT_TRUE(layout.Locate({100, 25}, row, x));  // the end of a line: on its last row
  EXPECT_EQ(row, 8);
  EXPECT_EQ(x, 50);

  // Put elsewhere (a click), it stays there as lines arrive; out of view, it is nowhere.
  layout.Select({100, 3}, {100, 3});
  AddNumbered(110);
  EXPECT_EQ(layout.Caret(), (LogSpot{100, 3}));
  EXPECT_FALSE(layout.Locate(layout.Caret(), row, x));
  // With a selection that ends after the last line, a new line is not taken into it.
  layout.SelectAll();
  AddNumbered(111);
  EXPECT_EQ(layout.Caret(), (LogSpot{110, 0}));
  // Emptied, the caret is at the start, which is the end.
  lines.Clear();
  layout.Reset();
  EXPECT_EQ(layout.Caret(), (LogSpot{0, 0}));
  AddNumbered(1);
  EXPECT_EQ(layout.Caret(), (LogSpot{1, 0}));
}

// Characters of uneven widths (Cyrillic 11 pixels, "W" 13, "i" 3, the rest 7), and a run of several
// narrower than its characters side by side, as a kerned face measures: not the cells any backend
// assumed.
class Uneven : public TextMeasurer {
 public:
  double Width(const char* text, int bytes) const override {
    double width = 0;
    int characters = 0;
    for (int i = 0; i < bytes; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if ((c & 0xC0) == 0x80) continue;
      width += c >= 0xC0 ? 11 : c == 'W' ? 13 : c == 'i' ? 3 : 7;
      ++characters;
    }
    return width - 0.75 * std::max(0, characters - 1);
  }
};

// Where a place is in the lines as a copy of all of them holds them: each line and its line break.
std::size_t IndexOf(const TStrings& lines, LogSpot spot) {
  std::size_t index = 0;
  for (int i = 0; i < spot.line; ++i) index += lines[i].size() + 1;
  return index + static_cast<std::size_t>(spot.offset);
}

// Every row's selected part lies within the row, from left to right.
void ExpectRowsInOrder(const LogLayout& layout, const std::string& what) {
  for (const LogRow& row : layout.RowsInView()) {
    if (!row.selected) continue;
    EXPECT_LE(row.begin, row.selectFrom) << what;
    EXPECT_LE(row.selectFrom, row.selectTo) << what;
    EXPECT_LE(row.selectTo, row.end) << what;
    EXPECT_LE(0, layout.XOf(row, row.selectFrom)) << what;
    EXPECT_LE(layout.XOf(row, row.selectFrom), layout.XOf(row, row.selectTo)) << what;
    EXPECT_LE(layout.XOf(row, row.selectTo), layout.XOf(row, row.end)) << what;
  }
}

TEST(LogLayoutSelection, ADragAnyWayWithUnevenCellsSelectsWhatItCrossesAndStaysInTheText) {
  TStrings lines;
  Uneven uneven;
  LogLayout layout(lines, uneven);
  layout.SetPane(400, 6, 5);  // no line wraps: 269 and 181 pixels, character by character
  lines.Add("Подано питание (Power Up) - 40h");
  lines.Add("Включен (Idling) - 11h");
  layout.Appended();
  layout.Home();
  const std::string first = lines[0], second = lines[1];
  // Pressed at one point and released at another, each a view row and an x from the text's edge.
  struct Case {
    int pressRow, pressX, releaseRow, releaseX;
    std::string text;
  };
  const std::vector<Case> cases = {
      // Backwards, from after the 7th character of the second line to after the 8th of the first
      // ("Подано п" is 84 pixels wide, "Включен" 77).
      {1, 77, 0, 84, first.substr(15) + "\n" + second.substr(0, 14)},
      {0, 84, 1, 77, first.substr(15) + "\n" + second.substr(0, 14)},
      {0, 84, 1, 1000, first.substr(15) + "\n" + second},  // past the end of a line
      {1, 0, 5, 0, second},                                // below the last row: the text's end
      {5, 300, 0, 84, first.substr(15) + "\n" + second},   // from below it, backwards
      {1, -50, 0, -7, first + "\n"},                       // left of the text
      {0, 1000, 0, 73, first.substr(13)},                  // backwards in a row, from past its end
      {0, 84, 0, 84, ""},                                  // a click
  };
  for (const Case& c : cases) {
    const std::string what = "pressed at row " + std::to_string(c.pressRow) + " x " +
                             std::to_string(c.pressX) + ", released at row " + std::to_string(c.releaseRow) +
                             " x " + std::to_string(c.releaseX);
    layout.Select(layout.SpotAt(c.pressRow, c.pressX), layout.SpotAt(c.pressRow, c.pressX));
    layout.Select(layout.Anchor(), layout.SpotAt(c.releaseRow, c.releaseX));
    EXPECT_EQ(layout.SelectedText(), c.text) << what;
    ExpectRowsInOrder(layout, what);
  }

  // Spots from outside the text, as a stale or careless caller might give them: the nearest places in
  // it, so the copy and the rows are always of the text.
  struct Given {
    LogSpot anchor, caret;
    std::string text;
  };
  const std::vector<Given> given = {
      {{-5, 3}, {0, 2}, "П"},          {{1, 999}, {0, 13}, first.substr(13) + "\n" + second},
      {{7, 7}, {1, 0}, second + "\n"}, {{0, 1}, {0, 3}, "П"},  // inside a character: before it
      {{0, -4}, {-1, -1}, ""},         {{1, -3}, {2, 0}, second + "\n"},
  };
  for (const Given& g : given) {
    const std::string what = std::to_string(g.anchor.line) + "," + std::to_string(g.anchor.offset) + " to " +
                             std::to_string(g.caret.line) + "," + std::to_string(g.caret.offset);
    layout.Select(g.anchor, g.caret);
    EXPECT_EQ(layout.SelectedText(), g.text) << what;
    EXPECT_EQ(layout.HasSelection(), !g.text.empty()) << what;
    ExpectRowsInOrder(layout, what);
  }
  const LogRow row = layout.RowsInView()[0];
  EXPECT_EQ(layout.XOf(row, 10000), layout.XOf(row, row.end));  // past the row: its end

  // Wrapped at 100 pixels, every drag between points left of, in and past the rows, in the view and
  // below it, selects the text between the two places, whichever comes first.
  layout.SetPane(100, 6, 5);
  layout.Home();
  const std::string all = lines.Text();
  for (int pressRow = 0; pressRow < 7; ++pressRow)
    for (int releaseRow = 0; releaseRow < 7; ++releaseRow)
      for (int pressX : {-30, 0, 40, 99, 500})
        for (int releaseX : {-30, 5, 60, 500}) {
          const LogSpot press = layout.SpotAt(pressRow, pressX),
                        release = layout.SpotAt(releaseRow, releaseX);
          layout.Select(press, release);
          const std::size_t from = IndexOf(lines, std::min(press, release));
          const std::size_t to = IndexOf(lines, std::max(press, release));
          const std::string what = "rows " + std::to_string(pressRow) + " to " + std::to_string(releaseRow) +
                                   ", x " + std::to_string(pressX) + " to " + std::to_string(releaseX);
          EXPECT_EQ(layout.SelectedText(), all.substr(from, to - from)) << what;
          ExpectRowsInOrder(layout, what);
        }
}

}  // namespace
