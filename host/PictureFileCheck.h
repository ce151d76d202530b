#pragma once
// What the renderer checks of a picture file before OpenImageIO may touch it, so that no file,
// however malformed, costs more than its size promises, crashes the renderer or becomes a
// picture made up from missing data:
//
// - before OpenImageIO parses it: an OpenEXR file's headers, walked attribute by attribute
//   (every attribute's size within the file, a bounded number of attributes and parts), since
//   OpenEXR allocates each attribute's declared size before it reads the value; a DPX file's
//   header (its user data, which the reader allocates whole, and its pixels within the file); a
//   PNG file's chunks, each within the file, up to the closing one;
// - before it decodes the pixels, from the header as OpenImageIO describes it: layouts its TIFF
//   decoder (OpenImageIO 2.4) gets wrong, and the size of an uncompressed TIFF's pixels against
//   the file (a file cut short, or a header that lies).
//
// Each check returns "" when the file may go on, else the reason.

#include <OpenImageIO/imageio.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace ofxhost {

// The bytes of a picture file, read at offsets: a file on disk or one in memory.
class PictureBytes {
 public:
  virtual ~PictureBytes() = default;
  virtual uint64_t size() const = 0;
  // Reads up to `count` bytes at `offset` into `buffer`; returns the number read.
  virtual size_t read(uint64_t offset, void *buffer, size_t count) const = 0;
};

// The most attributes all headers of an OpenEXR file may hold together, and the most parts.
constexpr int kLargestExrAttributeCount = 10000;
constexpr int kLargestExrPartCount = 1000;

std::string checkBeforeParsing(const PictureBytes &bytes);
// `formatName` is OpenImageIO's ("tiff", "dpx", ...); `header` its description of the file.
std::string checkBeforeDecoding(const PictureBytes &bytes, const std::string &formatName,
                                const OIIO::ImageSpec &header);

}  // namespace ofxhost
