#include "host/StaleTemporaryFiles.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>

#include "host/AtomicOutputFile.h"
#include "host/PathParts.h"
#include "host/RenderCommandLine.h"

namespace ofxhost {
namespace {

std::vector<std::string> folderEntries(const std::string &folder) {
  std::vector<std::string> names;
  DIR *dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent *entry = readdir(dir)) names.push_back(entry->d_name);
  closedir(dir);
  return names;
}

// The text before the frame field of a file name pattern: frames 1 and -1 differ first where
// the field starts ("0001" against "-0001").
std::string textBeforeField(const std::string &pattern) {
  const std::string one = fileNameOf(pathForFrame(pattern, 1));
  const std::string minusOne = fileNameOf(pathForFrame(pattern, -1));
  size_t same = 0;
  while (same < one.size() && same < minusOne.size() && one[same] == minusOne[same]) ++same;
  return one.substr(0, same);
}

// The frame whose number starts `text`, when it is followed by at least one more character
// (so the number is whole, not cut short with the rest of a long name).
bool leadingFrame(const std::string &text, long long &frame) {
  size_t end = text[0] == '-' ? 1 : 0;
  const size_t digits = end;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) && end - digits < 12) ++end;
  if (end == digits || end >= text.size()) return false;
  frame = std::stoll(text.substr(0, end));
  return frame >= INT_MIN && frame <= INT_MAX;
}

}  // namespace

std::vector<std::string> removeStaleTemporaryFiles(const std::string &outputPattern,
                                                   const std::function<bool(long long)> &writesFrame) {
  const std::string folder = folderOf(outputPattern);
  const long longest = longestFileName(folder);
  const bool sequence = hasFramePattern(outputPattern);
  const std::string before = sequence ? textBeforeField(outputPattern) : std::string();
  std::vector<std::string> removed;
  for (const std::string &entry : folderEntries(folder)) {
    std::string stem;
    if (!isTemporaryName(entry, stem)) continue;
    // The output it belongs to: the one output, or the pattern's file for the frame its name
    // holds; the output's own temporary stem must give the entry's stem exactly.
    long long frame = 0;
    if (sequence && (stem.compare(0, before.size(), before) != 0 || !leadingFrame(stem.substr(before.size()), frame) ||
                     !writesFrame(frame))) {
      continue;
    }
    if (temporaryStem(fileNameOf(pathForFrame(outputPattern, frame)), longest) != stem) continue;
    const std::string path =
        outputPattern.find('/') == std::string::npos ? entry : (folder == "/" ? folder : folder + "/") + entry;
    if (std::remove(path.c_str()) == 0) removed.push_back(path);
  }
  return removed;
}

}  // namespace ofxhost
