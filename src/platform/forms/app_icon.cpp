#include "platform/forms/app_icon.h"

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
  float r, g, b;
};

// The picture on a unit square, x to the right and y down: the colour at a point, or none.
bool Inside(float x, float y, float left, float top, float right, float bottom, float radius) {
  if (x < left || x > right || y < top || y > bottom) return false;
  const float cx = std::clamp(x, left + radius, right - radius);
  const float cy = std::clamp(y, top + radius, bottom - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool InCircle(float x, float y, float cx, float cy, float radius) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool Paint(float x, float y, Colour& out) {
  // Painted back to front: the last shape that covers the point wins.
  bool covered = false;
  auto put = [&](bool inside, Colour colour) {
    if (inside) {
      out = colour;
      covered = true;
    }
  };
  // The banknote, its lower edge hidden in the slot.
  put(Inside(x, y, 0.20f, 0.04f, 0.80f, 0.60f, 0.04f), {0.16f, 0.45f, 0.20f});
  put(Inside(x, y, 0.24f, 0.08f, 0.76f, 0.60f, 0.02f), {0.40f, 0.70f, 0.35f});
  put(InCircle(x, y, 0.50f, 0.30f, 0.13f), {0.16f, 0.45f, 0.20f});
  put(InCircle(x, y, 0.50f, 0.30f, 0.09f), {0.78f, 0.90f, 0.66f});
  put(Inside(x, y, 0.29f, 0.12f, 0.35f, 0.18f, 0.0f), {0.16f, 0.45f, 0.20f});
  put(Inside(x, y, 0.65f, 0.42f, 0.71f, 0.48f, 0.0f), {0.16f, 0.45f, 0.20f});
  // The validator: body, top face, slot, lamp.
  put(Inside(x, y, 0.04f, 0.50f, 0.96f, 0.96f, 0.10f), {0.15f, 0.20f, 0.25f});
  put(Inside(x, y, 0.08f, 0.54f, 0.92f, 0.70f, 0.06f), {0.33f, 0.40f, 0.47f});
  put(Inside(x, y, 0.14f, 0.58f, 0.86f, 0.65f, 0.02f), {0.02f, 0.02f, 0.03f});
  put(Inside(x, y, 0.14f, 0.78f, 0.62f, 0.84f, 0.02f), {0.33f, 0.40f, 0.47f});
  put(InCircle(x, y, 0.80f, 0.81f, 0.065f), {0.45f, 1.00f, 0.45f});
  return covered;
}

}  // namespace

std::vector<std::uint8_t> DrawAppIcon(int size) {
  constexpr int kSamples = 4;  // per axis: 16 samples smooth the edges
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float x = (px + (sx + 0.5f) / kSamples) / size;
          const float y = (py + (sy + 0.5f) / kSamples) / size;
          Colour c{};
          if (Paint(x, y, c)) {
            r += c.r;
            g += c.g;
            b += c.b;
            a += 1;
          }
        }
      }
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(py) * size + px) * 4];
      const auto level = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
      };
      p[0] = a > 0 ? level(r / a) : 0;
      p[1] = a > 0 ? level(g / a) : 0;
      p[2] = a > 0 ? level(b / a) : 0;
      p[3] = level(a / (kSamples * kSamples));
    }
  }
  return pixels;
}
