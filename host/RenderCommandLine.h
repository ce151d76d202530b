#pragma once
// The arguments of the command-line renderer:
//
//   edge_bleed_render <bundle> [--plugin ID] [--context NAME] [--input CLIP=FILE...]
//                     [--size WxH | --like FILE] [--preset NAME] [--set PARAM=VALUE...]
//                     [--frame N | --frames LIST] --output FILE [--skip-existing]
//                     [--exr-type half|float] [--exr-compression NAME] [--max-pixels COUNT[,SIDE]]
//                     [--threads N] [--cuda] [--quiet] [--print-frames]
//                     [--render-scale S] [--pixel-aspect P] [--resize-inputs]
//   edge_bleed_render <bundle> --list        (or: edge_bleed_render --list <bundle>)
//
// Parsing checks only the form of the arguments; files, clips and parameters are checked
// against the bundle when the command runs (RenderCommand.h).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/FrameList.h"
#include "host/ImageFile.h"

namespace ofxhost {

struct RenderRequest {
  std::string bundle;
  // The plug-in of the bundle (its identifier) and the context; empty for the defaults
  // (PluginChoice.h).
  std::string plugin;
  std::string context;
  bool list = false;
  bool help = false;
  // CLIP=FILE, in the order given; FILE may hold a frame pattern (%d, %04d).
  std::vector<std::pair<std::string, std::string>> inputs;
  // A factory or user preset applied before the settings; empty for none.
  std::string preset;
  // PARAM=VALUE, in the order given (later settings of one name win).
  std::vector<std::pair<std::string, std::string>> settings;
  // The project's frame, for effects without inputs (generators): --size WxH, or the size of
  // the picture file --like names. 0 and empty when not given.
  int width = 0;
  int height = 0;
  std::string like;
  // --frame N or --frames LIST (FrameList.h); without either, the frames come from the effect
  // (RenderCommand.h).
  FrameList frames;
  bool frameGiven = false;
  std::string output;  // may hold a frame pattern
  // Frames whose output file is a complete picture of the frame's size are not rendered again.
  bool skipExisting = false;
  // OpenEXR outputs: pixel type and compression (ImageFile.h). Without --exr-type, the
  // Source file's type when it is half, else float.
  std::optional<ExrPixelType> exrType;
  std::string exrCompression = "zip";
  // The largest input picture, checked from each file's header (ImageFile.h).
  ImageLimits limits;
  // The threads a frame renders on (the host's multi-thread suite); 0 when --threads is not
  // given (RenderThreads.h).
  int threads = 0;
  bool cuda = false;
  bool quiet = false;
  // Print each frame of --frame/--frames with its output file and render nothing.
  bool printFrames = false;
  // A proxy render: pictures and output at this scale of the project's frame (0 < S <= 1).
  double renderScale = 1.0;
  // The pixel aspect ratio; 0: the layout input's (its PixelAspectRatio, else 1).
  double pixelAspect = 0.0;
  // Inputs whose display window is not the project's are resized to it (ImageWindows.h).
  bool resizeInputs = false;
};

// Throws HostError with the message to print after "error: " for a malformed command line.
RenderRequest parseRenderCommandLine(const std::vector<std::string> &arguments);

// True when `path` holds one printf-style frame field (%d or %0Nd); "%%" is a literal "%".
bool hasFramePattern(const std::string &path);
// The path for `frame`: the field replaced by the number (zero-padded to N digits for %0Nd).
std::string pathForFrame(const std::string &path, long long frame);

}  // namespace ofxhost
