#pragma once
// Files and folders as tests use them: whole files read and written in one call, folders
// listed and removed, and a scratch folder that lives as long as the test needs it.

#include <string>
#include <vector>

namespace testsupport {

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
// Replaces the file's contents; false when it cannot be written.
bool writeFile(const std::string& path, const std::string& contents);

// Anything at the path, a dangling symbolic link included.
bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
// Names in the folder, sorted, without "." and "..".
std::vector<std::string> folderEntries(const std::string& folder);
// Removes the path and, for a folder, everything below it (making read-only folders writable
// first). Symbolic links are removed, never followed.
void removeTree(const std::string& path);

// A new empty folder under /tmp, removed with everything in it when this goes out of scope.
class TempFolder {
 public:
  // The folder is named "<stem>_XXXXXX"; throws std::runtime_error when it cannot be made.
  explicit TempFolder(const std::string& stem = "eb_test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace testsupport
