#pragma once
// Picture files no camera writes, for the tests of the renderer's picture reading: TIFF bytes
// of any layout and header made by hand, OpenEXR headers with attributes added, files cut
// short, and the two files kept as fixtures: a min-is-white TIFF that OpenImageIO 2.4 decodes
// past its buffer (8 bits, 4 channels, zip) and an OpenEXR header with an attribute that
// declares 2^31 - 1 bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace render_test {

extern const char kMinIsWhiteTiffFixture[];
extern const char kExrAttributeBombFixture[];

// The path of a file in tests/render/fixtures.
std::string fixturePath(const std::string& name);

struct TiffLayout {
  int width = 0;
  int height = 0;
  int samples = 1;
  int bits = 8;
  int photometric = 1;  // 0 min-is-white, 1 min-is-black, 2 RGB
  std::vector<uint16_t> extraSamples;
  // The one uncompressed strip, top row first; its byte count is declared as the layout's
  // size however many bytes are given.
  std::string pixels;
};

// A little-endian TIFF of one uncompressed strip.
std::string tiffBytes(const TiffLayout& layout);

// An OpenEXR file's bytes with raw attributes ("name\0type\0<int32 size><value>") added at the
// end of its (first) header.
std::string withExrAttributes(const std::string& exr, const std::vector<std::string>& attributes);
// One raw OpenEXR attribute of an int value.
std::string exrIntAttribute(const std::string& name, int32_t value);

// Keeps the first `fraction` of the file's bytes; false when it cannot.
bool cutFile(const std::string& path, double fraction);

}  // namespace render_test
