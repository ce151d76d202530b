/*
 * Finds which frames of a sequence exist on disk and feeds a temporal plug-in the extra input
 * frames it asks for. existingFrames renders the pattern with a marker frame to split it into a
 * fixed prefix and suffix, then lists the folder. SequenceFrames records each input's pattern and
 * existing frames and sets the clip's frame ranges from them. feed, run once per rendered frame,
 * asks for the frames needed, reads those missing from its cache, and attaches them all to the
 * clip.
 */
#include "host/FrameSequence.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <vector>

#include "host/FrameActions.h"
#include "host/HostError.h"
#include "host/RenderCommandLine.h"

namespace ofxhost {

namespace {

// More frames than this for one frame of output is a plug-in asking for a whole sequence.
constexpr long long kMaxFramesNeeded = 1024;

// A frame number no pattern pads: its digits mark where the field sits in a path.
constexpr long long kMarkerFrame = 918273645546372819LL;

bool parseFrameNumber(const std::string &text, long long &frame) {
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  // Allowing at most 18 digits keeps std::stoll from overflowing; an empty text or a lone '-' is
  // refused.
  if (i == text.size() || text.size() - i > 18) return false;
  for (size_t k = i; k < text.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
  }
  frame = std::stoll(text);
  return true;
}

}  // namespace

std::set<long long> existingFrames(const std::string &pattern) {
  std::set<long long> frames;
  if (!hasFramePattern(pattern)) return frames;
  const std::string marked = pathForFrame(pattern, kMarkerFrame);
  const std::string marker = std::to_string(kMarkerFrame);
  const size_t at = marked.find(marker);
  const size_t slash = marked.find_last_of('/');
  // A frame field in the folder part of the path is not scanned.
  if (at == std::string::npos || (slash != std::string::npos && slash > at)) return frames;
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : marked.substr(0, slash));
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // (A pattern padding wider than the marker's digits finds nothing.)
  const std::string prefix = marked.substr(nameStart, at - nameStart);
  const std::string suffix = marked.substr(at + marker.size());

  DIR *dir = opendir(folder.c_str());
  if (dir == nullptr) return frames;
  while (const dirent *entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // The name must be longer than prefix and suffix together, which leaves at least one character
    // for the frame number.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    long long frame = 0;
    if (!parseFrameNumber(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()), frame)) continue;
    // The name must be the one the pattern gives that frame (same padding, no extra zeros).
    const std::string path = pathForFrame(pattern, frame);
    struct stat info;
    // Regenerating the name rejects other paddings: for a pattern that pads to four digits,
    // 'src.1.exr' parses as frame 1, but the pattern gives 'src.0001.exr', so it is skipped.
    if (path.substr(nameStart) == name && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      frames.insert(frame);
    }
  }
  closedir(dir);
  return frames;
}

void SequenceFrames::addInput(EffectInstance &instance, const std::string &clip, const std::string &pattern,
                              const std::set<long long> &frames) {
  Input &input = inputs_[clip];
  input.pattern = pattern;
  input.frames = frames;
  Clip *handle = instance.object().findClip(clip);
  // The pattern and frames are recorded even when the clip is missing or no frame exists; only the
  // clip's range properties are then left unset.
  if (handle == nullptr || frames.empty()) return;
  const std::vector<double> range{double(*frames.begin()), double(*frames.rbegin())};
  handle->props().setDoubles(kOfxImageEffectPropFrameRange, range);
  handle->props().setDoubles(kOfxImageEffectPropUnmappedFrameRange, range);
}

void SequenceFrames::feed(EffectInstance &instance, long long frame) {
  if (inputs_.empty() || !hasTemporalClipAccess(instance)) return;
  const std::map<std::string, std::vector<FrameRange>> needed = framesNeeded(instance, double(frame));
  for (auto &entry : inputs_) {
    const std::string &clip = entry.first;
    Input &input = entry.second;
    std::set<long long> wanted{frame};
    auto ranges = needed.find(clip);
    if (ranges != needed.end()) {
      for (const FrameRange &range : ranges->second) {
        // Rounding inwards keeps only whole frames inside the range: 2.5 to 5.5 gives 3, 4 and 5.
        // The size check comes before the loop, so a huge range is refused without being walked.
        const double first = std::ceil(range.first), last = std::floor(range.last);
        if (last - first + 1 > double(kMaxFramesNeeded)) {
          throw HostError("frame " + std::to_string(frame) + ": the plug-in needs more than " +
                          std::to_string(kMaxFramesNeeded) + " frames of clip '" + clip + "'");
        }
        for (double t = first; t <= last; t += 1.0) {
          // Frames not found on disk are left out rather than read.
          if (input.frames.count(static_cast<long long>(t))) wanted.insert(static_cast<long long>(t));
        }
      }
    }
    // The frame being rendered is the picture connected to the clip already.
    std::map<long long, std::shared_ptr<Image>> kept;
    kept[frame] = instance.clipImage(clip);
    for (long long t : wanted) {
      if (t == frame) continue;
      auto cached = input.cache.find(t);
      if (cached != input.cache.end()) {
        kept[t] = cached->second;
        continue;
      }
      const std::string path = pathForFrame(input.pattern, t);
      ImageFileContents contents = readImageFileContents(path, limits_);
      prepareInputPicture(contents, clip, path, project_);
      kept[t] = std::shared_ptr<Image>(std::move(contents.picture));
    }
    // Replacing the cache with kept drops frames this frame does not want, so the next feed reads
    // only frames that were not wanted this time.
    instance.clearClipFrames(clip);
    for (const auto &picture : kept) instance.setClipFrame(clip, double(picture.first), picture.second);
    input.cache = std::move(kept);
  }
}

}  // namespace ofxhost
