/*
 * Checks the Logger singleton through the files it writes under /tmp: the path scheme, the
 * four-line header, filtering by level, when lines reach the disk, rotation to the backup on each
 * new name, silence after a name whose file cannot be created, whole lines from concurrent
 * threads, and the closing line at process exit. Every test sets its own level and name because
 * the singleton keeps both between tests. The fixture gives each test a file name from uniqueName
 * and removes its files before and after. Behaviour tied to a fresh process or to process end runs
 * in death-test children, and the parent checks their exit code or the file they left.
 */
#include "plugin/Logger.h"
#include "tests/logger/LogFileHelpers.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <thread>

using namespace logtest;

namespace {

// Each test gets its own log file and leaves nothing behind in /tmp.
class LoggerTest : public ::testing::Test {
 protected:
  // Names the file first because removeLogFiles and the paths need it. It then resets the level to
  // LOG_ERROR, since the singleton keeps whatever level the previous test left.
  void SetUp() override {
    name = uniqueName(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Parameterised test names contain '/', which must not reach the file name.
    for (char& c : name) {
      if (c == '/') {
        c = '_';
      }
    }
    removeLogFiles(name);
    Logger::getInstance().setDebugLevel(LOG_ERROR);
  }
  void TearDown() override { removeLogFiles(name); }

  // Paths come from Logger itself, so the tests follow its scheme; PathsUseTheNameVerbatim pins
  // that scheme down.
  std::string logPath() const { return Logger::logPathFor(name); }
  std::string backupPath() const { return Logger::backupPathFor(name); }

  std::string name;
};

// Used for printed parameters and generated test names; any value outside the three levels prints
// as Unknown.
const char* levelName(LogLevel level) {
  switch (level) {
    case LOG_ERROR:
      return "Error";
    case LOG_INFO:
      return "Info";
    case LOG_DEBUG:
      return "Debug";
  }
  return "Unknown";
}

// regex_match needs the whole line to match, so the time must run to the second with nothing after
// it.
const char* const kHeaderTimePattern = R"(Session time: \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})";

}  // namespace

TEST_F(LoggerTest, PathsUseTheNameVerbatim) {
  // The name goes into the path with its blank kept, unescaped.
  EXPECT_EQ(Logger::logPathFor("Edge Bleed"), "/tmp/Edge Bleed_plugin_log.txt");
  EXPECT_EQ(Logger::backupPathFor("Edge Bleed"), "/tmp/Edge Bleed_plugin_log.old");
}

TEST_F(LoggerTest, NameWithBlanksIsUsedVerbatim) {
  const std::string blankName = name + " with blanks";
  Logger::getInstance().setEffectName(blankName);
  EXPECT_TRUE(pathExists("/tmp/" + blankName + "_plugin_log.txt"));
  EXPECT_EQ(Logger::getInstance().getEffectName(), blankName);
  removeLogFiles(blankName);
}

// The threadsafe style re-executes the test binary to run only this test in the child, so the
// singleton there has never been named. Exit code 2 means the name was not the default; 3 means
// the file did not hold exactly the four header lines.
TEST(LoggerFreshProcess, MessagesBeforeTheFirstNameAreDropped) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The child re-runs this test alone, so its logger has never been given a name.
  const std::string name = uniqueName("before_first_name");
  EXPECT_EXIT(
      {
        Logger& log = Logger::getInstance();
        if (log.getEffectName() != "UnknownEffect") {
          std::exit(2);
        }
        log.setDebugLevel(LOG_DEBUG);
        log.logMessage(LOG_ERROR, "dropped error %d", 1);
        log.logMessage("dropped trace");
        log.flush();
        log.setEffectName(name);
        log.flush();
        // The fresh file holds the header only: nothing was buffered before the name.
        std::exit(readLines(Logger::logPathFor(name)).size() == 4 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  // No backup exists because the first name found no earlier file to move.
  EXPECT_FALSE(pathExists(Logger::backupPathFor(name)));
  removeLogFiles(name);
}

TEST_F(LoggerTest, HeaderBlockIsWrittenAtEveryLevel) {
  struct Case {
    LogLevel level;
    const char* word;
  };
  // The loop reuses one name. Each setEffectName starts a new file and moves the last one to the
  // backup, so every pass reads a header of its own.
  for (const Case& c : {Case{LOG_ERROR, "ERROR"}, Case{LOG_INFO, "INFO"}, Case{LOG_DEBUG, "DEBUG"}}) {
    SCOPED_TRACE(c.word);
    Logger::getInstance().setDebugLevel(c.level);
    Logger::getInstance().setEffectName(name);
    // The header is flushed at once, before any further call.
    const std::vector<std::string> lines = readLines(logPath());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "=== " + name + " Plugin Session Started ===");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(kHeaderTimePattern))) << lines[1];
    EXPECT_EQ(lines[2], "Log file: " + logPath());
    EXPECT_EQ(lines[3], std::string("Debug level: ") + c.word);
  }
}

struct FilterCase {
  LogLevel current;
  LogLevel message;
  bool written;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << levelName(c.current) << "/" << levelName(c.message); }

class LoggerFilterTest : public LoggerTest, public ::testing::WithParamInterface<FilterCase> {};

// A message is written when its level is at or below the current one in the order ERROR, INFO,
// DEBUG. For example, current INFO with a DEBUG message leaves only the four header lines.
TEST_P(LoggerFilterTest, WritesOnlyMessagesAtOrBelowTheCurrentLevel) {
  const FilterCase c = GetParam();
  Logger& log = Logger::getInstance();
  log.setDebugLevel(c.current);
  log.setEffectName(name);
  log.logMessage(c.message, "value %d and %s", 42, "text");
  log.flush();

  const std::vector<std::string> lines = readLines(logPath());
  // Indexing by c.message assumes LOG_ERROR, LOG_INFO and LOG_DEBUG are 0, 1 and 2.
  static const char* const prefixes[] = {"[ERROR] ", "[INFO] ", "[DEBUG] "};
  if (c.written) {
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], std::string(prefixes[c.message]) + "value 42 and text");
  } else {
    EXPECT_EQ(lines.size(), 4u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllLevels, LoggerFilterTest,
    ::testing::Values(FilterCase{LOG_ERROR, LOG_ERROR, true}, FilterCase{LOG_ERROR, LOG_INFO, false},
                      FilterCase{LOG_ERROR, LOG_DEBUG, false}, FilterCase{LOG_INFO, LOG_ERROR, true},
                      FilterCase{LOG_INFO, LOG_INFO, true}, FilterCase{LOG_INFO, LOG_DEBUG, false},
                      FilterCase{LOG_DEBUG, LOG_ERROR, true}, FilterCase{LOG_DEBUG, LOG_INFO, true},
                      FilterCase{LOG_DEBUG, LOG_DEBUG, true}),
    [](const auto& info) {
      // Gives names such as AtInfoMessageDebug.
      return std::string("At") + levelName(info.param.current) + "Message" + levelName(info.param.message);
    });

TEST_F(LoggerTest, LevelLessFormIsADebugMessage) {
  struct Case {
    LogLevel current;
    bool written;
  };
  for (const Case& c : {Case{LOG_ERROR, false}, Case{LOG_INFO, false}, Case{LOG_DEBUG, true}}) {
    SCOPED_TRACE(c.current);
    Logger::getInstance().setDebugLevel(c.current);
    Logger::getInstance().setEffectName(name);
    // A %zu with a size_t checks that the level-less form formats its arguments like the levelled
    // one.
    Logger::getInstance().logMessage("trace %zu", static_cast<size_t>(7));
    Logger::getInstance().flush();
    const std::vector<std::string> lines = readLines(logPath());
    if (c.written) {
      ASSERT_EQ(lines.size(), 5u);
      EXPECT_EQ(lines[4], "[DEBUG] trace 7");
    } else {
      EXPECT_EQ(lines.size(), 4u);
    }
  }
}

// Lines below ERROR stay in the stream's buffer. An ERROR line pushes them out, in order, together
// with itself, and flush does the same for the rest.
TEST_F(LoggerTest, ErrorLinesReachTheDiskAtOnceOtherLinesOnFlush) {
  Logger& log = Logger::getInstance();
  log.setDebugLevel(LOG_DEBUG);
  log.setEffectName(name);

  log.logMessage(LOG_INFO, "buffered info");
  log.logMessage("buffered trace");
  // Nothing forced these lines out yet: the stream's buffer still holds them.
  EXPECT_EQ(readLines(logPath()).size(), 4u);

  log.logMessage(LOG_ERROR, "urgent");
  std::vector<std::string> lines = readLines(logPath());
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[4], "[INFO] buffered info");
  EXPECT_EQ(lines[5], "[DEBUG] buffered trace");
  EXPECT_EQ(lines[6], "[ERROR] urgent");

  log.logMessage(LOG_DEBUG, "levelled debug");
  log.flush();
  lines = readLines(logPath());
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[7], "[DEBUG] levelled debug");
}

struct LevelTextCase {
  const char* text;
  LogLevel expected;
};

void PrintTo(const LevelTextCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class LoggerLevelTextTest : public ::testing::TestWithParam<LevelTextCase> {};

// Needs no fixture because it only reads the level back and never names a log file.
TEST_P(LoggerLevelTextTest, MapsTextToLevel) {
  Logger& log = Logger::getInstance();
  // Start from a level different from the expected one, so the call must change it.
  log.setDebugLevel(GetParam().expected == LOG_DEBUG ? LOG_ERROR : LOG_DEBUG);
  log.setDebugLevel(std::string(GetParam().text));
  EXPECT_EQ(log.getDebugLevel(), GetParam().expected);
}

// Only debug, info and error, in any case, map to their levels. Every other text gives LOG_ERROR,
// including the empty string and a valid word with a blank before or after it.
INSTANTIATE_TEST_SUITE_P(Texts, LoggerLevelTextTest,
                         ::testing::Values(LevelTextCase{"debug", LOG_DEBUG}, LevelTextCase{"DEBUG", LOG_DEBUG},
                                           LevelTextCase{"Debug", LOG_DEBUG}, LevelTextCase{"info", LOG_INFO},
                                           LevelTextCase{"INFO", LOG_INFO}, LevelTextCase{"iNfO", LOG_INFO},
                                           LevelTextCase{"error", LOG_ERROR}, LevelTextCase{"Error", LOG_ERROR},
                                           LevelTextCase{"warning", LOG_ERROR}, LevelTextCase{"none", LOG_ERROR},
                                           LevelTextCase{"", LOG_ERROR}, LevelTextCase{"debug ", LOG_ERROR},
                                           LevelTextCase{" info", LOG_ERROR}),
                         [](const auto& info) {
                           // Spaces are spelled out: "debug " is "debug_space", "" is "empty".
                           std::string text;
                           // Each blank becomes " space " before caseName builds the name, so
                           // cases that differ only in blanks get distinct names.
                           for (const char* p = info.param.text; *p; ++p)
                             text += *p == ' ' ? std::string(" space ") : std::string(1, *p);
                           return testsupport::caseName(text);
                         });

// Renaming to the same name writes the switching line into the open file, then moves that file to
// the backup: 4 header lines, the message and the switching line make 6.
TEST_F(LoggerTest, SameNameTwiceKeepsThePreviousGeneration) {
  Logger& log = Logger::getInstance();
  log.setEffectName(name);
  log.logMessage(LOG_ERROR, "first generation");
  log.setEffectName(name);

  const std::vector<std::string> old = readLines(backupPath());
  ASSERT_EQ(old.size(), 6u);
  EXPECT_EQ(old[0], "=== " + name + " Plugin Session Started ===");
  EXPECT_EQ(old[4], "[ERROR] first generation");
  // The switching line is INFO, yet it appears at the LOG_ERROR level set in SetUp, so it is
  // written whatever the level.
  EXPECT_EQ(old[5], "[INFO] === Switching to new effect: " + name + " ===");

  const std::vector<std::string> fresh = readLines(logPath());
  ASSERT_EQ(fresh.size(), 4u);
  EXPECT_EQ(fresh[0], "=== " + name + " Plugin Session Started ===");
}

// Only one backup is kept: the third name moves the second generation over the first.
TEST_F(LoggerTest, ThirdGenerationReplacesTheBackup) {
  Logger& log = Logger::getInstance();
  log.setEffectName(name);
  log.logMessage(LOG_ERROR, "one");
  log.setEffectName(name);
  log.logMessage(LOG_ERROR, "two");
  log.setEffectName(name);
  const std::string old = readFile(backupPath());
  EXPECT_NE(old.find("[ERROR] two\n"), std::string::npos);
  EXPECT_EQ(old.find("[ERROR] one\n"), std::string::npos);
}

// Switching to another name leaves the first file in place with the switching line appended, and
// makes no backup of it.
TEST_F(LoggerTest, SwitchingLineNamesTheNewEffectWhateverTheLevel) {
  const std::string other = name + "_next";
  removeLogFiles(other);
  Logger& log = Logger::getInstance();
  log.setDebugLevel(LOG_ERROR);
  log.setEffectName(name);
  log.setEffectName(other);

  const std::vector<std::string> first = readLines(logPath());
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[4], "[INFO] === Switching to new effect: " + other + " ===");
  EXPECT_FALSE(pathExists(backupPath()));
  EXPECT_EQ(readLines(Logger::logPathFor(other))[0], "=== " + other + " Plugin Session Started ===");
  removeLogFiles(other);
}

// After a name whose file cannot be created, messages are lost until a good name is given.
TEST_F(LoggerTest, UncreatableFileLeavesTheLoggerSilentUntilTheNextName) {
  Logger& log = Logger::getInstance();
  log.setEffectName(name);
  // A name with a missing folder in it: the file cannot be created.
  const std::string unreachable = name + "_no_such_dir/effect";
  log.setEffectName(unreachable);
  log.logMessage(LOG_ERROR, "goes nowhere");

  const std::vector<std::string> first = readLines(logPath());
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[4], "[INFO] === Switching to new effect: " + unreachable + " ===");

  // The next good name opens a file again, without a switching line anywhere.
  log.setEffectName(name);
  // Going back to name moved its old file to the backup. Five lines, the header plus one switching
  // line, show that neither "goes nowhere" nor a second switching line reached it.
  EXPECT_EQ(readLines(backupPath()).size(), 5u);
  log.logMessage(LOG_ERROR, "heard again");
  const std::vector<std::string> fresh = readLines(logPath());
  ASSERT_EQ(fresh.size(), 5u);
  EXPECT_EQ(fresh[4], "[ERROR] heard again");
}

// Four threads write 500 INFO lines each, with no flush until all have joined, so 4 + 2000 lines
// are expected.
TEST_F(LoggerTest, ConcurrentWritersNeverInterleaveWithinALine) {
  Logger& log = Logger::getInstance();
  log.setDebugLevel(LOG_INFO);
  log.setEffectName(name);

  constexpr int kThreads = 4;
  constexpr int kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &log] {
      for (int i = 0; i < kLines; ++i) {
        log.logMessage(LOG_INFO, "thread %d line %d %s", t, i, "padding-padding-padding-padding");
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  log.flush();

  const std::vector<std::string> lines = readLines(logPath());
  ASSERT_EQ(lines.size(), 4u + kThreads * kLines);
  // One digit is enough for thread numbers 0 to 3.
  const std::regex line(R"(\[INFO\] thread (\d) line (\d+) padding-padding-padding-padding)");
  std::vector<int> nextLine(kThreads, 0);
  // Starting at index 4 skips the header.
  for (size_t i = 4; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
    const int t = std::stoi(m[1]);
    // Each thread's lines appear whole and in its own order.
    EXPECT_EQ(std::stoi(m[2]), nextLine[t]++);
  }
}

struct DestructionCase {
  LogLevel level;
  bool written;
};

void PrintTo(const DestructionCase& c, std::ostream* out) { *out << levelName(c.level); }

class LoggerDestructionTest : public ::testing::TestWithParam<DestructionCase> {};

// One death test per case: a threadsafe death-test child re-runs the whole test body.
TEST_P(LoggerDestructionTest, DestructionLineDependsOnTheLevel) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  const DestructionCase c = GetParam();
  // The level's number makes the file name differ per case.
  const std::string name = uniqueName("destroyed_" + std::to_string(c.level));
  // exit() runs the static destructors, closing the log as at process end.
  EXPECT_EXIT(
      {
        Logger::getInstance().setDebugLevel(c.level);
        Logger::getInstance().setEffectName(name);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The parent reads the file the child left behind after exiting.
  const std::vector<std::string> lines = readLines(Logger::logPathFor(name));
  removeLogFiles(name);
  // The destruction line is INFO, so at the ERROR level only the header remains.
  ASSERT_EQ(lines.size(), c.written ? 5u : 4u);
  if (c.written) {
    EXPECT_EQ(lines[4], "[INFO] === Logger Destroyed ===");
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LoggerDestructionTest,
                         ::testing::Values(DestructionCase{LOG_ERROR, false}, DestructionCase{LOG_INFO, true},
                                           DestructionCase{LOG_DEBUG, true}),
                         [](const auto& info) { return std::string(levelName(info.param.level)); });
