/*
 * A gtest fixture that opens the bundle at PROBE_BUNDLE with whatever options() returns and looks
 * up the plug-in "com.test.hostprobe", failing the test if the bundle lacks it. makeInstance then
 * creates one instance in the named context and keeps it in the fixture, so only one instance is
 * alive at a time.
 */
#pragma once
// Loads the probe plug-in bundle and reads what the probe exported about the calls it received.

#include <dlfcn.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/Bundle.h"
#include "host/EffectInstance.h"
#include "tests/host/ProbeExports.h"

namespace probe {

inline const char *bundlePath() { return PROBE_BUNDLE; }

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = ofxhost::Bundle::open(bundlePath(), options());
    plugin = bundle->findPlugin("com.test.hostprobe");
    ASSERT_NE(plugin, nullptr);
  }
  void TearDown() override {
    // The instance goes before the bundle it was made from; plugin is a raw pointer obtained from
    // that bundle.
    instance.reset();
    bundle.reset();
  }
  virtual ofxhost::HostOptions options() { return {}; }

  ofxhost::EffectInstance &makeInstance(const std::string &context = "OfxImageEffectContextFilter") {
    OfxStatus status = kOfxStatFailed;
    instance = plugin->createInstance(context, &status);
    EXPECT_EQ(status, kOfxStatOK);
    return *instance;
  }

  std::unique_ptr<ofxhost::Bundle> bundle;
  ofxhost::PluginHandle *plugin = nullptr;
  std::unique_ptr<ofxhost::EffectInstance> instance;
};

}  // namespace probe
