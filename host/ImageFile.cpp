#include "host/ImageFile.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <pthread.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/HostError.h"
#include "host/ImageFileHeader.h"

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

std::string fileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "a special file";
}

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

// Opens a file for reading after the checks its header decides: a regular file, a picture
// that is neither deep nor a volume nor empty, and within the limits.
std::unique_ptr<OIIO::ImageInput> openForReading(const std::string &path, const ImageLimits &limits) {
  // Regular files (or links to them) only: a FIFO would block the reader for ever, and a
  // folder or device is no picture.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) readFailure(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) readFailure(path, "not a regular file but " + fileKind(info.st_mode));
  if (access(path.c_str(), R_OK) != 0) readFailure(path, std::strerror(errno));
  // Integer formats keep their stored (unassociated) alpha, so code values read as they are.
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(path, &config);
  if (!in) readFailure(path, oiioError(OIIO::geterror(), "not an image file OpenImageIO can read"));
  const OIIO::ImageSpec &imageFormat = in->spec();
  if (imageFormat.deep) readFailure(path, "deep images are not supported");
  if (imageFormat.depth > 1) readFailure(path, "volume images are not supported");
  if (imageFormat.width <= 0 || imageFormat.height <= 0 || imageFormat.nchannels <= 0) readFailure(path, "empty image");
  checkLimits(path, imageFormat, limits);
  return in;
}

}  // namespace

ImageFileInfo readImageFileInfo(const std::string &path, const ImageLimits &limits) {
  std::unique_ptr<OIIO::ImageInput> in = openForReading(path, limits);
  auto header = std::make_shared<ImageFileHeader>();
  header->imageFormat = in->spec();
  in->close();
  return {header->imageFormat.width, header->imageFormat.height, std::move(header)};
}

ImageFileContents readImageFileContents(const std::string &path, const ImageLimits &limits,
                                        const PictureAllocator &allocate) {
  std::unique_ptr<OIIO::ImageInput> in = openForReading(path, limits);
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
    if (!read) readFailure(path, oiioError(in->geterror(), "corrupt image data"));
    const int values = count * width * channels;
    if (convert && !OIIO::convert_pixel_values(fileType, fileRows.data(), OIIO::TypeDesc::FLOAT, rows.data(), values)) {
      readFailure(path, "cannot convert its " + std::string(fileType.c_str()) + " pixels to float");
    }
    for (int r = 0; r < count; ++r) {
      const float *src = &rows[static_cast<size_t>(r) * static_cast<size_t>(width) * static_cast<size_t>(channels)];
      float *dst = picture->pixel(0, height - 1 - (top + r));
      if (rgba) {
        std::memcpy(dst, src, static_cast<size_t>(width) * 4u * sizeof(float));
        continue;
      }
      for (int x = 0; x < width; ++x, src += channels, dst += 4) {
        for (int c = 0; c < 4; ++c) dst[c] = map.source[c] < 0 ? 1.0f : src[map.source[c]];
      }
    }
  }
  auto header = std::make_shared<ImageFileHeader>();
  header->imageFormat = imageFormat;
  in->close();
  return {std::move(picture), std::move(header)};
}

std::unique_ptr<Image> readImageFile(const std::string &path, const ImageLimits &limits) {
  return readImageFileContents(path, limits).picture;
}

namespace {

// The temporary files being written or waiting to be renamed into place, guarded by a mutex that
// the signal thread takes too: it sees either no file or a file that exists under the recorded
// name, never a file being created or renamed.
std::mutex gTemporaryMutex;
std::set<std::string> gTemporaryPaths;

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

void discardTemporaryFile(const std::string &temporary) {
  std::lock_guard<std::mutex> lock(gTemporaryMutex);
  gTemporaryPaths.erase(temporary);
  std::remove(temporary.c_str());
}

// A temporary file in the target's folder (so that the final rename stays on one file system),
// with `out` opened on it. Both happen under the mutex: the signal thread finds either no file
// or one the writer has already opened, so no writer can create the name again after the
// signal thread has removed it.
std::string openTemporaryOutput(OIIO::ImageOutput &out, const OIIO::ImageSpec &imageFormat, const std::string &path) {
  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  std::lock_guard<std::mutex> lock(gTemporaryMutex);
  const int fd = mkstemp(name.data());
  if (fd < 0) writeFailure(path, std::strerror(errno));
  // mkstemp makes the file private; the finished picture gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  (void)fchmod(fd, 0666 & ~mask);
  close(fd);
  if (!out.open(name.data(), imageFormat)) {
    const std::string reason = oiioError(out.geterror(), "cannot create the file");
    std::remove(name.data());
    writeFailure(path, reason);
  }
  gTemporaryPaths.insert(name.data());
  return std::string(name.data());
}

// Flushes the file to disk, then renames it over the target: a file in place is complete on
// disk. A failure removes the temporary file.
void commitTemporaryFile(const std::string &temporary, const std::string &path) {
  std::string reason;
  const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) reason = std::strerror(errno);
  if (fd >= 0) close(fd);
  std::lock_guard<std::mutex> lock(gTemporaryMutex);
  gTemporaryPaths.erase(temporary);
  if (reason.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) reason = std::strerror(errno);
  if (!reason.empty()) {
    std::remove(temporary.c_str());
    writeFailure(path, reason);
  }
}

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

void writePixels(OIIO::ImageOutput &out, const OIIO::ImageSpec &imageFormat, const Image &image,
                 const std::string &path) {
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
        writeFailure(path, oiioError(out.geterror(), "encoding failed"));
      }
    }
    return;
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
      writeFailure(path, oiioError(out.geterror(), "encoding failed"));
    }
  }
}

}  // namespace

EncodedImageFile::~EncodedImageFile() {
  if (!temporary_.empty()) discardTemporaryFile(temporary_);
}

void EncodedImageFile::commit() {
  const std::string temporary = std::exchange(temporary_, std::string());
  commitTemporaryFile(temporary, path_);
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
  const std::string temporary = openTemporaryOutput(*out, imageFormat, path);
  try {
    writePixels(*out, imageFormat, image, path);
    if (!out->close()) writeFailure(path, oiioError(out->geterror(), "cannot finish the file"));
  } catch (...) {
    out.reset();
    discardTemporaryFile(temporary);
    throw;
  }
  return std::unique_ptr<EncodedImageFile>(new EncodedImageFile(path, temporary));
}

void writeImageFile(const std::string &path, const Image &image, const ImageWriteOptions &options) {
  encodeImageFile(path, image, options)->commit();
}

void removeTemporaryFilesOnSignals() {
  // The signals are blocked in this thread and so in every thread it starts later, and one
  // thread waits for them: a signal can never run a handler in the middle of creating or
  // renaming the temporary file.
  sigset_t handled;
  sigemptyset(&handled);
  for (const int signal : kCleanupSignals) {
    struct sigaction current;
    // A signal the caller ignores (nohup) stays ignored.
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&handled, signal);
  }
  if (pthread_sigmask(SIG_BLOCK, &handled, nullptr) != 0) return;
  std::thread([handled] {
    int signal = 0;
    if (sigwait(&handled, &signal) != 0) return;
    std::lock_guard<std::mutex> lock(gTemporaryMutex);  // held until the process ends
    for (const std::string &temporary : gTemporaryPaths) unlink(temporary.c_str());
    // End the way the signal ends a process, so the caller sees the conventional status.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
  }).detach();
}

}  // namespace ofxhost
