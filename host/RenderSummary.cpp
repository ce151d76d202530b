#include "host/RenderSummary.h"

namespace ofxhost {

std::string summaryLine(const RenderSummary &summary) {
  std::string line =
      "done: " + std::to_string(summary.rendered) + (summary.rendered == 1 ? " frame" : " frames") + " rendered";
  if (summary.skipExisting) line += ", " + std::to_string(summary.skipped) + " skipped (complete already)";
  return line;
}

}  // namespace ofxhost
