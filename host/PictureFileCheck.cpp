#include "host/PictureFileCheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ofxhost {
namespace {

using Wide = unsigned __int128;

// Reads a file's bytes through a window of kWindow bytes, so that walking a header costs one
// read per window rather than one per field.
class ByteCursor {
 public:
  explicit ByteCursor(const PictureBytes &bytes) : bytes_(bytes), size_(bytes.size()) {}
  uint64_t size() const { return size_; }
  // The byte at `at`; false past the end.
  bool byte(uint64_t at, unsigned char &value) {
    if (at >= size_) return false;
    if (at < start_ || at >= start_ + window_.size()) {
      start_ = at;
      window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, size_ - at)));
      window_.resize(bytes_.read(at, window_.data(), window_.size()));
      if (window_.empty()) return false;
    }
    value = window_[static_cast<size_t>(at - start_)];
    return true;
  }
  // A little-endian 32-bit value.
  bool int32(uint64_t at, int32_t &value) {
    uint32_t word = 0;
    for (int i = 3; i >= 0; --i) {
      unsigned char b = 0;
      if (!byte(at + static_cast<uint64_t>(i), b)) return false;
      word = (word << 8) | b;
    }
    std::memcpy(&value, &word, sizeof(value));
    return true;
  }
  // A big-endian 32-bit value without sign.
  bool bigEndian32(uint64_t at, uint32_t &value) {
    value = 0;
    for (uint64_t i = 0; i < 4; ++i) {
      unsigned char b = 0;
      if (!byte(at + i, b)) return false;
      value = (value << 8) | b;
    }
    return true;
  }
  // A text ended by a zero byte, at most `longest` bytes before it; `at` moves past the zero.
  bool text(uint64_t &at, size_t longest, std::string &value) {
    value.clear();
    for (;;) {
      unsigned char b = 0;
      if (!byte(at++, b)) return false;
      if (b == 0) return true;
      if (value.size() == longest) return false;
      value += static_cast<char>(b);
    }
  }

 private:
  static constexpr size_t kWindow = 64 * 1024;
  const PictureBytes &bytes_;
  const uint64_t size_;
  uint64_t start_ = 0;
  std::vector<unsigned char> window_;
};

std::string number(Wide value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

// OpenEXR: magic, version and flags, then one header (or, in a multi-part file, several and an
// empty one) of attributes "name\0type\0<int32 size><size bytes>", each header ended by a zero.
std::string checkExrHeaders(ByteCursor &file) {
  const unsigned char magic[] = {0x76, 0x2f, 0x31, 0x01};
  for (uint64_t i = 0; i < sizeof(magic); ++i) {
    unsigned char b = 0;
    if (!file.byte(i, b) || b != magic[i]) return std::string();
  }
  int32_t version = 0;
  if (!file.int32(4, version)) return "its OpenEXR header is cut short";
  const bool multiPart = (version & 0x1000) != 0;
  // Names are at most 31 bytes, or 255 with the long-names flag; OpenEXR refuses longer ones.
  const size_t longestName = 255;
  uint64_t at = 8;
  int attributes = 0;
  for (int part = 0;; ++part) {
    if (part == kLargestExrPartCount) {
      return "its OpenEXR headers describe more than " + std::to_string(kLargestExrPartCount) + " parts";
    }
    for (;;) {
      unsigned char first = 0;
      if (!file.byte(at, first)) return "its OpenEXR header is cut short";
      if (first == 0) {
        ++at;
        break;
      }
      std::string name, type;
      int32_t size = 0;
      if (!file.text(at, longestName, name) || !file.text(at, longestName, type) || !file.int32(at, size)) {
        return "its OpenEXR header is cut short or malformed";
      }
      at += 4;
      if (++attributes > kLargestExrAttributeCount) {
        return "its OpenEXR headers hold more than " + std::to_string(kLargestExrAttributeCount) + " attributes";
      }
      const uint64_t left = at <= file.size() ? file.size() - at : 0;
      if (size < 0 || static_cast<uint64_t>(size) > left) {
        return "its OpenEXR header attribute '" + name + "' declares " + std::to_string(size) + " bytes, but " +
               std::to_string(left) + " follow it in the file";
      }
      at += static_cast<uint64_t>(size);
    }
    if (!multiPart) return std::string();
    // A multi-part file ends its list of headers with an empty one.
    unsigned char next = 0;
    if (!file.byte(at, next)) return "its OpenEXR header is cut short";
    if (next == 0) return std::string();
  }
}

std::string shortOfDeclared(const std::string &declared, Wide needed, uint64_t size) {
  return "its header declares " + declared + ": at least " + number(needed) + " bytes, but the file has " +
         std::to_string(size) + " (cut short, or a header that is wrong)";
}

std::string pixelsText(Wide width, Wide height, int channels, int bits) {
  return number(width) + " x " + number(height) + " pixels of " + std::to_string(channels) + " channel" +
         (channels == 1 ? "" : "s") + " of " + std::to_string(bits) + " bit" + (bits == 1 ? "" : "s");
}

std::string checkTiff(const PictureBytes &bytes, const OIIO::ImageSpec &header) {
  const int photometric = header.get_int_attribute("tiff:PhotometricInterpretation", -1);
  const int bits = header.get_int_attribute("oiio:BitsPerSample", static_cast<int>(header.format.size()) * 8);
  // OpenImageIO 2.4 inverts min-is-white values only for 8-bit samples, and inverts the
  // samples of a multi-channel strip read whole over a length that runs past the buffer it
  // decodes into: such files are read wrongly or crash the reader.
  if (photometric == 0 && (header.nchannels != 1 || bits > 8)) {
    return "a min-is-white TIFF of " + std::to_string(header.nchannels) + " channel" +
           (header.nchannels == 1 ? "" : "s") + " of " + std::to_string(bits) +
           " bits is not read: OpenImageIO 2.4 decodes it wrongly (only single-channel ones of at most 8 bits are "
           "read)";
  }
  // Uncompressed grey or RGB samples: the file holds every one of them. (Palette, YCbCr, CMYK
  // and the like store other sample counts than OpenImageIO delivers.)
  const int compression = header.get_int_attribute("tiff:Compression", 0);
  if (compression != 1 || photometric < 0 || photometric > 2 || bits <= 0) return std::string();
  const Wide width = static_cast<Wide>(std::max(header.width, 0));
  const Wide height = static_cast<Wide>(std::max(header.height, 0));
  const Wide needed = (width * height * static_cast<Wide>(header.nchannels) * static_cast<Wide>(bits) + 7) / 8;
  if (needed <= bytes.size()) return std::string();
  return shortOfDeclared(pixelsText(width, height, header.nchannels, bits) + ", uncompressed", needed, bytes.size());
}

// PNG: the signature, then chunks "<big-endian length><type><length bytes><CRC>" up to the
// closing IEND. A file cut short is refused here: libpng would jump out of OpenImageIO's
// reader half-way through the pixels, which leaks the reader's state on every such file.
std::string checkPngChunks(ByteCursor &file) {
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  for (uint64_t i = 0; i < sizeof(signature); ++i) {
    unsigned char b = 0;
    if (!file.byte(i, b) || b != signature[i]) return std::string();
  }
  uint64_t at = sizeof(signature);
  for (;;) {
    uint32_t length = 0;
    std::string type;
    for (uint64_t i = 0; i < 4; ++i) {
      unsigned char b = 0;
      if (!file.byte(at + 4 + i, b)) break;
      type += static_cast<char>(b);
    }
    if (!file.bigEndian32(at, length) || type.size() != 4) {
      return "its PNG data is cut short at byte " + std::to_string(at) + " of " + std::to_string(file.size()) +
             ", before its closing chunk";
    }
    const uint64_t end = at + 12 + length;
    if (end > file.size()) {
      return "its PNG chunk '" + type + "' at byte " + std::to_string(at) + " declares " + std::to_string(length) +
             " bytes, but the file has " + std::to_string(file.size()) + " (cut short, or a chunk that is wrong)";
    }
    if (type == "IEND") return std::string();
    at = end;
  }
}

// DPX: the generic file header (magic, offset to the image data, size of the user data, which
// readers allocate whole) and the first image element (descriptor, bit depth, packing,
// encoding, its data offset) give the bytes the file must hold.
std::string checkDpx(const PictureBytes &bytes) {
  unsigned char header[816];
  if (bytes.read(0, header, sizeof(header)) != sizeof(header)) return std::string();
  bool bigEndian = false;
  if (std::memcmp(header, "SDPX", 4) == 0) {
    bigEndian = true;
  } else if (std::memcmp(header, "XPDS", 4) != 0) {
    return std::string();
  }
  const auto field = [&](size_t at, int length) {
    uint64_t value = 0;
    for (int i = 0; i < length; ++i) {
      const unsigned char b = header[at + static_cast<size_t>(bigEndian ? i : length - 1 - i)];
      value = (value << 8) | b;
    }
    return value;
  };
  const uint64_t imageOffset = field(4, 4);
  const uint64_t userData = field(32, 4);
  // The user data follows the generic and industry headers (2048 bytes).
  if (userData != 0xFFFFFFFFu && 2048 + userData > bytes.size()) {
    return "its DPX header declares " + std::to_string(userData) + " bytes of user data, but the file has " +
           std::to_string(bytes.size());
  }
  const uint64_t width = field(772, 4);
  const uint64_t height = field(776, 4);
  const int descriptor = header[800];
  const int bits = header[803];
  const uint64_t packing = field(804, 2);
  const uint64_t encoding = field(806, 2);
  const uint64_t dataOffset = field(808, 4);
  // Run-length encoded data has no size to expect.
  if (encoding != 0 || bits <= 0) return std::string();
  int samples = 0;
  if (descriptor >= 1 && descriptor <= 8) {
    samples = 1;
  } else if (descriptor == 50 || descriptor == 102) {
    samples = 3;
  } else if (descriptor == 51 || descriptor == 52 || descriptor == 103) {
    samples = 4;
  } else if (descriptor == 100) {
    samples = 2;
  } else if (descriptor == 101) {
    samples = 3;
  } else if (descriptor >= 150 && descriptor <= 156) {
    samples = descriptor - 148;
  } else {
    return std::string();
  }
  const Wide values = static_cast<Wide>(width) * height * static_cast<Wide>(samples);
  Wide pixelBytes = 0;
  if (packing != 0 && bits == 10) {
    pixelBytes = (values + 2) / 3 * 4;  // three values in each 32-bit word
  } else if (packing != 0 && bits == 12) {
    pixelBytes = values * 2;  // each value in 16 bits
  } else {
    pixelBytes = (values * static_cast<Wide>(bits) + 7) / 8;
  }
  const uint64_t start = dataOffset != 0 && dataOffset != 0xFFFFFFFFu ? dataOffset : imageOffset;
  const Wide needed = static_cast<Wide>(start) + pixelBytes;
  if (needed <= bytes.size()) return std::string();
  return shortOfDeclared(pixelsText(width, height, samples, bits) + " from byte " + std::to_string(start), needed,
                         bytes.size());
}

}  // namespace

std::string checkBeforeParsing(const PictureBytes &bytes) {
  ByteCursor file(bytes);
  const std::string exr = checkExrHeaders(file);
  if (!exr.empty()) return exr;
  const std::string png = checkPngChunks(file);
  return png.empty() ? checkDpx(bytes) : png;
}

std::string checkBeforeDecoding(const PictureBytes &bytes, const std::string &formatName,
                                const OIIO::ImageSpec &header) {
  return formatName == "tiff" ? checkTiff(bytes, header) : std::string();
}

}  // namespace ofxhost
