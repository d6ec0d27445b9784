// A native window's pixels read back from the screen under Wine, for the tests that hold what a control
// draws against a reference.
//
//   Pixels  a window's pixels, its edge included, or those of a rectangle of it (window coordinates),
//           once everything due is drawn (0x00RRGGBB, row by row); the loop is run with `form`'s
//           dialog manager, as the tests' loop runs it (message_loop.h)
//   Paper   the window colour as a pixel
//   Ink     how many pixels are not the window colour: the ink drawn there
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "message_loop.h"
#include "platform/windows_api.h"

namespace winpixels {

inline std::vector<unsigned> Pixels(HWND window, const RECT* within = nullptr, HWND form = nullptr) {
  RedrawWindow(GetAncestor(window, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(form);
  HideCaret(nullptr);  // the blinking caret, wherever it is, is not part of the picture
  RECT frame;
  GetWindowRect(window, &frame);
  RECT area{0, 0, frame.right - frame.left, frame.bottom - frame.top};
  if (within != nullptr) area = *within;
  const int w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0) {
    ADD_FAILURE() << "an empty area: " << area.left << "," << area.top << " to " << area.right << ","
                  << area.bottom;
    ShowCaret(nullptr);
    return {};
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetWindowDC(window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, area.left, area.top, SRCCOPY);
  GdiFlush();
  std::vector<unsigned> pixels(static_cast<const unsigned*>(bits),
                               static_cast<const unsigned*>(bits) + w * h);
  for (unsigned& p : pixels) p &= 0xFFFFFF;
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  ShowCaret(nullptr);
  return pixels;
}

inline unsigned Paper() {
  const COLORREF paper = GetSysColor(COLOR_WINDOW);
  return (GetRValue(paper) << 16) | (GetGValue(paper) << 8) | GetBValue(paper);
}

inline int Ink(const std::vector<unsigned>& pixels) {
  int ink = 0;
  for (unsigned p : pixels) ink += p != Paper();
  return ink;
}

}  // namespace winpixels
