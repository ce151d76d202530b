/*
 * Builds the one-line report a render run ends with and reads the process's peak resident memory
 * for it. peakResidentKilobytes supplies the figure the caller stores in
 * RenderSummary::peakKilobytes, and summaryLine turns the summary into text.
 */
#include "host/RenderSummary.h"

#include <sys/resource.h>

#include <cstdio>

#include "host/RenderProgress.h"

namespace ofxhost {

std::string summaryLine(const RenderSummary &summary) {
  std::string line = summary.stoppedAt ? "stopped at frame " + std::to_string(*summary.stoppedAt) + ": " : "done: ";
  line += std::to_string(summary.rendered) + (summary.rendered == 1 ? " frame" : " frames") + " rendered, " +
          std::to_string(summary.skipped) + " skipped" + (summary.skipExisting ? " (complete already)" : "") + ", " +
          std::to_string(summary.failed) + " failed in " + durationText(summary.seconds);
  if (summary.rendered > 0) {
    // The mean is printed only when at least one frame was rendered, which avoids dividing by
    // zero: 7.2 s over 24 frames gives 300 ms per frame.
    line += " (" + durationText(summary.seconds / static_cast<double>(summary.rendered)) + " per frame)";
  }
  char memory[64];
  std::snprintf(memory, sizeof memory, ", peak memory %.0f MB",
                static_cast<double>(summary.peakKilobytes) * 1024.0 / 1e6);
  return line + memory;
}

long long peakResidentKilobytes() {
  struct rusage usage;
  // When getrusage fails the result is 0, and the summary then reads "peak memory 0 MB".
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return usage.ru_maxrss;
}

}  // namespace ofxhost
