#pragma once
// The format, progress and timeline probe bundles, driven the way a host drives a plug-in:
// load and describe, describe in the filter context, create an instance.

#include <dlfcn.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/Bundle.h"
#include "host/EffectInstance.h"
#include "tests/host/ProbeExports.h"

namespace formatprobe {

inline std::string bundlePath(const std::string &name) {
  return std::string(FORMAT_PROBE_DIR) + "/" + name + ".ofx.bundle";
}

inline std::string pluginId(const std::string &name) { return "com.test." + name; }

using probe::exported;

struct Loaded {
  std::unique_ptr<ofxhost::Bundle> bundle;
  ofxhost::PluginHandle *plugin = nullptr;
  std::unique_ptr<ofxhost::EffectInstance> instance;
};

// Load, describe, describe in context and create instance, each checked.
inline Loaded load(const std::string &name) {
  Loaded loaded;
  loaded.bundle = ofxhost::Bundle::open(bundlePath(name));
  loaded.plugin = loaded.bundle->findPlugin(pluginId(name));
  EXPECT_NE(loaded.plugin, nullptr) << name;
  if (!loaded.plugin) return loaded;
  EXPECT_EQ(loaded.plugin->describe(), kOfxStatOK) << name;
  EXPECT_EQ(loaded.plugin->describeInContext(kOfxImageEffectContextFilter), kOfxStatOK) << name;
  OfxStatus status = kOfxStatFailed;
  loaded.instance = loaded.plugin->createInstance(kOfxImageEffectContextFilter, &status);
  EXPECT_EQ(status, kOfxStatOK) << name;
  return loaded;
}

}  // namespace formatprobe
