/*
 * Formats durations and frame rates, and keeps the progress display that frame-done, skipped,
 * warning and plug-in progress lines share on one stream. Each public method takes mutex_ and
 * writes through show. In place, show rewrites the terminal line with a carriage return and an
 * erase-to-end-of-line escape, and keeps the text in shown_ so warn can redraw it. Otherwise each
 * text becomes a line of its own. start() resets the counts and clocks that frameWritten measures
 * from, and setFrame sets the prefix that plug-in progress lines begin with.
 */
#include "host/RenderProgress.h"

#include <cmath>
#include <cstdio>

namespace ofxhost {

std::string durationText(double seconds) {
  char text[64];
  // Negative and NaN durations show as "0 ms".
  if (!(seconds >= 0.0)) seconds = 0.0;
  if (seconds < 1.0) {
    std::snprintf(text, sizeof text, "%.0f ms", seconds * 1e3);
  } else if (seconds < 10.0) {
    // Rounding down keeps 9.99 s as "9.9 s" instead of the "10.0 s" that %.1f would print.
    std::snprintf(text, sizeof text, "%.1f s", std::floor(seconds * 10.0) / 10.0);
  } else if (seconds < 60.0) {
    std::snprintf(text, sizeof text, "%.0f s", std::floor(seconds));
  } else if (seconds < 3600.0) {
    // For example, 125.7 s truncates to 125, giving "2 min 05 s".
    const long long whole = static_cast<long long>(seconds);
    std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  } else {
    // For example, 7620 s is 127 minutes, giving "2 h 07 min".
    const long long minutes = static_cast<long long>(seconds / 60.0);
    std::snprintf(text, sizeof text, "%lld h %02lld min", minutes / 60, minutes % 60);
  }
  return text;
}

std::string rateText(long long framesDone, double seconds, long long framesLeft) {
  // Returns an empty string when no frame has been written or no time has passed, which also
  // avoids dividing by zero.
  if (framesDone <= 0 || !(seconds > 0.0)) return std::string();
  const double perSecond = static_cast<double>(framesDone) / seconds;
  char rate[64];
  std::snprintf(rate, sizeof rate,
                perSecond >= 10.0  ? "%.0f frames/s"
                : perSecond >= 1.0 ? "%.1f frames/s"
                                   : "%.2f frames/s",
                perSecond);
  std::string text = rate;
  // The time left is framesLeft divided by the rate. For example, 3 frames in 2 s is 1.5 frames/s,
  // so 4 frames left take 2.67 s, shown as "2.6 s left".
  if (framesLeft > 0) text += ", " + durationText(static_cast<double>(framesLeft) / perSecond) + " left";
  return text;
}

void RenderProgressLine::start(long long total) {
  std::lock_guard<std::mutex> lock(mutex_);
  total_ = total;
  written_ = 0;
  started_ = lastWritten_ = std::chrono::steady_clock::now();
}

std::string framePrefix(long long position, long long total, long long frame) {
  const std::string counted = total > 1 ? "[" + std::to_string(position) + "/" + std::to_string(total) + "] " : "";
  return counted + "frame " + std::to_string(frame);
}

void RenderProgressLine::show(const std::string &text) {
  if (inPlace_) {
    out_ << '\r' << text << "\x1b[K";
    shown_ = text;
  } else {
    out_ << text << '\n';
  }
  out_.flush();
}

void RenderProgressLine::frameWritten(long long position, long long frame, const std::string &path,
                                      const std::string &size, const std::string &device) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - lastWritten_).count();
  lastWritten_ = now;
  ++written_;
  // Frames left is the total minus the position, not minus the count written, so frames skipped
  // before this one count as done. A single-frame run shows no rate.
  rate_ = total_ > 1 ? rateText(written_, std::chrono::duration<double>(now - started_).count(), total_ - position)
                     : std::string();
  const std::string done = framePrefix(position, total_, frame);
  // The time shown is measured from the previous written frame, or from start() for the first.
  const std::string timing = std::to_string(static_cast<long long>(std::lround(ms))) + " ms";
  if (inPlace_) {
    show(done + " done (" + timing + ")" + (rate_.empty() ? "" : ", " + rate_));
  } else {
    show(done + " -> " + path + " (" + size + ", " + timing + ", " + device + ")" +
         (rate_.empty() ? "" : ", " + rate_));
  }
}

void RenderProgressLine::frameSkipped(long long position, long long frame, const std::string &path) {
  std::lock_guard<std::mutex> lock(mutex_);
  show(framePrefix(position, total_, frame) + ": " + path + " is complete, skipped");
}

void RenderProgressLine::warn(std::ostream &err, const std::string &warning) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The line shown in place is cleared first so the warning does not run on after it, then redrawn
  // below the warning.
  if (!shown_.empty()) {
    out_ << "\r\x1b[K";
    out_.flush();
  }
  err << "warning: " << warning << '\n';
  err.flush();
  if (!shown_.empty()) show(shown_);
}

void RenderProgressLine::finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shown_.empty()) return;
  out_ << "\r\x1b[K";
  out_.flush();
  shown_.clear();
}

void RenderProgressLine::setFrame(const std::string &prefix) {
  std::lock_guard<std::mutex> lock(mutex_);
  prefix_ = prefix;
}

// Plain lines at the start and every further tenth; in place, every further hundredth.
void RenderProgressLine::writePluginProgress(double fraction) {
  // Takes no lock of its own; both callers already hold mutex_.
  const std::string text = prefix_ + ": " + (message_.empty() ? "working" : message_) + " " +
                           std::to_string(static_cast<int>(std::floor(fraction * 100.0))) + "%";
  show(inPlace_ && !rate_.empty() ? text + ", " + rate_ : text);
}

void RenderProgressLine::progressStarted(const std::string &message, const std::string &) {
  std::lock_guard<std::mutex> lock(mutex_);
  message_ = message;
  // The 0% line is written directly, and shownSteps_ is reset to 0 so updates print only from the
  // first step up.
  shownSteps_ = 0;
  writePluginProgress(0.0);
}

void RenderProgressLine::progressUpdated(double fraction) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Steps are tenths on plain output and hundredths in place. For example, a fraction of 0.37
  // gives step 3 on plain output; only a step above the last one shown is printed.
  const int steps = static_cast<int>(std::floor(fraction * (inPlace_ ? 100.0 : 10.0)));
  if (steps <= shownSteps_) return;
  shownSteps_ = steps;
  writePluginProgress(fraction);
}

void RenderProgressLine::progressEnded() {
  std::lock_guard<std::mutex> lock(mutex_);
  // At -1, any later update, even one at 0, is shown.
  shownSteps_ = -1;
}

}  // namespace ofxhost
