// The scale the FLTK window is shown at, chosen from what the operator asks (ZANBREL_SCALE), what the
// desktop asks (Xft.dpi) and the screen's density (screen_scale.h); on an X server of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/forms/fltk/fltk_backend.h"
#include "platform/forms/fltk/screen_scale.h"
#include "ui/MUnit.h"
#include "x11_session.h"

// Xlib's headers (through FLTK's) define None, Status and the like as macros: they come last.
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>

namespace {

// ZANBREL_SCALE goes before the desktop's factor; one that is no scale is left aside.
TEST(ScaleX11, ZanbrelScaleGoesBeforeTheDesktopsFactor) {
  setenv("ZANBREL_SCALE", "1.25", 1);
  Application->CreateForm(Main);
  ASSERT_TRUE(ShowAsTool(*Main));
  EXPECT_EQ(fltkforms::ScreenScale().dpi, 120);
  EXPECT_EQ(fltkforms::NativeOf(*Main)->w(), 849);
  EXPECT_EQ(fltkforms::NativeOf(*Main->ConButton)->labelsize(), 13) << "11 at 1.25, rounded down";
  delete Main;
  Main = nullptr;
}

TEST(ScaleX11, TheRuleTakesTheFirstOfTheAskedTheDesktopsAndTheScreensFactor) {
  struct Case {
    const char *asked, *xftDpi;
    std::optional<double> screenDpi;
    int dpi;
  };
  const Case cases[] = {
      {"2", "144", 96.0, 192},        {nullptr, "144", 96.0, 144},
      {"", "144.0", 96.0, 144},       {"big", "144", 96.0, 144},
      {"9", "192", 96.0, 192},        {nullptr, nullptr, 100.0, 96},
      {nullptr, nullptr, 190.0, 192}, {nullptr, "abc", 96.0, 96},
      {nullptr, "0", 144.0, 144},     {nullptr, nullptr, std::nullopt, 96},
      {nullptr, "72", 96.0, 96},      {nullptr, "120", 96.0, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.asked ? c.asked : "(unset)") + " " + (c.xftDpi ? c.xftDpi : "(unset)"));
    EXPECT_EQ(fltkforms::ScaleOfScreen(c.asked, c.xftDpi, c.screenDpi).dpi, c.dpi);
  }
}

}  // namespace
