#pragma once
// Multi-part OpenEXR files as tests write them, through OpenImageIO (header only, for the test
// programs that already link it).

#include <OpenImageIO/imageio.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// Writes `parts` (at least one) as the parts of one OpenEXR file, part k from the float
// RGBA-or-fewer values `pixels[k]`. Returns OpenImageIO's error, empty once the file is complete.
inline std::string writeExrParts(const std::string& path, const std::vector<OIIO::ImageSpec>& parts,
                                 const std::vector<std::vector<float>>& pixels) {
  std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(path);
  if (!out) return OIIO::geterror();
  if (!out->open(path, static_cast<int>(parts.size()), parts.data())) return out->geterror();
  for (size_t part = 0; part < parts.size(); ++part) {
    if (part > 0 && !out->open(path, parts[part], OIIO::ImageOutput::AppendSubimage)) return out->geterror();
    if (!out->write_image(OIIO::TypeDesc::FLOAT, pixels[part].data())) return out->geterror();
  }
  if (!out->close()) return out->geterror();
  return "";
}

}  // namespace testsupport
