// A log that cannot fill the disk: past the rotation size the file moves to the backup path
// and a fresh file continues it, so a long run keeps two bounded files whose lines are whole
// and, read backup first, consecutive. The rotation keeps the start-up rules for links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/Logger.h"
#include "tests/logger/LogFileHelpers.h"

using namespace logtest;

namespace {

constexpr long long kSmallRotation = 4096;
const char* const kLineTail = " of a long render, with some words to make it longer";

class LoggerRotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name = uniqueName(::testing::UnitTest::GetInstance()->current_test_info()->name());
    removeLogFiles(name);
    Logger::getInstance().setDebugLevel(LOG_DEBUG);
  }
  void TearDown() override {
    Logger::getInstance().setRotationBytes(Logger::kDefaultRotationBytes);
    removeLogFiles(name);
  }

  std::string logPath() const { return Logger::logPathFor(name); }
  std::string backupPath() const { return Logger::backupPathFor(name); }

  static void logLines(int first, int count) {
    for (int i = first; i < first + count; ++i) Logger::getInstance().logMessage(LOG_INFO, "line %d%s", i, kLineTail);
    Logger::getInstance().flush();
  }

  std::string name;
};

long long fileSize(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// The numbers of the "line N" lines of a file, in order; every other line must be a header
// line. A line cut short fails the test.
std::vector<int> numberedLines(const std::string& path) {
  std::vector<int> numbers;
  for (const std::string& line : readLines(path)) {
    int number = -1;
    if (std::sscanf(line.c_str(), "[INFO] line %d", &number) == 1) {
      EXPECT_EQ(line, "[INFO] line " + std::to_string(number) + kLineTail) << path;
      numbers.push_back(number);
    } else {
      EXPECT_TRUE(line.rfind("===", 0) == 0 || line.rfind("Session time:", 0) == 0 || line.rfind("Log file:", 0) == 0 ||
                  line.rfind("Debug level:", 0) == 0)
          << path << ": " << line;
    }
  }
  return numbers;
}

TEST_F(LoggerRotationTest, TheDefaultRotationSizeIsTenMegabytes) {
  EXPECT_EQ(Logger::getInstance().getRotationBytes(), 10LL * 1024 * 1024);
}

TEST_F(LoggerRotationTest, ALongRunKeepsTwoBoundedFilesOfWholeConsecutiveLines) {
  Logger::getInstance().setRotationBytes(kSmallRotation);
  Logger::getInstance().setEffectName(name);
  const int total = 2000;  // about 150 KB: many rotations
  logLines(0, total);

  const long long longestLine = 100;
  const long long header = 400;
  EXPECT_LE(fileSize(logPath()), kSmallRotation + longestLine + header);
  EXPECT_LE(fileSize(backupPath()), kSmallRotation + longestLine + header);
  EXPECT_GT(fileSize(backupPath()), kSmallRotation);

  // Backup then log: consecutive numbers ending with the last line written.
  std::vector<int> numbers = numberedLines(backupPath());
  const std::vector<int> current = numberedLines(logPath());
  numbers.insert(numbers.end(), current.begin(), current.end());
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.back(), total - 1);
  for (size_t i = 1; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "at " << i;
  const std::vector<std::string> lines = readLines(logPath());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "=== " + name + " Plugin Log Continued (earlier lines in " + backupPath() + ") ===");
}

// A link planted at the backup path between rotations is replaced, not followed.
TEST_F(LoggerRotationTest, ALinkAtTheBackupPathIsReplacedNotFollowed) {
  Logger::getInstance().setRotationBytes(kSmallRotation);
  Logger::getInstance().setEffectName(name);
  logLines(0, 10);
  const std::string victim = "/tmp/" + name + "_victim";
  std::ofstream(victim) << "precious\n";
  ::unlink(backupPath().c_str());
  ASSERT_EQ(::symlink(victim.c_str(), backupPath().c_str()), 0);
  logLines(10, 200);
  EXPECT_EQ(readFile(victim), "precious\n");
  EXPECT_FALSE(isSymlink(backupPath()));
  ::unlink(victim.c_str());
}

}  // namespace
