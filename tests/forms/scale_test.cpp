// The one rule both backends scale the designed window by (scale.h), and where the window goes on a
// work area at a scale (PlaceForm), without a display.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/forms/scale.h"
#include "ui/MUnit.h"

namespace {

TEST(Scale, ALengthIsTheDesignedOneTimesDpiOver96RoundedHalvesAwayFromZero) {
  struct Case {
    int length, dpi, scaled;
  };
  const Case cases[] = {
      {679, 96, 679},  {-11, 96, -11}, {0, 144, 0},      {679, 144, 1019}, {769, 144, 1154}, {-11, 144, -17},
      {-13, 144, -20}, {13, 144, 20},  {679, 192, 1358}, {-11, 192, -22},  {3, 120, 4},      {-3, 120, -4},
      {21, 168, 37},   {1, 144, 2},    {1, 120, 1},      {-1, 144, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.dpi));
    EXPECT_EQ(Scaled(c.length, {c.dpi}), c.scaled);
  }
}

TEST(Scale, AFontsHeightIsRoundedTowardZeroSoThatNoTextGrowsMoreThanItsControl) {
  EXPECT_EQ(ScaledFont(-11, {96}), -11);
  EXPECT_EQ(ScaledFont(-11, {120}), -13);
  EXPECT_EQ(ScaledFont(-11, {144}), -16);
  EXPECT_EQ(ScaledFont(-13, {144}), -19);
  EXPECT_EQ(ScaledFont(-11, {192}), -22);
  EXPECT_EQ(ScaledFont(-13, {192}), -26);
  EXPECT_EQ(ScaledFont(13, {144}), 19);
}

TEST(Scale, AnItemHeightIsRoundedDownSoThatTheDesignedNumberOfItemsFits) {
  EXPECT_EQ(ScaledPitch(13, {96}), 13);
  EXPECT_EQ(ScaledPitch(13, {120}), 16);
  EXPECT_EQ(ScaledPitch(13, {144}), 19);
  EXPECT_EQ(ScaledPitch(13, {168}), 22);
  EXPECT_EQ(ScaledPitch(13, {192}), 26);
  // The channel list holds its eight channels at every scale (109 high, inside a 2-pixel edge).
  for (int dpi = 96; dpi <= 384; dpi += 24)
    EXPECT_LE(8 * ScaledPitch(13, {dpi}), Scaled(109, {dpi}) - 4) << dpi;
}

// Every control of the window, at each scale: its edges within half a pixel of the exact product in
// the form, touching controls still touching, and at 96 exactly the designed rectangle.
TEST(Scale, AControlsEdgesAreScaledInTheFormAndItsPlaceIsWithinItsParent) {
  TMain* form = nullptr;
  Application->CreateForm(form);
  for (int dpi : {96, 120, 144, 168, 192, 240}) {
    SCOPED_TRACE(dpi);
    const double factor = dpi / 96.0;
    std::vector<const TControl*> all;
    const std::function<void(const TWinControl&)> walk = [&](const TWinControl& parent) {
      for (const TControl* child : parent.Controls()) {
        all.push_back(child);
        if (auto* holder = dynamic_cast<const TWinControl*>(child)) walk(*holder);
      }
    };
    walk(*form);
    ASSERT_EQ(all.size(), 24u);
    for (const TControl* control : all) {
      SCOPED_TRACE(control->Name);
      int left = control->Left(), top = control->Top();
      for (const TWinControl* p = control->Parent(); p != form; p = p->Parent()) {
        left += p->Left();
        top += p->Top();
      }
      const TScreenRect in = ScaledInForm(*control, {dpi});
      EXPECT_LE(std::abs(in.left - left * factor), 0.5);
      EXPECT_LE(std::abs(in.top - top * factor), 0.5);
      EXPECT_LE(std::abs(in.left + in.width - (left + control->Width()) * factor), 0.5);
      EXPECT_LE(std::abs(in.top + in.height - (top + control->Height()) * factor), 0.5);
      if (dpi == 96) {
        EXPECT_EQ(in, (TScreenRect{left, top, control->Width(), control->Height()}));
        EXPECT_EQ(ScaledInParent(*control, {dpi}),
                  (TScreenRect{control->Left(), control->Top(), control->Width(), control->Height()}));
      }
      const TScreenRect parent =
          control->Parent() == form ? TScreenRect{0, 0, 0, 0} : ScaledInForm(*control->Parent(), {dpi});
      const TScreenRect own = ScaledInParent(*control, {dpi});
      EXPECT_EQ(own.left, in.left - parent.left);
      EXPECT_EQ(own.top, in.top - parent.top);
      EXPECT_EQ((std::pair{own.width, own.height}), (std::pair{in.width, in.height}));
    }
    // The panels that touch as designed touch at every scale: side by side along the top, and Panel4
    // under Panel1.
    const auto rect = [&](const TControl* control) { return ScaledInForm(*control, {dpi}); };
    const TControl* row[] = {form->Panel1, form->Panel3, form->Panel5, form->Panel2};
    for (int i = 0; i + 1 < 4; ++i) EXPECT_EQ(rect(row[i]).left + rect(row[i]).width, rect(row[i + 1]).left);
    EXPECT_EQ(rect(form->Panel1).top + rect(form->Panel1).height, rect(form->Panel4).top);
  }
  delete form;
}

TEST(Scale, TheDesktopsFactorIsRoundedToQuartersFromOneToFour) {
  struct Case {
    double factor;
    int dpi;
  };
  const Case cases[] = {{1.0, 96},  {100 / 96.0, 96}, {1.1, 96},  {1.2, 120},     {1.25, 120}, {1.5, 144},
                        {1.6, 144}, {1.75, 168},      {2.0, 192}, {2.2, 216},     {0.5, 96},   {0.0, 96},
                        {-2.0, 96}, {9.0, 384},       {NAN, 96},  {INFINITY, 384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    EXPECT_EQ(ScaleOfFactor(c.factor).dpi, c.dpi);
  }
}

TEST(Scale, AFactorWrittenByAPersonIsANumberFromOneToFour) {
  EXPECT_EQ(ParseScale("1"), (TScale{96}));
  EXPECT_EQ(ParseScale("1.5"), (TScale{144}));
  EXPECT_EQ(ParseScale("2"), (TScale{192}));
  EXPECT_EQ(ParseScale("1.3"), (TScale{120}));
  EXPECT_EQ(ParseScale("4"), (TScale{384}));
  for (const char* refused :
       {"", "0", "0.5", "4.5", "-2", "1,5", "1.5x", " 2", "150%", "abc", "nan", "inf", "1e9"})
    EXPECT_EQ(ParseScale(refused), std::nullopt) << refused;
}

// The window at 150 % and 200 % on common laptop screens: the client area is the designed one scaled,
// the log gives up (designed pixels) what the screen lacks, and the window lies inside.
TEST(Scale, OnAWorkAreaTooLowForTheScaledWindowTheLogGivesUpWhatIsMissing) {
  struct Case {
    const char* screen;
    int dpi;
    TScreenRect work;
    TFrameSize frame;
    TScreenRect client;
    int logHeight;  // designed pixels
  };
  const Case cases[] = {
      {"1920x1200 at 150 %, framed: fits",
       144,
       {0, 0, 1920, 1200},
       {3, 31, 3, 3},
       {450, 37, 1019, 1154},
       633},
      {"1920x1080 at 150 %, task bar below",
       144,
       {0, 0, 1920, 1040},
       {3, 31, 3, 3},
       {450, 31, 1019, 1005},
       534},
      {"1920x1080 at 150 %, no frame", 144, {0, 0, 1920, 1080}, {0, 0, 0, 0}, {450, 0, 1019, 1080}, 584},
      {"2560x1600 at 200 %, framed: fits",
       192,
       {0, 0, 2560, 1600},
       {3, 40, 3, 3},
       {601, 49, 1358, 1538},
       633},
      {"2560x1440 at 200 %, task bar below",
       192,
       {0, 0, 2560, 1400},
       {3, 40, 3, 3},
       {601, 40, 1358, 1356},
       542},
      {"1366x768 at 125 %", 120, {0, 0, 1366, 728}, {3, 26, 3, 3}, {258, 26, 849, 699}, 423},
      {"a screen far too low keeps a few lines",
       192,
       {0, 0, 1600, 300},
       {0, 0, 0, 0},
       {121, 0, 1358, 472},
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    TMain* form = nullptr;
    Application->CreateForm(form);
    const TScreenRect client = PlaceForm(*form, c.work, c.frame, {c.dpi});
    EXPECT_EQ(client, c.client);
    EXPECT_EQ(form->Memo1->Height(), c.logHeight);
    EXPECT_EQ(Scaled(form->ClientHeight, {c.dpi}), c.client.height);
    EXPECT_EQ(ScaledInForm(*form->Memo1, {c.dpi}).top + ScaledInForm(*form->Memo1, {c.dpi}).height,
              c.client.height)
        << "the log reaches the client area's bottom";
    if (c.logHeight > 100) {
      EXPECT_LE(c.frame.top + c.client.height + c.frame.bottom, c.work.height);
    }
    EXPECT_EQ(form->ClientWidth, 679);
    EXPECT_EQ(form->Panel2->Height(), 132);
    delete form;
  }
}

}  // namespace
