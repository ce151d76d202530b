// Feeds arbitrary bytes to the renderer's picture reading, as it reads a file: the checks before
// OpenImageIO parses and decodes it, OpenImageIO's reader of the format, the conversion to
// float RGBA. Whatever the bytes, the read must give a picture or a refusal (HostError), never
// crash, hang or take memory beyond what the limits allow. The limits are small so that no
// input may ask for much.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/HostError.h"
#include "host/ImageFile.h"

namespace {

// The name the bytes go by: the extension of the format their first bytes announce, as a file
// of that format would be named.
std::string nameFor(const uint8_t* data, size_t size) {
  const auto starts = [&](const char* magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
  };
  if (starts("\x76\x2f\x31\x01", 4)) return "picture.exr";
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return "picture.tif";
  if (starts("\x89PNG", 4)) return "picture.png";
  if (starts("SDPX", 4) || starts("XPDS", 4)) return "picture.dpx";
  if (starts("\xff\xd8", 2)) return "picture.jpg";
  return "picture.png";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ofxhost::ImageLimits limits;
  limits.maxSide = 2048;
  limits.maxPixels = 1 << 20;
  try {
    ofxhost::readImageMemoryContents(nameFor(data, size), data, size, limits);
  } catch (const ofxhost::HostError&) {
  }
  return 0;
}
