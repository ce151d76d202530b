#pragma once
// The folder and the file name of a path, as the renderer's file code splits them.

#include <string>

namespace ofxhost {

// The folder part: "." for a bare name, "/" for a file at the root.
inline std::string folderOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name after the last "/".
inline std::string fileNameOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace ofxhost
