/*
 * Holds, for each kind of object a host hands to a plug-in, the set of property names the OpenFX
 * standard defines there, and answers whether a given name is among them. Objects other than
 * parameters map to one set each. Parameter sets are keyed by whether the parameter is an instance
 * and by its kind, and are built in layers from kind predicates. The table is built on the first
 * call to table() and only read afterwards. auditAgainstStandard hands standardDefines to a
 * PropertySet as the test it applies to each name a plug-in uses.
 */
#include "host/StandardProperties.h"

#include <initializer_list>
#include <map>
#include <set>
#include <utility>

#include "ofxGPURender.h"
#include "ofxImageEffect.h"
#include "ofxParam.h"
#include "ofxParametricParam.h"

namespace ofxhost {
namespace {

using Names = std::set<std::string>;

// A std::set ignores duplicate inserts, so a name added by more than one call is stored once.
void add(Names &names, std::initializer_list<const char *> more) { names.insert(more.begin(), more.end()); }

// The render modes a host or plug-in declares (OpenFX 1.5); on the host read only, on the
// plug-in's descriptor and instance read/write.
void addRenderModes(Names &names) {
  // These render-mode names are shared by the host, effect descriptor and effect instance sets.
  add(names, {kOfxImageEffectPropCPURenderSupported, kOfxImageEffectPropOpenGLRenderSupported,
              kOfxImageEffectPropCudaRenderSupported, kOfxImageEffectPropCudaStreamSupported,
              kOfxImageEffectPropMetalRenderSupported, kOfxImageEffectPropOpenCLRenderSupported,
              kOfxImageEffectPropOpenCLSupported});
}

// Names the standard defines on the host descriptor, plus the render modes.
Names hostNames() {
  Names n;
  add(n, {kOfxPropAPIVersion,
          kOfxPropType,
          kOfxPropName,
          kOfxPropLabel,
          kOfxPropVersion,
          kOfxPropVersionLabel,
          kOfxPropHostOSHandle,
          kOfxImageEffectHostPropIsBackground,
          kOfxImageEffectPropSupportsOverlays,
          kOfxImageEffectPropSupportsMultiResolution,
          kOfxImageEffectPropSupportsTiles,
          kOfxImageEffectPropTemporalClipAccess,
          kOfxImageEffectPropSupportedComponents,
          kOfxImageEffectPropSupportedContexts,
          kOfxImageEffectPropSupportedPixelDepths,
          kOfxImageEffectPropSupportsMultipleClipDepths,
          kOfxImageEffectPropSupportsMultipleClipPARs,
          kOfxImageEffectPropSetableFrameRate,
          kOfxImageEffectPropSetableFielding,
          kOfxImageEffectInstancePropSequentialRender,
          kOfxImageEffectPropRenderQualityDraft,
          kOfxImageEffectHostPropNativeOrigin,
          kOfxParamHostPropSupportsCustomInteract,
          kOfxParamHostPropSupportsStringAnimation,
          kOfxParamHostPropSupportsChoiceAnimation,
          kOfxParamHostPropSupportsBooleanAnimation,
          kOfxParamHostPropSupportsCustomAnimation,
          kOfxParamHostPropSupportsStrChoice,
          kOfxParamHostPropSupportsStrChoiceAnimation,
          kOfxParamHostPropSupportsParametricAnimation,
          kOfxParamHostPropMaxParameters,
          kOfxParamHostPropMaxPages,
          kOfxParamHostPropPageRowColumnCount});
  addRenderModes(n);
  return n;
}

// Names the standard defines on an effect in its describe actions, plus the render modes and the
// OpenGL pixel depth.
Names effectDescriptorNames() {
  Names n;
  add(n, {kOfxPropType,
          kOfxPropLabel,
          kOfxPropShortLabel,
          kOfxPropLongLabel,
          kOfxPropVersion,
          kOfxPropVersionLabel,
          kOfxPropPluginDescription,
          kOfxPluginPropFilePath,
          kOfxPluginPropParamPageOrder,
          kOfxImageEffectPropSupportedContexts,
          kOfxImageEffectPluginPropGrouping,
          kOfxImageEffectPluginPropSingleInstance,
          kOfxImageEffectPluginRenderThreadSafety,
          kOfxImageEffectPluginPropHostFrameThreading,
          kOfxImageEffectPluginPropOverlayInteractV1,
          kOfxImageEffectPluginPropOverlayInteractV2,
          kOfxImageEffectPropSupportsMultiResolution,
          kOfxImageEffectPropSupportsTiles,
          kOfxImageEffectPropTemporalClipAccess,
          kOfxImageEffectPropSupportedPixelDepths,
          kOfxImageEffectPluginPropFieldRenderTwiceAlways,
          kOfxImageEffectPropSupportsMultipleClipDepths,
          kOfxImageEffectPropSupportsMultipleClipPARs,
          kOfxImageEffectPropClipPreferencesSlaveParam,
          kOfxImageEffectPropNoSpatialAwareness,
          kOfxOpenGLPropPixelDepth});
  addRenderModes(n);
  return n;
}

// Names on a created effect instance: its context, project geometry, duration, frame rate and
// analysis flag, plus the render modes.
Names effectInstanceNames() {
  Names n;
  add(n, {kOfxPropType, kOfxPropInstanceData, kOfxPropIsInteractive, kOfxImageEffectPropContext,
          kOfxImageEffectPropPluginHandle, kOfxImageEffectPropProjectSize, kOfxImageEffectPropProjectOffset,
          kOfxImageEffectPropProjectExtent, kOfxImageEffectPropProjectPixelAspectRatio,
          kOfxImageEffectInstancePropEffectDuration, kOfxImageEffectInstancePropSequentialRender,
          kOfxImageEffectPropSupportsTiles, kOfxImageEffectPropFrameRate, kOfxImageEffectPropInAnalysis});
  addRenderModes(n);
  return n;
}

Names clipDescriptorNames() {
  Names n;
  add(n, {kOfxPropType, kOfxPropName, kOfxPropLabel, kOfxPropShortLabel, kOfxPropLongLabel,
          kOfxImageEffectPropSupportedComponents, kOfxImageEffectPropTemporalClipAccess, kOfxImageClipPropOptional,
          kOfxImageClipPropFieldExtraction, kOfxImageClipPropIsMask, kOfxImageEffectPropSupportsTiles});
  return n;
}

// The clip instance set starts from the descriptor set, so every name valid on a clip descriptor
// is also valid on its instance. The added names describe the connected clip's pixels, frame range
// and rate.
Names clipInstanceNames() {
  Names n = clipDescriptorNames();
  add(n, {kOfxImageEffectPropPixelDepth, kOfxImageEffectPropComponents, kOfxImageClipPropUnmappedPixelDepth,
          kOfxImageClipPropUnmappedComponents, kOfxImageEffectPropPreMultiplication, kOfxImagePropPixelAspectRatio,
          kOfxImageEffectPropFrameRate, kOfxImageEffectPropFrameRange, kOfxImageClipPropFieldOrder,
          kOfxImageClipPropConnected, kOfxImageEffectPropUnmappedFrameRange, kOfxImageEffectPropUnmappedFrameRate,
          kOfxImageClipPropContinuousSamples});
  return n;
}

// Names on an image fetched from a clip: its pixel data, bounds, region of definition, row bytes,
// field and identifier.
Names imageNames() {
  Names n;
  add(n,
      {kOfxPropType, kOfxImageEffectPropPixelDepth, kOfxImageEffectPropComponents, kOfxImageEffectPropPreMultiplication,
       kOfxImageEffectPropRenderScale, kOfxImagePropPixelAspectRatio, kOfxImagePropData, kOfxImagePropBounds,
       kOfxImagePropRegionOfDefinition, kOfxImagePropRowBytes, kOfxImagePropField, kOfxImagePropUniqueIdentifier});
  return n;
}

// Push buttons, groups, pages and Unknown carry no value, so they get none of the animation,
// persistence or default names.
bool holdsValue(ParamKind kind) {
  return kind != ParamKind::PushButton && kind != ParamKind::Group && kind != ParamKind::Page &&
         kind != ParamKind::Unknown;
}

bool isDouble(ParamKind kind) {
  return kind == ParamKind::Double || kind == ParamKind::Double2D || kind == ParamKind::Double3D;
}

// Ranges apply to the numeric kinds, including both colour kinds. Boolean, Choice, StrChoice,
// String, Custom, Bytes and Parametric get no min or max names.
bool hasRange(ParamKind kind) {
  return isDouble(kind) || kind == ParamKind::Int || kind == ParamKind::Int2D || kind == ParamKind::Int3D ||
         kind == ParamKind::RGB || kind == ParamKind::RGBA;
}

// Only the multi-component kinds have dimension labels; single Double and Int do not.
bool hasDimensionLabels(ParamKind kind) {
  return kind == ParamKind::Double2D || kind == ParamKind::Double3D || kind == ParamKind::Int2D ||
         kind == ParamKind::Int3D || kind == ParamKind::RGB || kind == ParamKind::RGBA;
}

// Each layer below adds names by kind. For example, a Double2D instance gets the common names, the
// interact names, the value names with IsAnimating, IsAutoKeying and Default, the four range
// names, the dimension label, the double-only names and the two host overlay names.
Names paramNames(ParamKind kind, bool instance) {
  Names n;
  // Every parameter.
  add(n, {kOfxPropType, kOfxPropName, kOfxPropLabel, kOfxPropShortLabel, kOfxPropLongLabel, kOfxPropIcon,
          kOfxParamPropType, kOfxParamPropSecret, kOfxParamPropHint, kOfxParamPropScriptName, kOfxParamPropParent,
          kOfxParamPropEnabled, kOfxParamPropDataPtr});
  // Every parameter but groups and pages may have a custom interact.
  if (kind != ParamKind::Group && kind != ParamKind::Page) {
    // These interact names also go to push buttons, Unknown and every value-holding kind.
    add(n, {kOfxParamPropInteractV1, kOfxParamPropInteractSize, kOfxParamPropInteractSizeAspect,
            kOfxParamPropInteractMinimumSize, kOfxParamPropInteractPreferedSize});
  }
  if (holdsValue(kind)) {
    add(n, {kOfxParamPropAnimates, kOfxParamPropPersistant, kOfxParamPropEvaluateOnChange, kOfxParamPropPluginMayWrite,
            kOfxParamPropCacheInvalidation, kOfxParamPropCanUndo});
    // Animation and auto-key state exists only on instances, so descriptors reject these two
    // names.
    if (instance) add(n, {kOfxParamPropIsAnimating, kOfxParamPropIsAutoKeying});
    // Parametric parameters hold a value but get no kOfxParamPropDefault entry here.
    if (kind != ParamKind::Parametric) add(n, {kOfxParamPropDefault});
  }
  if (hasRange(kind)) add(n, {kOfxParamPropMin, kOfxParamPropMax, kOfxParamPropDisplayMin, kOfxParamPropDisplayMax});
  if (hasDimensionLabels(kind)) add(n, {kOfxParamPropDimensionLabel});
  if (isDouble(kind)) {
    add(n,
        {kOfxParamPropIncrement, kOfxParamPropDigits, kOfxParamPropDoubleType, kOfxParamPropDefaultCoordinateSystem});
  }
  // Kind-specific names are added here. Int, Boolean, RGB, RGBA, Double3D, Int2D, Int3D, Bytes,
  // PushButton and Unknown take the default branch and add nothing.
  switch (kind) {
    case ParamKind::Double:
      add(n, {kOfxParamPropShowTimeMarker});
      break;
    case ParamKind::Double2D:
      add(n, {kOfxParamPropHasHostOverlayHandle, kOfxParamPropUseHostOverlayHandle});
      break;
    case ParamKind::Choice:
    case ParamKind::StrChoice:
      add(n, {kOfxParamPropChoiceOption, kOfxParamPropChoiceOrder});
      break;
    case ParamKind::String:
      add(n, {kOfxParamPropStringMode, kOfxParamPropStringFilePathExists});
      break;
    case ParamKind::Custom:
      add(n, {kOfxParamPropCustomInterpCallbackV1});
      break;
    case ParamKind::Group:
      add(n, {kOfxParamPropGroupOpen});
      break;
    case ParamKind::Page:
      add(n, {kOfxParamPropPageChild});
      break;
    case ParamKind::Parametric:
      add(n, {kOfxParamPropParametricDimension, kOfxParamPropParametricUIColour,
              kOfxParamPropParametricInteractBackground, kOfxParamPropParametricRange});
      break;
    default:
      break;
  }
  return n;
}

// Every kind listed here gets both a descriptor and an instance entry in the table. A kind missing
// from this list would have no entry, and standardDefines would then return false for all of its
// names.
const ParamKind kAllKinds[] = {ParamKind::Double,    ParamKind::Int,        ParamKind::Boolean,    ParamKind::Choice,
                               ParamKind::StrChoice, ParamKind::RGB,        ParamKind::RGBA,       ParamKind::Double2D,
                               ParamKind::Double3D,  ParamKind::Int2D,      ParamKind::Int3D,      ParamKind::String,
                               ParamKind::Custom,    ParamKind::Bytes,      ParamKind::PushButton, ParamKind::Group,
                               ParamKind::Page,      ParamKind::Parametric, ParamKind::Unknown};

// Built once, read from any thread afterwards.
struct Table {
  // One name set for each holder that is not a parameter.
  std::map<PropertyHolder, Names> objects;
  std::map<std::pair<bool, ParamKind>, Names> params;  // (instance, kind)

  Table() {
    objects[PropertyHolder::Host] = hostNames();
    objects[PropertyHolder::EffectDescriptor] = effectDescriptorNames();
    objects[PropertyHolder::EffectInstance] = effectInstanceNames();
    objects[PropertyHolder::ClipDescriptor] = clipDescriptorNames();
    objects[PropertyHolder::ClipInstance] = clipInstanceNames();
    objects[PropertyHolder::Image] = imageNames();
    // The parameter set holds only kOfxPropParamSetNeedsSyncing. operator[] creates the empty set
    // this adds to.
    add(objects[PropertyHolder::ParamSet], {kOfxPropParamSetNeedsSyncing});
    for (ParamKind kind : kAllKinds) {
      params[{false, kind}] = paramNames(kind, false);
      params[{true, kind}] = paramNames(kind, true);
    }
  }
};

// A function-local static is initialised exactly once, even when the first calls come from several
// threads at the same time (C++11). After that, every caller only reads the table.
const Table &table() {
  static const Table instance;
  return instance;
}

}  // namespace

// A readable holder name for reports; a value outside the enum gives "?".
const char *propertyHolderName(PropertyHolder holder) {
  switch (holder) {
    case PropertyHolder::Host:
      return "host";
    case PropertyHolder::EffectDescriptor:
      return "effect descriptor";
    case PropertyHolder::EffectInstance:
      return "effect instance";
    case PropertyHolder::ClipDescriptor:
      return "clip descriptor";
    case PropertyHolder::ClipInstance:
      return "clip instance";
    case PropertyHolder::Image:
      return "image";
    case PropertyHolder::ParamSet:
      return "parameter set";
    case PropertyHolder::ParamDescriptor:
      return "parameter descriptor";
    case PropertyHolder::ParamInstance:
      return "parameter instance";
  }
  return "?";
}

// For parameter holders the key is the instance flag plus kind: a ParamInstance of kind Double
// looks up {true, Double}. For every other holder, kind is ignored. For example,
// kOfxImagePropBounds is defined on Image but not on Host.
bool standardDefines(PropertyHolder holder, const std::string &property, ParamKind kind) {
  const Table &t = table();
  if (holder == PropertyHolder::ParamDescriptor || holder == PropertyHolder::ParamInstance) {
    const auto found = t.params.find({holder == PropertyHolder::ParamInstance, kind});
    // An unfound key and an unfound name both give false.
    return found != t.params.end() && found->second.count(property) != 0;
  }
  const auto found = t.objects.find(holder);
  return found != t.objects.end() && found->second.count(property) != 0;
}

void auditAgainstStandard(PropertySet &props, PropertyHolder holder, ParamKind kind) {
  // The lambda captures holder and kind by value, so it stays valid after this call returns and
  // can be called for each later name the PropertySet checks.
  props.auditWith([holder, kind](const std::string &name) { return standardDefines(holder, name, kind); });
}

}  // namespace ofxhost
