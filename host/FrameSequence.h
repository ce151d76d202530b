#pragma once
// Inputs that are frame sequences (a path with a frame pattern such as src.%04d.exr): which
// frames exist on disk, and the frames other than the current one that a plug-in with
// temporal clip access asks for (the frames-needed action), read and handed to the instance
// so that it can fetch them at their times. Frames read stay cached while later frames still
// need them, so a sliding window over a sequence reads each file once.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "host/EffectInstance.h"
#include "host/ImageFile.h"
#include "host/ImageWindows.h"

namespace ofxhost {

// The frame numbers for which a file matching `pattern` exists (pathForFrame(pattern, n) is
// a file in the pattern's folder); empty for a path without a pattern or a missing folder.
std::set<long long> existingFrames(const std::string &pattern);

class SequenceFrames {
 public:
  // Pictures are read within `limits` and prepared for `project` (ImageWindows.h).
  explicit SequenceFrames(ImageLimits limits, ProjectFrame project = {}) : limits_(limits), project_(project) {}

  // Adds an input clip fed from a pattern, with the frames that exist of it. Sets the clip's
  // frame range properties to the first and last of them.
  void addInput(EffectInstance &instance, const std::string &clip, const std::string &pattern,
                const std::set<long long> &frames);

  // Before rendering `frame` (whose own pictures are connected already): asks the plug-in
  // for the frames it needs when it has temporal clip access and hands each clip the
  // existing frames of those ranges. Frames outside a sequence are left out: fetching them
  // fails, as at a clip's end. Throws HostError for a failed action or an unreadable file.
  void feed(EffectInstance &instance, long long frame);

 private:
  struct Input {
    std::string pattern;
    std::set<long long> frames;
    std::map<long long, std::shared_ptr<Image>> cache;
  };
  ImageLimits limits_;
  ProjectFrame project_;
  std::map<std::string, Input> inputs_;
};

}  // namespace ofxhost
