/*
 * Gives effect and clip objects their OpenFX property sets, in a descriptor or an instance role.
 * Each constructor defines the schema's properties with defaults and then audits them against the
 * standard holder for its role. An effect keeps its clips unique by name in a vector of owned
 * pointers. instantiateFrom turns a descriptor's settings into an instance: it copies and retypes
 * the effect properties, adds the properties only an instance has, makes one clip for each
 * descriptor clip with that clip's properties plus instance-only ones, and finally instantiates
 * the parameters.
 */
#include "host/ImageEffect.h"

#include "host/StandardProperties.h"
#include "ofxGPURender.h"

namespace ofxhost {

namespace {

void defineClipDescriptorSchema(PropertySet &props, const std::string &name) {
  // Every label of a clip starts as the clip's name. Supported components start with no values.
  props.defineString(kOfxPropType, 1, {kOfxTypeClip});
  props.defineString(kOfxPropName, 1, {name});
  props.defineString(kOfxPropLabel, 1, {name});
  props.defineString(kOfxPropShortLabel, 1, {name});
  props.defineString(kOfxPropLongLabel, 1, {name});
  props.defineString(kOfxImageEffectPropSupportedComponents, 0, {});
  props.defineInt(kOfxImageEffectPropTemporalClipAccess, 1, {0});
  props.defineInt(kOfxImageClipPropOptional, 1, {0});
  props.defineString(kOfxImageClipPropFieldExtraction, 1, {kOfxImageFieldDoubled});
  props.defineInt(kOfxImageClipPropIsMask, 1, {0});
  props.defineInt(kOfxImageEffectPropSupportsTiles, 1, {1});
}

void defineEffectDescriptorSchema(PropertySet &props) {
  // Effect defaults: render safety per instance, host frame threading on, tiles and multiple
  // resolutions supported, no temporal access, no overlay interacts.
  props.defineString(kOfxPropType, 1, {kOfxTypeImageEffect});
  props.defineString(kOfxPropLabel, 1, {""});
  props.defineString(kOfxPropShortLabel, 1, {""});
  props.defineString(kOfxPropLongLabel, 1, {""});
  props.defineInt(kOfxPropVersion, 0, {});
  props.defineString(kOfxPropVersionLabel, 1, {""});
  props.defineString(kOfxPropPluginDescription, 1, {""});
  props.defineString(kOfxImageEffectPropSupportedContexts, 0, {});
  props.defineString(kOfxImageEffectPluginPropGrouping, 1, {""});
  props.defineInt(kOfxImageEffectPluginPropSingleInstance, 1, {0});
  props.defineString(kOfxImageEffectPluginRenderThreadSafety, 1, {kOfxImageEffectRenderInstanceSafe});
  props.defineInt(kOfxImageEffectPluginPropHostFrameThreading, 1, {1});
  props.definePointer(kOfxImageEffectPluginPropOverlayInteractV1, 1, {nullptr});
  props.definePointer(kOfxImageEffectPluginPropOverlayInteractV2, 1, {nullptr});
  props.defineInt(kOfxImageEffectPropSupportsMultiResolution, 1, {1});
  props.defineInt(kOfxImageEffectPropSupportsTiles, 1, {1});
  props.defineInt(kOfxImageEffectPropTemporalClipAccess, 1, {0});
  props.defineString(kOfxImageEffectPropSupportedPixelDepths, 0, {});
  props.defineInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, 1, {1});
  props.defineInt(kOfxImageEffectPropSupportsMultipleClipDepths, 1, {0});
  props.defineInt(kOfxImageEffectPropSupportsMultipleClipPARs, 1, {0});
  props.defineString(kOfxImageEffectPropClipPreferencesSlaveParam, 0, {});
  props.defineString(kOfxPluginPropFilePath, 1, {""});
  // The render support properties are strings "true" or "false", not ints. Only CPU rendering is
  // announced.
  props.defineString(kOfxImageEffectPropCPURenderSupported, 1, {"true"});
  props.defineString(kOfxImageEffectPropOpenGLRenderSupported, 1, {"false"});
  props.defineString(kOfxImageEffectPropCudaRenderSupported, 1, {"false"});
  props.defineString(kOfxImageEffectPropCudaStreamSupported, 1, {"false"});
  props.defineString(kOfxImageEffectPropOpenCLRenderSupported, 1, {"false"});
  props.defineString(kOfxImageEffectPropMetalRenderSupported, 1, {"false"});
}

}  // namespace

Clip::Clip(ImageEffectObject &owner, std::string name)
    : registration_(this, kHandleKind), owner_(owner), name_(std::move(name)), props_(true) {
  defineClipDescriptorSchema(props_, name_);
  // The audit follows the owning effect's role, so clips made by an instance are checked as clip
  // instances.
  auditAgainstStandard(props_, owner.role() == ImageEffectObject::Role::Descriptor ? PropertyHolder::ClipDescriptor
                                                                                   : PropertyHolder::ClipInstance);
}

ImageEffectObject::ImageEffectObject(Role role) : registration_(this, kHandleKind), role_(role), props_(true) {
  defineEffectDescriptorSchema(props_);
  auditAgainstStandard(props_,
                       role == Role::Descriptor ? PropertyHolder::EffectDescriptor : PropertyHolder::EffectInstance);
}

// Returns null for a name already taken; clipDefine reports this as kOfxStatErrExists. Clips are
// held through unique_ptr, so pointers handed out stay valid when the vector grows.
Clip *ImageEffectObject::defineClip(const std::string &name) {
  if (findClip(name) != nullptr) return nullptr;
  clips_.push_back(std::make_unique<Clip>(*this, name));
  return clips_.back().get();
}

// A linear search. It finds at most one clip because defineClip refuses duplicate names.
Clip *ImageEffectObject::findClip(const std::string &name) {
  for (auto &c : clips_)
    if (c->name() == name) return c.get();
  return nullptr;
}

const Clip *ImageEffectObject::findClip(const std::string &name) const {
  for (auto &c : clips_)
    if (c->name() == name) return c.get();
  return nullptr;
}

void ImageEffectObject::instantiateFrom(const ImageEffectObject &descriptor, const std::string &context) {
  // The copy comes first so that the type set just after overrides the descriptor's type instead
  // of being overwritten.
  props_.copyFrom(descriptor.props_);
  props_.setString(kOfxPropType, kOfxTypeImageEffectInstance);
  props_.defineString(kOfxImageEffectPropContext, 1, {context});
  props_.definePointer(kOfxPropInstanceData, 1, {nullptr});
  props_.defineInt(kOfxPropIsInteractive, 1, {1});
  props_.defineDouble(kOfxImageEffectPropProjectSize, 2, {0.0, 0.0});
  props_.defineDouble(kOfxImageEffectPropProjectOffset, 2, {0.0, 0.0});
  props_.defineDouble(kOfxImageEffectPropProjectExtent, 2, {0.0, 0.0});
  props_.defineDouble(kOfxImageEffectPropProjectPixelAspectRatio, 1, {1.0});
  props_.defineDouble(kOfxImageEffectInstancePropEffectDuration, 1, {1.0});
  props_.defineInt(kOfxImageEffectInstancePropSequentialRender, 1, {0});
  props_.defineDouble(kOfxImageEffectPropFrameRate, 1, {24.0});
  // Each clip is made through defineClip, so it is owned and audited as part of this instance. The
  // descriptor clip's properties are then copied over its defaults.
  for (const auto &d : descriptor.clips_) {
    Clip *clip = defineClip(d->name());
    clip->props().copyFrom(d->props());
    PropertySet &p = clip->props();
    // Instance-only clip properties: every clip starts as unconnected float RGBA, premultiplied,
    // at 24 frames a second with a frame range of 0 to 0.
    p.defineString(kOfxImageEffectPropPixelDepth, 1, {kOfxBitDepthFloat});
    p.defineString(kOfxImageEffectPropComponents, 1, {kOfxImageComponentRGBA});
    p.defineString(kOfxImageClipPropUnmappedPixelDepth, 1, {kOfxBitDepthFloat});
    p.defineString(kOfxImageClipPropUnmappedComponents, 1, {kOfxImageComponentRGBA});
    p.defineString(kOfxImageEffectPropPreMultiplication, 1, {kOfxImagePreMultiplied});
    p.defineDouble(kOfxImagePropPixelAspectRatio, 1, {1.0});
    p.defineDouble(kOfxImageEffectPropFrameRate, 1, {24.0});
    p.defineDouble(kOfxImageEffectPropFrameRange, 2, {0.0, 0.0});
    p.defineDouble(kOfxImageEffectPropUnmappedFrameRange, 2, {0.0, 0.0});
    p.defineDouble(kOfxImageEffectPropUnmappedFrameRate, 1, {24.0});
    p.defineString(kOfxImageClipPropFieldOrder, 1, {kOfxImageFieldNone});
    p.defineInt(kOfxImageClipPropConnected, 1, {0});
    p.defineInt(kOfxImageClipPropContinuousSamples, 1, {0});
  }
  // Parameters are instantiated last, after all properties and clips.
  params_.instantiateFrom(descriptor.params_);
}

}  // namespace ofxhost
