#pragma once
// Points the process-wide log at a file of this test's own, at info level, and reads back what
// was written since construction.

#include "plugin/Logger.h"
#include "tests/support/Files.h"
#include "tests/support/Text.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace overlaytest {

class OverlayLog {
 public:
  OverlayLog() : name_("eb_overlaytest_" + std::to_string(::getpid())) {
    Logger::getInstance().setEffectName(name_);
    Logger::getInstance().setDebugLevel(LOG_INFO);
  }
  ~OverlayLog() {
    std::remove(Logger::logPathFor(name_).c_str());
    std::remove(Logger::backupPathFor(name_).c_str());
  }
  OverlayLog(const OverlayLog&) = delete;
  OverlayLog& operator=(const OverlayLog&) = delete;

  std::string text() const {
    Logger::getInstance().flush();
    return testsupport::readFile(Logger::logPathFor(name_));
  }
  size_t count(const std::string& line) const {
    return static_cast<size_t>(testsupport::countOccurrences(text(), line));
  }
  bool contains(const std::string& line) const { return count(line) > 0; }

 private:
  std::string name_;
};

}  // namespace overlaytest
