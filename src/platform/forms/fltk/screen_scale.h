// The scale the FLTK window is shown at (scale.h): FLTK 1.3 draws in the screen's pixels and scales
// nothing itself, so the backend scales the designed layout by the factor the desktop asks for.
//
// The factor is, first that which applies:
//   ZANBREL_SCALE   the environment's, a number from 1 to 4 ("1.5"); one that is not is said on standard
//                   error and left aside
//   Xft.dpi         the X resource desktops set for their scaling (in the RESOURCE_MANAGER property,
//                   read as Xlib reads resources), over 96
//   the screen      its pixels over its size in inches, over 96 (X servers without a desktop's setting
//                   report about 96, Xvfb 100)
// rounded to quarters, from 1 to 4 (ScaleOfFactor), read once, when the display is first opened.
//
//   ScreenScale   the scale of this process's windows (opens the display)
//   ScaleOfScreen the same rule on values given: what ScreenScale reads, for the tests
#pragma once

#include <optional>

#include "platform/forms/scale.h"

namespace fltkforms {

TScale ScreenScale();
TScale ScaleOfScreen(const char* asked, const char* xftDpi, std::optional<double> screenDpi);

}  // namespace fltkforms
