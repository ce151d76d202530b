#pragma once
// The renderer's frames, overlapped: while frame N renders, the inputs of the next frame are
// read on one thread and the output of frame N - 1 is written on another. Never more than that:
// one frame's inputs read ahead and one frame's output being written, so the memory beyond a
// renderer that does one thing at a time is one frame's input pictures (those read every frame)
// and one output picture. The pictures go round: the inputs of a frame rendered are read into
// again, the output picture written renders the frame after next (PicturePool.h).
//
// Frames are written in order, each once, and a write starts only after the write before it
// has succeeded: once a frame fails, no later frame is written and every earlier one is
// complete. A file that a frame reads and the frame before writes is read once written.

#include <functional>
#include <memory>
#include <string>

#include "host/BackgroundJob.h"
#include "host/EffectInstance.h"
#include "host/FrameInputs.h"
#include "host/HostError.h"
#include "host/ImageFile.h"
#include "host/PicturePool.h"

namespace ofxhost {

// A frame whose inputs could not be read or whose output could not be written.
class FrameFailure : public HostError {
 public:
  FrameFailure(long long frame, const std::string &what) : HostError(what), frame_(frame) {}
  long long frame() const { return frame_; }

 private:
  long long frame_;
};

// A frame's output on its way to its file.
struct FrameOutput {
  long long frame = 0;
  std::string path;
  std::shared_ptr<Image> picture;  // float RGBA
  ImageWriteOptions options;
};

class FramePipeline {
 public:
  FramePipeline(FrameInputReader reader, std::shared_ptr<PicturePool> pool);
  // Waits for the reading and the writing under way (their errors are dropped).
  ~FramePipeline();
  FramePipeline(const FramePipeline &) = delete;
  FramePipeline &operator=(const FramePipeline &) = delete;

  // Starts reading `frame`'s inputs on the reading thread, unless a frame is being read already
  // or one of its files is still to be written: the file being written, or `unwritten` (the
  // output of the frame rendering, whose write comes first). takeInputs then reads the files
  // once written.
  void readAhead(long long frame, const std::string &unwritten);
  // `frame`'s inputs: those read ahead, or read now. Throws FrameFailure when a file cannot be
  // read.
  FrameInputs takeInputs(long long frame);

  // Gives the instance's output clip a picture of `region` that no write is using, before
  // the clip's picture is made (EffectInstance::allocateOutput keeps it).
  void prepareOutputPicture(EffectInstance &instance, const OfxRectI &region);

  // Waits for the write under way and throws FrameFailure when it failed; then starts writing
  // `output` on the writing thread. `written` runs there once the file is complete.
  void write(FrameOutput output, std::function<void(const FrameOutput &)> written);
  // Waits for the write under way; throws FrameFailure when it failed.
  void finishWriting();

 private:
  // True when one of `paths` names the file being written or `unwritten`.
  bool isBeingWritten(const std::vector<std::string> &paths, const std::string &unwritten = {}) const;

  FrameInputReader reader_;
  std::shared_ptr<PicturePool> pool_;
  // The frame being read ahead and, once read, its inputs.
  long long readingFrame_ = 0;
  FrameInputs read_;
  // The output being written.
  FrameOutput writing_;
  // Last: they end (waiting for their jobs) before what the jobs use.
  BackgroundJob readingJob_;
  BackgroundJob writingJob_;
};

}  // namespace ofxhost
