#include "host/ExistingOutput.h"

#include <sys/stat.h>

#include <algorithm>

#include "host/HostError.h"
#include "host/ImageFile.h"

namespace ofxhost {

bool isCompleteOutput(const std::string &path, long long width, long long height) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Limits of the expected size: a file whose header describes a larger picture is refused
  // before any pixel memory is allocated for it.
  ImageLimits limits;
  limits.maxSide = std::max(width, height);
  limits.maxPixels = width * height;
  try {
    const ImageFileInfo header = readImageFileInfo(path, limits);
    if (header.width != width || header.height != height) return false;
    // Every pixel, so that a file cut short is found.
    readImageFile(path, limits);
    return true;
  } catch (const HostError &) {
    return false;
  }
}

}  // namespace ofxhost
