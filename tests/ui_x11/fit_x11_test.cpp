// The tool's window on an X server whose screen is too low for it (1024x700) and on one that holds it
// (1280x1024): the same suite, run on each (tests/ui_x11/CMakeLists.txt), expects what its screen calls for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/forms/fltk/fltk_backend.h"
#include "ui/MUnit.h"
#include "x11_session.h"

// Xlib's headers (through FLTK's) define None, Status and the like as macros: they come last.
#include <FL/Fl.H>
#include <FL/x.H>

namespace {

struct Expected {
  int screenHeight;
  int clientHeight;  // the window's, without a frame (no window manager here)
  int logHeight;
};
// 700 lines: 69 short of 769, all taken off the log. 1024: the window as designed.
constexpr Expected kScreens[] = {{700, 700, 564}, {1024, 769, 633}};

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

  // Its size, centred (at the top when it takes the whole height), the fixed size range.
  ExpectTopLevel(WindowOf(*Main), 679, expected->clientHeight, "Zanbrel");
  // The log's widget reaches the window's bottom; the controls above keep their places and sizes.
  const Fl_Widget* log = fltkforms::NativeOf(*Main->Memo1);
  EXPECT_EQ(log->y(), 136);
  EXPECT_EQ(log->h(), expected->logHeight);
  EXPECT_EQ(log->y() + log->h(), expected->clientHeight);
  const TControl* above[] = {Main->ConButton, Main->HoldButton, Main->ListBox1, Main->InhibButton};
  for (const TControl* control : above) {
    SCOPED_TRACE(control->Name);
    const Fl_Widget* widget = fltkforms::NativeOf(*control);
    const TPlace place = PlaceOf(*control);
    EXPECT_EQ(widget->x(), place.x);
    EXPECT_EQ(widget->y(), place.y);
    EXPECT_EQ(widget->h(), place.h);
  }
  EXPECT_EQ(PlaceOf(*Main->HoldButton).y, 78);
  delete Main;
  Main = nullptr;
}

}  // namespace
