/*
 * Runs the time-domain and frames-needed actions through the instance's plug-in and turns their
 * property answers into frame ranges. Each call hands the plug-in a fresh output set already
 * holding a default answer, and any status other than OK or a default reply raises HostError.
 */
#include "host/FrameActions.h"

#include <cmath>

#include "host/HostError.h"

namespace ofxhost {

namespace {

constexpr char kFrameRangePrefix[] = "OfxImageClipPropFrameRange_";

}  // namespace

std::optional<FrameRange> timeDomain(EffectInstance &instance) {
  PropertySet out(false);
  out.defineDouble(kOfxImageEffectPropFrameRange, 2, {0.0, 0.0});
  const OfxStatus status =
      instance.plugin().callAction(kOfxImageEffectActionGetTimeDomain, instance.handle(), nullptr, &out);
  if (status == kOfxStatReplyDefault) return std::nullopt;
  if (status != kOfxStatOK) throw HostError("the time domain action failed: " + statusName(status));
  const std::vector<double> range = out.getDoubles(kOfxImageEffectPropFrameRange);
  // The negated comparison also catches NaN, which fails every comparison, so NaN to 5 is thrown
  // here just as 9 to 3 or an infinite end is.
  if (!(range[0] <= range[1]) || !std::isfinite(range[0]) || !std::isfinite(range[1])) {
    throw HostError("the time domain action answered an empty range");
  }
  return FrameRange{range[0], range[1]};
}

bool hasTemporalClipAccess(EffectInstance &instance) {
  return instance.props().has(kOfxImageEffectPropTemporalClipAccess) &&
         instance.props().getInt(kOfxImageEffectPropTemporalClipAccess) != 0;
}

std::map<std::string, std::vector<FrameRange>> framesNeeded(EffectInstance &instance, double time) {
  PropertySet in(false);
  in.defineDouble(kOfxPropTime, 1, {time});
  PropertySet out(false);
  std::vector<std::string> inputs;
  for (const auto &clip : instance.object().clips()) {
    if (clip->name() == kOfxImageEffectOutputClipName) continue;
    inputs.push_back(clip->name());
    // Variable dimension: two values per range, as many ranges as the plug-in sets.
    out.defineDouble(kFrameRangePrefix + clip->name(), 0, {time, time});
  }
  const OfxStatus status =
      instance.plugin().callAction(kOfxImageEffectActionGetFramesNeeded, instance.handle(), &in, &out);
  // On a default reply each clip's property still holds the preset {time, time}, so every input
  // needs only the frame itself.
  if (status != kOfxStatOK && status != kOfxStatReplyDefault) {
    throw HostError("the frames needed action failed: " + statusName(status));
  }
  std::map<std::string, std::vector<FrameRange>> needed;
  for (const std::string &name : inputs) {
    const std::vector<double> values = out.getDoubles(kFrameRangePrefix + name);
    std::vector<FrameRange> &ranges = needed[name];
    // Values are taken in pairs and a trailing odd value is dropped. A pair that ends before it
    // starts (7, 3) is skipped rather than thrown, so a clip can end up with no ranges at all.
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
      if (values[i] <= values[i + 1]) ranges.push_back({values[i], values[i + 1]});
    }
  }
  return needed;
}

}  // namespace ofxhost
