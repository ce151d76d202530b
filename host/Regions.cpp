/*
 * Converts between pixel and canonical rectangles and runs the spatial actions on an
 * EffectInstance. outputRegion asks the instance for its region of definition, swaps infinite
 * sides for the project extent, converts to pixels and rounds outwards. regionsOfInterest builds
 * two closed PropertySets, fills the out-set with defaults, calls the action and reads the clip
 * regions back.
 */
#include "host/Regions.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "host/HostError.h"

namespace ofxhost {

namespace {

// Zero or negative width or height counts as empty, including the all-zero rectangle that the
// union in defaultRegionOfDefinition starts from.
bool isEmpty(const OfxRectD &r) { return r.x2 <= r.x1 || r.y2 <= r.y1; }

OfxRectD unite(const OfxRectD &a, const OfxRectD &b) {
  // An empty side yields the other unchanged, so the zero starting rectangle never pulls the union
  // towards the origin.
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return OfxRectD{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

OfxRectD projectExtent(EffectInstance &instance) {
  const std::vector<double> extent = instance.props().getDoubles(kOfxImageEffectPropProjectExtent);
  // at() throws std::out_of_range when the project extent holds fewer than two values.
  return OfxRectD{0.0, 0.0, extent.at(0), extent.at(1)};
}

// A side the plug-in marked infinite takes the project extent's side.
double finite(double side, double projectSide) {
  // Both bounds are inclusive, and a NaN side fails both tests and passes through unchanged.
  return (side <= double(kOfxFlagInfiniteMin) || side >= double(kOfxFlagInfiniteMax)) ? projectSide : side;
}

int roundedOut(double value, bool down) {
  const double rounded = down ? std::floor(value) : std::ceil(value);
  // Clamping to half the int range keeps the cast defined for huge or infinite values; e.g. x1
  // -0.5 floors to -1 and x2 10.2 ceils to 11.
  return static_cast<int>(std::max(double(INT_MIN / 2), std::min(double(INT_MAX / 2), rounded)));
}

}  // namespace

OfxRectD pixelsToCanonical(const OfxRectD &bounds, OfxPointD renderScale, double pixelAspect) {
  // Example: render scale 0.5 and pixel aspect 2 give sx 4, so pixel x 100 becomes canonical 400.
  const double sx = pixelAspect / renderScale.x, sy = 1.0 / renderScale.y;
  return OfxRectD{bounds.x1 * sx, bounds.y1 * sy, bounds.x2 * sx, bounds.y2 * sy};
}

OfxRectD canonicalToPixels(const OfxRectD &region, OfxPointD renderScale, double pixelAspect) {
  const double sx = renderScale.x / pixelAspect, sy = renderScale.y;
  return OfxRectD{region.x1 * sx, region.y1 * sy, region.x2 * sx, region.y2 * sy};
}

OfxRectD defaultRegionOfDefinition(EffectInstance &instance, double time) {
  OfxRectD rod{0.0, 0.0, 0.0, 0.0};
  bool anyInput = false;
  for (const auto &clip : instance.object().clips()) {
    const PropertySet &props = clip->props();
    if (clip->name() == kOfxImageEffectOutputClipName || props.getInt(kOfxImageClipPropConnected) == 0) continue;
    if (props.getInt(kOfxImageClipPropOptional) != 0 && clip->name() != kOfxImageEffectSimpleSourceClipName) continue;
    OfxRectD clipRod{0.0, 0.0, 0.0, 0.0};
    // A clip whose own region query fails is left out of the union instead of failing the default.
    if (instance.regionOfDefinition(*clip, time, &clipRod) != kOfxStatOK) continue;
    rod = unite(rod, clipRod);
    anyInput = true;
  }
  return anyInput ? rod : projectExtent(instance);
}

OfxRectI outputRegion(EffectInstance &instance, double time) {
  OfxRectD rod{0.0, 0.0, 0.0, 0.0};
  const OfxStatus status = instance.getRegionOfDefinition(time, &rod);
  if (status != kOfxStatOK && status != kOfxStatReplyDefault) {
    throw HostError("the region of definition action failed: " + statusName(status));
  }
  const OfxRectD project = projectExtent(instance);
  rod = OfxRectD{finite(rod.x1, project.x1), finite(rod.y1, project.y1), finite(rod.x2, project.x2),
                 finite(rod.y2, project.y2)};
  // Checked after the infinite sides are replaced, because finite() lets NaN through.
  if (std::isnan(rod.x1) || std::isnan(rod.y1) || std::isnan(rod.x2) || std::isnan(rod.y2)) {
    throw HostError("the region of definition action answered a region that is not a number");
  }
  rod = canonicalToPixels(rod, instance.renderScale(), instance.pixelAspectRatio());
  return OfxRectI{roundedOut(rod.x1, true), roundedOut(rod.y1, true), roundedOut(rod.x2, false),
                  roundedOut(rod.y2, false)};
}

std::map<std::string, OfxRectD> regionsOfInterest(EffectInstance &instance, double time, const OfxRectD &window,
                                                  OfxStatus *status) {
  const OfxPointD scale = instance.renderScale();
  const OfxRectD region = pixelsToCanonical(window, scale, instance.pixelAspectRatio());
  // Both sets are closed, so the plug-in cannot add properties to them by setting.
  PropertySet in(false);
  in.defineDouble(kOfxPropTime, 1, {time});
  in.defineDouble(kOfxImageEffectPropRenderScale, 2, {scale.x, scale.y});
  in.defineDouble(kOfxImageEffectPropRegionOfInterest, 4, {region.x1, region.y1, region.x2, region.y2});
  PropertySet out(false);
  std::vector<std::string> inputs;
  for (const auto &clip : instance.object().clips()) {
    if (clip->name() == kOfxImageEffectOutputClipName) continue;
    inputs.push_back(clip->name());
    // Each input's region is prefilled with the window in canonical coordinates, which is what
    // reads back when the plug-in sets nothing.
    out.defineDouble("OfxImageClipPropRoI_" + clip->name(), 4, {region.x1, region.y1, region.x2, region.y2});
  }
  const OfxStatus result =
      instance.plugin().callAction(kOfxImageEffectActionGetRegionsOfInterest, instance.handle(), &in, &out);
  // The regions are read back even when the action fails; only the status tells the caller.
  if (status) *status = result;
  std::map<std::string, OfxRectD> regions;
  for (const std::string &name : inputs) {
    const std::vector<double> r = out.getDoubles("OfxImageClipPropRoI_" + name);
    regions[name] = OfxRectD{r[0], r[1], r[2], r[3]};
  }
  return regions;
}

}  // namespace ofxhost
