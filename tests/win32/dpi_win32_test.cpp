// The tool's window with the system's DPI at 96, 144 and 192 (100 %, 150 %, 200 %; on-dpi sets Wine's
// LogPixels in a copy of the prefix, on a screen large enough): the same suite at each, reading the
// native windows back with the system's calls against the window as designed (designed_window.h) times
// DPI / 96, and keeping a picture of the window at each scale in the build folder's artefacts. Then the
// window is told it moved to a monitor of another DPI (WM_DPICHANGED) and is read back at that one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "closed_port_list.h"
#include "designed_window.h"
#include "message_loop.h"
#include "platform/forms/backend.h"
#include "platform/forms/win32/win32_backend.h"
#include "platform/text/utf16.h"
#include "ui/MUnit.h"
#include "window_pixels.h"
#include "wine_ports.h"

namespace {

using win32forms::NativeOf;

TControl* Named(const TForm& form, std::string_view name) {
  for (TComponent* component : form.Components())
    if (component->Name == name) return dynamic_cast<TControl*>(component);
  return nullptr;
}

// A child window's rectangle in the form's client area.
RECT InForm(HWND child, HWND form) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

LOGFONTW FontOf(HWND window) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

// The width of a window's caption in its font, as the system measures it (an '&' marks the accelerator).
int CaptionWidth(HWND window, bool accel) {
  wchar_t text[256] = L"";
  GetWindowTextW(window, text, 256);
  HDC dc = GetDC(window);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  RECT extent{0, 0, 0, 0};
  DrawTextW(dc, text, -1, &extent, DT_CALCRECT | DT_SINGLELINE | (accel ? 0u : DT_NOPREFIX));
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return extent.right - extent.left;
}

// The width of a window's caption in the window's font as designed, at 96 DPI.
int DesignedCaptionWidth(HWND window) {
  wchar_t text[256] = L"";
  GetWindowTextW(window, text, 256);
  HFONT designedFont = CreateFontW(-designed::kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  HDC dc = GetDC(window);
  HGDIOBJ previous = SelectObject(dc, designedFont);
  RECT extent{0, 0, 0, 0};
  DrawTextW(dc, text, -1, &extent, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  DeleteObject(designedFont);
  return extent.right - extent.left;
}

// Within a pixel of the exact product.
void ExpectNear(LONG shown, double designed, double factor, const char* what) {
  EXPECT_LE(std::abs(shown - designed * factor), 1.0) << what << ": " << shown << " for " << designed;
}

// The controls at `dpi`: every control's rectangle, fonts and item heights, and every caption within its
// control.
void ExpectDesignedAt(int dpi) {
  SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
  const double f = dpi / 96.0;
  HWND form = NativeOf(*Main);
  for (const designed::Control& c : designed::kControls) {
    SCOPED_TRACE(std::string(c.name));
    const TControl* control = Named(*Main, c.name);
    ASSERT_NE(control, nullptr);
    HWND window = NativeOf(*control);
    ASSERT_NE(window, nullptr);
    const designed::Rect at = designed::InForm(c.name);
    const RECT shown = InForm(window, form);
    ExpectNear(shown.left, at.left, f, "left");
    ExpectNear(shown.top, at.top, f, "top");
    const LONG width = shown.right - shown.left;
    ExpectNear(shown.bottom, at.top + at.height, f, "bottom");
    if (c.kind != designed::Control::Label) ExpectNear(shown.right, at.left + at.width, f, "right");
    if (c.kind == designed::Control::Panel) continue;
    const LONG height = c.kind == designed::Control::Memo ? designed::kLogFontHeight : designed::kFontHeight;
    EXPECT_EQ(FontOf(window).lfHeight, -static_cast<LONG>(height * f))
        << "the font's height at the scale, rounded down";
    switch (c.kind) {
      case designed::Control::Label:
        EXPECT_EQ(width, CaptionWidth(window, true)) << "as wide as its caption";
        // The caption ends before the next control; where Wine's Tahoma already reaches it at 96 DPI ("Порт
        // подключения:", 2 pixels into the port list), it reaches no further in proportion.
        EXPECT_LE(shown.right,
                  (at.left - c.left + std::max(c.reach, c.left + DesignedCaptionWidth(window))) * f + 1)
            << "the caption ends before the next control";
        break;
      case designed::Control::Button: {
        RECT inside;
        GetClientRect(window, &inside);
        EXPECT_LE(CaptionWidth(window, true) + 2 * GetSystemMetrics(SM_CXEDGE), inside.right)
            << "the caption fits";
        break;
      }
      case designed::Control::Group:
        EXPECT_LE(CaptionWidth(window, true) + std::lround(8 * f), width) << "the caption fits on the frame";
        break;
      case designed::Control::Combo: {
        COMBOBOXINFO parts{};
        parts.cbSize = sizeof parts;
        ASSERT_TRUE(GetComboBoxInfo(window, &parts));
        HDC dc = GetDC(window);
        HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
        SIZE item{0, 0};
        GetTextExtentPoint32W(dc, L"COM1", 4, &item);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, previous);
        ReleaseDC(window, dc);
        EXPECT_LE(item.cx, parts.rcItem.right - parts.rcItem.left) << "the item fits beside the button";
        EXPECT_LE(metrics.tmHeight, parts.rcItem.bottom - parts.rcItem.top);
        break;
      }
      case designed::Control::List: {
        const LRESULT item = SendMessageW(window, LB_GETITEMHEIGHT, 0, 0);
        EXPECT_EQ(item, static_cast<LRESULT>(designed::kItemHeight * f)) << "whole pixels, rounded down";
        RECT inside;
        GetClientRect(window, &inside);
        EXPECT_LE(8 * item, inside.bottom) << "the eight channels fit";
        break;
      }
      case designed::Control::Memo:
      case designed::Control::Panel: break;
    }
  }
}

// The picture of the window, from the screen, kept as a BMP (on-dpi keeps it as PNG).
void KeepPicture(HWND form, const std::string& name) {
  const std::string folder = Environment("ZANBREL_ARTEFACTS");
  ASSERT_FALSE(folder.empty()) << "ZANBREL_ARTEFACTS names the folder the pictures are kept in";
  CreateDirectoryW(text::Utf8ToUtf16("Z:" + folder).c_str(), nullptr);
  RECT r;
  GetWindowRect(form, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(picture, nullptr);
  HGDIOBJ previous = SelectObject(copy, picture);
  EXPECT_TRUE(BitBlt(copy, 0, 0, w, h, screen, r.left, r.top, SRCCOPY));
  GdiFlush();
  const DWORD row = (static_cast<DWORD>(w) * 3 + 3) & ~3u, size = row * static_cast<DWORD>(h);
  BITMAPFILEHEADER file{0x4D42,
                        static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
                        static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))};
  const std::string path = "Z:" + folder + "/" + name + ".bmp";
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr) << path;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
  std::fwrite(bits, 1, size, out);
  EXPECT_EQ(std::fclose(out), 0);
  SelectObject(copy, previous);
  DeleteObject(picture);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
}

TEST(DpiWin32, TheWindowIsTheDesignedOneTimesTheDpiAndLaysItselfOutAnewOnAnotherMonitors) {
  const std::string asked = Environment("ZANBREL_WINE_DPI");
  ASSERT_FALSE(asked.empty()) << "run through on-dpi";
  const int dpi = std::stoi(asked);
  Application->SetTitleFromProgram("zanbrel.exe");
  Application->SetBackend(&PlatformBackend());
  Application->CreateForm(Main);
  PlatformBackend().Show(*Main);
  // The versions as long as a device gives them (41 characters of its software version).
  Main->Label4->SetCaption("B102");
  Main->Label5->SetCaption("ZNB-8(RUB)-SIM V1.23 ID003 2024-01-15 ABCD");
  Pump();
  HWND form = NativeOf(*Main);
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(GetDpiForWindow(form), static_cast<UINT>(dpi)) << "the system's DPI is the window's";

  RECT client;
  GetClientRect(form, &client);
  ExpectNear(client.right, designed::kClientWidth, dpi / 96.0, "the client area's width");
  ExpectNear(client.bottom, designed::kClientHeight, dpi / 96.0, "the client area's height");
  ExpectDesignedAt(dpi);
  // The whole window, its frame with it, on the work area.
  RECT work, outer;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(form, &outer);
  EXPECT_GE(outer.left, work.left);
  EXPECT_GE(outer.top, work.top);
  EXPECT_LE(outer.right, work.right);
  EXPECT_LE(outer.bottom, work.bottom);
  PumpFor(300, form);
  KeepPicture(form, "zanbrel-win32-" + std::to_string(dpi) + "dpi");

  // Moved to a monitor of another DPI, as the system does it: it asks the window its size at the new DPI
  // (the frame is not in proportion: it answers the scaled client area in the frame the system draws at
  // that DPI) and suggests a rectangle of that size. Wine 8 draws the frame at the system's DPI whatever
  // the window's, so the client area it leaves is not read back here; the controls are.
  const int other = dpi == 96 ? 144 : 96;
  SIZE size{MulDiv(outer.right - outer.left, other, dpi), MulDiv(outer.bottom - outer.top, other, dpi)};
  ASSERT_TRUE(SendMessageW(form, WM_GETDPISCALEDSIZE, other, reinterpret_cast<LPARAM>(&size)));
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(form, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(form, GWL_EXSTYLE)), other);
  ExpectNear(size.cx - (frame.right - frame.left), designed::kClientWidth, other / 96.0,
             "the width it asks for");
  ExpectNear(size.cy - (frame.bottom - frame.top), designed::kClientHeight, other / 96.0,
             "the height it asks for");
  RECT suggested{outer.left, outer.top, outer.left + size.cx, outer.top + size.cy};
  SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(other, other), reinterpret_cast<LPARAM>(&suggested));
  Pump(form);
  RECT moved;
  GetWindowRect(form, &moved);
  EXPECT_EQ(moved.left, suggested.left);
  EXPECT_EQ(moved.top, suggested.top);
  EXPECT_EQ(moved.right - moved.left, suggested.right - suggested.left);
  EXPECT_EQ(moved.bottom - moved.top, suggested.bottom - suggested.top);
  ExpectDesignedAt(other);

  delete Main;
  Main = nullptr;
  Application->SetBackend(nullptr);
}

// The closed port list read back from the screen at the system's DPI (closed_port_list.h): a network
// port's name is drawn as the box draws its host and port chosen as a name of their own, and a listed
// serial port's as its name given without a note; each whole, with paper after it in the selection field.
TEST(DpiWin32, TheClosedPortListShowsANetworkPortsHostAndPortAndASerialPortsName) {
  Application->SetTitleFromProgram("zanbrel.exe");
  Application->SetBackend(&PlatformBackend());
  Application->CreateForm(Main);
  PlatformBackend().Show(*Main);
  HWND form = NativeOf(*Main);
  HWND combo = NativeOf(*Main->ComboBox1);
  SetFocus(NativeOf(*Main->ConButton));  // the field shows its choice without the focus's frame
  Pump(form);
  // The selection field, in the combo box's window coordinates.
  COMBOBOXINFO parts{};
  parts.cbSize = sizeof parts;
  ASSERT_TRUE(GetComboBoxInfo(combo, &parts));
  RECT outer;
  GetWindowRect(combo, &outer);
  RECT field = parts.rcItem;
  MapWindowPoints(combo, nullptr, reinterpret_cast<POINT*>(&field), 2);
  OffsetRect(&field, -outer.left, -outer.top);
  const int width = field.right - field.left, height = field.bottom - field.top;
  const auto shown = [&](const std::string& port, const std::string& note) {
    std::vector<comm::SerialPort> listed;
    if (!note.empty()) listed.push_back({port, port, note});
    Main->ListPorts = [listed] { return listed; };
    Main->ChoosePort(port);
    Pump(form);
    return winpixels::Pixels(combo, &field, form);
  };
  for (const closedlist::Case& c : closedlist::kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<unsigned> chosen = shown(c.chosen, c.note);
    EXPECT_EQ(Main->ComboBox1->Text(), c.chosen) << "the item is the whole name";
    const std::vector<unsigned> drawnAs = shown(c.drawnAs, "");
    ASSERT_EQ(chosen.size(), static_cast<std::size_t>(width * height));
    EXPECT_GT(winpixels::Ink(chosen), 0) << "nothing drawn";
    EXPECT_TRUE(chosen == drawnAs) << c.chosen << " is not drawn as " << c.drawnAs;
    // Columns of paper from the field's right edge to the text's last ink: none when it was cut there.
    int paper = 0;
    for (int x = width - 1; x >= 0; --x, ++paper) {
      bool inked = false;
      for (int y = 0; y < height; ++y)
        inked = inked || chosen[static_cast<std::size_t>(y * width + x)] != winpixels::Paper();
      if (inked) break;
    }
    EXPECT_GE(paper, 2) << c.chosen << ": its text is cut at the field's edge";
  }
  delete Main;
  Main = nullptr;
  Application->SetBackend(nullptr);
}

}  // namespace
