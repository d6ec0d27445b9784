// The tool's window on X servers whose desktops ask for 100 %, 150 % and 200 % (Xft.dpi 96, 144 and 192,
// set by xrdb through with-xvfb.sh): the same suite on each (tests/ui_x11/CMakeLists.txt), reading the
// FLTK widgets back against the window as designed (designed_window.h) times the desktop's factor, and
// keeping a picture of the window at each scale in the build folder's artefacts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "closed_port_list.h"
#include "designed_window.h"
#include "platform/forms/fltk/fltk_backend.h"
#include "platform/forms/fltk/log_view.h"
#include "platform/forms/fltk/screen_scale.h"
#include "platform/forms/fltk/widgets.h"
#include "ui/MUnit.h"
#include "x11_session.h"

// Xlib's headers (through FLTK's) define None, Status and the like as macros: they come last.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The factor the X server's desktop asks for, as the test's environment set it.
double Factor() {
  const std::string dpi = Environment("ZANBREL_XFT_DPI");
  return dpi.empty() ? 1.0 : std::stod(dpi) / 96;
}

TControl* Named(const TForm& form, std::string_view name) {
  for (TComponent* component : form.Components())
    if (component->Name == name) return dynamic_cast<TControl*>(component);
  return nullptr;
}

// Within a pixel of the exact product.
void ExpectNear(int shown, double designed, double factor, const char* what) {
  EXPECT_LE(std::abs(shown - designed * factor), 1.0) << what << ": " << shown << " for " << designed;
}

int CaptionWidth(const Fl_Widget& widget) {
  int w = 0, h = 0;
  fltkforms::MeasureCaption(widget.label(), true, {widget.labelfont(), widget.labelsize()}, w, h);
  return w;
}

class DpiX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZANBREL_COM1", "/nonexistent/zanbrel-com1", 1);
    setenv("ZANBREL_COM2", "/nonexistent/zanbrel-com2", 1);
    Application->CreateForm(Main);
    ASSERT_TRUE(ShowAsTool(*Main));
    // The versions as long as a device gives them (41 characters of its software version).
    Main->Label4->SetCaption("B102");
    Main->Label5->SetCaption("ZNB-8(RUB)-SIM V1.23 ID003 2024-01-15 ABCD");
  }
  void TearDown() override {
    delete Main;
    Main = nullptr;
  }
};

TEST_F(DpiX11, TheWindowIsTheDesignedOneTimesTheDesktopsFactorWithEveryCaptionWhole) {
  const double f = Factor();
  ASSERT_EQ(fltkforms::ScreenScale().dpi, std::lround(96 * f)) << "the scale the desktop asks for";
  const Fl_Widget* window = fltkforms::NativeOf(*Main);
  ExpectNear(window->w(), designed::kClientWidth, f, "the window's width");
  ExpectNear(window->h(), designed::kClientHeight, f, "the window's height");
  EXPECT_GE(window->x(), 0);
  EXPECT_GE(window->y(), 0);
  EXPECT_LE(window->x() + window->w(), DisplayWidth(fl_display, 0));
  EXPECT_LE(window->y() + window->h(), DisplayHeight(fl_display, 0));

  for (const designed::Control& c : designed::kControls) {
    SCOPED_TRACE(std::string(c.name));
    const TControl* control = Named(*Main, c.name);
    ASSERT_NE(control, nullptr);
    const Fl_Widget* widget = fltkforms::NativeOf(*control);
    ASSERT_NE(widget, nullptr);
    const designed::Rect at = designed::InForm(c.name);
    ExpectNear(widget->x(), at.left, f, "left");
    ExpectNear(widget->y(), at.top, f, "top");
    ExpectNear(widget->y() + widget->h(), at.top + at.height, f, "bottom");
    if (c.kind == designed::Control::Label) {
      // As wide as its caption in its font, which is the window's at the scale.
      EXPECT_EQ(widget->labelsize(), static_cast<int>(designed::kFontHeight * f));
      EXPECT_EQ(widget->w(), CaptionWidth(*widget));
      EXPECT_LE(widget->x() + widget->w(), (at.left - c.left + c.reach) * f + 0.5)
          << "the caption ends before the next control";
      continue;
    }
    ExpectNear(widget->x() + widget->w(), at.left + at.width, f, "right");
    switch (c.kind) {
      case designed::Control::Button:
        EXPECT_EQ(widget->labelsize(), static_cast<int>(designed::kFontHeight * f));
        EXPECT_LE(CaptionWidth(*widget), widget->w() - Fl::box_dw(widget->box())) << widget->label();
        EXPECT_LE(fl_height(widget->labelfont(), widget->labelsize()),
                  widget->h() - Fl::box_dh(widget->box()));
        break;
      case designed::Control::Group: {
        const auto* group = dynamic_cast<const fltkforms::FrameGroup*>(widget);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->captionLeft, std::lround(8 * f));
        EXPECT_LE(group->captionLeft + CaptionWidth(*widget), widget->w()) << widget->label();
        break;
      }
      case designed::Control::Combo: {
        const auto* choice = static_cast<const Fl_Choice*>(widget);
        EXPECT_EQ(choice->textsize(), static_cast<int>(designed::kFontHeight * f));
        fl_font(choice->textfont(), choice->textsize());
        EXPECT_LE(fl_width("COM1") + 20, widget->w()) << "the item beside FLTK's arrow box";
        EXPECT_LE(fl_height(), widget->h() - Fl::box_dh(widget->box()));
        break;
      }
      case designed::Control::List: {
        const auto* list = dynamic_cast<const fltkforms::ItemList*>(widget);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->itemHeight, static_cast<int>(designed::kItemHeight * f))
            << "whole pixels, rounded down";
        EXPECT_EQ(list->textsize(), static_cast<int>(designed::kFontHeight * f));
        // The eight channels fit without a scroll bar, as at 96 DPI.
        EXPECT_LE(8 * list->itemHeight, widget->h() - Fl::box_dh(widget->box()));
        break;
      }
      case designed::Control::Memo:
        EXPECT_EQ(static_cast<const fltkforms::LogView*>(widget)->textsize(),
                  static_cast<int>(designed::kLogFontHeight * f));
        break;
      case designed::Control::Panel:
      case designed::Control::Label: break;
    }
  }

  // The picture, kept with the build.
  const std::string folder = Environment("ZANBREL_ARTEFACTS");
  ASSERT_FALSE(folder.empty()) << "ZANBREL_ARTEFACTS names the folder the pictures are kept in";
  std::filesystem::create_directories(folder);
  const std::string picture = folder + "/zanbrel-x11-" + std::to_string(std::lround(96 * f)) + "dpi.png";
  std::filesystem::remove(picture);
  PumpUntil([] { return false; }, std::chrono::milliseconds(300));  // drawn
  const std::string crop = std::to_string(window->w()) + "x" + std::to_string(window->h()) + "+" +
                           std::to_string(window->x()) + "+" + std::to_string(window->y());
  EXPECT_EQ(RunTool({"import", "-window", "root", "-crop", crop, "+repage", picture}).status, 0);
  EXPECT_GT(std::filesystem::exists(picture) ? std::filesystem::file_size(picture) : 0u, 0u) << picture;
}

// How many columns of paper lie between what a closed box's text drew and the box's arrow, on the rows
// inside its edges (`pixels` are the box's, `width` wide): none when the text was cut at the arrow.
int PaperBeforeArrow(const std::vector<unsigned long>& pixels, int width) {
  const int height = static_cast<int>(pixels.size()) / width;
  const auto inked = [&](int x) {
    for (int y = 3; y < height - 3; ++y)
      if ((pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
  };
  int x = width - 1;
  while (x >= 0 && inked(x)) --x;  // the arrow's area and the box's right edge
  int paper = 0;
  for (; x >= 0 && !inked(x); --x) ++paper;
  return paper;
}

// The closed port list read back from the screen at the desktop's scale (closed_port_list.h): a network
// port's name is drawn as the box draws its host and port chosen as a name of their own, and a listed
// serial port's as its name given without a note; each whole, clear of the arrow.
TEST_F(DpiX11, TheClosedPortListShowsANetworkPortsHostAndPortAndASerialPortsName) {
  const Fl_Widget* choice = fltkforms::NativeOf(*Main->ComboBox1);
  const TPlace box{choice->x(), choice->y(), choice->w(), choice->h()};
  const unsigned long window = WindowOf(*Main);
  Fl::focus(fltkforms::NativeOf(*Main->ConButton));  // the box shows its choice unmarked, as without focus
  const auto shown = [&](const std::string& port, const std::string& note) {
    std::vector<comm::SerialPort> listed;
    if (!note.empty()) listed.push_back({port, "/dev/" + port, note});
    Main->ListPorts = [listed] { return listed; };
    Main->ChoosePort(port);
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    return Pixels(window, box);
  };
  for (const closedlist::Case& c : closedlist::kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<unsigned long> chosen = shown(c.chosen, c.note);
    EXPECT_EQ(Main->ComboBox1->Text(), c.chosen) << "the item is the whole name";
    const std::vector<unsigned long> drawnAs = shown(c.drawnAs, "");
    ASSERT_EQ(chosen.size(), static_cast<std::size_t>(box.w * box.h));
    EXPECT_GT(Ink(chosen), 0) << "nothing drawn";
    EXPECT_TRUE(chosen == drawnAs) << c.chosen << " is not drawn as " << c.drawnAs;
    EXPECT_GE(PaperBeforeArrow(chosen, box.w), 2) << c.chosen << ": its text is cut at the arrow";
  }
}

// A message box at the scale too: the connect's failure on a port that is not there, closed by its OK.
TEST_F(DpiX11, AMessageBoxIsAtTheDesktopsScale) {
  const double f = Factor();
  const Fl_Widget* connect = fltkforms::NativeOf(*Main->ConButton);
  const unsigned long window = WindowOf(*Main);
  TModalSnapshot seen;
  ASSERT_TRUE(Drive([&] {
    Click(window, connect->x() + connect->w() / 2, connect->y() + connect->h() / 2);
    if (!WaitFor([] { return ModalSnapshot().up; }, std::chrono::seconds(10))) return;
    seen = ModalSnapshot();
    for (const TModalWidget& widget : seen.widgets)
      if (widget.label == "OK") Click(seen.window, widget.x + widget.w / 2, widget.y + widget.h / 2);
    WaitFor([] { return !ModalSnapshot().up; }, std::chrono::seconds(10));
  }));
  ASSERT_TRUE(seen.up);
  const TModalWidget* ok = nullptr;
  const TModalWidget* text = nullptr;
  for (const TModalWidget& widget : seen.widgets) {
    if (widget.label == "OK") ok = &widget;
    if (widget.label.find("Ошибка подключения!!!") == 0) text = &widget;
  }
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(text, nullptr);
  ExpectNear(ok->w, 75, f, "the OK button's width");
  ExpectNear(ok->h, 23, f, "the OK button's height");
  ExpectNear(text->x, 12, f, "the text's margin");
  EXPECT_LE(text->x + text->w, seen.w) << "the text whole inside the box";
  EXPECT_FALSE(ModalSnapshot().up);
}

}  // namespace
