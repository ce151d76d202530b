#include "host/FirstFrameStart.h"

#include <utility>

namespace ofxhost {
namespace {

// The first frame when it is known before the instance exists: the first of --frame/--frames,
// or any frame when no input has a frame pattern (every frame reads the same files then). An
// effect's time domain, which only its instance gives, decides it otherwise.
std::optional<long long> knownFirstFrame(const RenderRequest &request) {
  if (request.frameGiven) return request.frames.first();
  for (const auto &input : request.inputs) {
    if (hasFramePattern(input.second)) return std::nullopt;
  }
  return 1;
}

}  // namespace

FirstFrameStart::FirstFrameStart(const RenderRequest &request, std::shared_ptr<PicturePool> pool, bool overlap)
    : request_(request),
      pool_(std::move(pool)),
      overlap_(overlap),
      first_(overlap ? knownFirstFrame(request) : std::nullopt),
      layoutReady_(layoutKnown_.get_future()) {
  if (overlap_) thread_ = std::thread([this] { read(); });
}

FirstFrameStart::~FirstFrameStart() {
  if (thread_.joinable()) thread_.join();
}

void FirstFrameStart::read() {
  try {
    layout_ = inputLayout(request_);
  } catch (...) {
    layoutFailure_ = std::current_exception();
  }
  layoutKnown_.set_value();
  if (!layout_) return;
  reader_.emplace(request_.inputs, layoutClip(request_), request_.limits, layout_->frame, pool_, overlap_);
  if (!first_) return;
  read_.frame = *first_;
  try {
    read_.inputs = reader_->read(*first_);
  } catch (...) {
    read_.failure = std::current_exception();
  }
}

const InputLayout &FirstFrameStart::layout() {
  if (!overlap_ && !layout_ && !layoutFailure_) read();
  layoutReady_.wait();
  if (layoutFailure_) std::rethrow_exception(layoutFailure_);
  return *layout_;
}

FramePipeline FirstFrameStart::startPipeline() {
  if (thread_.joinable()) thread_.join();
  return FramePipeline(std::move(*reader_), pool_, std::move(read_));
}

}  // namespace ofxhost
