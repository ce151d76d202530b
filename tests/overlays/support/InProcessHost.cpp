/*
 * Runs an effect instance against the host library's suites inside the test process. The
 * constructor fills the host properties, installs the static fetchSuite and makes this host
 * current, then declares the clips, instantiates the filter instance and registers itself as that
 * instance's parameter listener and image provider before wrapping the handle in OFX::ImageEffect.
 * Parameters are defined and read through the instance's parameter set. Each plug-in write lands
 * in writes_ until clearRecords. connectSource stores the rectangle that regionOfDefinition later
 * returns, while image fetches always fail. Because gCurrent is a single pointer, only the most
 * recently constructed host answers suite requests.
 */
#include "InProcessHost.h"

#include "openfx/support/HostDescription.h"
#include "openfx/support/Suites.h"

#include "ofxDrawSuite.h"
#include "ofxImageEffect.h"
#include "ofxInteract.h"
#include "ofxParam.h"
#include "ofxProperty.h"

#include <cstring>
#include <stdexcept>

namespace overlaytest {

namespace {
// fetchSuite is a plain static callback with no object, so it reads the feature flags through this
// pointer; the destructor clears it.
InProcessHost* gCurrent = nullptr;
}

InProcessHost::InProcessHost(HostFeatures features) : features_(features) {
  hostProps_.defineString(kOfxPropName, 1, {"com.lanternkit.overlaytest"});
  hostProps_.defineInt(kOfxImageEffectPropSupportsOverlays, 1, {features.supportsOverlays ? 1 : 0});
  host_.host = hostProps_.handle();
  host_.fetchSuite = &InProcessHost::fetchSuite;
  gCurrent = this;
  // gCurrent is set before the host is installed and its description loaded, so any suite fetch
  // made during loading finds this host instead of returning null.
  OFX::Private::setHost(&host_);
  OFX::Private::loadHostDescription();

  // Without this clip only Output exists, and connectSource then throws.
  if (features.sourceClip) {
    descriptor_.defineClip("Source");
  }
  descriptor_.defineClip("Output");
  instance_.instantiateFrom(descriptor_, kOfxImageEffectContextFilter);
  instance_.params().setListener(this);
  instance_.setImageProvider(this);
  // The wrapper is made last, after the listener and provider are in place on the instance it
  // wraps.
  effect_ = std::make_unique<OFX::ImageEffect>(instance_.handle());
}

InProcessHost::~InProcessHost() {
  // The wrapper is destroyed while the host is still installed; the description is then reloaded
  // with no host.
  effect_.reset();
  OFX::Private::setHost(nullptr);
  OFX::Private::loadHostDescription();
  gCurrent = nullptr;
}

const void* InProcessHost::fetchSuite(OfxPropertySetHandle, const char* name, int version) {
  // Only version 1 of a suite is served, and nothing at all once no host is current.
  if (version != 1 || gCurrent == nullptr) {
    return nullptr;
  }
  const std::string n = name;
  if (n == kOfxPropertySuite) return ofxhost::propertySuite();
  if (n == kOfxImageEffectSuite) return ofxhost::imageEffectSuite();
  if (n == kOfxParameterSuite) return ofxhost::parameterSuite();
  if (n == kOfxInteractSuite) return ofxhost::interactSuite();
  // The draw suite is withheld when the feature is off; every other name, known or not, also gets
  // null.
  if (n == kOfxDrawSuite && gCurrent->features_.drawSuite) return ofxhost::drawSuite();
  return nullptr;
}

void InProcessHost::addParam(const char* ofxType, const std::string& name, const std::vector<double>& values) {
  ofxhost::Param* param = instance_.params().define(ofxType, name);
  // define returns null for a name already in the set, so defining a parameter twice throws
  // instead of overwriting it.
  if (param == nullptr) {
    throw std::runtime_error("parameter defined twice: " + name);
  }
  param->storeNumbers(values);
}

void InProcessHost::addDouble(const std::string& name, double value) { addParam(kOfxParamTypeDouble, name, {value}); }

void InProcessHost::addDouble2D(const std::string& name, double x, double y) {
  addParam(kOfxParamTypeDouble2D, name, {x, y});
}

void InProcessHost::addBoolean(const std::string& name, bool value) {
  addParam(kOfxParamTypeBoolean, name, {value ? 1.0 : 0.0});
}

void InProcessHost::setValues(const std::string& name, const std::vector<double>& values) {
  ofxhost::Param* param = instance_.params().find(name);
  if (param == nullptr) {
    throw std::runtime_error("unknown parameter " + name);
  }
  param->storeNumbers(values);
}

std::vector<double> InProcessHost::values(const std::string& name) {
  ofxhost::Param* param = instance_.params().find(name);
  if (param == nullptr) {
    throw std::runtime_error("unknown parameter " + name);
  }
  return param->numbers();
}

void InProcessHost::connectSource(double x1, double y1, double x2, double y2) {
  ofxhost::Clip* clip = instance_.findClip("Source");
  if (clip == nullptr) {
    throw std::runtime_error("this instance has no Source clip");
  }
  // Only the connection flag is set on the clip; the rectangle is kept on the host and served by
  // regionOfDefinition.
  clip->props().setInts(kOfxImageClipPropConnected, {1});
  sourceRod_ = OfxRectD{x1, y1, x2, y2};
}

// With no Source clip this does nothing. The stored rectangle is left as it was, so
// regionOfDefinition still returns it.
void InProcessHost::disconnectSource() {
  if (ofxhost::Clip* clip = instance_.findClip("Source")) {
    clip->props().setInts(kOfxImageClipPropConnected, {0});
  }
}

void InProcessHost::clearRecords() { writes_.clear(); }

void InProcessHost::paramChangedByPlugin(ofxhost::Param& param, double) {
  // Records the values as they stand after the write and whether an edit block was open; the time
  // argument is ignored.
  writes_.push_back(ParamWrite{param.name(), param.numbers(), param.owner().editOpen()});
}

OfxStatus InProcessHost::fetchImage(ofxhost::Clip&, double, const OfxRectD*, OfxPropertySetHandle*) {
  return kOfxStatFailed;
}

OfxStatus InProcessHost::regionOfDefinition(ofxhost::Clip&, double, OfxRectD* bounds) {
  *bounds = sourceRod_;
  return kOfxStatOK;
}

}  // namespace overlaytest
