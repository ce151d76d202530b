#pragma once
// What the renderer learns from the command line and the input files' headers before the
// plug-in has an instance: the frames on disk of each input given as a frame pattern, the
// project's frame and pixel aspect ratio, and the picture file --like names.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "host/ImageFile.h"
#include "host/ImageFileHeader.h"
#include "host/ImageWindows.h"
#include "host/RenderCommandLine.h"
#include "ofxCore.h"

namespace ofxhost {

struct InputLayout {
  std::map<std::string, std::set<long long>> sequences;
  // The header of the picture file --like names (null without --like).
  std::shared_ptr<const ImageFileHeader> like;
  ProjectFrame frame;
  double pixelAspect = 1.0;
  // The project's size in canonical coordinates: --size, the display window of the picture
  // --like names, or of the layout input's picture (its first frame for a sequence), each
  // pixel as wide as the pixel aspect ratio; none (0 x 0) for an effect without inputs given
  // neither.
  OfxPointD project{0.0, 0.0};
};

// The input whose file's windows and metadata the output takes: the clip "Source" when it is
// given, else the first input.
std::string layoutClip(const RenderRequest &request);

// Reads the headers it needs (never pixels). Throws HostError naming a file that cannot be read.
InputLayout inputLayout(const RenderRequest &request);

}  // namespace ofxhost
