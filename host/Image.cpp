/*
 * Pictures whose pixels live in one block of zeroed memory. The constructor checks the bounds,
 * pixel size and padding and works out the row pitch and total size in 64 bits before allocating.
 * A copy gets its own block and copies the bytes, and copy assignment builds a copy and then moves
 * it in. Pixel access works only for 16-byte pixels (float RGBA), and fill relies on it. The two
 * free functions map OpenFX depth and component strings to sizes.
 */
#include "host/Image.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "host/HostError.h"
#include "ofxImageEffect.h"

namespace ofxhost {

int bytesPerComponent(const std::string &depth) {
  if (depth == kOfxBitDepthByte) return 1;
  // Half is stored in 2 bytes, the same as short.
  if (depth == kOfxBitDepthShort || depth == kOfxBitDepthHalf) return 2;
  if (depth == kOfxBitDepthFloat) return 4;
  return 0;
}

int componentCount(const std::string &components) {
  if (components == kOfxImageComponentRGBA) return 4;
  if (components == kOfxImageComponentRGB) return 3;
  if (components == kOfxImageComponentAlpha) return 1;
  return 0;
}

Image::Image(OfxRectI bounds, int bytesPerPixel, int rowPadding) : bounds_(bounds), bytesPerPixel_(bytesPerPixel) {
  if (bounds.x2 < bounds.x1 || bounds.y2 < bounds.y1) throw HostError("image bounds are inverted");
  if (bytesPerPixel <= 0) throw HostError("image pixel size must be positive");
  if (rowPadding < 0 || rowPadding % 4 != 0) throw HostError("row padding must be a non-negative multiple of 4");
  // Sizes in 64 bits: the width and height must be ints, the row pitch too, and the picture's
  // bytes a size_t.
  const long long width64 = static_cast<long long>(bounds.x2) - bounds.x1;
  const long long height64 = static_cast<long long>(bounds.y2) - bounds.y1;
  if (width64 > INT_MAX || height64 > INT_MAX) throw HostError("image bounds are wider than an int");
  // Rows stay 4-byte aligned so float pixels are never misaligned.
  const long long rowBytes = (width64 * bytesPerPixel + 3) / 4 * 4 + rowPadding;
  // The pitch rounds the packed row up to a multiple of 4 bytes before the padding is added: width
  // 3 at 1 byte per pixel with padding 8 gives (3 + 3) / 4 * 4 + 8 = 12.
  if (rowBytes > INT_MAX) throw HostError("image rows of " + std::to_string(width64) + " pixels are too long");
  rowBytes_ = static_cast<int>(rowBytes);
  size_t bytes = 0;
  // The full size is checked as a size_t product, so a huge height fails here instead of wrapping.
  // A height of 0 gives 0 bytes.
  if (__builtin_mul_overflow(static_cast<size_t>(rowBytes), static_cast<size_t>(height64), &bytes)) {
    throw HostError("an image of " + std::to_string(width64) + " x " + std::to_string(height64) +
                    " pixels is too large");
  }
  // At least one byte is asked for, so an empty picture still gets storage that is not null and a
  // null result always means the allocation failed.
  storage_.reset(static_cast<float *>(std::calloc(bytes > 0 ? bytes : 1, 1)));
  if (!storage_) throw std::bad_alloc();
}

Image::Image(const Image &other)
    : bounds_(other.bounds_), bytesPerPixel_(other.bytesPerPixel_), rowBytes_(other.rowBytes_) {
  const size_t bytes = other.byteSize();
  // malloc is enough here because memcpy overwrites every byte straight after.
  storage_.reset(static_cast<float *>(std::malloc(bytes > 0 ? bytes : 1)));
  if (!storage_) throw std::bad_alloc();
  std::memcpy(storage_.get(), other.storage_.get(), bytes);
}

Image &Image::operator=(const Image &other) {
  // Copies first and then moves the copy in, so a copy that throws leaves this picture as it was.
  if (this != &other) *this = Image(other);
  return *this;
}

Image Image::filled(OfxRectI bounds, float r, float g, float b, float a, int rowPadding) {
  Image image(bounds, 16, rowPadding);
  image.fill(r, g, b, a);
  return image;
}

void Image::moveTo(int x1, int y1) {
  // The far corner is added up in 64 bits so a corner near INT_MAX is refused instead of wrapping.
  const long long x2 = static_cast<long long>(x1) + width(), y2 = static_cast<long long>(y1) + height();
  if (x2 > INT_MAX || y2 > INT_MAX) throw HostError("image bounds would pass the largest int");
  bounds_ = OfxRectI{x1, y1, static_cast<int>(x2), static_cast<int>(y2)};
}

float *Image::pixel(int x, int y) {
  // Any picture whose pixels are not 16 bytes gets null for every coordinate, so float RGBA access
  // never reads another layout.
  if (bytesPerPixel_ != 16 || x < bounds_.x1 || x >= bounds_.x2 || y < bounds_.y1 || y >= bounds_.y2) return nullptr;
  unsigned char *row = reinterpret_cast<unsigned char *>(storage_.get()) +
                       static_cast<std::size_t>(y - bounds_.y1) * static_cast<std::size_t>(rowBytes_);
  // Offsets are taken from the bounds' corner: with x1 = -2, pixel x = 0 lies 2 pixels, or 8
  // floats, into the row.
  return reinterpret_cast<float *>(row) + static_cast<std::size_t>(x - bounds_.x1) * 4;
}

const float *Image::pixel(int x, int y) const { return const_cast<Image *>(this)->pixel(x, y); }

void Image::fill(float r, float g, float b, float a) {
  for (int y = bounds_.y1; y < bounds_.y2; ++y)
    for (int x = bounds_.x1; x < bounds_.x2; ++x) {
      float *p = pixel(x, y);
      // Only a picture that is not float RGBA returns null here, on its first pixel, so such a
      // picture is left as it is.
      if (!p) return;
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
}

}  // namespace ofxhost
