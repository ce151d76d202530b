#pragma once
// Reading what the in-process logger wrote to a log file of a name unique to this process.

#include "plugin/Logger.h"
#include "tests/support/Files.h"
#include "tests/support/Text.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace plugin_test {

inline std::string uniqueEffectName(const std::string& stem) {
  return stem + "_" + std::to_string(static_cast<long>(::getpid()));
}

using testsupport::countOccurrences;
using testsupport::readFile;

// Flushes the in-process logger, then returns the current file of `name`.
inline std::string flushedLog(const std::string& name) {
  Logger::getInstance().flush();
  return readFile(Logger::logPathFor(name));
}

inline void removeLogFiles(const std::string& name) {
  std::remove(Logger::logPathFor(name).c_str());
  std::remove(Logger::backupPathFor(name).c_str());
}

}  // namespace plugin_test
