#include "host/ImageFile.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "host/AtomicOutputFile.h"
#include "host/HostError.h"
#include "host/ImageFileHeader.h"
#include "host/PictureFileCheck.h"
#include "presets/RegularFileReader.h"

namespace ofxhost {

namespace {

// Rows converted at a time: bounds the reading buffer for tall pictures.
constexpr int kRowsPerChunk = 64;

const char *const kExrCompressions[] = {"none", "rle", "zips", "zip", "piz", "pxr24", "b44", "b44a", "dwaa", "dwab"};

[[noreturn]] void readFailure(const std::string &path, const std::string &reason) {
  throw HostError("cannot read image " + path + ": " + reason);
}

[[noreturn]] void writeFailure(const std::string &path, const std::string &reason) {
  throw HostError("cannot write image " + path + ": " + reason);
}

std::string oiioError(std::string text, const char *fallback) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? fallback : text;
}

// Where each of R, G, B and A comes from: a channel index, or -1 for "alpha 1".
struct ChannelMap {
  int source[4];
};

ChannelMap channelMap(const OIIO::ImageSpec &imageFormat) {
  const int n = imageFormat.nchannels;
  if (n == 1) return {{0, 0, 0, -1}};
  if (n == 2) return {{0, 0, 0, 1}};
  const int alpha = imageFormat.alpha_channel >= 3 && imageFormat.alpha_channel < n ? imageFormat.alpha_channel : -1;
  return {{0, 1, 2, alpha}};
}

bool isExrFormat(const std::string &formatName) { return formatName == "openexr"; }

// The largest reading buffer: 1 GiB of floats (a row of tiles of a wide picture with many
// channels); a file needing more is refused rather than allocated.
constexpr size_t kLargestChunkFloats = size_t(1) << 28;

// The product of the factors, false when it does not fit in size_t.
bool multiplySizes(std::initializer_list<size_t> factors, size_t &product) {
  product = 1;
  for (const size_t factor : factors) {
    if (__builtin_mul_overflow(product, factor, &product)) return false;
  }
  return true;
}

// Refuses, from the header alone, a picture beyond the limits. Sides are positive ints, so
// their product is exact in 64 bits.
void checkLimits(const std::string &path, const OIIO::ImageSpec &imageFormat, const ImageLimits &limits) {
  const long long width = imageFormat.width;
  const long long height = imageFormat.height;
  if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels) {
    readFailure(path, std::to_string(width) + " x " + std::to_string(height) + " pixels is more than the limit of " +
                          std::to_string(limits.maxSide) + " pixels on a side and " + std::to_string(limits.maxPixels) +
                          " pixels in all (--max-pixels changes it)");
  }
}

// Attributes that describe how the input file was stored rather than what it shows; they are
// not carried over to an output, which is stored the way the renderer chooses.
bool isStorageAttribute(const std::string &name) {
  static const char *const kNames[] = {"compression",
                                       "Compression",
                                       "planarconfig",
                                       "tiff:Compression",
                                       "tiff:PlanarConfiguration",
                                       "tiff:RowsPerStrip",
                                       "tiff:PhotometricInterpretation",
                                       "openexr:chunkCount",
                                       "openexr:lineOrder",
                                       "openexr:dwaCompressionLevel",
                                       "png:compressionLevel",
                                       "jpeg:subsampling",
                                       "CompressionQuality",
                                       "dpx:Packing",
                                       "dpx:Encoding"};
  if (name.compare(0, 5, "oiio:") == 0) return true;
  for (const char *storage : kNames) {
    if (name == storage) return true;
  }
  return false;
}

}  // namespace

bool isExrCompression(const std::string &name) {
  for (const char *known : kExrCompressions) {
    if (name == known) return true;
  }
  return false;
}

bool holdsHalfPixels(const ImageFileHeader &header) {
  const OIIO::ImageSpec &imageFormat = header.imageFormat;
  if (imageFormat.channelformats.empty()) return imageFormat.format == OIIO::TypeDesc::HALF;
  for (const OIIO::TypeDesc &type : imageFormat.channelformats) {
    if (type != OIIO::TypeDesc::HALF) return false;
  }
  return true;
}

bool canWriteImageFormat(const std::string &path) {
  const std::string extension = OIIO::Filesystem::extension(path, false);
  if (extension.empty()) return false;
  return OIIO::ImageOutput::create(path) != nullptr;
}

namespace {

// A file's bytes through its descriptor, for the checks before OpenImageIO reads it.
class FileBytes : public PictureBytes {
 public:
  FileBytes(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t size() const override { return size_; }
  size_t read(uint64_t offset, void *buffer, size_t count) const override {
    size_t got = 0;
    while (got < count) {
      const ssize_t n = pread(fd_, static_cast<char *>(buffer) + got, count - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  }

 private:
  const int fd_;
  const uint64_t size_;
};

class MemoryBytes : public PictureBytes {
 public:
  MemoryBytes(const void *data, size_t size) : data_(static_cast<const unsigned char *>(data)), size_(size) {}
  uint64_t size() const override { return size_; }
  size_t read(uint64_t offset, void *buffer, size_t count) const override {
    if (offset >= size_) return 0;
    const size_t n = std::min(count, static_cast<size_t>(size_ - offset));
    std::memcpy(buffer, data_ + offset, n);
    return n;
  }

 private:
  const unsigned char *data_;
  const size_t size_;
};

// A picture to read: a file OpenImageIO opens by its name, or bytes it reads through `proxy`.
struct PictureSource {
  std::string name;
  const PictureBytes &bytes;
  OIIO::Filesystem::IOProxy *proxy = nullptr;
};

// The file opened for the checks, closed when this goes.
struct OpenedFile {
  int fd = -1;
  uint64_t size = 0;
  ~OpenedFile() {
    if (fd >= 0) close(fd);
  }
};

// Opens a file for the checks before OpenImageIO reads it. Regular files (or links to them)
// only: a FIFO would block the reader for ever, and a folder or device is no picture (the
// open does not wait on a FIFO; it is refused just after).
void openRegularFile(const std::string &path, OpenedFile &file) {
  file.fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file.fd < 0) readFailure(path, std::strerror(errno));
  struct stat info;
  if (fstat(file.fd, &info) != 0) readFailure(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) readFailure(path, "not a regular file but " + regular_file::kindOf(info.st_mode));
  file.size = static_cast<uint64_t>(info.st_size);
}

// Opens a picture for reading after the checks its header decides: bytes OpenImageIO may
// parse, a picture that is neither deep nor a volume nor empty, within the limits, of a layout
// its decoder handles and with the bytes its header declares.
std::unique_ptr<OIIO::ImageInput> openForReading(const PictureSource &source, const ImageLimits &limits) {
  const std::string &path = source.name;
  const std::string unparsable = checkBeforeParsing(source.bytes);
  if (!unparsable.empty()) readFailure(path, unparsable);
  // Integer formats keep their stored (unassociated) alpha, so code values read as they are.
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(path, &config, source.proxy);
  if (!in) readFailure(path, oiioError(OIIO::geterror(), "not an image file OpenImageIO can read"));
  const OIIO::ImageSpec &imageFormat = in->spec();
  if (imageFormat.deep) readFailure(path, "deep images are not supported");
  if (imageFormat.depth > 1) readFailure(path, "volume images are not supported");
  if (imageFormat.width <= 0 || imageFormat.height <= 0 || imageFormat.nchannels <= 0) readFailure(path, "empty image");
  checkLimits(path, imageFormat, limits);
  const std::string undecodable = checkBeforeDecoding(source.bytes, in->format_name(), imageFormat);
  if (!undecodable.empty()) readFailure(path, undecodable);
  return in;
}

ImageFileInfo readInfo(const PictureSource &source, const ImageLimits &limits) {
  std::unique_ptr<OIIO::ImageInput> in = openForReading(source, limits);
  auto header = std::make_shared<ImageFileHeader>();
  header->imageFormat = in->spec();
  in->close();
  return {header->imageFormat.width, header->imageFormat.height, std::move(header)};
}

// Pixels with a value that is not finite (NaN or infinite) among `count` RGBA pixels.
long long nonFiniteAmong(const float *pixels, size_t count) {
  long long found = 0;
  for (size_t i = 0; i < count; ++i, pixels += 4) {
    if (!(std::isfinite(pixels[0]) && std::isfinite(pixels[1]) && std::isfinite(pixels[2]) &&
          std::isfinite(pixels[3]))) {
      ++found;
    }
  }
  return found;
}

// The same for a row, at the cost of a pass over memory the compiler vectorises: blocks of
// pixels are tested at once (a value is not finite when its exponent bits are all set), and
// only a block with such a value is counted pixel by pixel.
long long nonFiniteInRow(const float *pixels, size_t count) {
  constexpr size_t kBlock = 8;
  constexpr uint32_t kExponent = 0x7f800000u;
  long long found = 0;
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    uint32_t bits[kBlock * 4];
    std::memcpy(bits, pixels + 4 * i, sizeof(bits));
    uint32_t any = 0;
    for (const uint32_t value : bits) any |= (value & kExponent) == kExponent ? 1u : 0u;
    if (any != 0) found += nonFiniteAmong(pixels + 4 * i, kBlock);
  }
  return found + nonFiniteAmong(pixels + 4 * i, count - i);
}

ImageFileContents readContents(const PictureSource &source, const ImageLimits &limits,
                               const PictureAllocator &allocate = {}) {
  const std::string &path = source.name;
  std::unique_ptr<OIIO::ImageInput> in = openForReading(source, limits);
  const OIIO::ImageSpec &imageFormat = in->spec();
  const int width = imageFormat.width;
  const int height = imageFormat.height;
  const ChannelMap map = channelMap(imageFormat);
  // Only the channels up to the last one used are read.
  const int channels = 1 + *std::max_element(std::begin(map.source), std::end(map.source));
  // R, G, B and A in that order: rows are copied as they are.
  const bool rgba = map.source[0] == 0 && map.source[1] == 1 && map.source[2] == 2 && map.source[3] == 3;
  // The rows are read in the file's own pixel type when all channels share it and turned into
  // float here, with the conversion OpenImageIO would apply: asked for another type, it
  // converts through a scratch buffer of some 64 MB that it allocates (so maps fresh pages)
  // on every call. Files with a type per channel are converted by OpenImageIO.
  const bool native = imageFormat.channelformats.empty();
  const OIIO::TypeDesc fileType = native ? imageFormat.format : OIIO::TypeDesc(OIIO::TypeDesc::FLOAT);
  const bool convert = native && fileType != OIIO::TypeDesc::FLOAT;
  // Only floating-point files can hold values that are not finite.
  const bool floating = !native || fileType.is_floating_point();
  long long nonFinite = 0;
  const OfxRectI bounds{0, 0, width, height};
  std::unique_ptr<Image> picture = allocate ? allocate(bounds) : std::make_unique<Image>(bounds);
  // Tiled files are read a row of tiles at a time (reads must start on tile boundaries).
  const int rowsPerChunk = imageFormat.tile_height > 0
                               ? std::max(1, kRowsPerChunk / imageFormat.tile_height) * imageFormat.tile_height
                               : kRowsPerChunk;
  size_t chunkFloats = 0;
  if (!multiplySizes({static_cast<size_t>(rowsPerChunk), static_cast<size_t>(width), static_cast<size_t>(channels)},
                     chunkFloats) ||
      chunkFloats > kLargestChunkFloats) {
    readFailure(path, "rows of " + std::to_string(width) + " pixels in tiles " +
                          std::to_string(imageFormat.tile_height) + " high with " + std::to_string(channels) +
                          " channels are too large to read");
  }
  std::vector<float> rows(chunkFloats);
  std::vector<unsigned char> fileRows(convert ? chunkFloats * fileType.size() : 0);
  void *const target = convert ? static_cast<void *>(fileRows.data()) : static_cast<void *>(rows.data());
  const OIIO::TypeDesc asked = native ? OIIO::TypeDesc(OIIO::TypeDesc::UNKNOWN) : fileType;
  for (int top = 0; top < height; top += rowsPerChunk) {
    const int count = std::min(rowsPerChunk, height - top);
    const int y0 = imageFormat.y + top;
    const bool read = imageFormat.tile_width > 0
                          ? in->read_tiles(0, 0, imageFormat.x, imageFormat.x + width, y0, y0 + count, imageFormat.z,
                                           imageFormat.z + 1, 0, channels, asked, target)
                          : in->read_scanlines(0, 0, y0, y0 + count, imageFormat.z, 0, channels, asked, target);
    // A library that reports a damaged file (cut short, corrupt data) while still delivering
    // rows has made up what it could not read: the file fails.
    if (!read || in->has_error()) readFailure(path, oiioError(in->geterror(), "corrupt image data"));
    const int values = count * width * channels;
    if (convert && !OIIO::convert_pixel_values(fileType, fileRows.data(), OIIO::TypeDesc::FLOAT, rows.data(), values)) {
      readFailure(path, "cannot convert its " + std::string(fileType.c_str()) + " pixels to float");
    }
    for (int r = 0; r < count; ++r) {
      const float *src = &rows[static_cast<size_t>(r) * static_cast<size_t>(width) * static_cast<size_t>(channels)];
      float *dst = picture->pixel(0, height - 1 - (top + r));
      if (rgba) {
        std::memcpy(dst, src, static_cast<size_t>(width) * 4u * sizeof(float));
      } else {
        for (int x = 0; x < width; ++x, src += channels) {
          for (int c = 0; c < 4; ++c) dst[4 * x + c] = map.source[c] < 0 ? 1.0f : src[map.source[c]];
        }
      }
      if (floating) nonFinite += nonFiniteInRow(dst, static_cast<size_t>(width));
    }
  }
  if (in->has_error()) readFailure(path, oiioError(in->geterror(), "corrupt image data"));
  auto header = std::make_shared<ImageFileHeader>();
  header->imageFormat = imageFormat;
  in->close();
  ImageFileContents contents{std::move(picture), std::move(header)};
  contents.nonFinitePixels = nonFinite;
  return contents;
}

}  // namespace

ImageFileInfo readImageFileInfo(const std::string &path, const ImageLimits &limits) {
  OpenedFile file;
  openRegularFile(path, file);
  const FileBytes bytes(file.fd, file.size);
  return readInfo(PictureSource{path, bytes}, limits);
}

ImageFileContents readImageFileContents(const std::string &path, const ImageLimits &limits,
                                        const PictureAllocator &allocate) {
  OpenedFile file;
  openRegularFile(path, file);
  const FileBytes bytes(file.fd, file.size);
  return readContents(PictureSource{path, bytes}, limits, allocate);
}

ImageFileContents readImageMemoryContents(const std::string &name, const void *data, size_t size,
                                          const ImageLimits &limits) {
  const MemoryBytes bytes(data, size);
  OIIO::Filesystem::IOMemReader proxy(data, size);
  return readContents(PictureSource{name, bytes, &proxy}, limits);
}

std::unique_ptr<Image> readImageFile(const std::string &path, const ImageLimits &limits) {
  return readImageFileContents(path, limits).picture;
}

namespace {

// The description of the file to write: size and channels of the picture, the pixel type of
// the format, and the windows and metadata of `like` when it describes a picture of this size.
OIIO::ImageSpec outputSpec(const OIIO::ImageOutput &out, const Image &image, const ImageWriteOptions &options) {
  const bool exr = isExrFormat(out.format_name());
  const int channels = out.supports("alpha") ? 4 : 3;
  OIIO::TypeDesc type = OIIO::TypeDesc::UINT8;
  if (exr) {
    type = options.exrType == ExrPixelType::Half ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::FLOAT;
  } else if (options.like) {
    type = options.like->imageFormat.format;
  }
  OIIO::ImageSpec imageFormat(image.width(), image.height(), channels, type);
  imageFormat.channelnames = {"R", "G", "B"};
  if (channels == 4) {
    imageFormat.channelnames.push_back("A");
    imageFormat.alpha_channel = 3;
  }
  if (options.like && options.like->imageFormat.width == image.width() &&
      options.like->imageFormat.height == image.height()) {
    const OIIO::ImageSpec &like = options.like->imageFormat;
    imageFormat.x = like.x;
    imageFormat.y = like.y;
    imageFormat.full_x = like.full_x;
    imageFormat.full_y = like.full_y;
    imageFormat.full_width = like.full_width;
    imageFormat.full_height = like.full_height;
    for (const OIIO::ParamValue &attribute : like.extra_attribs) {
      if (!isStorageAttribute(attribute.name().string())) imageFormat.extra_attribs.push_back(attribute);
    }
    if (!exr) {
      const int bits = like.get_int_attribute("oiio:BitsPerSample", 0);
      if (bits > 0) imageFormat.attribute("oiio:BitsPerSample", bits);
    }
  }
  // The picture's alpha is not multiplied into its colour by the writer (see the reading rule).
  imageFormat.attribute("oiio:UnassociatedAlpha", 1);
  if (exr) imageFormat.attribute("compression", options.exrCompression);
  return imageFormat;
}

// Rows handed to the writer at a time: whole blocks of most OpenEXR compressions (16 rows for
// zip, 32 for piz), so OpenEXR compresses several on its threads, while the rows gathered for
// one call stay a small part of a frame.
constexpr int kRowsPerWrite = 128;

// False when the encoder refuses the pixels (its error says why).
bool writePixels(OIIO::ImageOutput &out, const OIIO::ImageSpec &imageFormat, const Image &image) {
  const bool integer = !imageFormat.format.is_floating_point();
  if (!integer) {
    // Floating-point files: the rows of a chunk, top row first, gathered into one buffer that
    // serves every chunk (the writer takes contiguous rows without a conversion copy).
    const int chunkRows = std::min(kRowsPerWrite, image.height());
    const size_t rowFloats = static_cast<size_t>(image.width()) * 4u;
    std::vector<float> chunk(rowFloats * static_cast<size_t>(chunkRows));
    for (int top = 0; top < image.height(); top += chunkRows) {
      const int count = std::min(chunkRows, image.height() - top);
      for (int r = 0; r < count; ++r) {
        std::memcpy(&chunk[static_cast<size_t>(r) * rowFloats],
                    image.pixel(image.bounds().x1, image.bounds().y2 - 1 - (top + r)), rowFloats * sizeof(float));
      }
      if (!out.write_scanlines(imageFormat.y + top, imageFormat.y + top + count, 0, OIIO::TypeDesc::FLOAT, chunk.data(),
                               4 * sizeof(float))) {
        return false;
      }
    }
    return true;
  }
  std::vector<float> row(static_cast<size_t>(image.width()) * 4u);
  for (int r = 0; r < image.height(); ++r) {
    const float *src = image.pixel(image.bounds().x1, image.bounds().y2 - 1 - r);
    std::memcpy(row.data(), src, row.size() * sizeof(float));
    // Integer code values: NaN writes as 0, the rest is clamped to 0..1 by the conversion.
    if (integer) {
      for (float &v : row) v = std::isnan(v) ? 0.0f : v;
    }
    if (!out.write_scanline(imageFormat.y + r, 0, OIIO::TypeDesc::FLOAT, row.data(), 4 * sizeof(float))) {
      return false;
    }
  }
  return true;
}

// For a writer that cannot write through an I/O proxy (and so checks its own writes, or not):
// the finished file must read back whole. "" when it does, else the reason.
std::string unreadableBack(const std::string &written, const OIIO::ImageSpec &imageFormat) {
  std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(written);
  if (!in) return oiioError(OIIO::geterror(), "it cannot be read back");
  const OIIO::ImageSpec &back = in->spec();
  if (back.width != imageFormat.width || back.height != imageFormat.height) return "it reads back at another size";
  std::vector<float> pixels(static_cast<size_t>(back.width) * static_cast<size_t>(back.height) *
                            static_cast<size_t>(back.nchannels));
  if (!in->read_image(0, 0, 0, back.nchannels, OIIO::TypeDesc::FLOAT, pixels.data()) || in->has_error()) {
    return oiioError(in->geterror(), "it cannot be read back");
  }
  return std::string();
}

}  // namespace

EncodedImageFile::EncodedImageFile(std::string path, std::unique_ptr<AtomicOutputFile> file)
    : path_(std::move(path)), file_(std::move(file)) {}

EncodedImageFile::~EncodedImageFile() = default;

void EncodedImageFile::commit() {
  const std::unique_ptr<AtomicOutputFile> file = std::move(file_);
  try {
    file->commit();
  } catch (const HostError &e) {
    writeFailure(path_, e.what());
  }
}

std::unique_ptr<EncodedImageFile> encodeImageFile(const std::string &path, const Image &image,
                                                  const ImageWriteOptions &options) {
  std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(path);
  if (!out) writeFailure(path, "unknown image format (" + oiioError(OIIO::geterror(), "no writer for it") + ")");
  if (image.bytesPerPixel() != 16 || image.width() <= 0 || image.height() <= 0) {
    writeFailure(path, "only non-empty float RGBA pictures can be written");
  }
  if (isExrFormat(out->format_name()) && !isExrCompression(options.exrCompression)) {
    writeFailure(path, "unknown OpenEXR compression '" + options.exrCompression + "'");
  }
  const OIIO::ImageSpec imageFormat = outputSpec(*out, image, options);
  std::unique_ptr<AtomicOutputFile> file;
  try {
    file = std::make_unique<AtomicOutputFile>(path);
  } catch (const HostError &e) {
    writeFailure(path, e.what());
  }
  // A failed write explains whatever the encoder reports after it.
  const auto fail = [&](const std::string &reason) {
    const std::string written = file->writeError();
    out.reset();
    file.reset();
    writeFailure(path, written.empty() ? reason : written);
  };
  // Through the checked proxy where the writer takes one; otherwise the writer opens the
  // temporary file by name and the result is read back before it replaces anything.
  const bool proxied = out->supports("ioproxy") && out->set_ioproxy(&file->proxy());
  if (!out->open(proxied ? path : file->temporaryPath(), imageFormat)) {
    fail(oiioError(out->geterror(), "cannot create the file"));
  }
  if (!writePixels(*out, imageFormat, image)) fail(oiioError(out->geterror(), "encoding failed"));
  if (!out->close()) fail(oiioError(out->geterror(), "cannot finish the file"));
  out.reset();
  if (!proxied) {
    const std::string unreadable = unreadableBack(file->temporaryPath(), imageFormat);
    if (!unreadable.empty()) fail(unreadable);
  }
  return std::unique_ptr<EncodedImageFile>(new EncodedImageFile(path, std::move(file)));
}

void writeImageFile(const std::string &path, const Image &image, const ImageWriteOptions &options) {
  encodeImageFile(path, image, options)->commit();
}

}  // namespace ofxhost
