/*
 * Runs the clip-preferences action on an instance. It builds an out-argument set holding the
 * host's proposals, stored under keys of the form "<property>_<clip name>" plus instance-wide
 * defaults, and sends the action through the plug-in handle. It then reads each clip's answer back
 * from the same keys and checks it against the depths usable by this plug-in and the components
 * the clip declared. Only when every clip passes are the formats written to the instance and the
 * answered premultiplication copied to the output clip. Any refusal, either before the action or
 * in the answer, is thrown as a HostError.
 */
#include "host/ClipPreferences.h"

#include <algorithm>
#include <vector>

#include "host/HostError.h"
#include "host/PixelConversion.h"
#include "ofxImageEffect.h"

namespace ofxhost {
namespace {

// Joins with ", " and gives "none" for an empty list, so error messages never show empty
// parentheses; for example {"a", "b"} becomes "a, b".
std::string joined(const std::vector<std::string> &items) {
  std::string text;
  for (const std::string &item : items) text += (text.empty() ? "" : ", ") + item;
  return text.empty() ? "none" : text;
}

bool contains(const std::vector<std::string> &items, const std::string &item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// The depths the plug-in declared that the host gives, deepest first. A plug-in that declared
// none is taken to render float, as the host has always given.
std::vector<std::string> usableDepths(EffectInstance &instance) {
  const std::vector<std::string> declared = instance.props().getStrings(kOfxImageEffectPropSupportedPixelDepths);
  std::vector<std::string> usable;
  for (const std::string &depth : hostPixelDepths()) {
    // Walks the host's list rather than the declared one, so the result keeps hostPixelDepths()
    // order. With nothing declared only float passes; with {byte, float} declared and a host list
    // of {float, short, byte}, the result is {float, byte}.
    if (declared.empty() ? depth == kOfxBitDepthFloat : contains(declared, depth)) usable.push_back(depth);
  }
  // No overlap at all is refused here, before the action is ever sent, naming both sides.
  if (usable.empty()) {
    throw HostError("the plug-in supports only pixel depths this host cannot give (" + joined(declared) +
                    "); the host gives " + joined(hostPixelDepths()));
  }
  return usable;
}

// The components a clip declared; none declared means any the host gives.
std::vector<std::string> clipComponents(const Clip &clip) {
  std::vector<std::string> declared = clip.props().getStrings(kOfxImageEffectPropSupportedComponents);
  // An empty declaration stands for every host component, so callers always get a non-empty list
  // to match against.
  return declared.empty() ? hostPixelComponents() : declared;
}

std::string proposedComponents(const Clip &clip) {
  const std::vector<std::string> declared = clipComponents(clip);
  // The host's order picks the proposal, not the clip's: the first host component the clip
  // declared wins.
  for (const std::string &components : hostPixelComponents()) {
    if (contains(declared, components)) return components;
  }
  throw HostError("clip '" + clip.name() + "' takes only components this host cannot give (" + joined(declared) +
                  "); the host gives " + joined(hostPixelComponents()));
}

// Reads an answer under the same key scheme the proposals were written with; for example the depth
// of clip "Source" is read from kOfxImageClipPropDepth + "_Source".
std::string answer(const PropertySet &out, const std::string &prefix, const std::string &clip) {
  return out.getString(prefix + "_" + clip);
}

}  // namespace

ClipPreferences applyClipPreferences(EffectInstance &instance) {
  // Computed first so that a plug-in whose depths the host cannot give fails before any property
  // is built or the action is sent.
  const std::vector<std::string> depths = usableDepths(instance);
  const std::vector<std::unique_ptr<Clip>> &clips = instance.object().clips();

  PropertySet out(false);
  for (const auto &clip : clips) {
    // Each clip is proposed its preferred components, the first (preferred) usable depth and a
    // pixel aspect ratio of 1.0; the plug-in may overwrite any of these in place.
    out.defineString(std::string(kOfxImageClipPropComponents) + "_" + clip->name(), 1, {proposedComponents(*clip)});
    out.defineString(std::string(kOfxImageClipPropDepth) + "_" + clip->name(), 1, {depths.front()});
    out.defineDouble(std::string(kOfxImageClipPropPAR) + "_" + clip->name(), 1, {1.0});
  }
  // Instance-wide defaults: the frame rate is copied from the instance, the rest are fixed values
  // the plug-in may change.
  out.defineDouble(kOfxImageEffectPropFrameRate, 1, {instance.props().getDouble(kOfxImageEffectPropFrameRate)});
  out.defineString(kOfxImageEffectPropPreMultiplication, 1, {kOfxImagePreMultiplied});
  out.defineString(kOfxImageClipPropFieldOrder, 1, {kOfxImageFieldNone});
  out.defineInt(kOfxImageClipPropContinuousSamples, 1, {0});
  out.defineInt(kOfxImageEffectFrameVarying, 1, {0});

  ClipPreferences result;
  result.status =
      instance.plugin().callAction(kOfxImageEffectActionGetClipPreferences, instance.handle(), nullptr, &out);
  // kOfxStatReplyDefault means the plug-in left the proposals as they were, and those go through
  // the same checks below.
  if (result.status != kOfxStatOK && result.status != kOfxStatReplyDefault) {
    throw HostError("the plug-in's clip-preferences action failed: " + statusName(result.status));
  }

  // Both sides must support multiple clip depths for clips to differ.
  const bool multipleDepths = instance.props().getInt(kOfxImageEffectPropSupportsMultipleClipDepths) != 0;
  const bool hasOutput = instance.object().findClip(kOfxImageEffectOutputClipName) != nullptr;
  // Without multiple-depth support every clip takes the depth answered for the output clip; an
  // effect with no output clip falls back to the proposed depth.
  const std::string sharedDepth =
      hasOutput ? answer(out, kOfxImageClipPropDepth, kOfxImageEffectOutputClipName) : depths.front();
  for (const auto &clip : clips) {
    ClipFormat format;
    format.components = answer(out, kOfxImageClipPropComponents, clip->name());
    format.depth = multipleDepths ? answer(out, kOfxImageClipPropDepth, clip->name()) : sharedDepth;
    // Checked against this plug-in's usable depths, not every depth the host gives, so a depth the
    // plug-in never declared is refused even if the host could give it.
    if (!contains(depths, format.depth)) {
      throw HostError("the plug-in asks for pixel depth '" + format.depth + "' on clip '" + clip->name() +
                      "'; the host gives " + joined(depths) + " to this plug-in");
    }
    const std::vector<std::string> declared = clipComponents(*clip);
    // The components must pass twice: the host must give them and the clip must have declared them
    // (or declared none).
    if (!hostGivesComponents(format.components) || !contains(declared, format.components)) {
      throw HostError("the plug-in asks for components '" + format.components + "' on clip '" + clip->name() +
                      "'; the host gives " + joined(hostPixelComponents()) + " and the clip takes " + joined(declared));
    }
    result.clips[clip->name()] = format;
  }
  // Formats are applied only after every clip passed, so a throw above leaves the instance's
  // existing formats untouched.
  for (const auto &entry : result.clips) {
    instance.setClipFormat(entry.first, entry.second.depth, entry.second.components);
  }
  result.outputPremultiplication = out.getString(kOfxImageEffectPropPreMultiplication);
  // The premultiplication answer is written to the output clip's own properties, where it is also
  // returned in the result.
  if (Clip *output = instance.object().findClip(kOfxImageEffectOutputClipName)) {
    output->props().setString(kOfxImageEffectPropPreMultiplication, result.outputPremultiplication);
  }
  return result;
}

}  // namespace ofxhost
