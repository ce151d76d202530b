/*
 * Provides whole-file reading and writing, path checks, sorted folder listings, recursive removal,
 * and a scratch folder under /tmp that is removed when it goes out of scope.
 */
#include "tests/support/Files.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

bool writeFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  out.close();
  // The stream is closed before it is tested, so a failure while flushing the last bytes also
  // returns false.
  return static_cast<bool>(out);
}

bool pathExists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir returns names in no set order, so the list is sorted to make it repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

void removeTree(const std::string& path) {
  struct stat info {};
  // lstat reports a link as a link, so a link to a folder is unlinked rather than descended into.
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    ::chmod(path.c_str(), 0700);
    for (const std::string& entry : folderEntries(path)) removeTree(path + "/" + entry);
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

TempFolder::TempFolder(const std::string& stem) {
  std::string pattern = "/tmp/" + stem + "_XXXXXX";
  // mkdtemp replaces the XXXXXX in place in the string's own buffer, so path_ takes the actual
  // name.
  if (::mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("cannot create a folder like " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() { removeTree(path_); }

}  // namespace testsupport
