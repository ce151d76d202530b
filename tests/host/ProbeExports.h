#pragma once
// Reads what a probe plug-in exported about the calls it received: the bundle keeps the probe's
// binary loaded, so its symbols are looked up without loading it again.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "host/Bundle.h"

namespace probe {

template <class Fn>
Fn exported(const ofxhost::Bundle &bundle, const char *name) {
  void *library = dlopen(bundle.binaryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(library, nullptr) << name;
  if (!library) return nullptr;
  void *symbol = dlsym(library, name);
  dlclose(library);  // balances the RTLD_NOLOAD reference; the bundle keeps it loaded
  EXPECT_NE(symbol, nullptr) << name;
  return reinterpret_cast<Fn>(symbol);
}

}  // namespace probe
