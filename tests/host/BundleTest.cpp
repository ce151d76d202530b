// Loading bundles, plug-in records, description actions and their failures.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "host/HostError.h"
#include "ofxGPURender.h"
#include "host/ParamDescription.h"
#include "ProbeFixture.h"
#include "tests/support/Files.h"

namespace {

using ofxhost::Bundle;
using ofxhost::HostError;

// Bundle::binaryPathFor takes the name before ".ofx.bundle" as the binary's name and places it
// under Contents/Linux-x86-64. A trailing slash gives the same result, and a relative path stays
// relative. A path without the ".ofx.bundle" suffix gives an empty string rather than a guessed
// binary.
TEST(Bundle, BinaryPathFollowsTheBundleLayout) {
  EXPECT_EQ(Bundle::binaryPathFor("/x/edge_bleed.ofx.bundle"),
            "/x/edge_bleed.ofx.bundle/Contents/Linux-x86-64/edge_bleed.ofx");
  EXPECT_EQ(Bundle::binaryPathFor("/x/edge_bleed.ofx.bundle/"),
            "/x/edge_bleed.ofx.bundle/Contents/Linux-x86-64/edge_bleed.ofx");
  EXPECT_EQ(Bundle::binaryPathFor("rel.ofx.bundle"), "rel.ofx.bundle/Contents/Linux-x86-64/rel.ofx");
  EXPECT_EQ(Bundle::binaryPathFor("/x/folder"), "");
}

// One refused open: a label for failure output, the path handed to Bundle::open, and the text the
// HostError message must start with.
struct OpenFailure {
  const char *what;
  std::string path;
  std::string message;
};

// Each case sets up one kind of bad input inside a temporary folder: a path that does not exist, a
// folder without the bundle suffix, a bundle folder holding no binary, and a text file named like
// a plug-in binary.
TEST(Bundle, OpenFailuresAreClearErrors) {
  const testsupport::TempFolder folder("ofxhost_test");
  const std::string dir = folder.path();
  const std::string plainFolder = dir + "/plain";
  const std::string emptyBundle = dir + "/empty.ofx.bundle";
  const std::string notElf = dir + "/text.ofx";
  mkdir(plainFolder.c_str(), 0700);
  mkdir(emptyBundle.c_str(), 0700);
  std::ofstream(notElf) << "not a library";

  // Only the start of each message is compared, so for the text file just "Cannot load <path>: "
  // is fixed and whatever follows the colon may vary.
  const OpenFailure cases[] = {
      {"missing path", dir + "/nothing", "No such bundle or plug-in binary: " + dir + "/nothing"},
      {"folder without bundle suffix", plainFolder,
       "Not an OpenFX bundle (expected a folder named *.ofx.bundle): " + plainFolder},
      {"bundle without binary", emptyBundle,
       "Bundle has no Linux-x86-64 binary: " + emptyBundle + "/Contents/Linux-x86-64/empty.ofx"},
      {"not a shared library", notElf, "Cannot load " + notElf + ": "},
  };
  for (const OpenFailure &c : cases) {
    try {
      // Bundle::open must throw for every case. If it returns normally, the case is recorded as a
      // failure under its label and the loop goes on to the next one.
      Bundle::open(c.path);
      ADD_FAILURE() << c.what << " opened";
    } catch (const HostError &e) {
      // rfind(message, 0) returns 0 only when the message is a prefix of what(). For "missing
      // path", for example, what() must begin with "No such bundle or plug-in binary: " followed
      // by the temporary folder's "/nothing".
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.what << ": " << e.what();
    }
  }
}

// Besides the bundle folder, Bundle::open also accepts the path of the binary inside it, and it
// still finds all three of the probe's plug-ins.
TEST(Bundle, OpenAcceptsTheBinaryItself) {
  auto bundle = Bundle::open(Bundle::binaryPathFor(probe::bundlePath()));
  EXPECT_EQ(bundle->pluginCount(), 3);
}

// The probe's records come in a fixed order. Index 0 is the working probe, 1 is "com.test.failing"
// and 2 is the unloadable one used further down. findPlugin returns the same record that plugin(i)
// gives, or nullptr for an unknown identifier.
TEST(Bundle, EnumeratesPluginRecords) {
  auto bundle = Bundle::open(probe::bundlePath());
  ASSERT_EQ(bundle->pluginCount(), 3);
  ofxhost::PluginHandle &p = bundle->plugin(0);
  EXPECT_EQ(p.identifier(), "com.test.hostprobe");
  EXPECT_EQ(p.api(), "OfxImageEffectPluginAPI");
  EXPECT_EQ(p.apiVersion(), 1);
  EXPECT_EQ(p.versionMajor(), 2u);
  EXPECT_EQ(p.versionMinor(), 3u);
  EXPECT_TRUE(p.isImageEffect());
  EXPECT_EQ(bundle->findPlugin("com.test.failing"), &bundle->plugin(1));
  EXPECT_EQ(bundle->findPlugin("com.test.none"), nullptr);
  // Index 3 equals pluginCount(), the first index out of range, and plugin() throws there rather
  // than returning null.
  EXPECT_THROW(bundle->plugin(3), HostError);
}

// fetchedSuites lists each suite name and version the probe asked for. A request the host could
// not serve is kept with " (refused)" appended, as for OfxNoSuchSuite/1.
TEST(Bundle, ServesEverySuiteAndRefusesUnknownOnes) {
  auto bundle = Bundle::open(probe::bundlePath());
  const std::vector<std::string> fetched = bundle->fetchedSuites();
  for (const char *suite : {"OfxPropertySuite/1", "OfxImageEffectSuite/1", "OfxParameterSuite/1",
                            "OfxParametricParameterSuite/1", "OfxMultiThreadSuite/1", "OfxMessageSuite/2",
                            "OfxMemorySuite/1", "OfxInteractSuite/1", "OfxDrawSuite/1", "OfxNoSuchSuite/1 (refused)"}) {
    EXPECT_NE(std::find(fetched.begin(), fetched.end(), suite), fetched.end()) << suite;
  }
  // fetchSuite matches name and version together: OfxMessageSuite version 1 is served, but
  // OfxPropertySuite version 2 gives nullptr even though its version 1 is served.
  EXPECT_NE(bundle->fetchSuite("OfxMessageSuite", 1), nullptr);
  EXPECT_EQ(bundle->fetchSuite("OfxPropertySuite", 2), nullptr);
}

// HostOptions passed to open shape the host property set the plug-in sees. Overlays off gives
// SupportsOverlays 0, and cudaRender true gives the string "true" on the CUDA render property.
TEST(Bundle, HostDescribesItself) {
  ofxhost::HostOptions options;
  options.supportsOverlays = false;
  options.cudaRender = true;
  auto bundle = Bundle::open(probe::bundlePath(), options);
  ofxhost::PropertySet &host = bundle->hostProperties();
  EXPECT_EQ(host.getString(kOfxPropType), "OfxTypeImageEffectHost");
  EXPECT_EQ(host.getString(kOfxPropName), "com.lanternkit.ofxhost");
  EXPECT_EQ(host.getInt(kOfxImageEffectPropSupportsOverlays), 0);
  EXPECT_EQ(host.getString("OfxImageEffectPropCudaRenderSupported"), "true");
  // Supported depths are listed deepest first: float, then 16-bit, then 8-bit.
  EXPECT_EQ(host.getStrings(kOfxImageEffectPropSupportedPixelDepths),
            (std::vector<std::string>{kOfxBitDepthFloat, kOfxBitDepthShort, kOfxBitDepthByte}));
  // The host's set is closed: known properties take values, new ones are refused.
  EXPECT_EQ(ofxhost::propertySuite()->propSetInt(host.handle(), kOfxImageEffectPropSupportsOverlays, 0, 1), kOfxStatOK);
  // The first call shows that a property already in the set can be overwritten. A name not already
  // in the set gives kOfxStatErrUnknown instead of being added.
  EXPECT_EQ(ofxhost::propertySuite()->propSetInt(host.handle(), "OfxSomethingNew", 0, 1), kOfxStatErrUnknown);
}

// ProbeTest provides the `plugin` record that these tests describe.
class DescribeTest : public probe::ProbeTest {};

// Two describe calls send OfxActionLoad only once, ahead of the first describe. Each call sends
// its own OfxActionDescribe, so the log holds three actions rather than four.
TEST_F(DescribeTest, DescribeRunsLoadOnceThenDescribe) {
  ASSERT_EQ(plugin->describe(), kOfxStatOK);
  ASSERT_EQ(plugin->describe(), kOfxStatOK);
  std::vector<std::string> actions;
  for (const auto &a : plugin->actionLog()) actions.push_back(a.action);
  EXPECT_EQ(actions, (std::vector<std::string>{"OfxActionLoad", "OfxActionDescribe", "OfxActionDescribe"}));
  const ofxhost::PropertySet &props = plugin->descriptor()->props();
  EXPECT_EQ(props.getString(kOfxPropLabel), "Host Probe");
  EXPECT_EQ(props.getString(kOfxImageEffectPluginPropGrouping), "Tests");
  EXPECT_EQ(props.getStrings(kOfxImageEffectPropSupportedContexts),
            (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
  EXPECT_EQ(props.getString("OfxImageEffectPropNoSpatialAwareness"), "false");
  // The file path property holds exactly the bundle path from probe::bundlePath().
  EXPECT_EQ(props.getString(kOfxPluginPropFilePath), probe::bundlePath());
}

// Each context is described separately and keeps its own descriptor. Both must declare the same
// three clips and the same leading parameters, after which describedContexts counts two.
TEST_F(DescribeTest, ContextDescriptionDeclaresClipsAndParameters) {
  for (const char *context : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}) {
    ASSERT_EQ(plugin->describeInContext(context), kOfxStatOK) << context;
    const ofxhost::ImageEffectObject &effect = *plugin->contextDescriptor(context);
    const auto clips = ofxhost::describeClips(effect);
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].name, "Source");
    EXPECT_FALSE(clips[0].optional);
    EXPECT_EQ(clips[1].name, "Matte");
    EXPECT_TRUE(clips[1].optional);
    EXPECT_TRUE(clips[1].mask);
    EXPECT_EQ(clips[2].name, "Output");
    EXPECT_EQ(clips[2].components, std::vector<std::string>{kOfxImageComponentRGBA});
    const auto params = ofxhost::describeParams(effect);
    // The size is only bounded below because just the first three entries are examined here; the
    // listing test shows the probe declares many more.
    ASSERT_GE(params.size(), 4u);
    EXPECT_EQ(params[0].name, "Main");
    EXPECT_EQ(params[0].kind, "page");
    EXPECT_EQ(params[1].name, "grp");
    EXPECT_EQ(params[2].name, "gain");
    EXPECT_EQ(params[2].kind, "double");
    EXPECT_EQ(params[2].label, "Gain");
    EXPECT_EQ(params[2].defaultText, "1");
    EXPECT_EQ(params[2].parent, "grp");
    EXPECT_EQ(params[2].hint, "Multiplies the source");
    // order is the parameter's position in declaration order, with the page and the group counted,
    // so "gain" is 2.
    EXPECT_EQ(params[2].order, 2);
  }
  EXPECT_EQ(plugin->describedContexts().size(), 2u);
}

// Plug-in 1 describes successfully but fails its filter-context description. No context descriptor
// is kept for it, and createInstance then returns nullptr and passes kOfxStatFailed out through
// its status pointer.
TEST(BundleFailures, FailedContextDescriptionIsReportedAndNoInstanceIsMade) {
  auto bundle = Bundle::open(probe::bundlePath());
  ofxhost::PluginHandle &failing = bundle->plugin(1);
  EXPECT_EQ(failing.describe(), kOfxStatOK);
  EXPECT_EQ(failing.describeInContext(kOfxImageEffectContextFilter), kOfxStatFailed);
  EXPECT_EQ(failing.contextDescriptor(kOfxImageEffectContextFilter), nullptr);
  OfxStatus status = kOfxStatOK;
  EXPECT_EQ(failing.createInstance(kOfxImageEffectContextFilter, &status), nullptr);
  EXPECT_EQ(status, kOfxStatFailed);
}

// Plug-in 2 answers load with 42, a number that is not a standard status. The host passes 42 back
// unchanged, leaves loaded() false, and describe returns the same 42.
TEST(BundleFailures, NonStandardLoadStatusIsReportedNotTrusted) {
  auto bundle = Bundle::open(probe::bundlePath());
  ofxhost::PluginHandle &unloadable = bundle->plugin(2);
  EXPECT_EQ(unloadable.load(), 42);
  EXPECT_FALSE(unloadable.loaded());
  EXPECT_EQ(unloadable.describe(), 42);
  // statusName prints an unknown number as "status N" and a known status by its constant's name,
  // GPU statuses included.
  EXPECT_EQ(ofxhost::statusName(42), "status 42");
  EXPECT_EQ(ofxhost::statusName(kOfxStatErrBadIndex), "kOfxStatErrBadIndex");
  EXPECT_EQ(ofxhost::statusName(kOfxStatGPUOutOfMemory), "kOfxStatGPUOutOfMemory");
  EXPECT_EQ(ofxhost::statusName(kOfxStatGPURenderFailed), "kOfxStatGPURenderFailed");
  // Unload is only sent to plug-ins that loaded.
  EXPECT_EQ(unloadable.unload(), kOfxStatOK);
  EXPECT_EQ(unloadable.actionLog().size(), 2u);
}

// After a successful load, unload returns the plug-in's own reply (kOfxStatReplyDefault here),
// clears loaded(), and leaves OfxActionUnload as the last action logged.
TEST(BundleFailures, UnloadFollowsLoad) {
  auto bundle = Bundle::open(probe::bundlePath());
  ofxhost::PluginHandle &p = bundle->plugin(0);
  EXPECT_EQ(p.load(), kOfxStatOK);
  EXPECT_TRUE(p.loaded());
  EXPECT_EQ(p.unload(), kOfxStatReplyDefault);
  EXPECT_FALSE(p.loaded());
  EXPECT_EQ(p.actionLog().back().action, "OfxActionUnload");
}

}  // namespace
