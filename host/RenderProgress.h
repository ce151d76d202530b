#pragma once
// What the renderer shows while it runs: a line for each frame whose file is complete
// ("[2/5] frame 11 -> out.0011.exr (1920x1080, 274 ms, CPU), 3.6 frames/s, 1 s left"), a line
// for each frame skipped, and the progress a plug-in reports while it renders a frame
// ("[2/5] frame 11: Tracking 40%", at the start and every further tenth). On a terminal they
// share one line rewritten in place (the frame done, the frames per second and the time left,
// then the next frame's progress); elsewhere (a log file, a pipe) each is a line of its own.
//
// Frames finish on the renderer's writing thread while the next renders, so every method may be
// called from any thread.

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>

#include "host/ProgressSuite.h"

namespace ofxhost {

class RenderProgressLine : public ProgressListener {
 public:
  // `inPlace`: the output is a terminal, where one line is rewritten.
  explicit RenderProgressLine(std::ostream &out, bool inPlace = false) : out_(out), inPlace_(inPlace) {}

  // The frame loop starts: `total` frames in the list; frames per second count from now.
  void start(long long total);
  // What the progress line starts with while the next frame renders ("[2/5] frame 11").
  void setFrame(const std::string &prefix);
  // The file of the frame at `position` (from 1) of the list is complete; `size` ("1920x1080")
  // and `device` ("CPU") describe it. Its time is the time since the file before it (since
  // start() for the first): with frames overlapping, each frame's share of the run.
  void frameWritten(long long position, long long frame, const std::string &path, const std::string &size,
                    const std::string &device);
  // The frame at `position` was left alone: its file is complete already.
  void frameSkipped(long long position, long long frame, const std::string &path);
  // A warning line for `err`, written so that it does not break the line shown in place.
  void warn(std::ostream &err, const std::string &warning);
  // Clears the line shown in place, if any: what follows starts on a clean line.
  void finish();

  void progressStarted(const std::string &message, const std::string &messageId) override;
  void progressUpdated(double fraction) override;
  void progressEnded() override;

 private:
  void show(const std::string &text);  // with mutex_ held
  void writePluginProgress(double fraction);

  std::ostream &out_;
  const bool inPlace_;
  std::mutex mutex_;
  long long total_ = 0;
  long long written_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point lastWritten_;
  std::string rate_;    // frames per second and time left, once a frame is written
  std::string shown_;   // the line shown in place ("" when none)
  std::string prefix_;  // the frame rendering
  std::string message_;
  int shownSteps_ = -1;  // the steps of the plug-in's progress last shown
};

// "[2/5] frame 11" for the frame at `position` of a list of `total`, "frame 11" for a single frame.
std::string framePrefix(long long position, long long total, long long frame);
// "3.6 frames/s, 27 s left": the rate of `framesDone` frames in `seconds`, and the time
// `framesLeft` more take at that rate.
std::string rateText(long long framesDone, double seconds, long long framesLeft);
// "850 ms", "7.2 s", "27 s", "4 min 05 s", "2 h 07 min".
std::string durationText(double seconds);

}  // namespace ofxhost
