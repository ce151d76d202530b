#pragma once
// The renderer's frames with the disk's waits taken out of the frame: while frame N renders, the
// next frame's input files are read into the system's file cache on one thread, and frame
// N - 1's file, encoded already, is flushed to disk and renamed into place on another. The
// processor's work (decoding, rendering, encoding) stays one frame at a time, each step on all
// the threads the renderer is given: overlapping it would run up to twice that many threads at
// once, beyond the CPUs a farm gave the job, and where those CPUs are all in use it only slows
// each step down.
//
// Frames are written in order, each once, and a file is committed only after the one before it
// succeeded: once a frame fails, no later frame's file is put in place, and every earlier one
// is complete on disk. A file that the frame before writes is read once it is in place. The
// input pictures go round from frame to frame (PicturePool.h) instead of being made afresh.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/BackgroundJob.h"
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

// A frame's inputs read before the pipeline existed (the first frame's, read while the plug-in
// loads): the pictures, or what reading them threw.
struct InputsReadBefore {
  long long frame = 0;
  std::optional<FrameInputs> inputs;
  std::exception_ptr failure;
};

class FramePipeline {
 public:
  FramePipeline(FrameInputReader reader, std::shared_ptr<PicturePool> pool);
  // The same with `reader` having read `before` already: the first takeInputs() of that frame
  // (or of any frame when no input has a frame pattern) hands those pictures out, or throws
  // FrameFailure with what reading them threw.
  FramePipeline(FrameInputReader reader, std::shared_ptr<PicturePool> pool, InputsReadBefore before);
  // Waits for the reading and the committing under way (their errors are dropped: a file not
  // committed is removed).
  ~FramePipeline();
  FramePipeline(const FramePipeline &) = delete;
  FramePipeline &operator=(const FramePipeline &) = delete;

  // Has `frame`'s input files read into the file cache on the reading thread, except a file
  // still to be written: the one being committed, or `unwritten` (the output of the frame
  // rendering). Nothing happens when the reading thread is busy.
  void prefetch(long long frame, const std::string &unwritten);
  // `frame`'s inputs, read now, once the file being committed is in place when it is one of
  // them. Throws FrameFailure when a file cannot be read.
  FrameInputs takeInputs(long long frame);

  // Waits for the file being committed and throws FrameFailure when that failed; then encodes
  // `output` into its temporary file here, and flushes and renames it on the writing thread.
  // `written` runs there once the file is in place. The picture is free again on return.
  void write(const FrameOutput &output, std::function<void(const FrameOutput &)> written);
  // Waits for the file being committed; throws FrameFailure when that failed.
  void finishWriting();

 private:
  // True when one of `paths` names the file being committed or `unwritten`.
  bool isBeingWritten(const std::vector<std::string> &paths, const std::string &unwritten = {}) const;

  FrameInputReader reader_;
  std::shared_ptr<PicturePool> pool_;
  std::optional<InputsReadBefore> before_;
  std::string committing_;  // the target of the file being committed, "" when none
  // Last: they end (waiting for their jobs) before what the jobs use.
  BackgroundJob readingJob_;
  BackgroundJob writingJob_;
};

}  // namespace ofxhost
