#include "host/FramePipeline.h"

#include <climits>
#include <cstdlib>
#include <utility>

namespace ofxhost {
namespace {

// The path with its folder resolved (links, "..", "."), so that two names of one file compare
// equal; the path itself when the folder does not resolve.
std::string resolvedPath(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char resolved[PATH_MAX];
  if (realpath(folder.c_str(), resolved) == nullptr) return path;
  return std::string(resolved) + "/" + name;
}

}  // namespace

FramePipeline::FramePipeline(FrameInputReader reader, std::shared_ptr<PicturePool> pool)
    : reader_(std::move(reader)), pool_(std::move(pool)) {}

FramePipeline::~FramePipeline() = default;

bool FramePipeline::isBeingWritten(const std::vector<std::string> &paths, const std::string &unwritten) const {
  std::vector<std::string> written;
  if (writingJob_.started()) written.push_back(resolvedPath(writing_.path));
  if (!unwritten.empty()) written.push_back(resolvedPath(unwritten));
  for (const std::string &path : paths) {
    for (const std::string &file : written) {
      if (resolvedPath(path) == file) return true;
    }
  }
  return false;
}

void FramePipeline::readAhead(long long frame, const std::string &unwritten) {
  if (readingJob_.started() || isBeingWritten(reader_.sequencePaths(frame), unwritten)) return;
  readingFrame_ = frame;
  readingJob_.start([this, frame] {
    try {
      read_ = reader_.read(frame);
    } catch (const FrameFailure &) {
      throw;
    } catch (const std::exception &e) {
      throw FrameFailure(frame, e.what());
    }
  });
}

FrameInputs FramePipeline::takeInputs(long long frame) {
  if (readingJob_.started()) {
    const long long ahead = readingFrame_;
    try {
      readingJob_.wait();
    } catch (const FrameFailure &) {
      if (ahead == frame) throw;
      // Another frame's inputs (not asked for after all): their error is theirs.
    }
    if (ahead == frame) return std::exchange(read_, FrameInputs{});
    read_ = FrameInputs{};
  }
  if (isBeingWritten(reader_.sequencePaths(frame))) finishWriting();
  try {
    return reader_.read(frame);
  } catch (const std::exception &e) {
    throw FrameFailure(frame, e.what());
  }
}

void FramePipeline::prepareOutputPicture(EffectInstance &instance, const OfxRectI &region) {
  const std::shared_ptr<Image> current = instance.clipImage(kOfxImageEffectOutputClipName);
  const int bytesPerPixel = instance.clipBytesPerPixel(kOfxImageEffectOutputClipName);
  if (current && current != writing_.picture && current->bytesPerPixel() == bytesPerPixel &&
      current->bounds().x1 == region.x1 && current->bounds().y1 == region.y1 && current->bounds().x2 == region.x2 &&
      current->bounds().y2 == region.y2) {
    return;
  }
  instance.setClipImage(kOfxImageEffectOutputClipName, pool_->take(region, bytesPerPixel));
}

void FramePipeline::write(FrameOutput output, std::function<void(const FrameOutput &)> written) {
  finishWriting();
  writing_ = std::move(output);
  // The job keeps its own copy: what it holds goes before the write counts as ended.
  writingJob_.start([job = writing_, written = std::move(written)] {
    try {
      writeImageFile(job.path, *job.picture, job.options);
    } catch (const std::exception &e) {
      throw FrameFailure(job.frame, e.what());
    }
    if (written) written(job);
  });
}

void FramePipeline::finishWriting() {
  try {
    writingJob_.wait();
  } catch (...) {
    writing_ = FrameOutput{};
    throw;
  }
  writing_ = FrameOutput{};
}

}  // namespace ofxhost
