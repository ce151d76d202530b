/*
 * Makes small float RGBA pictures whose values are known at each pixel, and flattens a picture's
 * rows into one array for comparison.
 */
#include "tests/render/support/TestPictures.h"

#include <algorithm>
#include <cmath>

namespace render_test {

ofxhost::Image rampPicture(const OfxRectI& bounds, int rowPadding) {
  ofxhost::Image image(bounds, 16, rowPadding);
  const int w = image.width(), h = image.height();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // pixel() takes absolute coordinates, so the loop's offsets are moved by the bounds' corner.
      float* p = image.pixel(bounds.x1 + x, bounds.y1 + y);
      // Values are sampled at pixel centres; with w = 4, x = 0 gives r = 0.125 and alpha = 0.25 +
      // 0.75 × 0.125 ≈ 0.34.
      const float r = (x + 0.5f) / w, g = (y + 0.5f) / h;
      p[0] = r;
      p[1] = g;
      p[2] = 0.5f * (r + g);
      p[3] = 0.25f + 0.75f * r;
    }
  }
  return image;
}

ofxhost::Image discMatte(const OfxRectI& bounds, double cx, double cy, double radius) {
  ofxhost::Image image(bounds);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The distance is measured from the pixel centre, relative to the bounds' corner.
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // A pixel centre lying exactly on the radius gets alpha 0.5, one half a pixel inside gets 1,
      // and one half a pixel outside gets 0.
      const float a = static_cast<float>(std::min(1.0, std::max(0.0, radius - d + 0.5)));
      float* p = image.pixel(bounds.x1 + x, bounds.y1 + y);
      p[0] = p[1] = p[2] = 1.0f;
      p[3] = a;
    }
  }
  return image;
}

ofxhost::Image flatPicture(const OfxRectI& bounds, float r, float g, float b, float a) {
  return ofxhost::Image::filled(bounds, r, g, b, a);
}

std::vector<float> pixelsOf(const ofxhost::Image& picture) {
  std::vector<float> pixels;
  for (int y = picture.bounds().y1; y < picture.bounds().y2; ++y) {
    const float* row = picture.pixel(picture.bounds().x1, y);
    // Copies 4 floats per pixel of each row, skipping any row padding, starting with row y1.
    pixels.insert(pixels.end(), row, row + 4 * picture.width());
  }
  return pixels;
}

}  // namespace render_test
