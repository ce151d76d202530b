#pragma once
// The line the renderer ends a successful run with: how many frames it rendered and how many it
// skipped because their outputs were complete already (--skip-existing).

#include <string>

namespace ofxhost {

struct RenderSummary {
  long long rendered = 0;
  long long skipped = 0;
  // Whether complete outputs were looked for: the skipped count is then always given.
  bool skipExisting = false;
};

// "done: 3 frames rendered"; with --skip-existing "done: 1 frame rendered, 4 skipped (complete
// already)".
std::string summaryLine(const RenderSummary &summary);

}  // namespace ofxhost
