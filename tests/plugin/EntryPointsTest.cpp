// The bundle's exported entry points as a host sees them: one plug-in record, built once, and
// a definition that cannot be read leads to no plug-in instead of a failure reaching the host.
#include "PluginHostTestSupport.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

using plugin_test::countOccurrences;
using plugin_test::logPathFor;
using plugin_test::readFile;

using GetNumberOfPlugins = int (*)();
using GetPlugin = OfxPlugin* (*)(int);

// The entry points of a binary that the bundle has already loaded.
struct EntryPoints {
  // RTLD_NOLOAD only returns a handle if the binary is already loaded, so this finds the bundle's
  // copy without loading a second one. If the binary is not loaded, library stays null and count
  // and get stay null, which the tests check.
  explicit EntryPoints(const std::string& binary) {
    library = dlopen(binary.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return;
    count = reinterpret_cast<GetNumberOfPlugins>(dlsym(library, "OfxGetNumberOfPlugins"));
    get = reinterpret_cast<GetPlugin>(dlsym(library, "OfxGetPlugin"));
  }
  ~EntryPoints() {
    // This only drops the reference taken by this dlopen; the bundle's own load keeps the binary
    // mapped.
    if (library != nullptr) dlclose(library);
  }
  void* library = nullptr;
  GetNumberOfPlugins count = nullptr;
  GetPlugin get = nullptr;
};

TEST(EntryPoints, TheBundleOffersOneEdgeBleedPlugin) {
  auto bundle = ofxhost::Bundle::open(plugin_test::edgeBleedBundlePath());
  // ASSERT stops the test here because plugin(0) below needs at least one plug-in.
  ASSERT_EQ(bundle->pluginCount(), 1);
  ofxhost::PluginHandle& plugin = bundle->plugin(0);
  EXPECT_EQ(plugin.identifier(), "com.lanternkit.edge_bleed");
  EXPECT_EQ(plugin.api(), "OfxImageEffectPluginAPI");
  EXPECT_EQ(plugin.apiVersion(), 1);
  EXPECT_EQ(plugin.versionMajor(), 1u);
  EXPECT_EQ(plugin.versionMinor(), 0u);
  EXPECT_TRUE(plugin.isImageEffect());
  // findPlugin by identifier gives back the very handle that plugin(0) returned, not a copy.
  EXPECT_EQ(bundle->findPlugin("com.lanternkit.edge_bleed"), &plugin);
}

TEST(EntryPoints, TheBinaryExportsOnlyTheTwoEntryPoints) {
  auto bundle = ofxhost::Bundle::open(plugin_test::edgeBleedBundlePath());
  EntryPoints entry(bundle->binaryPath());
  ASSERT_NE(entry.library, nullptr);
  EXPECT_NE(entry.count, nullptr);
  EXPECT_NE(entry.get, nullptr);
  // These internal symbols must not be visible through dlsym; a null result means the binary does
  // not export them.
  for (const char* hidden : {"_ZN3OFX6Plugin12getPluginIDsERSt6vectorIPNS_13PluginFactoryESaIS3_EE",
                             "kEmbeddedEffectDefinition", "_ZN6Logger11getInstanceEv"}) {
    // Streaming the name shows which symbol leaked when the check fails.
    EXPECT_EQ(dlsym(entry.library, hidden), nullptr) << hidden;
  }
}

TEST(EntryPoints, CallingThemAgainReturnsTheSameRecordFromOneFactory) {
  const std::string fixture = "all_types";
  auto bundle = ofxhost::Bundle::open(plugin_test::fixtureBundlePath(fixture));
  {
    EntryPoints entry(bundle->binaryPath());
    ASSERT_NE(entry.count, nullptr);
    ASSERT_NE(entry.get, nullptr);
    EXPECT_EQ(entry.count(), 1);
    // Repeated calls must report the same count.
    EXPECT_EQ(entry.count(), 1);
    OfxPlugin* first = entry.get(0);
    OfxPlugin* second = entry.get(0);
    ASSERT_NE(first, nullptr);
    // Equal pointers show get returns one stored record rather than building a new one on each
    // call.
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(first->pluginIdentifier), plugin_test::fixturePluginIdentifier(fixture));
    EXPECT_EQ(entry.get(1), nullptr);
    // Both an index past the only plug-in and a negative index give null instead of failing.
    EXPECT_EQ(entry.get(-1), nullptr);
  }
  bundle.reset();  // unloading the binary closes its log

  const std::string log = readFile(logPathFor(plugin_test::fixtureIdentifier(fixture)));
  // One "Creating factory" line despite four entry-point calls, so the factory was built once,
  // when the binary loaded.
  EXPECT_EQ(
      countOccurrences(log, "[INFO] Creating factory for effect: " + plugin_test::fixtureIdentifier(fixture) + "\n"),
      1);
  EXPECT_EQ(countOccurrences(log, "[INFO] Loaded XML from embedded binary (release build)\n"), 1);
}

TEST(EntryPoints, StartUpLogsTheFactoryConstruction) {
  const std::string fixture = "all_types";
  const std::string identifier = plugin_test::fixtureIdentifier(fixture);
  // The bundle is opened and unloaded at once; unloading closes the log, so the whole start-up log
  // can be read.
  ofxhost::Bundle::open(plugin_test::fixtureBundlePath(fixture)).reset();

  const std::string log = readFile(logPathFor(identifier));
  const char* expectedInOrder[] = {
      "=== ",  // header
      "[INFO] Creating factory for effect: ",
      "[INFO] XML path: /usr/OFX/Plugins/fixture_all_types.ofx.bundle/Contents/effects/",
      "[INFO] Loaded XML from embedded binary (release build)\n",
      "[INFO] Debug level set from XML: debug\n",
      "[DEBUG] EffectDefinitionRegistry registered definition for 'All Types'\n",
      "[DEBUG] Registered XML definition for 'All Types' with EffectDefinitionRegistry\n",
  };
  // at keeps the search position, so each expected line must appear at or after the previous one.
  std::string::size_type at = 0;
  for (const char* line : expectedInOrder) {
    const auto found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nlog:\n" << log;
    // at is set to the match's start, not past it, so a line could match text at the same place as
    // the line before it.
    at = found;
  }
  // The ordered search matched only prefixes; this check makes sure the identifier itself follows
  // them.
  EXPECT_NE(log.find("Creating factory for effect: " + identifier + "\n"), std::string::npos);
  EXPECT_NE(
      log.find("XML path: /usr/OFX/Plugins/fixture_all_types.ofx.bundle/Contents/effects/" + identifier + ".xml\n"),
      std::string::npos);
}

TEST(EntryPoints, AQuotedIdentifierNamesTheSameLogFileAsTheBareOne) {
  const std::string bare = std::string("eb_fixture_quoted_") + PLUGIN_FIXTURE_TAG;
  // Deleting the old log first means the lines read below can only come from this load.
  std::remove(logPathFor(bare).c_str());
  auto bundle = ofxhost::Bundle::open(plugin_test::fixtureBundlePath("quoted"));
  ASSERT_EQ(bundle->pluginCount(), 1);
  // The plug-in identifier keeps the bare name behind the prefix, and the log file is named from
  // that same bare name.
  EXPECT_EQ(bundle->plugin(0).identifier(), "com.lanternkit." + bare);
  bundle.reset();
  const std::string log = readFile(logPathFor(bare));
  EXPECT_NE(log.find("=== " + bare + " Plugin Session Started ==="), std::string::npos) << log;
  EXPECT_NE(log.find("[INFO] Creating factory for effect: " + bare + "\n"), std::string::npos) << log;
}

// The sound behaviour chosen for a definition that cannot be read: the binary offers no
// plug-in, nothing is thrown at the host, and the log says why.
TEST(EntryPoints, AnUnreadableDefinitionOffersNoPluginAndSaysWhy) {
  const std::string identifier = plugin_test::fixtureIdentifier("broken");
  auto bundle = ofxhost::Bundle::open(plugin_test::fixtureBundlePath("broken"));
  // A definition that cannot be read gives zero plug-ins instead of the host getting an exception.
  EXPECT_EQ(bundle->pluginCount(), 0);
  {
    EntryPoints entry(bundle->binaryPath());
    ASSERT_NE(entry.count, nullptr);
    // The raw entry points agree with the bundle: the count is 0, and index 0 gives null.
    EXPECT_EQ(entry.count(), 0);
    EXPECT_EQ(entry.get(0), nullptr);
  }
  bundle.reset();

  const std::string log = readFile(logPathFor(identifier));
  EXPECT_NE(log.find("[ERROR] Failed to parse embedded XML: "), std::string::npos) << log;
  EXPECT_NE(log.find("[ERROR] Plug-in not offered to the host: Failed to parse embedded XML\n"), std::string::npos)
      << log;
  // No success line means the failed parse was not also reported as loaded.
  EXPECT_EQ(log.find("Loaded XML from embedded binary"), std::string::npos);
}

}  // namespace
