#pragma once
// The input pictures of one frame, read from the files the command line names: a path with a
// frame pattern (src.%04d.exr) is read for every frame, a path without one once, its picture
// serving every frame. Reading touches no effect instance, so it can run on a thread of its own
// while the instance renders another frame; connecting the pictures is the instance's part.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/EffectInstance.h"
#include "host/ImageFile.h"
#include "host/ImageWindows.h"
#include "host/PicturePool.h"

namespace ofxhost {

struct InputPicture {
  std::shared_ptr<Image> picture;
  std::shared_ptr<const ImageFileHeader> header;
};

struct FrameInputs {
  long long frame = 0;
  // By clip, in the order the inputs were given.
  std::vector<std::pair<std::string, InputPicture>> pictures;
  // The header of the layout clip's file (the clip whose windows and metadata the output takes).
  std::shared_ptr<const ImageFileHeader> layoutHeader;
  // About the files read for this frame: "input Source (src.0001.exr): 3 pixels hold NaN or
  // infinite values" (a file read once warns once).
  std::vector<std::string> warnings;
};

class FrameInputReader {
 public:
  // `inputs` are CLIP=PATH as given; `layoutClip` names the clip of FrameInputs::layoutHeader.
  // Pictures are read within `limits` and prepared for `project` (ImageWindows.h). Pictures of
  // paths with a frame pattern come from `pool` (null: fresh pictures). With `concurrent`, the
  // files of one frame are decoded at once, each on a thread of its own: a decoder spends part
  // of each file on one thread (parsing, copying its rows, checking their values), and the
  // files of a frame share OpenImageIO's threads for the rest.
  FrameInputReader(std::vector<std::pair<std::string, std::string>> inputs, std::string layoutClip, ImageLimits limits,
                   ProjectFrame project, std::shared_ptr<PicturePool> pool, bool concurrent = false);

  // Reads the pictures of `frame`. Throws HostError naming the file that cannot be read (the
  // first such input in the order given, whichever failed first). Not for two threads at once
  // (the pictures read once are kept here).
  FrameInputs read(long long frame);
  // The files read for `frame` of the paths with a frame pattern (the others are read once,
  // with the first frame).
  std::vector<std::string> sequencePaths(long long frame) const;

 private:
  struct Decoded {
    InputPicture picture;
    std::string warning;
  };
  // Decodes `input`'s file for `frame`, prepared for the project.
  Decoded decode(const std::pair<std::string, std::string> &input, long long frame) const;

  std::vector<std::pair<std::string, std::string>> inputs_;
  std::string layoutClip_;
  ImageLimits limits_;
  ProjectFrame project_;
  std::shared_ptr<PicturePool> pool_;
  bool concurrent_ = false;
  // The pictures of paths without a frame pattern, by clip, once read.
  std::vector<std::pair<std::string, InputPicture>> stills_;
};

// Connects the pictures to the instance's clips; the pictures of the frame before are let go.
void connectFrameInputs(EffectInstance &instance, const FrameInputs &inputs);

}  // namespace ofxhost
