#pragma once
// Picture files written straight through OpenImageIO, as other programs write them, for the
// tests of the renderer's picture reading (header only, for the test programs that link it).

#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace render_test {

// A smooth value per file position (x, y from the top) and channel, in 0.05..0.95.
inline float smoothValue(int x, int y, int channel) {
  const double t = 0.5 + 0.45 * std::sin(0.11 * x + 0.07 * y + 1.3 * channel);
  return static_cast<float>(t);
}

// Interleaved file-order pixels of `channels` channels.
inline std::vector<float> filePixels(int width, int height, int channels, int seed = 0) {
  std::vector<float> pixels(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        pixels[(static_cast<size_t>(y) * width + x) * channels + c] = smoothValue(x, y, c + seed);
  return pixels;
}

// Writes a file with OpenImageIO from interleaved file-order floats, stored as they are (the
// colour not divided by alpha for formats that store unassociated alpha).
inline void writeWithOiio(const std::string &path, OIIO::ImageSpec spec, const std::vector<float> &pixels) {
  spec.attribute("oiio:UnassociatedAlpha", 1);
  std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(path);
  ASSERT_TRUE(out) << OIIO::geterror();
  ASSERT_TRUE(out->open(path, spec)) << out->geterror();
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, pixels.data())) << out->geterror();
  ASSERT_TRUE(out->close()) << out->geterror();
}

}  // namespace render_test
