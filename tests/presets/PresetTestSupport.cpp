/*
 * Scoped helpers swap process-wide state (HOME, any environment variable, TZ, the Logger's level
 * and file name) for an object's lifetime and put it back in the destructor. LogCapture points the
 * singleton Logger at a file named after the process id; each query flushes and rereads that file.
 * makeEdgeBleedDefinition wraps six parameter elements in a fixed effect document through
 * makeDefinition, which throws if it does not parse.
 */
#include "tests/presets/PresetTestSupport.h"

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "plugin/Logger.h"

namespace presettest {

// m_hadHome separates an unset HOME from one set to any value, so the destructor can unset rather
// than restore.
ScopedHome::ScopedHome() {
  if (const char* home = std::getenv("HOME")) {
    m_hadHome = true;
    m_previousHome = home;
  }
  setenv("HOME", path().c_str(), 1);
}

ScopedHome::~ScopedHome() {
  if (m_hadHome) {
    setenv("HOME", m_previousHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
  if (const char* current = std::getenv(name)) {
    m_had = true;
    m_previous = current;
  }
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (m_had) {
    setenv(m_name.c_str(), m_previous.c_str(), 1);
  } else {
    unsetenv(m_name.c_str());
  }
}

// tzset makes the C library re-read TZ after it changes.
ScopedTimeZone::ScopedTimeZone(const char* zone) : m_env(std::make_unique<ScopedEnv>("TZ", zone)) { tzset(); }

ScopedTimeZone::~ScopedTimeZone() {
  // The variable is restored first so the following tzset reads the previous zone, not the test's.
  m_env.reset();
  tzset();
}

// The process id keeps log files of concurrent test processes apart.
LogCapture::LogCapture() : m_name("eb_presettest_" + std::to_string(getpid())) {
  Logger& log = Logger::getInstance();
  log.setDebugLevel(LOG_DEBUG);
  log.setEffectName(m_name);
}

LogCapture::~LogCapture() {
  Logger::getInstance().setDebugLevel(LOG_ERROR);
  // Move the log to a file name of its own so the ones removed below are no longer open.
  Logger::getInstance().setEffectName(m_name + "_closed");
  // Removes the log and backup files under both names.
  for (const std::string& name : {m_name, m_name + "_closed"}) {
    std::remove(Logger::logPathFor(name).c_str());
    std::remove(Logger::backupPathFor(name).c_str());
  }
}

// Flushes first so buffered entries are in the file; only lines beginning with '[' are kept.
std::vector<std::string> LogCapture::lines() {
  Logger::getInstance().flush();
  std::istringstream stream(readFile(Logger::logPathFor(m_name)));
  std::vector<std::string> result;
  std::string line;
  while (std::getline(stream, line)) {
    if (line.rfind("[", 0) == 0) result.push_back(line);
  }
  return result;
}

// Exact whole-line match, not a substring search.
bool LogCapture::contains(const std::string& line) {
  const std::vector<std::string> all = lines();
  return std::find(all.begin(), all.end(), line) != all.end();
}

std::vector<std::string> LogCapture::linesStartingWith(const std::string& prefix) {
  std::vector<std::string> result;
  for (const std::string& line : lines()) {
    if (line.rfind(prefix, 0) == 0) result.push_back(line);
  }
  return result;
}

std::unique_ptr<XMLEffectDefinition> makeDefinition(const std::string& parameterElements) {
  const std::string document =
      "<effect name=\"Edge Bleed\" category=\"Brightmoor\" version=\"1.0\">\n"
      "  <inputs><source name=\"Source\"/></inputs>\n"
      "  <parameters>\n" +
      parameterElements +
      "  </parameters>\n"
      "  <pipeline><process name=\"p\"><cuda file=\"k.cu\"/></process></pipeline>\n"
      "</effect>\n";
  auto definition = std::make_unique<XMLEffectDefinition>();
  // Throwing stops a test from running against a half-built definition.
  if (!definition->parseFromEmbeddedXML(document.c_str())) {
    throw std::runtime_error("test definition did not parse");
  }
  return definition;
}

std::unique_ptr<XMLEffectDefinition> makeEdgeBleedDefinition() {
  return makeDefinition(
      "<parameter name=\"mode\" type=\"choice\" default=\"0\">"
      "<option value=\"stretch\"/><option value=\"mirror\"/></parameter>\n"
      "<parameter name=\"threshold\" type=\"float\" default=\"0.5\"/>\n"
      "<parameter name=\"max_distance\" type=\"float\" default=\"0\" max=\"500\"/>\n"
      "<parameter name=\"preserve_inside\" type=\"bool\" default=\"true\"/>\n"
      "<parameter name=\"blur_radius\" type=\"float\" default=\"1\" max=\"20\"/>\n"
      "<parameter name=\"output_mode\" type=\"choice\" default=\"0\">"
      "<option value=\"result\"/><option value=\"distance\"/></parameter>\n");
}

}  // namespace presettest
