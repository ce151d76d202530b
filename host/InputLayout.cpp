/*
 * Works out the project's frame before the plug-in has an instance. It first lists the frames on
 * disk of each frame-pattern input. The frame size then comes from --size when a width is given;
 * otherwise it comes from the display window of the --like file, or of the layout clip's file at a
 * chosen frame. Only that file's header is read. A positive pixel aspect ratio from the request
 * wins over the file's, and the project's canonical width is its pixel width times that ratio.
 */
#include "host/InputLayout.h"

#include "host/FrameSequence.h"
#include "host/HostError.h"
#include "ofxImageEffect.h"

namespace ofxhost {
namespace {

// The frames on disk of each input given with a frame pattern (none when no file matches: the
// frame's file then cannot be read, which names the file looked for).
std::map<std::string, std::set<long long>> findSequences(const RenderRequest &request) {
  std::map<std::string, std::set<long long>> sequences;
  for (const auto &input : request.inputs) {
    if (hasFramePattern(input.second)) sequences[input.first] = existingFrames(input.second);
  }
  return sequences;
}

}  // namespace

// A clip named "Source" wins wherever it sits; otherwise the inputs' order decides. With no inputs
// the result is empty.
std::string layoutClip(const RenderRequest &request) {
  for (const auto &input : request.inputs) {
    if (input.first == kOfxImageEffectSimpleSourceClipName) return input.first;
  }
  return request.inputs.empty() ? std::string() : request.inputs.front().first;
}

InputLayout inputLayout(const RenderRequest &request) {
  InputLayout layout;
  layout.sequences = findSequences(request);
  layout.frame.renderScale = request.renderScale;
  layout.frame.resizeInputs = request.resizeInputs;
  // A ratio of zero or less counts as not given. It stays 1 here until a file may supply its own.
  layout.pixelAspect = request.pixelAspect > 0.0 ? request.pixelAspect : 1.0;
  // An explicit width decides the frame without reading any header, so `like` stays null even when
  // --like was given.
  if (request.width > 0) {
    layout.frame.width = request.width;
    layout.frame.height = request.height;
    // Example: --size 720x576 with pixel aspect 1.0667 gives a project of about 768 x 576.
    layout.project = OfxPointD{request.width * layout.pixelAspect, double(request.height)};
    return layout;
  }
  std::string path = request.like;
  const std::string clip = layoutClip(request);
  if (path.empty() && !clip.empty()) {
    for (const auto &input : request.inputs) {
      if (input.first != clip) continue;
      // The first requested frame when frames were given; otherwise the first frame on disk of a
      // sequence (101 for frames 101 to 200), else frame 1.
      long long frame = request.frameGiven ? request.frames.first() : 1;
      auto sequence = layout.sequences.find(clip);
      if (!request.frameGiven && sequence != layout.sequences.end() && !sequence->second.empty()) {
        frame = *sequence->second.begin();
      }
      path = pathForFrame(input.second, frame);
    }
  }
  // No --like and no inputs: the frame and project stay 0 x 0.
  if (path.empty()) return layout;
  // The header alone: the layout input's pixels are read when its frame is rendered.
  ImageFileInfo info = readImageFileInfo(path, request.limits);
  if (!request.like.empty()) layout.like = info.header;
  FileWindows windows;
  try {
    windows = fileWindows(*info.header);
  } catch (const HostError &e) {
    // The path is prefixed so that the message names the file whose window is too far out.
    throw HostError(path + ": " + e.what());
  }
  layout.frame.width = windows.displayWidth;
  layout.frame.height = windows.displayHeight;
  if (request.pixelAspect <= 0.0) layout.pixelAspect = windows.pixelAspect;
  layout.project = OfxPointD{windows.displayWidth * layout.pixelAspect, double(windows.displayHeight)};
  return layout;
}

}  // namespace ofxhost
