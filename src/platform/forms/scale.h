// The window at a screen's density: the form toolkit's model keeps the pixels of a 96-DPI screen (every
// position, size and font height as the window was designed), and each backend shows them at the density
// of the screen it draws on, by this one rule, so that both platforms show the same window at a scale.
//
// A scale is a density in dots per inch; 96 is the designed one (100 %), 144 is 150 %, 192 is 200 %. A
// length at a scale is length × dpi / 96, rounded to the nearest pixel, halves away from zero (as the
// platform's MulDiv rounds). At 96 every length is what it was, so a window at 96 DPI is the designed
// one pixel for pixel. Two kinds of length round down instead, where a pixel more would overflow what
// holds them: a list's item height and a font's height (negative when it counts the character alone).
//
// A control's rectangle is scaled by its edges in the form's client area, not by its own position and
// size: controls that touch still touch, a child's edge that lies on its parent's still does, and no edge
// lies more than half a pixel from where the exact product puts it. Its place in its parent is those
// edges less the parent's scaled corner (what a child window is given on Win32; FLTK places every widget
// in its window's coordinates).
//
//   TScale          a density: dpi, 96 unless the screen is denser (forms.h, where PlaceForm takes it)
//   Scaled          a length (a position, a size, an inset) at a scale
//   ScaledPitch     a length repeated in a row (a list's item height) at a scale: rounded down instead,
//                   so that as many fit in the scaled control as in the designed one
//   ScaledFont      a font's height at a scale: rounded toward zero, so that a text grows no more than
//                   the control around it (a caption that fits its control at 96 DPI still does)
//   ScaledInForm    a control's rectangle in its form's client area at a scale
//   ScaledInParent  the same rectangle in its parent's client area
//   ScaleOfFactor   a scale from a desktop's factor (1.5 for 144 DPI), rounded to quarters, from 1 to 4
//   ParseScale      a factor written by a person ("1.5", "2"): none when it is no number from 1 to 4
#pragma once

#include <optional>
#include <string_view>

#include "platform/forms/forms.h"

inline constexpr double kLeastFactor = 1.0, kGreatestFactor = 4.0;

constexpr int Scaled(int length, TScale scale) {
  const long long product = static_cast<long long>(length < 0 ? -length : length) * scale.dpi;
  const int magnitude = static_cast<int>((product + kDesignedDpi / 2) / kDesignedDpi);
  return length < 0 ? -magnitude : magnitude;
}

constexpr int ScaledPitch(int length, TScale scale) {
  return static_cast<int>(static_cast<long long>(length) * scale.dpi / kDesignedDpi);
}

constexpr int ScaledFont(int height, TScale scale) {
  return static_cast<int>(static_cast<long long>(height) * scale.dpi / kDesignedDpi);  // toward zero
}

TScreenRect ScaledInForm(const TControl& control, TScale scale);
TScreenRect ScaledInParent(const TControl& control, TScale scale);

TScale ScaleOfFactor(double factor);
std::optional<TScale> ParseScale(std::string_view text);
