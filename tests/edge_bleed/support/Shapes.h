#pragma once
// A matte of the shapes whose fill goes wrong most easily, as a signed distance in pixels
// (negative inside), scaled to the frame: a disc, a thin bar (4 pixels thick at any size), a
// rectangle with a notch cut into it (concave corners) and a small island (a disc of radius
// 4). The matte is anti-aliased over one pixel with its threshold edge (0.5) where the distance
// is 0.

#include <algorithm>
#include <cmath>

#include "tests/edge_bleed/support/KernelRig.h"

namespace kernel_rig {

// Signed distance from (px, py) to the axis-aligned box [x0, x1] x [y0, y1].
inline float boxDistance(float px, float py, float x0, float y0, float x1, float y1) {
  const float dx = std::max(x0 - px, px - x1);
  const float dy = std::max(y0 - py, py - y1);
  const float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
  return outside + std::min(std::max(dx, dy), 0.0f);
}

// The shapes' signed distance at the point (px, py) in pixels (pixel x's centre at x + 0.5).
inline float shapesDistance(float px, float py, int width, int height) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float disc = std::hypot(px - 0.22f * w, py - 0.45f * h) - 0.17f * h;
  const float bar = boxDistance(px, py, 0.47f * w, 0.17f * h - 2.0f, 0.92f * w, 0.17f * h + 2.0f);
  const float block = boxDistance(px, py, 0.53f * w, 0.5f * h, 0.88f * w, 0.88f * h);
  const float notch = boxDistance(px, py, 0.65f * w, 0.45f * h, 0.74f * w, 0.7f * h);
  const float notched = std::max(block, -notch);
  const float island = std::hypot(px - 0.12f * w, py - 0.84f * h) - 4.0f;
  return std::min(std::min(disc, bar), std::min(notched, island));
}

inline float shapesDistanceAtPixel(int x, int y, int width, int height) {
  return shapesDistance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, width, height);
}

// The anti-aliased matte of a signed distance: 1 inside, 0 outside, 0.5 on the edge.
inline float coverage(float distance) { return std::min(1.0f, std::max(0.0f, 0.5f - distance)); }

// The shapes' matte in the alpha of an image with a gradient colour.
inline Image shapesMatte(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.at(x, y) = make_float4((x + 0.5f) / width, (y + 0.5f) / height, 0.25f,
                                   coverage(shapesDistanceAtPixel(x, y, width, height)));
    }
  }
  return image;
}

}  // namespace kernel_rig
