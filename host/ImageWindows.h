#pragma once
// Where a picture file's pixels lie, as a host places them. A file has a display window (the
// format: the frame the picture belongs to) and a data window (the pixels it stores, which may
// be a box inside the display window, or reach beyond it for overscan). The renderer gives
// each input picture bounds in OpenFX pixel coordinates: the origin at the display window's
// bottom-left corner and y growing upwards, where the file counts rows downwards from its top.

#include <memory>
#include <string>

#include "host/Image.h"
#include "host/ImageFile.h"

namespace ofxhost {

struct FileWindows {
  OfxRectI dataBounds{0, 0, 0, 0};  // the data window in OpenFX pixel coordinates
  int displayWidth = 0;
  int displayHeight = 0;
  double pixelAspect = 1.0;  // the file's PixelAspectRatio; 1 when it has none
};

// The farthest a data window's corner may lie from its display window's origin: beyond it the
// plug-in's coordinates would leave an int's room for widths and offsets.
constexpr long long kLargestWindowOffset = 1LL << 30;

// Throws HostError ("its data window lies more than ... pixels from its display window") for
// a window beyond kLargestWindowOffset.
FileWindows fileWindows(const ImageFileHeader &header);

// Moves a picture read from a file (bounds (0, 0, width, height)) to its data window's place.
void placeInDisplayWindow(Image &picture, const FileWindows &windows);

// A header with `like`'s metadata and display window scaled by `scale` (rounded to whole
// pixels), and a data window holding `bounds` (OpenFX pixel coordinates in that display window):
// what the renderer writes an output of these bounds with.
std::shared_ptr<const ImageFileHeader> headerForBounds(const ImageFileHeader &like, const OfxRectI &bounds,
                                                       double scale = 1.0);

// The display window's size scaled by `scale`, rounded to whole pixels (at least 1).
int scaledSize(int size, double scale);

// The frame of the renderer's project: the display window every input shares (full-size
// pixels), the render scale of the pictures handed to the plug-in, and whether inputs of another
// display window are resized to the project's.
struct ProjectFrame {
  int width = 0;
  int height = 0;
  double renderScale = 1.0;
  bool resizeInputs = false;
};

// Turns a picture read from a file into what the host hands the plug-in: placed at its data
// window in its display window, resized to the project's display window when asked, and scaled
// by the render scale. Throws HostError naming both sizes when the file's display window is
// not the project's and resizing was not asked for.
void prepareInputPicture(ImageFileContents &contents, const std::string &clip, const std::string &path,
                         const ProjectFrame &project);

// `picture`, whose bounds lie in a display window of fromWidth x fromHeight pixels, resized by
// OpenImageIO into a display window of toWidth x toHeight (the two windows' corners on each
// other, each axis scaled by its own ratio), as a host resizes for a proxy or a Reformat does;
// outside the picture's bounds it is transparent black. The result's bounds are the scaled
// bounds rounded outwards.
std::unique_ptr<Image> resizePicture(const Image &picture, int fromWidth, int fromHeight, int toWidth, int toHeight);

}  // namespace ofxhost
