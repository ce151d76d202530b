#pragma once
// The line the renderer ends a run of frames with: how many frames it rendered, skipped because
// their outputs were complete already (--skip-existing) and failed, the run's wall time, the
// mean time per frame rendered and the process's peak memory.
//
//   done: 24 frames rendered, 0 skipped, 0 failed in 7.2 s (300 ms per frame), peak memory 412 MB
//   stopped at frame 7: 6 frames rendered, 0 skipped, 1 failed in 2.1 s (350 ms per frame), ...

#include <optional>
#include <string>

namespace ofxhost {

struct RenderSummary {
  long long rendered = 0;
  long long skipped = 0;
  long long failed = 0;
  // Whether complete outputs were looked for: the skipped count then says why.
  bool skipExisting = false;
  // The frame whose failure stopped the run.
  std::optional<long long> stoppedAt;
  // The run's wall time, in seconds.
  double seconds = 0.0;
  // The process's peak resident memory, in kB.
  long long peakKilobytes = 0;
};

// "done: 3 frames rendered, 0 skipped, 0 failed in ..."; with --skip-existing "done: 1 frame
// rendered, 4 skipped (complete already), 0 failed in ...".
std::string summaryLine(const RenderSummary &summary);

// The process's peak resident memory so far, in kB.
long long peakResidentKilobytes();

}  // namespace ofxhost
