/*
 * Serves the progress suite's calls through a per-instance ProgressReporter. The C entry points
 * resolve the effect handle to its instance and forward the call. The reporter tracks whether
 * progress is open and passes each event on to its listener. It holds its non-recursive mutex
 * while calling the listener, so a listener must not call back into the same reporter.
 */
#include "host/ProgressSuite.h"

#include <algorithm>
#include <cmath>

#include "host/EffectInstance.h"

namespace ofxhost {

void ProgressReporter::setListener(ProgressListener *listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = listener;
}

OfxStatus ProgressReporter::start(const char *message, const char *messageId) {
  std::lock_guard<std::mutex> lock(mutex_);
  started_ = true;
  // Null strings reach the listener as empty ones. A start while already started simply starts
  // again.
  if (listener_) listener_->progressStarted(message ? message : "", messageId ? messageId : "");
  return kOfxStatOK;
}

OfxStatus ProgressReporter::update(double progress, bool abort) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_) return kOfxStatErrBadHandle;
  // NaN becomes 0 and other values are clamped: 1.7 gives 1, and -0.2 gives 0.
  const double fraction = std::isnan(progress) ? 0.0 : std::min(1.0, std::max(0.0, progress));
  if (listener_) listener_->progressUpdated(fraction);
  // The listener still sees the update when an abort is pending.
  return abort ? kOfxStatReplyNo : kOfxStatOK;
}

OfxStatus ProgressReporter::end() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_) return kOfxStatErrBadHandle;
  started_ = false;
  if (listener_) listener_->progressEnded();
  return kOfxStatOK;
}

bool ProgressReporter::active() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return started_;
}

namespace {

// Version 1 carries no message id, so nullptr is passed and the listener gets an empty id.
OfxStatus startV1(void *effect, const char *label) {
  EffectInstance *instance = EffectInstance::fromEffectHandle(effect);
  return instance ? instance->progress().start(label, nullptr) : kOfxStatErrBadHandle;
}

OfxStatus startV2(void *effect, const char *message, const char *messageId) {
  EffectInstance *instance = EffectInstance::fromEffectHandle(effect);
  return instance ? instance->progress().start(message, messageId) : kOfxStatErrBadHandle;
}

OfxStatus update(void *effect, double progress) {
  EffectInstance *instance = EffectInstance::fromEffectHandle(effect);
  return instance ? instance->progress().update(progress, instance->abortRequested()) : kOfxStatErrBadHandle;
}

OfxStatus end(void *effect) {
  EffectInstance *instance = EffectInstance::fromEffectHandle(effect);
  return instance ? instance->progress().end() : kOfxStatErrBadHandle;
}

// Both versions share update and end; only start differs.
const OfxProgressSuiteV1 kProgressSuiteV1 = {startV1, update, end};
const OfxProgressSuiteV2 kProgressSuiteV2 = {startV2, update, end};

}  // namespace

const OfxProgressSuiteV1 *progressSuiteV1() { return &kProgressSuiteV1; }
const OfxProgressSuiteV2 *progressSuiteV2() { return &kProgressSuiteV2; }

}  // namespace ofxhost
