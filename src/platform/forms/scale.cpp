#include "platform/forms/scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// A control's designed rectangle in its form's client area: its position plus those of the parents
// between it and the form (a form's own position is on the screen, not in its client area).
TScreenRect InForm(const TControl& control) {
  TScreenRect at{control.Left(), control.Top(), control.Width(), control.Height()};
  for (const TWinControl* parent = control.Parent(); parent != nullptr && parent->Parent() != nullptr;
       parent = parent->Parent()) {
    at.left += parent->Left();
    at.top += parent->Top();
  }
  return at;
}

}  // namespace

TScreenRect ScaledInForm(const TControl& control, TScale scale) {
  const TScreenRect at = InForm(control);
  const int left = Scaled(at.left, scale), top = Scaled(at.top, scale);
  return {left, top, Scaled(at.left + at.width, scale) - left, Scaled(at.top + at.height, scale) - top};
}

TScreenRect ScaledInParent(const TControl& control, TScale scale) {
  TScreenRect place = ScaledInForm(control, scale);
  const TWinControl* parent = control.Parent();
  if (parent != nullptr && parent->Parent() != nullptr) {
    const TScreenRect corner = ScaledInForm(*parent, scale);
    place.left -= corner.left;
    place.top -= corner.top;
  }
  return place;
}

TScale ScaleOfFactor(double factor) {
  if (!(factor >= kLeastFactor)) return {};  // also NaN
  const double quarters = std::round(std::min(factor, kGreatestFactor) * 4);
  return {static_cast<int>(quarters) * kDesignedDpi / 4};
}

std::optional<TScale> ParseScale(std::string_view text) {
  double factor = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), factor);
  if (failure != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (!(factor >= kLeastFactor && factor <= kGreatestFactor)) return std::nullopt;
  return ScaleOfFactor(factor);
}
