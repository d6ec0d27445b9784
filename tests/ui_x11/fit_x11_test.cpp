// The tool's window on an X server whose screen is too low for it (1024x700), on one that holds it
// (1280x1024), and on a 1920x1080 laptop's at 150 % (Xft.dpi 144), too low for the window at that scale:
// the same suite, run on each (tests/ui_x11/CMakeLists.txt), expects what its screen calls for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/forms/fltk/fltk_backend.h"
#include "platform/forms/scale.h"
#include "ui/MUnit.h"
#include "x11_session.h"

// Xlib's headers (through FLTK's) define None, Status and the like as macros: they come last.
#include <FL/Fl.H>
#include <FL/x.H>

namespace {

struct Expected {
  int screenHeight;
  int dpi;           // the desktop's
  int clientHeight;  // the window's, without a frame (no window manager here)
  int logHeight;
};
// 700 lines: 69 short of 769, all taken off the log. 1024: the window as designed. 1080 at 150 %: the
// window 1154 high, 74 short, taken off the log (49 designed pixels).
constexpr Expected kScreens[] = {{700, 96, 700, 564}, {1024, 96, 769, 633}, {1080, 144, 1080, 876}};

TEST(FitX11, TheWindowLiesWholeOnTheScreenAndOnlyTheLogIsShorter) {
  setenv("ZANBREL_COM1", "/nonexistent/zanbrel-com1", 1);
  setenv("ZANBREL_COM2", "/nonexistent/zanbrel-com2", 1);
  Application->CreateForm(Main);
  ASSERT_TRUE(ShowAsTool(*Main));

  const int screenHeight = DisplayHeight(fl_display, 0);
  const Expected* expected = nullptr;
  for (const Expected& e : kScreens)
    if (e.screenHeight == screenHeight) expected = &e;
  ASSERT_NE(expected, nullptr) << "a screen " << screenHeight << " high is not one of this suite's";
  const TScale scale{expected->dpi};

  // Its size, centred (at the top when it takes the whole height), the fixed size range.
  ExpectTopLevel(WindowOf(*Main), Scaled(679, scale), expected->clientHeight, "Zanbrel");
  // The log's widget reaches the window's bottom; the controls above keep their places and sizes.
  const Fl_Widget* log = fltkforms::NativeOf(*Main->Memo1);
  EXPECT_EQ(log->y(), Scaled(136, scale));
  EXPECT_EQ(log->h(), expected->logHeight);
  EXPECT_EQ(log->y() + log->h(), expected->clientHeight);
  const TControl* above[] = {Main->ConButton, Main->HoldButton, Main->ListBox1, Main->InhibButton};
  for (const TControl* control : above) {
    SCOPED_TRACE(control->Name);
    const Fl_Widget* widget = fltkforms::NativeOf(*control);
    const TPlace place = PlaceOf(*control);
    EXPECT_EQ(widget->x(), Scaled(place.x, scale));
    EXPECT_EQ(widget->y(), Scaled(place.y, scale));
    EXPECT_EQ(widget->h(), Scaled(place.y + place.h, scale) - Scaled(place.y, scale));
  }
  EXPECT_EQ(PlaceOf(*Main->HoldButton).y, 78);
  delete Main;
  Main = nullptr;
}

}  // namespace
