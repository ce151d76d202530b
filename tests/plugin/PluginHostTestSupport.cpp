/*
 * Builds the paths and identifiers of test bundles from build-time macros, and wraps host-library
 * calls so that a wrong plug-in count, a failed describe or a missing parameter records a gtest
 * failure in the calling test instead of ending it.
 */
#include "PluginHostTestSupport.h"

#include <gtest/gtest.h>

namespace plugin_test {

std::string edgeBleedBundlePath() { return EDGE_BLEED_TEST_BUNDLE; }

// For fixture "all_types" this gives PLUGIN_FIXTURE_BUNDLE_DIR followed by
// "/fixture_all_types.ofx.bundle".
std::string fixtureBundlePath(const std::string& fixture) {
  return std::string(PLUGIN_FIXTURE_BUNDLE_DIR) + "/fixture_" + fixture + ".ofx.bundle";
}

// The build's PLUGIN_FIXTURE_TAG is appended last; fixturePluginIdentifier puts the fixed
// reverse-domain prefix in front of this result.
std::string fixtureIdentifier(const std::string& fixture) { return "eb_fixture_" + fixture + "_" + PLUGIN_FIXTURE_TAG; }

std::string fixturePluginIdentifier(const std::string& fixture) {
  return "com.lanternkit." + fixtureIdentifier(fixture);
}

std::string logPathFor(const std::string& identifier) { return "/tmp/" + identifier + "_plugin_log.txt"; }

// EXPECT rather than ASSERT, so the test goes on. plugin(0) is called whatever the count, and with
// several plug-ins the first one is returned.
ofxhost::PluginHandle& onlyPlugin(ofxhost::Bundle& bundle) {
  EXPECT_EQ(bundle.pluginCount(), 1);
  return bundle.plugin(0);
}

ofxhost::ImageEffectObject* describedContext(ofxhost::PluginHandle& plugin, const std::string& context) {
  const OfxStatus status = plugin.describeInContext(context);
  EXPECT_EQ(status, kOfxStatOK) << context;
  // Stops before asking for the descriptor when describing failed, so a caller gets null rather
  // than a descriptor that was never built.
  if (status != kOfxStatOK) return nullptr;
  ofxhost::ImageEffectObject* described = plugin.contextDescriptor(context);
  EXPECT_NE(described, nullptr) << context;
  return described;
}

std::vector<std::string> paramNames(const ofxhost::ImageEffectObject& effect) {
  std::vector<std::string> names;
  for (const auto& p : effect.params().params()) names.push_back(p->name());
  return names;
}

std::vector<std::string> clipNames(const ofxhost::ImageEffectObject& effect) {
  std::vector<std::string> names;
  for (const auto& clip : effect.clips()) names.push_back(clip->name());
  return names;
}

const ofxhost::Param& param(ofxhost::ImageEffectObject& effect, const std::string& name) {
  const ofxhost::Param* found = effect.params().find(name);
  if (found == nullptr) {
    ADD_FAILURE() << "no parameter " << name;
    // A missing name still needs a reference to return. Function-local statics define one
    // placeholder double parameter on the first miss, and every later miss returns that same
    // object after recording its own failure.
    static ofxhost::ParamSet scratch;
    static ofxhost::Param* missing = scratch.define(kOfxParamTypeDouble, "<missing>");
    return *missing;
  }
  return *found;
}

}  // namespace plugin_test
