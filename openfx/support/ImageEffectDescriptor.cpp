/*
 * Fills in an effect's description. The constructor fetches the descriptor's property and
 * parameter sets, and each setter then writes properties on them. Supported contexts and bit
 * depths grow by one element per call through member counters. The GPU and spatial-awareness flags
 * are written as "true" or "false" strings, the other flags as ints. Clip and overlay descriptors
 * are held here, and clips are cached by name so that defining one twice returns the same object.
 */
#include "openfx/support/ImageEffectDescriptor.h"

#include "openfx/support/Exception.h"
#include "openfx/support/Interact.h"
#include "openfx/support/Suites.h"

#include "openfx/include/ofxGPURender.h"

namespace OFX {
namespace {

// Serves the flags stored as string properties, which spell the boolean out instead of using 1 or
// 0.
const char* trueFalse(bool value) { return value ? "true" : "false"; }

}  // namespace

// Unlike an instance, the descriptor stores no pointer to itself in the handle and reads no
// context.
ImageEffectDescriptor::ImageEffectDescriptor(OfxImageEffectHandle handle) : handle_(handle) {
  OfxPropertySetHandle props = nullptr;
  OfxStatus status = Private::effectSuite().getPropertySet(handle, &props);
  if (status != kOfxStatOK) throwSuiteStatusException(status, "effect descriptor property set");
  props_.propSetHandle(props);
  OfxParamSetHandle params = nullptr;
  status = Private::effectSuite().getParamSet(handle, &params);
  if (status != kOfxStatOK) throwSuiteStatusException(status, "effect descriptor parameter set");
  setParamSetHandle(params);
}

ImageEffectDescriptor::~ImageEffectDescriptor() = default;

void ImageEffectDescriptor::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }

void ImageEffectDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                      const std::string& longLabel) {
  props_.propSetString(kOfxPropLabel, label);
  props_.propSetString(kOfxPropShortLabel, shortLabel);
  props_.propSetString(kOfxPropLongLabel, longLabel);
}

void ImageEffectDescriptor::setPluginGrouping(const std::string& grouping) {
  props_.propSetString(kOfxImageEffectPluginPropGrouping, grouping);
}

void ImageEffectDescriptor::setPluginDescription(const std::string& description) {
  props_.propSetString(kOfxPropPluginDescription, description, 0, false);
}

void ImageEffectDescriptor::addSupportedContext(ContextEnum context) {
  // Each call writes at the next index and then advances the counter. Adding filter then general
  // gives elements 0 and 1. eContextNone is written as an empty string, since the context table
  // has no row for it.
  props_.propSetString(kOfxImageEffectPropSupportedContexts, mapContextEnumToString(context), contextCount_);
  ++contextCount_;
}

void ImageEffectDescriptor::addSupportedBitDepth(BitDepthEnum depth) {
  // Appends in the same way as contexts; a depth without a table row is written as
  // kOfxBitDepthNone.
  props_.propSetString(kOfxImageEffectPropSupportedPixelDepths, mapBitDepthEnumToString(depth), depthCount_);
  ++depthCount_;
}

void ImageEffectDescriptor::setSingleInstance(bool single) {
  props_.propSetInt(kOfxImageEffectPluginPropSingleInstance, single ? 1 : 0);
}

void ImageEffectDescriptor::setHostFrameThreading(bool enabled) {
  props_.propSetInt(kOfxImageEffectPluginPropHostFrameThreading, enabled ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsMultiResolution(bool supported) {
  props_.propSetInt(kOfxImageEffectPropSupportsMultiResolution, supported ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsTiles(bool supported) {
  props_.propSetInt(kOfxImageEffectPropSupportsTiles, supported ? 1 : 0);
}

void ImageEffectDescriptor::setTemporalClipAccess(bool enabled) {
  props_.propSetInt(kOfxImageEffectPropTemporalClipAccess, enabled ? 1 : 0);
}

void ImageEffectDescriptor::setRenderTwiceAlways(bool enabled) {
  props_.propSetInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, enabled ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsMultipleClipPARs(bool supported) {
  props_.propSetInt(kOfxImageEffectPropSupportsMultipleClipPARs, supported ? 1 : 0);
}

void ImageEffectDescriptor::setSupportsMultipleClipDepths(bool supported) {
  props_.propSetInt(kOfxImageEffectPropSupportsMultipleClipDepths, supported ? 1 : 0);
}

void ImageEffectDescriptor::setRenderThreadSafety(RenderSafetyEnum safety) {
  // An enumerator outside the safety table is written as instance-safe.
  props_.propSetString(kOfxImageEffectPluginRenderThreadSafety, mapRenderSafetyEnumToString(safety));
}

void ImageEffectDescriptor::setNoSpatialAwareness(bool noSpatialAwareness) {
  // Uses the same index-0, false call form as the other optional string flags below.
  props_.propSetString(kOfxImageEffectPropNoSpatialAwareness, trueFalse(noSpatialAwareness), 0, false);
}

void ImageEffectDescriptor::setSupportsCPURender(bool supported) {
  props_.propSetString(kOfxImageEffectPropCPURenderSupported, trueFalse(supported), 0, false);
}

void ImageEffectDescriptor::setSupportsCudaRender(bool supported) {
  props_.propSetString(kOfxImageEffectPropCudaRenderSupported, trueFalse(supported), 0, false);
}

void ImageEffectDescriptor::setSupportsCudaStream(bool supported) {
  props_.propSetString(kOfxImageEffectPropCudaStreamSupported, trueFalse(supported), 0, false);
}

void ImageEffectDescriptor::setSupportsOpenCLRender(bool supported) {
  props_.propSetString(kOfxImageEffectPropOpenCLRenderSupported, trueFalse(supported), 0, false);
}

void ImageEffectDescriptor::setSupportsMetalRender(bool supported) {
  props_.propSetString(kOfxImageEffectPropMetalRenderSupported, trueFalse(supported), 0, false);
}

void ImageEffectDescriptor::setOverlayInteractDescriptor(EffectOverlayDescriptor* descriptor) {
  // Setting a new descriptor releases any previous one. Passing null clears the member but leaves
  // the property as last written.
  overlayDescriptor_.reset(descriptor);
  if (descriptor == nullptr) return;
  // The host receives the overlay's entry function as a pointer property; the cast turns that
  // function pointer into void*.
  props_.propSetPointer(kOfxImageEffectPluginPropOverlayInteractV1,
                        reinterpret_cast<void*>(descriptor->getMainEntry()));
}

ClipDescriptor* ImageEffectDescriptor::defineClip(const std::string& name) {
  auto found = clips_.find(name);
  // Defining the same name again returns the existing descriptor without asking the host a second
  // time.
  if (found != clips_.end()) return found->second.get();
  OfxPropertySetHandle props = nullptr;
  const OfxStatus status = Private::effectSuite().clipDefine(handle_, name.c_str(), &props);
  if (status != kOfxStatOK) throwSuiteStatusException(status, "defining clip " + name);
  // An OK status without a property set is reported as a bad handle, so no descriptor is built
  // without properties.
  if (props == nullptr) throwSuiteStatusException(kOfxStatErrBadHandle, "defining clip " + name);
  auto clip = std::make_unique<ClipDescriptor>(name, props);
  ClipDescriptor* result = clip.get();
  // The returned pointer stays valid for the descriptor's lifetime, because the map keeps the
  // object and entries are not erased here.
  clips_.emplace(name, std::move(clip));
  return result;
}

}  // namespace OFX
