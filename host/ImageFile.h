#pragma once
// Reading and writing the pictures of the command-line renderer through OpenImageIO: every
// format it reads (OpenEXR of any compression, tiled or multi-part, DPX, TIFF, PNG, JPEG, ...)
// and every format it writes, chosen by the file extension.
//
// Only regular files (and links to them) are read: a FIFO, folder or device is refused.
// Reading takes the file's first subimage and turns it into float RGBA: a file without alpha
// reads with alpha 1, one channel reads as grey, two as grey and alpha, and of more channels
// the first three are the colour and the file's alpha channel (if any) the alpha. Code values
// of integer formats map to 0..1 as they are (no colour-space conversion) and alpha is left
// unassociated as stored, the same rules both ways, so a PNG read and written again is unchanged.
//
// Files store their top row first, OpenFX pictures their bottom row first (y grows upwards);
// both directions flip rows so that a picture looks the same in a viewer and in the host. A
// picture always has bounds (0, 0, width, height) of the file's data window; the window's
// position, the display window and the file's metadata travel separately (ImageFileHeader) so
// that an output can be written with the windows and metadata of an input.
//
// Writing is atomic (AtomicOutputFile.h): the picture goes to a temporary file next to the
// target, every write is checked and the file flushed to disk before it is renamed over the
// target, so a failure never leaves a half-written file nor touches the one in place. The two
// steps can be taken apart: encoding (the processor's work) and committing (the disk's wait).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "host/Image.h"

namespace ofxhost {

class AtomicOutputFile;

// The windows and metadata of a file as read (OpenImageIO's description of it).
struct ImageFileHeader;

// The largest picture a file may describe, checked from its header before any pixel memory is
// allocated: at most `maxSide` pixels wide and high and `maxPixels` pixels in all.
struct ImageLimits {
  long long maxSide = 16384;
  long long maxPixels = 1LL << 28;
};
// The largest limits that can be set: a picture's row of float RGBA pixels must stay within
// the host's int row pitch, and its pixels within a 64-bit byte count.
constexpr long long kLargestImageSide = 1LL << 26;
constexpr long long kLargestImagePixels = 1LL << 40;

struct ImageFileContents {
  std::unique_ptr<Image> picture;
  std::shared_ptr<const ImageFileHeader> header;
  // Pixels with a NaN or infinite value in any channel (only floating-point files have any).
  long long nonFinitePixels = 0;
};

// A file's picture size (its data window) and its header, from the header alone.
struct ImageFileInfo {
  int width = 0;
  int height = 0;
  std::shared_ptr<const ImageFileHeader> header;
};

enum class ExrPixelType { Half, Float };

struct ImageWriteOptions {
  // OpenEXR only: the pixel type and the compression ("none", "rle", "zips", "zip", "piz",
  // "pxr24", "b44", "b44a", "dwaa", "dwab").
  ExrPixelType exrType = ExrPixelType::Float;
  std::string exrCompression = "zip";
  // When set and of the picture's size: the data window position, display window and
  // metadata written with the picture, as far as the format can hold them.
  std::shared_ptr<const ImageFileHeader> like;
};

// True when every channel of the file holds half floats.
bool holdsHalfPixels(const ImageFileHeader &header);

// True when OpenImageIO can write a file of this name (by its extension).
bool canWriteImageFormat(const std::string &path);
// True when `name` is one of the OpenEXR compressions listed above.
bool isExrCompression(const std::string &name);

// Where the memory of a picture being read comes from: a float RGBA picture of the bounds given,
// whose pixels the reading overwrites (so a picture used before needs no clearing).
using PictureAllocator = std::function<std::unique_ptr<Image>(const OfxRectI &bounds)>;

// Reads a picture as float RGBA with bounds (0, 0, width, height), into a picture of
// `allocate` when given. Throws HostError with a message naming the file ("cannot read image
// ...: <reason>"), also for a file whose header describes a picture beyond `limits` (nothing is
// allocated for it), a file the checks of PictureFileCheck.h refuse, and a file the library
// reports damaged while reading it (cut short, corrupt data): no picture is made up from what
// the file does not hold.
ImageFileContents readImageFileContents(const std::string &path, const ImageLimits &limits = {},
                                        const PictureAllocator &allocate = {});
// The same for a file held in memory, `name` giving its format (by extension) and naming it in
// messages: what the renderer does with a file, from its bytes (for fuzzing and tests).
ImageFileContents readImageMemoryContents(const std::string &name, const void *data, size_t size,
                                          const ImageLimits &limits = {});
std::unique_ptr<Image> readImageFile(const std::string &path, const ImageLimits &limits = {});
// Reads only the header: the size and header readImageFileContents gives, with the same checks
// and messages as far as the header decides them (no pixel is read or allocated).
ImageFileInfo readImageFileInfo(const std::string &path, const ImageLimits &limits = {});

// Writes a float RGBA picture (any bounds; padded rows are fine): encodeImageFile, then
// commit. Throws HostError.
void writeImageFile(const std::string &path, const Image &image, const ImageWriteOptions &options = {});

// A picture encoded into its temporary file beside the target, not yet in place.
class EncodedImageFile {
 public:
  // Removes the temporary file unless it was committed.
  ~EncodedImageFile();
  EncodedImageFile(const EncodedImageFile &) = delete;
  EncodedImageFile &operator=(const EncodedImageFile &) = delete;

  const std::string &path() const { return path_; }
  // Checks every write, flushes the file to disk and renames it over the target. Throws
  // HostError naming the target; the temporary file is then removed. Once only.
  void commit();

 private:
  friend std::unique_ptr<EncodedImageFile> encodeImageFile(const std::string &, const Image &,
                                                           const ImageWriteOptions &);
  EncodedImageFile(std::string path, std::unique_ptr<AtomicOutputFile> file);

  std::string path_;
  std::unique_ptr<AtomicOutputFile> file_;
};

// Encodes a float RGBA picture into a temporary file for `path`. Throws HostError.
std::unique_ptr<EncodedImageFile> encodeImageFile(const std::string &path, const Image &image,
                                                  const ImageWriteOptions &options = {});

}  // namespace ofxhost
