// The overlay interact each built bundle declares when described by a host, with and without
// overlay support.
#include "support/HostFixture.h"

#include <gtest/gtest.h>

#include "ofxImageEffect.h"

namespace {

using namespace overlaytest;

// path is a function pointer, so each fixture bundle path is computed when the test runs rather
// than during static initialisation.
struct DescribeCase {
  const char* name;
  std::string (*path)();
  bool hostOverlays;
  bool declared;
};

// Opens the bundle with the chosen overlay support, expects a single plugin, runs its describe
// action, and returns the overlay interact property, which is null when nothing was declared.
void* declaredEntry(const std::string& bundlePath, bool hostOverlays) {
  ofxhost::HostOptions options;
  options.supportsOverlays = hostOverlays;
  auto bundle = ofxhost::Bundle::open(bundlePath, options);
  // EXPECT rather than ASSERT: a mismatch is reported but the function goes on.
  EXPECT_EQ(bundle->pluginCount(), 1);
  ofxhost::PluginHandle& plugin = bundle->plugin(0);
  EXPECT_EQ(plugin.describe(), kOfxStatOK);
  return plugin.descriptor()->props().getPointer(kOfxImageEffectPluginPropOverlayInteractV1);
}

class HostDescribe : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(HostDescribe, DeclaresAnInteractOnlyWhereExpected) {
  const DescribeCase& c = GetParam();
  void* entry = declaredEntry(c.path(), c.hostOverlays);
  // Only whether an entry exists is checked here; which kind it is comes from the log tests below.
  EXPECT_EQ(entry != nullptr, c.declared);
}

// These fixture helpers have the same signature as edgeBleedBundle, so all three can sit in the
// DescribeCase table.
std::string overlaysBundle() { return fixtureBundle("uv"); }
std::string centerBundle() { return fixtureBundle("center"); }

// The edge-bleed bundle never declares an interact. The overlays and center bundles declare one
// only on a host with overlay support.
INSTANTIATE_TEST_SUITE_P(Table, HostDescribe,
                         ::testing::Values(DescribeCase{"edge_bleed_overlay_host", &edgeBleedBundle, true, false},
                                           DescribeCase{"edge_bleed_plain_host", &edgeBleedBundle, false, false},
                                           DescribeCase{"overlays_overlay_host", &overlaysBundle, true, true},
                                           DescribeCase{"overlays_plain_host", &overlaysBundle, false, false},
                                           DescribeCase{"center_overlay_host", &centerBundle, true, true},
                                           DescribeCase{"center_plain_host", &centerBundle, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The returned entry is ignored; the call is made for the describe action and the start log it
// writes.
TEST(HostDescribeLog, OverlayDefinitionDeclaresTheXmlInteract) {
  const std::string name = fixtureEffectName("uv");
  declaredEntry(fixtureBundle("uv"), true);
  const std::string log = readFile(startLogPath("uv"));
  EXPECT_NE(log.find("GenericEffectFactory::describe for '" + name +
                     "': hasXmlOverlays=1, hasCenterParam=0, supportsOverlays=1"),
            std::string::npos)
      << log;
  // The uv fixture defines seven overlays and uses coordinate system 0.
  EXPECT_NE(log.find("Registered 7 overlays for effect '" + name + "' (coordSystem=0)"), std::string::npos);
  EXPECT_NE(log.find("XML overlay interact registered for effect '" + name + "' with 7 overlays"), std::string::npos);
  EXPECT_EQ(log.find("Legacy overlay interact registered"), std::string::npos);
}

// Each fixture's coordinate system shows up as a number in the registration line: uv 0, centered
// 1, centered_aspect 2.
TEST(HostDescribeLog, EachCoordinateSystemIsRegistered) {
  const struct {
    const char* fixture;
    int coordSystem;
  } cases[] = {{"uv", 0}, {"centered", 1}, {"centered_aspect", 2}};
  for (const auto& c : cases) {
    EXPECT_NE(declaredEntry(fixtureBundle(c.fixture), true), nullptr) << c.fixture;
    EXPECT_NE(readFile(startLogPath(c.fixture))
                  .find("Registered 7 overlays for effect '" + fixtureEffectName(c.fixture) +
                        "' (coordSystem=" + std::to_string(c.coordSystem) + ")"),
              std::string::npos)
        << c.fixture;
  }
}

// A plain host is described first: the definition still reports a center parameter, yet no legacy
// registration is logged.
TEST(HostDescribeLog, CenterParameterDeclaresTheLegacyInteractOnlyOnAnOverlayHost) {
  const std::string name = fixtureEffectName("center");
  declaredEntry(fixtureBundle("center"), false);
  std::string log = readFile(startLogPath("center"));
  EXPECT_NE(log.find("GenericEffectFactory::describe for '" + name +
                     "': hasXmlOverlays=0, hasCenterParam=1, supportsOverlays=0"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Legacy overlay interact registered"), std::string::npos);

  // Describing the same fixture again on an overlay host; the start log is read again after this
  // call.
  declaredEntry(fixtureBundle("center"), true);
  log = readFile(startLogPath("center"));
  EXPECT_NE(log.find("Legacy overlay interact registered for effect '" + name + "'"), std::string::npos) << log;
  // The center fixture has no overlays element, so no XML registration may appear.
  EXPECT_EQ(log.find("XML overlay interact registered"), std::string::npos);
}

}  // namespace
