/*
 * Keeps each effect instance's current time and frame range behind one mutex and exposes them to
 * plug-ins as the version 1 timeline suite. Each suite function maps the effect handle to its
 * EffectInstance and reads or moves that instance's Timeline. A handle that maps to no instance
 * gives kOfxStatErrBadHandle.
 */
#include "host/TimelineSuite.h"

#include "host/EffectInstance.h"

namespace ofxhost {

void Timeline::setTime(double time) {
  std::lock_guard<std::mutex> lock(mutex_);
  time_ = time;
}

double Timeline::time() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return time_;
}

void Timeline::setBounds(double first, double last) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Once set, bounds stay in use for later bounds() calls; no code here clears them.
  bounded_ = true;
  first_ = first;
  last_ = last;
}

// Until setBounds is called, both ends follow the current time: at time 12 the bounds are 12 to
// 12.
void Timeline::bounds(double *first, double *last) const {
  std::lock_guard<std::mutex> lock(mutex_);
  *first = bounded_ ? first_ : time_;
  *last = bounded_ ? last_ : time_;
}

namespace {

OfxStatus getTime(void *effect, double *time) {
  EffectInstance *instance = EffectInstance::fromEffectHandle(effect);
  if (instance == nullptr) return kOfxStatErrBadHandle;
  // The handle is checked before the output pointer, so a bad handle with a null pointer reports
  // kOfxStatErrBadHandle.
  if (time == nullptr) return kOfxStatErrValue;
  *time = instance->timeline().time();
  return kOfxStatOK;
}

// Moves the instance's timeline; the frames the renderer renders do not change, but the plug-in
// reads back the time it went to until the host starts its next action.
OfxStatus gotoTime(void *effect, double time) {
  EffectInstance *instance = EffectInstance::fromEffectHandle(effect);
  if (instance == nullptr) return kOfxStatErrBadHandle;
  instance->timeline().setTime(time);
  return kOfxStatOK;
}

OfxStatus getTimeBounds(void *effect, double *first, double *last) {
  EffectInstance *instance = EffectInstance::fromEffectHandle(effect);
  if (instance == nullptr) return kOfxStatErrBadHandle;
  if (first == nullptr || last == nullptr) return kOfxStatErrValue;
  instance->timeline().bounds(first, last);
  return kOfxStatOK;
}

// The initialiser order must match the suite struct's fields: getTime, gotoTime, getTimeBounds.
const OfxTimeLineSuiteV1 kTimelineSuite = {getTime, gotoTime, getTimeBounds};

}  // namespace

// Returns the address of a static constant, which stays valid for the whole run.
const OfxTimeLineSuiteV1 *timelineSuite() { return &kTimelineSuite; }

}  // namespace ofxhost
