/*
 * Converts between a picture file's windows, whose rows OpenImageIO counts from the top, and
 * OpenFX bounds, whose rows count from the display window's bottom, and resamples pictures.
 * fileWindows reads data bounds, display size and pixel aspect from a header, and headerForBounds
 * does the reverse so an output can be written like an input. prepareInputPicture moves a freshly
 * read input to its data bounds, then optionally resizes it to the project's display size and
 * after that by the render scale, both through resizePicture.
 */
#include "host/ImageWindows.h"

#include <algorithm>
#include <cmath>

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include <cstring>

#include "host/HostError.h"
#include "host/ImageFileHeader.h"

namespace ofxhost {

FileWindows fileWindows(const ImageFileHeader &header) {
  const OIIO::ImageSpec &f = header.imageFormat;
  FileWindows windows;
  windows.displayWidth = f.full_width;
  windows.displayHeight = f.full_height;
  // The file counts rows from the display window's top; OpenFX from its bottom. Computed in 64
  // bits: a file may place its windows anywhere an int reaches.
  const long long x1 = static_cast<long long>(f.x) - f.full_x;
  // Flips the data window's rows: full_y 0, full_height 1080, y 100, height 200 gives y1 = 1080 -
  // 300 = 780 and y2 = 980.
  const long long y1 = static_cast<long long>(f.full_y) + f.full_height - (static_cast<long long>(f.y) + f.height);
  const long long x2 = x1 + f.width, y2 = y1 + f.height;
  for (const long long c : {x1, y1, x2, y2}) {
    // Checked before the narrowing casts below, so the bounds fit in an int.
    if (c < -kLargestWindowOffset || c > kLargestWindowOffset) {
      throw HostError("its data window lies more than " + std::to_string(kLargestWindowOffset) +
                      " pixels from its display window");
    }
  }
  windows.dataBounds = OfxRectI{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2)};
  const float aspect = f.get_float_attribute("PixelAspectRatio", 1.0f);
  // A missing, non-finite, zero or negative aspect falls back to square pixels.
  windows.pixelAspect = std::isfinite(aspect) && aspect > 0.0f ? aspect : 1.0;
  return windows;
}

void placeInDisplayWindow(Image &picture, const FileWindows &windows) {
  picture.moveTo(windows.dataBounds.x1, windows.dataBounds.y1);
}

int scaledSize(int size, double scale) {
  // Never below 1: size 3 at scale 0.1 rounds to 0 and becomes 1.
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(size) * scale)));
}

std::shared_ptr<const ImageFileHeader> headerForBounds(const ImageFileHeader &like, const OfxRectI &bounds,
                                                       double scale) {
  auto header = std::make_shared<ImageFileHeader>(like);
  OIIO::ImageSpec &f = header->imageFormat;
  if (scale != 1.0) {
    // Floor, so a negative origin moves outwards: -3 at 0.5 becomes -2, not -1.
    f.full_x = static_cast<int>(std::floor(f.full_x * scale));
    f.full_y = static_cast<int>(std::floor(f.full_y * scale));
    f.full_width = scaledSize(f.full_width, scale);
    f.full_height = scaledSize(f.full_height, scale);
  }
  f.width = bounds.x2 - bounds.x1;
  f.height = bounds.y2 - bounds.y1;
  f.x = bounds.x1 + f.full_x;
  // Inverse of fileWindows: bounds.y2 980 with full_y 0 and full_height 1080 gives y 100.
  f.y = f.full_y + f.full_height - bounds.y2;
  return header;
}

std::unique_ptr<Image> resizePicture(const Image &picture, int fromWidth, int fromHeight, int toWidth, int toHeight) {
  const double sx = static_cast<double>(toWidth) / fromWidth, sy = static_cast<double>(toHeight) / fromHeight;
  const OfxRectI &b = picture.bounds();
  // Floor and ceil so the scaled bounds cover every partly covered pixel: x1 3 and x2 7 at 0.5
  // give 1 and 4.
  const OfxRectI scaled{static_cast<int>(std::floor(b.x1 * sx)), static_cast<int>(std::floor(b.y1 * sy)),
                        static_cast<int>(std::ceil(b.x2 * sx)), static_cast<int>(std::ceil(b.y2 * sy))};
  auto result = std::make_unique<Image>(scaled);
  // An empty source or target leaves nothing to filter.
  if (picture.width() == 0 || picture.height() == 0 || result->width() == 0 || result->height() == 0) return result;

  // OpenImageIO's filters read the nearest edge pixel beyond a picture's data window; a border
  // of transparent black as wide as the widest filter's reach keeps the outside transparent.
  const int border = static_cast<int>(std::ceil(4.0 / std::min(sx, sy))) + 2;
  // OpenImageIO rows grow with y as the picture's rows do, so coordinates carry over as they are.
  OIIO::ImageSpec from(picture.width() + 2 * border, picture.height() + 2 * border, 4, OIIO::TypeDesc::FLOAT);
  // The buffer starts one border before the picture, so its interior has the picture's own
  // coordinates.
  from.x = b.x1 - border;
  from.y = b.y1 - border;
  from.full_x = 0;
  from.full_y = 0;
  // The full windows are the from and to display sizes, so the resize maps one display window onto
  // the other and the scale follows them, not the data bounds.
  from.full_width = fromWidth;
  from.full_height = fromHeight;
  OIIO::ImageBuf source(from);
  // Clears the border to transparent black; the copy below fills only the interior.
  OIIO::ImageBufAlgo::zero(source);
  for (int y = b.y1; y < b.y2; ++y) {
    OIIO::ROI row(b.x1, b.x2, y, y + 1, 0, 1, 0, 4);
    // One row at a time, since the picture's rows may be padded.
    source.set_pixels(row, OIIO::TypeDesc::FLOAT, picture.pixel(b.x1, y));
  }

  OIIO::ImageSpec to(result->width(), result->height(), 4, OIIO::TypeDesc::FLOAT);
  to.x = scaled.x1;
  to.y = scaled.y1;
  to.full_x = 0;
  to.full_y = 0;
  to.full_width = toWidth;
  to.full_height = toHeight;
  OIIO::ImageBuf target(to);
  // On failure the target buffer holds the reason.
  if (!OIIO::ImageBufAlgo::resize(target, source)) {
    throw HostError("cannot resize a picture: " + target.geterror());
  }
  for (int y = scaled.y1; y < scaled.y2; ++y) {
    OIIO::ROI row(scaled.x1, scaled.x2, y, y + 1, 0, 1, 0, 4);
    // Also row by row, into the result's possibly padded rows.
    target.get_pixels(row, OIIO::TypeDesc::FLOAT, result->pixel(scaled.x1, y));
  }
  return result;
}

void prepareInputPicture(ImageFileContents &contents, const std::string &clip, const std::string &path,
                         const ProjectFrame &project) {
  FileWindows windows;
  try {
    // Adds the clip and file to the message.
    windows = fileWindows(*contents.header);
  } catch (const HostError &e) {
    throw HostError("input " + clip + " (" + path + "): " + e.what());
  }
  placeInDisplayWindow(*contents.picture, windows);
  int width = windows.displayWidth, height = windows.displayHeight;
  // A project width of 0 sets no display size, so any input size passes.
  if (project.width > 0 && (width != project.width || height != project.height)) {
    if (!project.resizeInputs) {
      throw HostError("input " + clip + " (" + path + ") has a display window of " + std::to_string(width) + "x" +
                      std::to_string(height) + ", the project's is " + std::to_string(project.width) + "x" +
                      std::to_string(project.height) + " (--resize-inputs resizes inputs to the project's)");
    }
    contents.picture = resizePicture(*contents.picture, width, height, project.width, project.height);
    // The render-scale step below must scale from the project's size, not the file's.
    width = project.width;
    height = project.height;
  }
  // Applied last, so inputs are first brought to the project's size and only then scaled.
  if (project.renderScale != 1.0) {
    contents.picture = resizePicture(*contents.picture, width, height, scaledSize(width, project.renderScale),
                                     scaledSize(height, project.renderScale));
  }
}

}  // namespace ofxhost
