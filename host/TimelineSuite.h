#pragma once
// The timeline suite (version 1). Each effect instance has a Timeline: its current time is the
// time of the action the host is running (the frame being rendered), its bounds the range the
// host works on (the renderer's frame range). Calls may come from any thread.

#include <mutex>

#include "ofxCore.h"
#include "ofxTimeLine.h"

namespace ofxhost {

class Timeline {
 public:
  void setTime(double time);
  double time() const;
  // Without bounds set, the timeline spans the current time alone.
  void setBounds(double first, double last);
  void bounds(double *first, double *last) const;

 private:
  mutable std::mutex mutex_;
  double time_ = 0.0;
  bool bounded_ = false;
  double first_ = 0.0;
  double last_ = 0.0;
};

const OfxTimeLineSuiteV1 *timelineSuite();

}  // namespace ofxhost
