#pragma once
// The windows and metadata of a picture file as read: OpenImageIO's description of it. Only
// the renderer's picture-file code sees OpenImageIO; the rest of the host holds the header as
// an opaque pointer (ImageFile.h).

#include <OpenImageIO/imageio.h>

namespace ofxhost {

struct ImageFileHeader {
  OIIO::ImageSpec imageFormat;
};

}  // namespace ofxhost
