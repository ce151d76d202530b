#pragma once
// The progress suite (versions 1 and 2). Each effect instance has a ProgressReporter that keeps
// the state of the plug-in's progress (started or not) and forwards it to a listener the host
// application attaches, such as the renderer's progress line. Calls may come from any thread.

#include <mutex>
#include <string>

#include "ofxCore.h"
#include "ofxProgress.h"

namespace ofxhost {

class ProgressListener {
 public:
  virtual ~ProgressListener() = default;
  // `messageId` is empty for version 1 of the suite.
  virtual void progressStarted(const std::string &message, const std::string &messageId) = 0;
  // `fraction` is the plug-in's value clamped to [0, 1].
  virtual void progressUpdated(double fraction) = 0;
  virtual void progressEnded() = 0;
};

class ProgressReporter {
 public:
  void setListener(ProgressListener *listener);
  // Suite semantics: start opens the progress (a second start restarts it); update and end need
  // a started progress (kOfxStatErrBadHandle otherwise). Update answers kOfxStatReplyNo when
  // `abort` is set, telling the plug-in to stop.
  OfxStatus start(const char *message, const char *messageId);
  OfxStatus update(double progress, bool abort);
  OfxStatus end();
  bool active() const;

 private:
  mutable std::mutex mutex_;
  ProgressListener *listener_ = nullptr;
  bool started_ = false;
};

const OfxProgressSuiteV1 *progressSuiteV1();
const OfxProgressSuiteV2 *progressSuiteV2();

}  // namespace ofxhost
