/*
 * Maps a fixture name to its bundle path, effect name and two log paths, all built from build-time
 * definitions, and opens a probe session on that bundle. Opening fills the session in a fixed
 * order: load the bundle with the chosen overlay support, create one filter-context instance, give
 * its Source a black opaque picture, then create the overlay interact. If the instance cannot be
 * created, the session comes back early with no overlay and overlayStatus left at kOfxStatOK.
 */
#include "support/HostFixture.h"

#include "host/Image.h"

#include <gtest/gtest.h>

namespace overlaytest {

std::string edgeBleedBundle() { return EDGE_BLEED_TEST_BUNDLE; }

std::string fixtureBundle(const std::string& fixture) {
  return std::string(OVERLAY_BUNDLE_DIR) + "/overlay_fixture_" + fixture + ".ofx.bundle";
}

std::string fixtureEffectName(const std::string& fixture) {
  const std::string tag = OVERLAY_BUILD_TAG;
  // Any fixture other than the three named here falls to the UV name, so "uv" and an unknown name
  // give the same result.
  if (fixture == "center") return "Center Fixture " + tag;
  if (fixture == "centered") return "Overlay Fixture Centered " + tag;
  if (fixture == "centered_aspect") return "Overlay Fixture CenteredAspect " + tag;
  return "Overlay Fixture UV " + tag;
}

std::string startLogPath(const std::string& fixture) {
  return "/tmp/eb_overlay_fixture_" + fixture + "_" + OVERLAY_BUILD_TAG + "_plugin_log.txt";
}

std::string instanceLogPath(const std::string& fixture) {
  // Unlike the start log, this path is built from the effect name, so it contains spaces and ends
  // with the build tag.
  return "/tmp/" + fixtureEffectName(fixture) + "_plugin_log.txt";
}

ProbeSession ProbeSession::open(const std::string& fixture, int width, int height, bool hostOverlays) {
  ProbeSession session;
  ofxhost::HostOptions options;
  options.supportsOverlays = hostOverlays;
  session.bundle = ofxhost::Bundle::open(fixtureBundle(fixture), options);
  // EXPECT rather than ASSERT, so a failed check still lets the session be returned and the
  // caller's later steps run.
  EXPECT_EQ(session.bundle->pluginCount(), 1);
  OfxStatus status = kOfxStatOK;
  session.instance = session.bundle->plugin(0).createInstance("OfxImageEffectContextFilter", &status);
  EXPECT_EQ(status, kOfxStatOK);
  if (!session.instance) {
    return session;
  }
  // The picture covers width x height from the origin, filled with RGBA (0, 0, 0, 1).
  session.instance->setClipImage(
      "Source", std::make_shared<ofxhost::Image>(ofxhost::Image::filled(OfxRectI{0, 0, width, height}, 0, 0, 0, 1)));
  session.overlay = session.instance->createOverlay(&session.overlayStatus);
  return session;
}

}  // namespace overlaytest
