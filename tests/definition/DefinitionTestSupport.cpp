/*
 * Implements the definition test helpers: a log capture that points the plug-in Logger at a file
 * of its own at LOG_DEBUG and reads it back, a wrapper that runs parseFromEmbeddedXML inside such
 * a capture, and a temporary file in /tmp. Each file name comes from uniqueTag, which joins the
 * process id, a per-process counter and the running test's name, so parallel processes and several
 * captures in one test keep their files apart. Code under test must log while a LogCapture is
 * alive, and lines() flushes the Logger before reading. Each destructor deletes the files its
 * object named.
 */
#include "tests/definition/DefinitionTestSupport.h"

#include "plugin/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>

#include <unistd.h>

namespace deftest {

namespace {

// The counter is static and atomic, so every call in the process gets a new number. info is null
// when no test is running, which gives "none". Parameterized suites are named like
// "EachParameter/EdgeBleedParameterTest", and the '/' is replaced so the tag stays a single path
// component.
std::string uniqueTag() {
  static std::atomic<int> counter{0};
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() : "none";
  std::replace(test.begin(), test.end(), '/', '_');
  return "eb_deftest_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + test;
}

// A missing or unreadable file gives an empty vector, because the stream fails and the loop never
// runs.
std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

std::string effectDocument(const std::string& body) {
  return "<effect name=\"Fx\" category=\"Cat\">" + body + "<pipeline/></effect>";
}

// Scans from the newest line backward so the last error wins. Only lines that start with the
// prefix count. For example, "[ERROR] Failed to parse embedded XML: stod" gives "Failed to parse
// embedded XML: stod".
std::string ReadResult::lastError() const {
  const std::string prefix = "[ERROR] ";
  for (auto it = logLines.rbegin(); it != logLines.rend(); ++it) {
    if (it->compare(0, prefix.size(), prefix) == 0) {
      return it->substr(prefix.size());
    }
  }
  return std::string();
}

bool ReadResult::logged(const std::string& line) const { return contains(logLines, line); }

// The capture is created before the definition, so the constructor's log line is caught. The lines
// are copied into the result before return, because the capture's destructor deletes the file. The
// definition is kept even when reading fails.
ReadResult readEmbedded(const char* text) {
  ReadResult result;
  LogCapture capture;
  result.definition = std::make_unique<XMLEffectDefinition>();
  result.ok = result.definition->parseFromEmbeddedXML(text);
  result.logLines = capture.lines();
  return result;
}

// lines() and the destructor both find the files through Logger::logPathFor(m_name), so the effect
// name must be set to this tag.
LogCapture::LogCapture() : m_name(uniqueTag()) {
  Logger::getInstance().setDebugLevel(LOG_DEBUG);
  Logger::getInstance().setEffectName(m_name);
}

LogCapture::~LogCapture() {
  std::remove(Logger::logPathFor(m_name).c_str());
  std::remove(Logger::backupPathFor(m_name).c_str());
}

// Flushing first makes lines the Logger still buffers reach the file before it is read.
std::vector<std::string> LogCapture::lines() const {
  Logger::getInstance().flush();
  return readLines(Logger::logPathFor(m_name));
}

// Re-reads and re-flushes the whole file on every call.
bool LogCapture::logged(const std::string& line) const { return contains(lines(), line); }

// Binary mode writes the content's bytes without newline translation. The caller's tag comes after
// the unique part of the name.
TempFile::TempFile(const std::string& tag, const std::string& content) : m_path("/tmp/" + uniqueTag() + "_" + tag) {
  std::ofstream(m_path, std::ios::binary) << content;
}

TempFile::~TempFile() { std::remove(m_path.c_str()); }

}  // namespace deftest
