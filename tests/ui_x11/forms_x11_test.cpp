// The FLTK backend on a real X server: a small form of every control kind, driven by real pointer
// and key events.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/forms/backend.h"
#include "platform/forms/fltk/fltk_backend.h"
#include "platform/forms/fltk/fonts.h"
#include "platform/forms/fltk/log_view.h"
#include "platform/forms/fltk/widgets.h"
#include "x11_session.h"

// Xlib's headers (through FLTK's) define None, Status and the like as macros: they come last.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

namespace {

using fltkforms::FontFamily;
using fltkforms::LogView;
using fltkforms::NativeOf;
using namespace std::chrono_literals;

class TTestForm : public TForm {
 public:
  explicit TTestForm(TComponent* owner) : TForm(owner) {
    SetCaption("Forms test");
    ClientWidth = 420;
    ClientHeight = 460;
    BorderStyle = TBorderStyle::Single;
    BorderIconMaximize = false;
    Position = TPosition::DesktopCenter;
    SetFont({"Tahoma", -11, TFontCharset::Default});

    Panel = Make<TPanel>(this, 10, 20, 400, 60, 1);
    Press = Make<TButton>(Panel, 10, 10, 100, 24, 0, "Press &me");
    Fail = Make<TButton>(Panel, 120, 10, 80, 24, 1, "Fail");
    Box = Make<TButton>(Panel, 210, 10, 80, 24, 2, "Box");
    Combo = Make<TComboBox>(Panel, 300, 12, 89, 21, 3);
    Combo->Items.Add("COM1");
    Combo->Items.Add("COM2");
    Combo->SetItemIndex(0);

    Group = Make<TGroupBox>(this, 10, 90, 400, 100, 2, " Версии ПО: ");
    Version = Make<TLabel>(Group, 55, 24, 3, 13, -1);
    Channels = Make<TListBox>(Group, 200, 13, 122, 80, 0);
    Channels->SetEnabled(false);

    Memo = Make<TMemo>(this, 0, 200, 420, 260, 0);
    Memo->ReadOnly = true;
    Memo->SetFont({"Fixedsys", -13, TFontCharset::Russian});

    Press->OnClick = [this](TObject*) { ++presses; };
    Fail->OnClick = [](TObject*) { throw std::runtime_error("Cannot append a line"); };
    Box->OnClick = [this](TObject*) {
      boxShown = true;
      Application->MessageBox(
          {"Ошибка подключения!!!\n/dev/ttyS1: No such file or directory", Application->Title()});
      boxClosed = true;
    };
  }

  template <class Control>
  Control* Make(TWinControl* parent, int left, int top, int width, int height, int tabOrder,
                const std::string& caption = "") {
    auto* control = new Control(this);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    control->TabOrder = tabOrder;
    control->SetCaption(caption);
    return control;
  }

  TPanel* Panel;
  TButton* Press;
  TButton* Fail;
  TButton* Box;
  TComboBox* Combo;
  TGroupBox* Group;
  TLabel* Version;
  TListBox* Channels;
  TMemo* Memo;

  std::atomic<int> presses{0};
  std::atomic<bool> boxShown{false};
  std::atomic<bool> boxClosed{false};
};

class FormsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->SetTitleFromProgram("/usr/bin/zanbrel");
    Application->SetBackend(&PlatformBackend());
    form = new TTestForm(Application);
    PlatformBackend().Show(*form);
    ASSERT_TRUE(MapWindow(*form));
    window = WindowOf(*form);
  }
  void TearDown() override {
    delete form;
    PumpUntil([] { return Fl::first_window() == nullptr; }, 5s);
  }

  TTestForm* form = nullptr;
  unsigned long window = 0;
};

TEST_F(FormsX11, WindowHasItsCaptionClassClientSizeAndAFixedSize) {
  ExpectTopLevel(window, 420, 460, "Forms test");

  // The icon is ours: _NET_WM_ICON holds pictures, the first 16 × 16.
  const Atom icon = XInternAtom(fl_display, "_NET_WM_ICON", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(fl_display, window, icon, 0, 2, False, AnyPropertyType, &type, &format, &count,
                               &left, &data),
            Success);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(reinterpret_cast<unsigned long*>(data)[0], 16u);
  EXPECT_EQ(reinterpret_cast<unsigned long*>(data)[1], 16u);
  XFree(data);
}

TEST_F(FormsX11, ClicksRunTheHandlerOfAnEnabledButtonOnly) {
  const TPlace press = PlaceOf(*form->Press);
  const TPlace list = PlaceOf(*form->Channels);
  form->Channels->Items.Add("01 - 10");
  form->Channels->Items.Add("02 - 20");
  ASSERT_TRUE(Drive([&] {
    Click(window, press.cx(), press.cy());
    WaitFor([&] { return form->presses == 1; }, 10s);
  }));
  EXPECT_EQ(form->presses, 1);

  form->Press->SetEnabled(false);
  ASSERT_TRUE(Drive([&] {
    Click(window, press.cx(), press.cy());
    Click(window, list.x + 10, list.y + 5);  // the disabled list: nothing to select
    std::this_thread::sleep_for(300ms);
  }));
  EXPECT_EQ(form->presses, 1);
  auto* browser = static_cast<Fl_Browser*>(NativeOf(*form->Channels));
  EXPECT_EQ(browser->size(), 2);
  EXPECT_EQ(browser->selected(1), 0);
  EXPECT_FALSE(browser->active());
}

TEST_F(FormsX11, MessageBoxIsModalCentredWithoutIconAndClosedByOk) {
  const TPlace box = PlaceOf(*form->Box);
  const TPlace press = PlaceOf(*form->Press);
  TModalSnapshot seen;
  ASSERT_TRUE(Drive([&] {
    Click(window, box.cx(), box.cy());
    if (!WaitFor([] { return ModalSnapshot().up; }, 10s)) return;
    seen = ModalSnapshot();
    Click(window, press.cx(), press.cy());  // the main window takes no clicks while the box is up
    std::this_thread::sleep_for(300ms);
    const TModalSnapshot now = ModalSnapshot();
    for (const TModalWidget& widget : now.widgets)
      if (widget.label == "OK") Click(now.window, widget.x + widget.w / 2, widget.y + widget.h / 2);
    WaitFor([&] { return form->boxClosed.load(); }, 10s);
  }));
  ASSERT_TRUE(seen.up);
  EXPECT_EQ(seen.caption, "zanbrel");
  EXPECT_EQ(seen.x, (DisplayWidth(fl_display, 0) - seen.w) / 2);
  EXPECT_EQ(seen.y, (DisplayHeight(fl_display, 0) - seen.h) / 2);
  std::vector<std::string> labels;
  for (const TModalWidget& widget : seen.widgets) {
    EXPECT_FALSE(widget.icon);
    labels.push_back(widget.label);
  }
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Ошибка подключения!!!\n/dev/ttyS1: No such file or directory", "OK"}));
  EXPECT_EQ(form->presses, 0);
  EXPECT_TRUE(form->boxClosed);  // closed by the click on OK, not by the end of the script
}

TEST_F(FormsX11, FailureInAHandlerShowsItsTextWithTheErrorIconAndTheProgramCarriesOn) {
  const TPlace fail = PlaceOf(*form->Fail);
  const TPlace press = PlaceOf(*form->Press);
  TModalSnapshot seen;
  bool closedByEnter = false;
  ASSERT_TRUE(Drive([&] {
    Click(window, fail.cx(), fail.cy());
    if (!WaitFor([] { return ModalSnapshot().up; }, 10s)) return;
    seen = ModalSnapshot();
    Keys({"Return"});
    closedByEnter = WaitFor([] { return !ModalSnapshot().up; }, 10s);
    Click(window, press.cx(), press.cy());
    WaitFor([&] { return form->presses == 1; }, 10s);
  }));
  ASSERT_TRUE(seen.up);
  EXPECT_EQ(seen.caption, "zanbrel");
  bool icon = false, text = false;
  for (const TModalWidget& widget : seen.widgets) {
    icon = icon || widget.icon;
    text = text || widget.label == "Cannot append a line";
  }
  EXPECT_TRUE(icon);
  EXPECT_TRUE(text);
  EXPECT_TRUE(closedByEnter);
  EXPECT_EQ(form->presses, 1);
}

TEST_F(FormsX11, CtrlAAndCtrlCInTheLogPutItsLinesOnTheClipboard) {
  form->Memo->Lines.Add("Подано питание (Power Up) - 40h");
  form->Memo->Lines.Add("Включен (Idling) - 11h");
  const TPlace memo = PlaceOf(*form->Memo);
  ToolResult clipboard;
  ASSERT_TRUE(Drive([&] {
    Click(window, memo.cx(), memo.cy());
    Keys({"ctrl+a", "ctrl+c"});
    std::this_thread::sleep_for(200ms);
    clipboard = RunTool({"xclip", "-o", "-selection", "clipboard"}, 10s);
  }));
  EXPECT_EQ(clipboard.status, 0);
  EXPECT_EQ(clipboard.out, "Подано питание (Power Up) - 40h\nВключен (Idling) - 11h\n");
}

TEST_F(FormsX11, LogKeepsTheNewestLineInViewAndTheWheelScrollsBack) {
  auto* view = static_cast<LogView*>(NativeOf(*form->Memo));
  for (int i = 1; i <= 150; ++i)
    form->Memo->Lines.Add("Строка " + std::to_string(i) + (i % 10 == 0 ? std::string(120, '=') : ""));
  PumpUntil([] { return false; }, 100ms);
  EXPECT_TRUE(view->Layout().ShowsEnd());
  EXPECT_GT(view->Layout().TopLine(), 100);
  const int bottom = view->Layout().TopLine();

  const TPlace memo = PlaceOf(*form->Memo);
  ASSERT_TRUE(Drive([&] {
    for (int i = 0; i < 3; ++i) Click(window, memo.cx(), memo.cy(), 4);  // the wheel, away from the user
    std::this_thread::sleep_for(300ms);
  }));
  EXPECT_LT(view->Layout().TopLine(), bottom);
  EXPECT_FALSE(view->Layout().ShowsEnd());

  form->Memo->Lines.Add("Уложена (Stacked) - 16h");
  EXPECT_TRUE(view->Layout().ShowsEnd());
  form->Memo->Lines.Clear();
  EXPECT_EQ(view->Layout().TopLine(), 0);
  EXPECT_EQ(view->Layout().SelectedText(), "");
}

TEST_F(FormsX11, ComboOffersExactlyItsItemsAndTakesAChoiceFromTheKeyboardOrMouse) {
  auto* choice = static_cast<Fl_Choice*>(NativeOf(*form->Combo));
  ASSERT_EQ(choice->size() - 1, 2);  // FLTK counts the terminating item
  EXPECT_STREQ(choice->text(0), "COM1");
  EXPECT_STREQ(choice->text(1), "COM2");
  EXPECT_EQ(choice->value(), 0);
  const TPlace combo = PlaceOf(*form->Combo);
  ASSERT_TRUE(Drive([&] {
    Click(window, combo.cx(), combo.cy());
    std::this_thread::sleep_for(300ms);
    Keys({"Down", "Return"});
    WaitFor([&] { return form->Combo->ItemIndex() == 1; }, 10s);
    Keys({"x", "BackSpace"});  // nothing to type into
    std::this_thread::sleep_for(200ms);
  }));
  EXPECT_EQ(form->Combo->ItemIndex(), 1);
  EXPECT_EQ(form->Combo->Text(), "COM2");
  EXPECT_EQ(choice->size() - 1, 2);
}

// Any item is offered as it is, whatever it holds and however long: a path's slashes, menu syntax, and a
// name longer than the buffer in which FLTK's own menu code takes a label apart.
TEST_F(FormsX11, ComboOffersAnyItemAsItIsHoweverLong) {
  const std::vector<std::string> items = {"/dev/serial/by-id/usb-0403_6001-if00", "a\\b&c@d_e|f",
                                          "/tmp/" + std::string(5000, 'x') + "/port"};
  form->Combo->Items.Clear();
  for (const std::string& item : items) form->Combo->Items.Add(item);
  form->Combo->SetItemIndex(2);
  auto* choice = static_cast<Fl_Choice*>(NativeOf(*form->Combo));
  ASSERT_EQ(choice->size() - 1, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(choice->text(i), items[static_cast<std::size_t>(i)]);
  EXPECT_EQ(choice->value(), 2);
  // Drawn with the long one chosen, and again after the items change.
  ASSERT_TRUE(Drive([] { std::this_thread::sleep_for(200ms); }));
  form->Combo->Items.Clear();
  form->Combo->Items.Add("COM1");
  form->Combo->SetItemIndex(0);
  ASSERT_TRUE(Drive([] { std::this_thread::sleep_for(200ms); }));
  ASSERT_EQ(choice->size() - 1, 1);
  EXPECT_STREQ(choice->text(0), "COM1");
}

TEST_F(FormsX11, WidgetsFollowTheirControlsAfterShowing) {
  auto* press = NativeOf(*form->Press);
  // Positions within the parent, translated to the window: the panel lies at 10, 20.
  EXPECT_EQ(press->x(), 20);
  EXPECT_EQ(press->y(), 30);
  form->Press->SetBounds(12, 14, 90, 22);
  EXPECT_EQ(press->x(), 22);
  EXPECT_EQ(press->y(), 34);
  EXPECT_EQ(press->w(), 90);
  form->Panel->SetBounds(0, 0, 400, 60);
  EXPECT_EQ(press->x(), 12);
  EXPECT_EQ(press->y(), 14);

  form->Press->SetCaption("Disconnect");
  EXPECT_STREQ(press->label(), "Disconnect");
  form->Combo->SetEnabled(false);
  EXPECT_FALSE(NativeOf(*form->Combo)->active());

  auto* list = static_cast<Fl_Browser*>(NativeOf(*form->Channels));
  form->Channels->Items.Add("01 - 10");
  form->Channels->Items.Add("02 - 2550");
  EXPECT_EQ(list->size(), 2);
  EXPECT_STREQ(list->text(2), "02 - 2550");
  form->Channels->Items.Clear();
  EXPECT_EQ(list->size(), 0);

  // An AutoSize label is as wide as its text in its font; '@' and what follows it are text, and
  // "&&" shows one '&'.
  auto* version = NativeOf(*form->Version);
  form->Version->SetCaption("user@host");
  fl_font(version->labelfont(), version->labelsize());
  EXPECT_EQ(version->w(), static_cast<int>(fl_width("user@host") + 0.5));
  EXPECT_GT(version->w(), static_cast<int>(fl_width("user") + 0.5));
  EXPECT_EQ(version->x(), 10 + 55);
  form->Version->SetCaption("R&&D &1.0");
  EXPECT_EQ(version->w(), static_cast<int>(fl_width("R&D 1.0") + 0.5));
}

TEST(FontsX11, TheWindowFaceIsTahomaAndTheLogAMonospaceFaceWithCyrillic) {
  // Tahoma comes from fonts-wine's folder; its Fixedsys has no Cyrillic, so the log takes DejaVu Sans Mono.
  EXPECT_EQ(FontFamily("Tahoma"), "Tahoma");
  EXPECT_EQ(FontFamily("Fixedsys"), "DejaVu Sans Mono");
  EXPECT_EQ(FontFamily("No Such Face"), "DejaVu Sans");
}

}  // namespace
