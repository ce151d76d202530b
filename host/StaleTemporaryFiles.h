#pragma once
// Temporary files that an interrupted write left behind: a renderer killed outright (SIGKILL, a
// node lost) while writing leaves "<output name>.tmp-XXXXXX" beside its output (AtomicOutputFile.h),
// and a farm that retries the task would pile them up. Before rendering, the renderer removes
// those whose output it is about to write, and only those: temporary files of other outputs
// (another task writing into the same folder) are left alone.

#include <functional>
#include <string>
#include <vector>

namespace ofxhost {

// Removes, from the folder of `outputPattern` (a path with or without a frame field), every
// temporary file whose output is the pattern's file for a frame `writesFrame` accepts (any
// frame for a pattern without a field). Returns the paths removed.
std::vector<std::string> removeStaleTemporaryFiles(const std::string &outputPattern,
                                                   const std::function<bool(long long)> &writesFrame);

}  // namespace ofxhost
