#pragma once
// The renderer's start with the first frame's files decoded beside it. Before the first frame
// can render, the renderer loads the plug-in's bundle, describes the effect and makes its
// instance (on the calling thread), and reads the input files' headers and decodes the first
// frame's pictures. The two do not depend on each other until the first render, so with more
// than one thread the inputs are read on a thread of their own (each file of the frame on a
// thread of its own, FrameInputReader) while the bundle loads.
//
// What reading throws is reported where the renderer reports it without the overlap: a header
// that cannot be read by layout(), after the bundle's and the clips' errors; a picture that
// cannot be decoded by the pipeline, as the first frame's failure.

#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "host/FrameInputs.h"
#include "host/FramePipeline.h"
#include "host/InputLayout.h"
#include "host/PicturePool.h"
#include "host/RenderCommandLine.h"

namespace ofxhost {

class FirstFrameStart {
 public:
  // Starts reading when `overlap` is set; otherwise nothing is read until layout(), on the
  // calling thread, and no picture before the pipeline reads it. `request` must outlive this.
  FirstFrameStart(const RenderRequest &request, std::shared_ptr<PicturePool> pool, bool overlap);
  // Waits for the reading (what it threw is dropped: nothing is rendered then).
  ~FirstFrameStart();
  FirstFrameStart(const FirstFrameStart &) = delete;
  FirstFrameStart &operator=(const FirstFrameStart &) = delete;

  // Waits for the headers; throws HostError when one could not be read.
  const InputLayout &layout();
  // Waits for the first frame's pictures and hands them over, with the reader that read them
  // (it keeps the pictures of inputs without a frame pattern), to the frame pipeline. Only
  // after layout() succeeded, once.
  FramePipeline startPipeline();

 private:
  void read();

  const RenderRequest &request_;
  std::shared_ptr<PicturePool> pool_;
  const bool overlap_;
  // The first frame when it is known before the instance exists (FirstFrameStart.cpp).
  const std::optional<long long> first_;
  std::optional<InputLayout> layout_;
  std::exception_ptr layoutFailure_;
  std::optional<FrameInputReader> reader_;
  InputsReadBefore read_;
  // Signals that layout_ or layoutFailure_ is set, before the pictures are read.
  std::promise<void> layoutKnown_;
  std::future<void> layoutReady_;
  std::thread thread_;  // last: started once the rest is made
};

}  // namespace ofxhost
