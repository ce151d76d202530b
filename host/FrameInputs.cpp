#include "host/FrameInputs.h"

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
                                   ImageLimits limits, ProjectFrame project, std::shared_ptr<PicturePool> pool)
    : inputs_(std::move(inputs)),
      layoutClip_(std::move(layoutClip)),
      limits_(limits),
      project_(project),
      pool_(std::move(pool)) {}

FrameInputs FrameInputReader::read(long long frame) {
  FrameInputs inputs;
  inputs.frame = frame;
  for (const auto &input : inputs_) {
    InputPicture picture;
    if (!hasFramePattern(input.second)) {
      auto found = stills_.begin();
      while (found != stills_.end() && found->first != input.first) ++found;
      if (found == stills_.end()) {
        const std::string path = pathForFrame(input.second, frame);
        ImageFileContents contents = readImageFileContents(path, limits_);
        const std::string warning = nonFiniteWarning(input.first, path, contents);
        if (!warning.empty()) inputs.warnings.push_back(warning);
        prepareInputPicture(contents, input.first, path, project_);
        stills_.emplace_back(input.first, InputPicture{std::move(contents.picture), contents.header});
        found = stills_.end() - 1;
      }
      picture = found->second;
    } else {
      PictureAllocator allocate;
      if (pool_) allocate = [this](const OfxRectI &bounds) { return pool_->takeUnique(bounds); };
      const std::string path = pathForFrame(input.second, frame);
      ImageFileContents contents = readImageFileContents(path, limits_, allocate);
      const std::string warning = nonFiniteWarning(input.first, path, contents);
      if (!warning.empty()) inputs.warnings.push_back(warning);
      prepareInputPicture(contents, input.first, path, project_);
      picture.picture = pool_ ? pool_->share(std::move(contents.picture)) : std::move(contents.picture);
      picture.header = contents.header;
    }
    if (input.first == layoutClip_) inputs.layoutHeader = picture.header;
    inputs.pictures.emplace_back(input.first, std::move(picture));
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
