/*
 * Converts pictures between the host's working format, float RGBA at 16 bytes per pixel, and the
 * depths and components it offers plugins: float, 16-bit or 8-bit, RGBA or alpha alone. Each
 * conversion first checks that the requested format is offered and that the input's pixel size
 * fits, throwing HostError otherwise. It then allocates a fresh picture on the same bounds and
 * fills it row by row through rowOf. Integer components map onto 0 to 1 across their full range.
 */
#include "host/PixelConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/HostError.h"
#include "ofxImageEffect.h"

namespace ofxhost {
namespace {

// Reads and writes one component of a given depth; the picture's rows are 4-byte aligned and
// components sit at their natural alignment.
template <class T>
struct Integer {
  // The all-ones value of T: 255 for uint8_t, 65535 for uint16_t.
  static constexpr double kMax = static_cast<double>(T(~T(0)));
  static T fromFloat(float v) {
    // Comparisons with NaN are false, so NaN takes this branch along with zero and negatives.
    if (!(v > 0.0f)) return 0;  // negatives and NaN
    if (v >= 1.0f) return T(~T(0));
    // Values of 1 and above were clamped already; 0.5 * 255 = 127.5 rounds half away from zero to
    // 128.
    return static_cast<T>(std::lround(static_cast<double>(v) * kMax));
  }
  static float toFloat(T v) { return static_cast<float>(static_cast<double>(v) / kMax); }
};

void requireGiven(const std::string &depth, const std::string &components) {
  if (!hostGivesDepth(depth)) throw HostError("this host gives no pictures of depth " + depth);
  if (!hostGivesComponents(components)) throw HostError("this host gives no pictures of components " + components);
}

// `y` is in picture coordinates: with bounds.y1 = -10, y = -8 is row 2, found through rowBytes
// rather than width.
unsigned char *rowOf(Image &picture, int y) {
  return static_cast<unsigned char *>(picture.data()) +
         static_cast<size_t>(y - picture.bounds().y1) * static_cast<size_t>(picture.rowBytes());
}

const unsigned char *rowOf(const Image &picture, int y) {
  return static_cast<const unsigned char *>(picture.data()) +
         static_cast<size_t>(y - picture.bounds().y1) * static_cast<size_t>(picture.rowBytes());
}

// Float RGBA rows packed into integer components: all four, or the alpha alone.
template <class T>
void packRows(const Image &source, Image &target, int channels) {
  // Rows and widths come from the source, and the target is written at the same y, so the target
  // must share the source's bounds, as the callers below allocate it.
  const int width = source.width();
  for (int y = source.bounds().y1; y < source.bounds().y2; ++y) {
    const float *in = reinterpret_cast<const float *>(rowOf(source, y));
    T *out = reinterpret_cast<T *>(rowOf(target, y));
    for (int x = 0; x < width; ++x) {
      const float *p = in + static_cast<size_t>(x) * 4;
      T *q = out + static_cast<size_t>(x) * channels;
      if (channels == 1) {
        // Alpha alone keeps only the fourth float; the colour is dropped.
        q[0] = Integer<T>::fromFloat(p[3]);
      } else {
        for (int c = 0; c < 4; ++c) q[c] = Integer<T>::fromFloat(p[c]);
      }
    }
  }
}

// Integer components unpacked into float RGBA rows; an alpha alone becomes (a, a, a, a).
template <class T>
void unpackRows(const Image &source, Image &target, int channels) {
  const int width = source.width();
  for (int y = source.bounds().y1; y < source.bounds().y2; ++y) {
    const T *in = reinterpret_cast<const T *>(rowOf(source, y));
    float *out = reinterpret_cast<float *>(rowOf(target, y));
    for (int x = 0; x < width; ++x) {
      const T *p = in + static_cast<size_t>(x) * channels;
      float *q = out + static_cast<size_t>(x) * 4;
      if (channels == 1) {
        // One stored value fills all four channels.
        q[0] = q[1] = q[2] = q[3] = Integer<T>::toFloat(p[0]);
      } else {
        for (int c = 0; c < 4; ++c) q[c] = Integer<T>::toFloat(p[c]);
      }
    }
  }
}

// Float RGBA to float Alpha (toAlpha) or back.
void floatRows(const Image &source, Image &target, bool toAlpha) {
  const int width = source.width();
  for (int y = source.bounds().y1; y < source.bounds().y2; ++y) {
    const float *in = reinterpret_cast<const float *>(rowOf(source, y));
    float *out = reinterpret_cast<float *>(rowOf(target, y));
    for (int x = 0; x < width; ++x) {
      // The float alpha target holds one float per pixel, so it is indexed by x directly.
      if (toAlpha) {
        out[x] = in[static_cast<size_t>(x) * 4 + 3];
      } else {
        float *q = out + static_cast<size_t>(x) * 4;
        q[0] = q[1] = q[2] = q[3] = in[x];
      }
    }
  }
}

void requireSize(const Image &picture, const std::string &depth, const std::string &components) {
  // Float RGBA must come to 16 bytes per pixel, the size convertToFloatRGBA allocates.
  if (picture.bytesPerPixel() != bytesPerComponent(depth) * componentCount(components)) {
    throw HostError("a picture of " + std::to_string(picture.bytesPerPixel()) + " bytes per pixel is not " + depth +
                    " " + components);
  }
}

}  // namespace

const std::vector<std::string> &hostPixelDepths() {
  // Function-local statics are built once, on first call, and are thread-safe to initialise.
  static const std::vector<std::string> depths = {kOfxBitDepthFloat, kOfxBitDepthShort, kOfxBitDepthByte};
  return depths;
}

const std::vector<std::string> &hostPixelComponents() {
  static const std::vector<std::string> components = {kOfxImageComponentRGBA, kOfxImageComponentAlpha};
  return components;
}

bool hostGivesDepth(const std::string &depth) {
  const auto &all = hostPixelDepths();
  return std::find(all.begin(), all.end(), depth) != all.end();
}

bool hostGivesComponents(const std::string &components) {
  const auto &all = hostPixelComponents();
  return std::find(all.begin(), all.end(), components) != all.end();
}

bool isFloatRGBA(const std::string &depth, const std::string &components) {
  return depth == kOfxBitDepthFloat && components == kOfxImageComponentRGBA;
}

std::shared_ptr<Image> convertFromFloatRGBA(const Image &picture, const std::string &depth,
                                            const std::string &components) {
  // The offered format is checked before the size, so an unoffered request fails with that reason
  // even for a picture of the wrong size.
  requireGiven(depth, components);
  requireSize(picture, kOfxBitDepthFloat, kOfxImageComponentRGBA);
  const int channels = componentCount(components);
  auto result = std::make_shared<Image>(picture.bounds(), bytesPerComponent(depth) * channels);
  if (depth == kOfxBitDepthByte) {
    packRows<uint8_t>(picture, *result, channels);
  } else if (depth == kOfxBitDepthShort) {
    packRows<uint16_t>(picture, *result, channels);
  } else if (channels == 1) {
    floatRows(picture, *result, true);
  } else {
    // Copying width * 16 bytes per row, each row found through its own picture's rowBytes, copies
    // the pixels without relying on the two buffers sharing a layout.
    for (int y = picture.bounds().y1; y < picture.bounds().y2; ++y)
      std::memcpy(rowOf(*result, y), rowOf(picture, y), static_cast<size_t>(picture.width()) * 16u);
  }
  return result;
}

std::shared_ptr<Image> convertToFloatRGBA(const Image &picture, const std::string &depth,
                                          const std::string &components) {
  requireGiven(depth, components);
  requireSize(picture, depth, components);
  const int channels = componentCount(components);
  // The result is always float RGBA, 16 bytes per pixel, newly allocated; the input is only read.
  auto result = std::make_shared<Image>(picture.bounds(), 16);
  if (depth == kOfxBitDepthByte) {
    unpackRows<uint8_t>(picture, *result, channels);
  } else if (depth == kOfxBitDepthShort) {
    unpackRows<uint16_t>(picture, *result, channels);
  } else if (channels == 1) {
    floatRows(picture, *result, false);
  } else {
    for (int y = picture.bounds().y1; y < picture.bounds().y2; ++y)
      std::memcpy(rowOf(*result, y), rowOf(picture, y), static_cast<size_t>(picture.width()) * 16u);
  }
  return result;
}

}  // namespace ofxhost
