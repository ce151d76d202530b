/*
 * Implements the instance base class. The constructor fetches the instance's property and
 * parameter sets from the effect suite, reads the context, and stores this pointer as instance
 * data. retrieveImageEffectPointer later reads that pointer back, and the destructor clears it.
 * Clips are fetched on first request and cached by name under a mutex. The virtual hooks do
 * nothing by default, and those returning bool return false, which per the header keeps the host's
 * defaults.
 */
#include "openfx/support/ImageEffect.h"

#include "openfx/support/Exception.h"
#include "openfx/support/Suites.h"

namespace OFX {

ImageEffect::ImageEffect(OfxImageEffectHandle handle) : handle_(handle), context_(eContextNone) {
  OfxPropertySetHandle props = nullptr;
  OfxStatus status = Private::effectSuite().getPropertySet(handle, &props);
  // Throws before anything is stored, so a failed construction leaves no instance data in the
  // handle.
  if (status != kOfxStatOK) throwSuiteStatusException(status, "effect instance property set");
  props_.propSetHandle(props);
  OfxParamSetHandle params = nullptr;
  status = Private::effectSuite().getParamSet(handle, &params);
  if (status != kOfxStatOK) throwSuiteStatusException(status, "effect instance parameter set");
  setParamSetHandle(params);
  // An absent or unknown context string leaves eContextNone.
  context_ = mapContextStringToEnum(props_.propGetString(kOfxImageEffectPropContext, 0, false));
  // Written last, once every fetch that can fail has passed.
  props_.propSetPointer(kOfxPropInstanceData, this);
}

ImageEffect::~ImageEffect() {
  // The handle outlives the instance during the destroy action; leave no
  // dangling pointer in it.
  props_.propSetPointer(kOfxPropInstanceData, nullptr, 0, false);
}

void ImageEffect::render(const RenderArguments&) {}
bool ImageEffect::isIdentity(const IsIdentityArguments&, Clip*&, double&) { return false; }
void ImageEffect::beginSequenceRender(const BeginSequenceRenderArguments&) {}
void ImageEffect::endSequenceRender(const EndSequenceRenderArguments&) {}
bool ImageEffect::getRegionOfDefinition(const RegionOfDefinitionArguments&, OfxRectD&) { return false; }
void ImageEffect::getRegionsOfInterest(const RegionsOfInterestArguments&, RegionOfInterestSetter&) {}
bool ImageEffect::getTimeDomain(OfxRangeD&) { return false; }
void ImageEffect::beginChanged(InstanceChangeReason) {}
void ImageEffect::endChanged(InstanceChangeReason) {}
void ImageEffect::changedParam(const InstanceChangedArgs&, const std::string&) {}
void ImageEffect::changedClip(const InstanceChangedArgs&, const std::string&) {}
void ImageEffect::purgeCaches() {}
void ImageEffect::syncPrivateData() {}

double ImageEffect::getFrameRate() const { return props_.propGetDouble(kOfxImageEffectPropFrameRate, 0, false); }

namespace {
OfxPointD readPoint(const PropertySet& props, const char* name) {
  return OfxPointD{props.propGetDouble(name, 0, false), props.propGetDouble(name, 1, false)};
}
}  // namespace

// Each point reads elements 0 and 1 as x and y.
OfxPointD ImageEffect::getProjectOffset() const { return readPoint(props_, kOfxImageEffectPropProjectOffset); }
OfxPointD ImageEffect::getProjectSize() const { return readPoint(props_, kOfxImageEffectPropProjectSize); }
OfxPointD ImageEffect::getProjectExtent() const { return readPoint(props_, kOfxImageEffectPropProjectExtent); }
double ImageEffect::getProjectPixelAspectRatio() const {
  return props_.propGetDouble(kOfxImageEffectPropProjectPixelAspectRatio, 0, false);
}

bool ImageEffect::abort() const {
  // With no effect suite loaded, the effect reports no abort rather than failing.
  return Private::gEffectSuite != nullptr && Private::gEffectSuite->abort(handle_) != 0;
}

Clip* ImageEffect::fetchClip(const std::string& name) {
  // The lock lets concurrent callers share the cache. The returned pointer stays valid after
  // unlock because clips_ owns each Clip and entries are never erased here.
  std::lock_guard<std::mutex> lock(clipMutex_);
  auto found = clips_.find(name);
  if (found != clips_.end()) return found->second.get();
  OfxImageClipHandle clipHandle = nullptr;
  OfxPropertySetHandle clipProps = nullptr;
  const OfxStatus status = Private::effectSuite().clipGetHandle(handle_, name.c_str(), &clipHandle, &clipProps);
  // An OK status with a null handle is also reported as not found.
  if (status != kOfxStatOK || clipHandle == nullptr)
    throw Exception::NotFound("clip " + name + " not found (" + statusName(status) + ")");
  // When clipGetHandle leaves the properties null, they are requested separately from the clip
  // handle.
  if (clipProps == nullptr) Private::effectSuite().clipGetPropertySet(clipHandle, &clipProps);
  auto clip = std::make_unique<Clip>(name, clipHandle, clipProps);
  Clip* result = clip.get();
  clips_.emplace(name, std::move(clip));
  return result;
}

namespace Private {

ImageEffect* retrieveImageEffectPointer(OfxImageEffectHandle handle) {
  // Any missing suite, null handle or failed read returns null instead of throwing.
  if (handle == nullptr || gEffectSuite == nullptr || gPropSuite == nullptr) return nullptr;
  OfxPropertySetHandle props = nullptr;
  if (gEffectSuite->getPropertySet(handle, &props) != kOfxStatOK || props == nullptr) return nullptr;
  void* data = nullptr;
  if (gPropSuite->propGetPointer(props, kOfxPropInstanceData, 0, &data) != kOfxStatOK) return nullptr;
  // Yields whatever pointer the handle holds: the constructor's this, or null after the destructor
  // has cleared it.
  return static_cast<ImageEffect*>(data);
}

}  // namespace Private
}  // namespace OFX
