// GenericEffect: the region the output covers and the regions of the inputs it reads.
#include <algorithm>
#include <cmath>

#include "effect/GenericEffect.h"
#include "plugin/Logger.h"

namespace {

// These optional parameters are detected by searching the definition with hasParameter, not
// paramHandles.
constexpr char kOutputRegionParameter[] = "output_region";
constexpr char kOverscanParameter[] = "overscan";
// These are the output_region choice indices. Any other index falls to the final else branch and
// behaves like kRegionFirstInput.
constexpr int kRegionFirstInput = 0;
constexpr int kRegionProject = 1;
constexpr int kRegionInputs = 2;

// The test is written with negations so that a NaN coordinate also counts as empty, as does a zero
// width or height.
bool isEmpty(const OfxRectD& r) { return !(r.x2 > r.x1) || !(r.y2 > r.y1); }

OfxRectD unite(const OfxRectD& a, const OfxRectD& b) {
  return OfxRectD{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// A side that carries an OFX infinite flag is left untouched by overscan, so it stays a flag.
bool isInfinite(double side) { return side <= kOfxFlagInfiniteMin || side >= kOfxFlagInfiniteMax; }

bool hasParameter(const XMLEffectDefinition& definition, const std::string& name) {
  for (const XMLEffectDefinition::ParameterDef& param : definition.getParameters()) {
    if (param.name == name) return true;
  }
  return false;
}

}  // namespace

// Returns null for a name with no clip. It takes paramMutex, so callers must not already hold it.
OFX::Clip* GenericEffect::inputClip(const std::string& name) {
  std::lock_guard<std::mutex> lock(paramMutex);
  const auto found = clips.find(name);
  return found == clips.end() ? nullptr : found->second;
}

bool GenericEffect::getRegionOfDefinition(const OFX::RegionOfDefinitionArguments& args, OfxRectD& rod) {
  const std::vector<XMLEffectDefinition::InputDef>& inputs = definition.getInputs();
  // Returning false with no inputs, or in the cases below, leaves the region to the host.
  if (inputs.empty()) return false;
  int region = kRegionFirstInput;
  if (hasParameter(definition, kOutputRegionParameter)) {
    region = getParameterValue(kOutputRegionParameter, args.time).asInt();
  }

  if (region == kRegionProject) {
    const OfxPointD offset = getProjectOffset();
    const OfxPointD extent = getProjectExtent();
    rod = OfxRectD{offset.x, offset.y, extent.x, extent.y};
  } else if (region == kRegionInputs) {
    bool any = false;
    for (const XMLEffectDefinition::InputDef& input : inputs) {
      // A mask limits where the effect applies; it adds nothing to what the effect covers.
      if (input.mask) continue;
      OFX::Clip* clip = inputClip(input.name);
      if (clip == nullptr || !clip->isConnected()) continue;
      const OfxRectD clipRegion = clip->getRegionOfDefinition(args.time);
      if (isEmpty(clipRegion)) continue;
      // The first non-empty region is taken as it is and later ones are united with it. For
      // example, (0,0,100,100) and (50,-20,200,80) give (0,-20,200,100).
      rod = any ? unite(rod, clipRegion) : clipRegion;
      any = true;
    }
    // If no connected, non-mask input has a non-empty region, the host's region is used.
    if (!any) return false;
  } else {
    OFX::Clip* source = inputClip(inputs.front().name);
    if (source == nullptr || !source->isConnected()) return false;
    rod = source->getRegionOfDefinition(args.time);
  }

  // Overscan is in full-size pixels: canonical coordinates count a pixel as its height, and
  // its width as the pixel aspect ratio times that. The render scale does not enter.
  if (hasParameter(definition, kOverscanParameter) && !isEmpty(rod)) {
    // For example, an overscan of 10 with a pixel aspect of 2 widens x by 20 on each side and y by
    // 10.
    const double overscan = getParameterValue(kOverscanParameter, args.time).asDouble();
    // The pixel aspect comes from the clip stored as "output"; without one it is taken as 1.
    OFX::Clip* output = inputClip("output");
    const double aspect = output != nullptr ? output->getPixelAspectRatio() : 1.0;
    // An overscan that is zero, negative, NaN or infinite, or an unusable aspect, leaves the
    // region unchanged.
    if (overscan > 0.0 && std::isfinite(overscan) && aspect > 0.0 && std::isfinite(aspect)) {
      if (!isInfinite(rod.x1)) rod.x1 -= overscan * aspect;
      if (!isInfinite(rod.x2)) rod.x2 += overscan * aspect;
      if (!isInfinite(rod.y1)) rod.y1 -= overscan;
      if (!isInfinite(rod.y2)) rod.y2 += overscan;
    }
  }
  return true;
}

// Each connected input, masks included, is asked for its whole region of definition, whatever
// region of interest the host passes in args.
void GenericEffect::getRegionsOfInterest(const OFX::RegionsOfInterestArguments& args,
                                         OFX::RegionOfInterestSetter& rois) {
  for (const XMLEffectDefinition::InputDef& input : definition.getInputs()) {
    OFX::Clip* clip = inputClip(input.name);
    if (clip == nullptr || !clip->isConnected()) continue;
    rois.setRegionOfInterest(*clip, clip->getRegionOfDefinition(args.time));
  }
}
