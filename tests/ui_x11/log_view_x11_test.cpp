// The log's own view (log_view.h) on a real X server: what it draws, pixel for pixel against FLTK's
// text display as the log used to be; wrap; the newest line in view; the wheel; select-all and copy.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "log_form.h"
#include "platform/forms/backend.h"
#include "platform/forms/fltk/fltk_backend.h"
#include "platform/forms/fltk/fonts.h"
#include "platform/forms/fltk/log_view.h"
#include "platform/forms/fltk/widgets.h"
#include "x11_session.h"

// Xlib's headers (through FLTK's) define None, Status and the like as macros: they come last.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

namespace {

using fltkforms::Face;
using fltkforms::FaceColour;
using fltkforms::FaceOf;
using fltkforms::LogView;
using fltkforms::NativeOf;
using fltkforms::WindowColour;
using namespace std::chrono_literals;

// The widget the log used to be: FLTK's text display, set up as it was, in a window of its own at the
// same place within the window. It holds the same lines, each one after a line break but the first.
class Reference {
 public:
  Reference(const TPlace& place, const TFont& font)
      : window_(0, 0, 420, 300), view_(place.x, place.y, place.w, place.h) {
    window_.end();
    window_.add(view_);
    window_.color(FaceColour());
    view_.buffer(&text_);
    view_.box(FL_DOWN_BOX);
    view_.color(WindowColour());
    view_.scrollbar_width(0);
    view_.wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    view_.hide_cursor();
    const Face shown = FaceOf(font);
    view_.textfont(shown.font);
    view_.textsize(shown.size);
    window_.show();
  }
  ~Reference() { view_.buffer(nullptr); }
  void Show(const std::vector<std::string>& lines) {
    std::string all;
    for (std::size_t i = 0; i < lines.size(); ++i) all += (i > 0 ? "\n" : "") + lines[i];
    text_.text(all.c_str());
    view_.insert_position(text_.length());
    view_.show_insert_position();
  }
  Fl_Double_Window& Window() { return window_; }

 private:
  Fl_Double_Window window_;
  Fl_Text_Display view_;
  Fl_Text_Buffer text_;
};

class LogViewX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    form = ShowLogForm("/usr/bin/zanbrel", 600);
    ASSERT_TRUE(MapWindow(*form));
    window = WindowOf(*form);
    view = static_cast<LogView*>(NativeOf(*form->Memo));
    place = PlaceOf(*form->Memo);
    PumpUntil([] { return false; }, 200ms);  // the first expose is drawn
  }
  void TearDown() override {
    delete form;
    PumpUntil([] { return Fl::first_window() == nullptr; }, 5s);
  }
  void Add(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) form->Memo->Lines.Add(line);
  }
  // The text area: inside the sunken box (2 pixels) and the margins (3 left and right, 1 top and bottom).
  TPlace TextArea() const { return {place.x + 5, place.y + 3, place.w - 10, place.h - 6}; }

  TLogForm* form = nullptr;
  unsigned long window = 0;
  LogView* view = nullptr;
  TPlace place{};
};

TEST_F(LogViewX11, DrawsWhatFltksTextDisplayDrewForTheSameLines) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
  };
  const std::string word(150, 'W');
  const std::vector<Case> cases = {
      {"an empty log", {}},
      {"two lines", {"Подано питание (Power Up) - 40h", "Включен (Idling) - 11h"}},
      {"a line longer than the pane, wrapped at its spaces",
       {"Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h Распознана купюра, канал 62, "
        "деноминация 02 (Escrow) - 13h+62h"}},
      {"a word longer than the pane", {"Сбой " + word + " - 49h", "Включен (Idling) - 11h"}},
      {"more lines than the pane holds, some wrapped: the newest in view", Numbered(150, 10)},
  };
  Reference reference(place, form->Memo->Font());
  ASSERT_TRUE(PumpUntil([&] { return reference.Window().visible() != 0; }, 10s));
  PumpUntil([] { return false; }, 200ms);  // its first expose is drawn
  const unsigned long referenceWindow = fl_xid(&reference.Window());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->Memo->Lines.Clear();
    Add(c.lines);
    reference.Show(c.lines);
    const std::vector<unsigned long> ours = Pixels(window, place), theirs = Pixels(referenceWindow, place);
    ASSERT_EQ(ours.size(), theirs.size());
    int differ = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) differ += ours[i] != theirs[i];
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(Ink(Pixels(window, TextArea())) == 0, c.lines.empty());
    EXPECT_TRUE(view->Layout().ShowsEnd());
  }
}

TEST_F(LogViewX11, WrapsAtTheLastSpaceThatFitsAndBreaksAWordLongerThanThePane) {
  fl_font(view->textfont(), view->textsize());
  const int width = TextArea().w;
  const auto rows = [&](const std::string& line) {
    form->Memo->Lines.Clear();
    form->Memo->Lines.Add(line);
    std::vector<std::string> out;
    const std::vector<int>& starts = view->Layout().RowStarts(0);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const int end = i + 1 < starts.size() ? starts[i + 1] : static_cast<int>(line.size());
      out.push_back(
          line.substr(static_cast<std::size_t>(starts[i]), static_cast<std::size_t>(end - starts[i])));
    }
    return out;
  };
  const std::string words =
      "Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h, и дальше текст строки";
  const std::vector<std::string> wrapped = rows(words + " " + words);
  ASSERT_GE(wrapped.size(), 2u);
  std::string joined;
  for (const std::string& row : wrapped) {
    joined += row;
    // Each row fits but for its closing space, and ends at a word's end: the next word did not fit.
    const std::string shown = row.back() == ' ' ? row.substr(0, row.size() - 1) : row;
    EXPECT_LE(fl_width(shown.c_str()), width) << row;
  }
  EXPECT_EQ(joined, words + " " + words);
  for (std::size_t i = 0; i + 1 < wrapped.size(); ++i) {
    EXPECT_EQ(wrapped[i].back(), ' ');
    const std::string next = wrapped[i + 1].substr(0, wrapped[i + 1].find(' '));
    EXPECT_GT(fl_width((wrapped[i] + next).c_str()), width);
  }

  const std::string word(200, 'W');
  const std::vector<std::string> broken = rows(word);
  ASSERT_EQ(broken.size(), 200 / (static_cast<int>(width / fl_width("W"))) + 1);
  for (std::size_t i = 0; i + 1 < broken.size(); ++i) {
    EXPECT_LE(fl_width(broken[i].c_str()), width);
    EXPECT_GT(fl_width((broken[i] + "W").c_str()), width);
  }
  // A line break inside a line starts a row.
  EXPECT_EQ(rows("первая\nвторая"), (std::vector<std::string>{"первая\n", "вторая"}));
}

TEST_F(LogViewX11, KeepsTheNewestLineInViewAndTheWheelScrollsBack) {
  Add(Numbered(150, 10));
  PumpUntil([] { return false; }, 100ms);
  EXPECT_TRUE(view->Layout().ShowsEnd());
  EXPECT_GT(view->Layout().TopLine(), 100);
  const int bottomLine = view->Layout().TopLine(), bottomRow = view->Layout().TopRow();

  // Three notches away from the user, nine rows; two notches back, and one more to the end.
  ASSERT_TRUE(Drive([&] {
    for (int i = 0; i < 3; ++i) Click(window, place.cx(), place.cy(), 4);
    std::this_thread::sleep_for(300ms);
  }));
  EXPECT_FALSE(view->Layout().ShowsEnd());
  int back = bottomRow - view->Layout().TopRow();
  for (int line = view->Layout().TopLine(); line < bottomLine; ++line)
    back += static_cast<int>(view->Layout().RowStarts(line).size());
  EXPECT_EQ(back, 9);
  ASSERT_TRUE(Drive([&] {
    for (int i = 0; i < 2; ++i) Click(window, place.cx(), place.cy(), 5);
    std::this_thread::sleep_for(300ms);
  }));
  EXPECT_FALSE(view->Layout().ShowsEnd());
  ASSERT_TRUE(Drive([&] {
    for (int i = 0; i < 3; ++i) Click(window, place.cx(), place.cy(), 5);  // past the end: stays there
    std::this_thread::sleep_for(300ms);
  }));
  EXPECT_TRUE(view->Layout().ShowsEnd());
  EXPECT_EQ(view->Layout().TopLine(), bottomLine);
  EXPECT_EQ(view->Layout().TopRow(), bottomRow);

  // Scrolled back, a new line brings the view to it.
  ASSERT_TRUE(Drive([&] {
    Click(window, place.cx(), place.cy(), 4);
    std::this_thread::sleep_for(300ms);
  }));
  EXPECT_FALSE(view->Layout().ShowsEnd());
  form->Memo->Lines.Add("Уложена (Stacked) - 16h");
  EXPECT_TRUE(view->Layout().ShowsEnd());
  EXPECT_FALSE(NativeOf(*form->Memo)->as_group());  // a plain widget: no scroll bars to show
}

TEST_F(LogViewX11, ClickCtrlAAndCtrlCCopyAWholeLongLogWithALineBreakAfterEachLine) {
  // About 8 MB of the log's own lines.
  for (int i = 0; i < 100000; ++i)
    form->Memo->Lines.Add(i % 2 ? "Включен (Idling) - 11h"
                                : "Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h №" +
                                      std::to_string(i));
  const std::string whole = form->Memo->Lines.Text();
  const TPlace text = TextArea();
  const int inkBefore = Ink(Pixels(window, text));
  ToolResult clipboard;
  ASSERT_TRUE(Drive([&] {
    Click(window, place.cx(), place.cy());
    Keys({"ctrl+a", "ctrl+c"});
    std::this_thread::sleep_for(300ms);
    clipboard = RunTool({"xclip", "-o", "-selection", "clipboard"}, 20s);
  }));
  EXPECT_EQ(clipboard.status, 0);
  EXPECT_EQ(clipboard.out.size(), whole.size());
  EXPECT_TRUE(clipboard.out == whole);
  // The selection shows: the text area is on the selection colour, no longer on white.
  EXPECT_GT(Ink(Pixels(window, text)), inkBefore * 5);

  // A click drops the selection; what is on the clipboard stays.
  ASSERT_TRUE(Drive([&] {
    Click(window, place.cx(), place.cy());
    std::this_thread::sleep_for(300ms);
  }));
  EXPECT_EQ(view->Layout().SelectedText(), "");
  EXPECT_EQ(Ink(Pixels(window, text)), inkBefore);
}

// The bytes of a UTF-8 text's first n characters.
std::size_t Bytes(const std::string& text, int n) {
  std::size_t i = 0;
  for (; i < text.size() && n > 0; ++i)
    if ((static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80) --n;
  return i;
}

TEST_F(LogViewX11, DraggingSelectsTextForCtrlCAndThePrimarySelection) {
  const std::vector<std::string> lines = {"Подано питание (Power Up) - 40h", "Включен (Idling) - 11h",
                                          "Уложена (Stacked) - 16h"};
  Add(lines);
  fl_font(view->textfont(), view->textsize());
  const double cell = fl_width("W");  // a monospace face: every character as wide
  const int row = fl_height();
  const TPlace text = TextArea();
  // From between the 8th and 9th characters of the first line to after the 7th of the second.
  const int x1 = text.x + static_cast<int>(8 * cell), y1 = text.y + row / 2;
  const int x2 = text.x + static_cast<int>(7 * cell), y2 = text.y + row + row / 2;
  const std::string expected =
      lines[0].substr(Bytes(lines[0], 8)) + "\n" + lines[1].substr(0, Bytes(lines[1], 7));
  ToolResult clipboard, primary;
  ASSERT_TRUE(Drive([&] {
    const std::string w = std::to_string(window);
    RunTool({"xdotool", "mousemove", "--window", w, std::to_string(x1), std::to_string(y1), "mousedown", "1",
             "mousemove", "--window", w, std::to_string(x2), std::to_string(y2), "mouseup", "1"});
    Keys({"ctrl+c"});
    std::this_thread::sleep_for(300ms);
    clipboard = RunTool({"xclip", "-o", "-selection", "clipboard"}, 10s);
    primary = RunTool({"xclip", "-o", "-selection", "primary"}, 10s);
  }));
  EXPECT_EQ(view->Layout().SelectedText(), expected);
  EXPECT_EQ(clipboard.out, expected);
  EXPECT_EQ(primary.out, expected);
  // Only the selected part is on the selection colour: the third line's row stays white.
  EXPECT_EQ(
      Ink(Pixels(window, {text.x + static_cast<int>(lines[2].size() * cell), text.y + 2 * row, 40, row})), 0);
  EXPECT_GT(Ink(Pixels(window, {text.x + static_cast<int>(40 * cell), text.y, 40, row})), 40 * row / 2);
}

TEST_F(LogViewX11, AnEmptyLogShowsNothingAndCopiesNothing) {
  form->Memo->Lines.Add("Подано питание (Power Up) - 40h");
  form->Memo->Lines.Clear();
  EXPECT_EQ(Ink(Pixels(window, TextArea())), 0);
  EXPECT_TRUE(view->Layout().ShowsEnd());
  ToolResult clipboard;
  ASSERT_TRUE(Drive([&] {
    Click(window, place.cx(), place.cy());
    Keys({"ctrl+a", "ctrl+c"});
    Click(window, place.cx(), place.cy(), 4);
    std::this_thread::sleep_for(300ms);
    clipboard = RunTool({"xclip", "-o", "-selection", "clipboard"}, 10s);
  }));
  EXPECT_EQ(clipboard.out, "");
  EXPECT_EQ(view->Layout().SelectedText(), "");
  EXPECT_TRUE(view->Layout().ShowsEnd());
  EXPECT_EQ(Ink(Pixels(window, TextArea())), 0);
}

}  // namespace
