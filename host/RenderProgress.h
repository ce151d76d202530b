#pragma once
// The renderer's progress line for the progress a plug-in reports while it renders a frame:
// "[2/5] frame 11: Tracking 40%". A line is written when the plug-in starts and at every further
// tenth of the work it reports.

#include <mutex>
#include <ostream>
#include <string>

#include "host/ProgressSuite.h"

namespace ofxhost {

class RenderProgressLine : public ProgressListener {
 public:
  explicit RenderProgressLine(std::ostream &out) : out_(out) {}
  // What the line starts with while the next frame renders ("[2/5] frame 11").
  void setFrame(const std::string &prefix);

  void progressStarted(const std::string &message, const std::string &messageId) override;
  void progressUpdated(double fraction) override;
  void progressEnded() override;

 private:
  void write(double fraction);

  std::ostream &out_;
  std::mutex mutex_;
  std::string prefix_;
  std::string message_;
  int shownTenths_ = -1;  // the tenths of the work last written
};

}  // namespace ofxhost
