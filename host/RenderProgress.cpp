#include "host/RenderProgress.h"

#include <cmath>

namespace ofxhost {

void RenderProgressLine::setFrame(const std::string &prefix) {
  std::lock_guard<std::mutex> lock(mutex_);
  prefix_ = prefix;
}

void RenderProgressLine::write(double fraction) {
  out_ << prefix_ << ": " << (message_.empty() ? "working" : message_) << " "
       << static_cast<int>(std::floor(fraction * 100.0)) << "%\n";
  out_.flush();
}

void RenderProgressLine::progressStarted(const std::string &message, const std::string &) {
  std::lock_guard<std::mutex> lock(mutex_);
  message_ = message;
  shownTenths_ = 0;
  write(0.0);
}

void RenderProgressLine::progressUpdated(double fraction) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int tenths = static_cast<int>(std::floor(fraction * 10.0));
  if (tenths <= shownTenths_) return;
  shownTenths_ = tenths;
  write(fraction);
}

void RenderProgressLine::progressEnded() {
  std::lock_guard<std::mutex> lock(mutex_);
  shownTenths_ = -1;
}

}  // namespace ofxhost
