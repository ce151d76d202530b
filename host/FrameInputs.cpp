#include "host/FrameInputs.h"

#include <future>

#include "host/RenderCommandLine.h"

namespace ofxhost {
namespace {

// The warning for a picture holding values that are not finite; "" when it holds none.
std::string nonFiniteWarning(const std::string &clip, const std::string &path, const ImageFileContents &contents) {
  if (contents.nonFinitePixels <= 0) return std::string();
  return "input " + clip + " (" + path + "): " + std::to_string(contents.nonFinitePixels) + " pixel" +
         (contents.nonFinitePixels == 1 ? " holds" : "s hold") + " NaN or infinite values";
}

}  // namespace

FrameInputReader::FrameInputReader(std::vector<std::pair<std::string, std::string>> inputs, std::string layoutClip,
                                   ImageLimits limits, ProjectFrame project, std::shared_ptr<PicturePool> pool,
                                   bool concurrent)
    : inputs_(std::move(inputs)),
      layoutClip_(std::move(layoutClip)),
      limits_(limits),
      project_(project),
      pool_(std::move(pool)),
      concurrent_(concurrent) {}

FrameInputReader::Decoded FrameInputReader::decode(const std::pair<std::string, std::string> &input,
                                                   long long frame) const {
  const bool sequence = hasFramePattern(input.second);
  PictureAllocator allocate;
  if (sequence && pool_) allocate = [this](const OfxRectI &bounds) { return pool_->takeUnique(bounds); };
  const std::string path = pathForFrame(input.second, frame);
  ImageFileContents contents = readImageFileContents(path, limits_, allocate);
  Decoded decoded;
  decoded.warning = nonFiniteWarning(input.first, path, contents);
  prepareInputPicture(contents, input.first, path, project_);
  decoded.picture.picture = sequence && pool_ ? pool_->share(std::move(contents.picture))
                                              : std::shared_ptr<Image>(std::move(contents.picture));
  decoded.picture.header = contents.header;
  return decoded;
}

FrameInputs FrameInputReader::read(long long frame) {
  // The inputs whose file is decoded for this frame: those with a frame pattern, and the others
  // the first time.
  const auto stillFor = [this](const std::string &clip) {
    auto found = stills_.begin();
    while (found != stills_.end() && found->first != clip) ++found;
    return found;
  };
  std::vector<size_t> toDecode;
  for (size_t i = 0; i < inputs_.size(); ++i) {
    if (hasFramePattern(inputs_[i].second) || stillFor(inputs_[i].first) == stills_.end()) toDecode.push_back(i);
  }
  // The first file is decoded here, the others beside it when concurrent. Every decoding has
  // ended before any failure is reported (a future of std::async waits for its task when it
  // goes), and the failure reported is the first input's in the order given.
  std::vector<std::future<Decoded>> others;
  for (size_t k = 1; concurrent_ && k < toDecode.size(); ++k) {
    others.push_back(
        std::async(std::launch::async, [this, frame, i = toDecode[k]] { return decode(inputs_[i], frame); }));
  }
  std::vector<Decoded> decoded;
  for (size_t k = 0; k < toDecode.size(); ++k) {
    decoded.push_back(k == 0 || !concurrent_ ? decode(inputs_[toDecode[k]], frame) : others[k - 1].get());
  }

  FrameInputs inputs;
  inputs.frame = frame;
  size_t next = 0;
  for (size_t i = 0; i < inputs_.size(); ++i) {
    const std::string &clip = inputs_[i].first;
    InputPicture picture;
    if (next < toDecode.size() && toDecode[next] == i) {
      Decoded &fresh = decoded[next++];
      if (!fresh.warning.empty()) inputs.warnings.push_back(fresh.warning);
      picture = std::move(fresh.picture);
      if (!hasFramePattern(inputs_[i].second)) stills_.emplace_back(clip, picture);
    } else {
      picture = stillFor(clip)->second;
    }
    if (clip == layoutClip_) inputs.layoutHeader = picture.header;
    inputs.pictures.emplace_back(clip, std::move(picture));
  }
  return inputs;
}

std::vector<std::string> FrameInputReader::sequencePaths(long long frame) const {
  std::vector<std::string> paths;
  for (const auto &input : inputs_) {
    if (hasFramePattern(input.second)) paths.push_back(pathForFrame(input.second, frame));
  }
  return paths;
}

void connectFrameInputs(EffectInstance &instance, const FrameInputs &inputs) {
  for (const auto &input : inputs.pictures) instance.setClipSourcePicture(input.first, input.second.picture);
}

}  // namespace ofxhost
