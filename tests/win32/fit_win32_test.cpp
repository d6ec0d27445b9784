// The tool's window in a Wine virtual desktop too low for it (1024x700), in one that holds it
// (1280x1024), and in a 1920x1080 laptop's at 150 % (144 DPI), too low for the window at that scale: the
// same suite in each (on-desktop), expecting what its screen calls for.
#include <gtest/gtest.h>

#include <string>

#include "message_loop.h"
#include "platform/forms/backend.h"
#include "platform/forms/scale.h"
#include "platform/forms/win32/win32_backend.h"
#include "ui/MUnit.h"
#include "wine_ports.h"

namespace {

int Height(const RECT& r) { return r.bottom - r.top; }

TEST(FitWin32, TheWindowLiesWholeInTheWorkAreaAndOnlyTheLogIsShorter) {
  const std::string desktop = Environment("ZANBREL_WINE_DESKTOP");
  ASSERT_FALSE(desktop.empty()) << "run through on-desktop";
  ASSERT_EQ(
      std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN)),
      desktop);
  const bool tooLow = desktop == "1024x700" || desktop == "1920x1080";
  const TScale scale{std::stoi(Environment("ZANBREL_WINE_DPI"))};

  Application->SetTitleFromProgram("zanbrel.exe");
  Application->SetBackend(&PlatformBackend());
  Application->CreateForm(Main);
  PlatformBackend().Show(*Main);
  Pump();
  HWND window = win32forms::NativeOf(*Main);
  ASSERT_NE(window, nullptr);
  RECT work, frame, client, log, panel;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(window, &frame);
  GetClientRect(window, &client);
  GetWindowRect(win32forms::NativeOf(*Main->Memo1), &log);
  GetWindowRect(win32forms::NativeOf(*Main->Panel2), &panel);
  const int frameHeight = Height(frame) - client.bottom;  // the caption and the borders
  EXPECT_EQ(GetDpiForWindow(window), static_cast<UINT>(scale.dpi));

  EXPECT_EQ(client.right, Scaled(679, scale));
  if (tooLow) {
    // The frame from the work area's top to its bottom (at a scale, a pixel short at most: the log gives
    // up whole designed pixels); the log gives up what the window lacked.
    EXPECT_EQ(frame.top, work.top);
    EXPECT_LE(frame.bottom, work.bottom);
    EXPECT_GE(frame.bottom, work.bottom - (scale.dpi == 96 ? 0 : 1));
    EXPECT_LE(client.bottom, Height(work) - frameHeight);
    EXPECT_GE(client.bottom, Height(work) - frameHeight - (scale.dpi == 96 ? 0 : 1));
    EXPECT_LT(client.bottom, Scaled(769, scale));
  } else {
    EXPECT_EQ(client.bottom, 769);
    EXPECT_LE(std::abs((frame.top - work.top) - (work.bottom - frame.bottom)), 1);
  }
  EXPECT_EQ(Height(log), client.bottom - Scaled(136, scale));
  EXPECT_EQ(Height(panel), Scaled(132, scale));
  EXPECT_GE(frame.left, work.left);
  EXPECT_LE(frame.right, work.right);

  delete Main;
  Main = nullptr;
  Application->SetBackend(nullptr);
}

}  // namespace
