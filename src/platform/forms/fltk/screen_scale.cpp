#include "platform/forms/fltk/screen_scale.h"

#include <FL/Fl.H>
#include <errno.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Xlib's headers (through FLTK's) define None, Status and the like as macros: they come last.
#include <FL/x.H>

namespace fltkforms {
namespace {

std::optional<double> Number(const char* text) {
  if (text == nullptr) return std::nullopt;
  double value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, failure] = std::from_chars(text, end, value);
  if (failure != std::errc{} || stop != end || !(value > 0)) return std::nullopt;
  return value;
}

}  // namespace

TScale ScaleOfScreen(const char* asked, const char* xftDpi, std::optional<double> screenDpi) {
  if (asked != nullptr && *asked != '\0') {
    if (const std::optional<TScale> scale = ParseScale(asked)) return *scale;
    std::fprintf(stderr, "%s: ZANBREL_SCALE=%s is not a scale from 1 to 4; the screen's is used\n",
                 program_invocation_short_name, asked);
  }
  if (const std::optional<double> dpi = Number(xftDpi)) return ScaleOfFactor(*dpi / kDesignedDpi);
  if (screenDpi && *screenDpi > 0) return ScaleOfFactor(*screenDpi / kDesignedDpi);
  return {};
}

TScale ScreenScale() {
  static const TScale scale = [] {
    fl_open_display();
    std::optional<double> screenDpi;
    const int millimetres = DisplayWidthMM(fl_display, fl_screen);
    if (millimetres > 0) screenDpi = DisplayWidth(fl_display, fl_screen) * 25.4 / millimetres;
    return ScaleOfScreen(std::getenv("ZANBREL_SCALE"), XGetDefault(fl_display, "Xft", "dpi"), screenDpi);
  }();
  return scale;
}

}  // namespace fltkforms
