// EffectDefinitionRegistry: lookup by name, replacement, clearing, null definitions and use
// from several threads.
#include "definition/XMLEffectDefinition.h"
#include "plugin/EffectDefinitionRegistry.h"
#include "UnitLogFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The registry is reached only through static calls, so its entries outlive any one test; SetUp
// and TearDown both clear it. The tests identify registrations by address, which is why they use
// two separate definition objects, first and second.
class EffectDefinitionRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing here keeps entries left by an earlier test, or by one that stopped part-way, out of
    // this test's lookups.
    EffectDefinitionRegistry::clear();
    // A unique log name keeps each run's log file apart, so the log searches below never match
    // lines from an earlier run.
    logName = plugin_test::uniqueEffectName("eb_plugin_unit_registry");
    // Debug level is needed because the "registered definition" line checked below is logged at
    // DEBUG.
    Logger::getInstance().setDebugLevel(LOG_DEBUG);
    Logger::getInstance().setEffectName(logName);
  }
  void TearDown() override {
    EffectDefinitionRegistry::clear();
    // Removing the log files keeps unique per-run names from piling up on disk.
    plugin_test::removeLogFiles(logName);
  }

  std::string logName;
  XMLEffectDefinition first;
  XMLEffectDefinition second;
};

TEST_F(EffectDefinitionRegistryTest, UnknownNameGivesNull) {
  EXPECT_EQ(EffectDefinitionRegistry::getDefinition("Edge Bleed"), nullptr);
  // The empty name is not special: it behaves like any other name that was never registered.
  EXPECT_EQ(EffectDefinitionRegistry::getDefinition(""), nullptr);
}

TEST_F(EffectDefinitionRegistryTest, RegisteredDefinitionIsFoundByExactName) {
  EffectDefinitionRegistry::registerDefinition("Edge Bleed", &first);
  EXPECT_EQ(EffectDefinitionRegistry::getDefinition("Edge Bleed"), &first);
  // Lookup is case-sensitive: only "Edge Bleed" exactly matches, so "edge bleed" gives null.
  EXPECT_EQ(EffectDefinitionRegistry::getDefinition("edge bleed"), nullptr);
  // The whole line is matched, including its level tag and trailing newline, so a change to the
  // wording breaks this check.
  EXPECT_NE(plugin_test::flushedLog(logName).find(
                "[DEBUG] EffectDefinitionRegistry registered definition for 'Edge Bleed'\n"),
            std::string::npos);
}

TEST_F(EffectDefinitionRegistryTest, RegisteringTheSameNameTwiceKeepsTheSecondPointer) {
  EffectDefinitionRegistry::registerDefinition("Effect", &first);
  EffectDefinitionRegistry::registerDefinition("Effect", &second);
  // A second registration under the same name replaces the first; it is not rejected.
  EXPECT_EQ(EffectDefinitionRegistry::getDefinition("Effect"), &second);
}

TEST_F(EffectDefinitionRegistryTest, NamesAreIndependent) {
  EffectDefinitionRegistry::registerDefinition("One", &first);
  EffectDefinitionRegistry::registerDefinition("Two", &second);
  EXPECT_EQ(EffectDefinitionRegistry::getDefinition("One"), &first);
  EXPECT_EQ(EffectDefinitionRegistry::getDefinition("Two"), &second);
}

TEST_F(EffectDefinitionRegistryTest, NullDefinitionIsLoggedAndIgnored) {
  EffectDefinitionRegistry::registerDefinition("Effect", &first);
  // A null definition under a name that is already registered leaves the earlier pointer in place
  // instead of erasing it.
  EffectDefinitionRegistry::registerDefinition("Effect", nullptr);
  EXPECT_EQ(EffectDefinitionRegistry::getDefinition("Effect"), &first);
  EffectDefinitionRegistry::registerDefinition("Other", nullptr);
  // A null definition under a new name adds no entry, so lookup still gives null.
  EXPECT_EQ(EffectDefinitionRegistry::getDefinition("Other"), nullptr);

  const std::string log = plugin_test::flushedLog(logName);
  EXPECT_NE(log.find("[ERROR] EffectDefinitionRegistry::registerDefinition called with null definition for Effect\n"),
            std::string::npos);
  EXPECT_NE(log.find("[ERROR] EffectDefinitionRegistry::registerDefinition called with null definition for Other\n"),
            std::string::npos);
  // Exactly one success line for 'Effect', from the first call: the null call logs only the error.
  EXPECT_EQ(plugin_test::countOccurrences(log, "registered definition for 'Effect'"), 1);
}

TEST_F(EffectDefinitionRegistryTest, ClearForgetsEveryName) {
  EffectDefinitionRegistry::registerDefinition("One", &first);
  EffectDefinitionRegistry::registerDefinition("Two", &second);
  EffectDefinitionRegistry::clear();
  EXPECT_EQ(EffectDefinitionRegistry::getDefinition("One"), nullptr);
  EXPECT_EQ(EffectDefinitionRegistry::getDefinition("Two"), nullptr);
}

TEST_F(EffectDefinitionRegistryTest, ConcurrentRegistrationAndLookupSeeOnlyRegisteredPointers) {
  // 4 threads × 500 iterations make 2000 registrations, and LOG_ERROR keeps their DEBUG lines out
  // of the log.
  Logger::getInstance().setDebugLevel(LOG_ERROR);  // keep the log small
  std::atomic<bool> sawForeignPointer{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        const std::string name = "effect" + std::to_string(i % 7);
        // For the same i, threads whose t differs in parity pass opposite pointers, so each name
        // gets competing writes.
        EffectDefinitionRegistry::registerDefinition(name, (i + t) % 2 == 0 ? &first : &second);
        const XMLEffectDefinition* found = EffectDefinitionRegistry::getDefinition(name);
        // Another thread may replace the entry between registration and lookup, so either pointer
        // is acceptable; anything else, null included, is recorded.
        if (found != &first && found != &second) sawForeignPointer = true;
      }
    });
  }
  // All threads are joined before the flag is read, so no thread can still be writing it.
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(sawForeignPointer);
  for (int i = 0; i < 7; ++i) {
    // i % 7 over 0..499 reaches every remainder 0..6, so all seven names were registered and none
    // may be null.
    EXPECT_NE(EffectDefinitionRegistry::getDefinition("effect" + std::to_string(i)), nullptr);
  }
}

}  // namespace
