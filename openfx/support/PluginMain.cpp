// The plug-in binary's exported entry points and the action dispatcher.
//
// Both live in this one object file on purpose: every factory's main entry
// (PluginFactoryHelper) calls Private::mainEntry, so linking any plug-in
// against the static library pulls this file in, and with it the two
// exported functions the host looks for.

#include "openfx/support/PluginFactory.h"

#include "openfx/support/Exception.h"
#include "openfx/support/HostDescription.h"
#include "openfx/support/PropertySet.h"
#include "openfx/support/Suites.h"

#include "openfx/include/ofxGPURender.h"

#include <mutex>
#include <vector>

namespace OFX {
namespace {

// The factories of this binary and their plug-in records, built once.
struct PluginRegistry {
  // Guards the one-time build below, so concurrent first calls of the two exported functions build
  // the list only once.
  std::mutex mutex;
  // Set before the plug-in's hook runs, so a hook that throws is never called a second time.
  bool initialised = false;
  PluginFactoryArray factories;
  // One record per non-null factory, in the order the hook appended them. OfxGetPlugin hands out
  // pointers into this vector, and nothing in this file changes it after the build.
  std::vector<OfxPlugin> records;
};

PluginRegistry& registry() {
  static PluginRegistry instance;
  return instance;
}

// Every record shares this host hook, which passes the host pointer to Private::setHost.
void setHostEntry(OfxHost* host) { Private::setHost(host); }

// Builds the factory list on the first call. A throwing getPluginIDs leaves
// the binary with no plug-ins: the exception is contained here, the plug-in
// decides how to report it, and the hook is not called again.
PluginRegistry& initialisedRegistry() {
  PluginRegistry& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  if (reg.initialised) return reg;
  reg.initialised = true;
  try {
    Plugin::getPluginIDs(reg.factories);
    for (PluginFactory* factory : reg.factories) {
      // A null entry gets no record, so the count reported to the host can be smaller than the
      // factory list.
      if (factory == nullptr) continue;
      OfxPlugin record{};
      record.pluginApi = kOfxImageEffectPluginApi;
      record.apiVersion = kOfxImageEffectPluginApiVersion;
      // Points into the factory's own identifier string, so each factory must outlive any use of
      // its record.
      record.pluginIdentifier = factory->getID().c_str();
      record.pluginVersionMajor = factory->getMajorVersion();
      record.pluginVersionMinor = factory->getMinorVersion();
      record.setHost = &setHostEntry;
      record.mainEntry = factory->getMainEntry();
      reg.records.push_back(record);
    }
  } catch (...) {
    // Both lists are emptied, so a failed hook leaves the host seeing zero plug-ins.
    reg.factories.clear();
    reg.records.clear();
  }
  return reg;
}

// --- reading action arguments

// The render scale of an action; (1, 1) when the host leaves it out. A scale the host gives is
// kept as it is, so that the effect can refuse one that is no positive number.
OfxPointD readScale(const PropertySet& args) {
  // A missing or shorter scale becomes (1, 1). With two or more values, components 0 and 1 are
  // read as x and y.
  if (args.propGetDimension(kOfxImageEffectPropRenderScale, false) < 2) return OfxPointD{1.0, 1.0};
  return OfxPointD{args.propGetDouble(kOfxImageEffectPropRenderScale, 0, false),
                   args.propGetDouble(kOfxImageEffectPropRenderScale, 1, false)};
}

OfxRectI readWindow(const PropertySet& args) {
  // Indices 0 to 3 give x1, y1, x2, y2, in the order OfxRectI declares them.
  return OfxRectI{args.propGetInt(kOfxImageEffectPropRenderWindow, 0, false),
                  args.propGetInt(kOfxImageEffectPropRenderWindow, 1, false),
                  args.propGetInt(kOfxImageEffectPropRenderWindow, 2, false),
                  args.propGetInt(kOfxImageEffectPropRenderWindow, 3, false)};
}

// Any non-zero integer at index 0 counts as true.
bool readFlag(const PropertySet& args, const char* property) { return args.propGetInt(property, 0, false) != 0; }

// Gathers the time, scale, window, field, sequential, interactive and draft flags, and the GPU
// settings of one render call. Each GPU flag is read next to its stream or command-queue pointer.
RenderArguments readRenderArguments(const PropertySet& args) {
  RenderArguments render;
  render.time = args.propGetDouble(kOfxPropTime, 0, false);
  render.renderScale = readScale(args);
  render.renderWindow = readWindow(args);
  render.fieldToRender = mapFieldStringToEnum(args.propGetString(kOfxImageEffectPropFieldToRender, 0, false));
  render.sequentialRenderStatus = readFlag(args, kOfxImageEffectPropSequentialRenderStatus);
  render.interactiveRenderStatus = readFlag(args, kOfxImageEffectPropInteractiveRenderStatus);
  render.renderQualityDraft = readFlag(args, kOfxImageEffectPropRenderQualityDraft);
  render.isEnabledOpenGLRender = readFlag(args, kOfxImageEffectPropOpenGLEnabled);
  render.isEnabledCudaRender = readFlag(args, kOfxImageEffectPropCudaEnabled);
  render.pCudaStream = args.propGetPointer(kOfxImageEffectPropCudaStream, 0, false);
  render.isEnabledOpenCLRender = readFlag(args, kOfxImageEffectPropOpenCLEnabled);
  render.pOpenCLCmdQ = args.propGetPointer(kOfxImageEffectPropOpenCLCommandQueue, 0, false);
  render.isEnabledMetalRender = readFlag(args, kOfxImageEffectPropMetalEnabled);
  render.pMetalCmdQ = args.propGetPointer(kOfxImageEffectPropMetalCommandQueue, 0, false);
  return render;
}

// Shared by the begin and end sequence actions, whose argument types carry the same fields. The
// frame range comes from index 0 (min) and index 1 (max).
template <typename SequenceArguments>
SequenceArguments readSequenceArguments(const PropertySet& args) {
  SequenceArguments sequence;
  sequence.frameRange.min = args.propGetDouble(kOfxImageEffectPropFrameRange, 0, false);
  sequence.frameRange.max = args.propGetDouble(kOfxImageEffectPropFrameRange, 1, false);
  sequence.frameStep = args.propGetDouble(kOfxImageEffectPropFrameStep, 0, false);
  sequence.isInteractive = readFlag(args, kOfxPropIsInteractive);
  sequence.renderScale = readScale(args);
  sequence.sequentialRenderStatus = readFlag(args, kOfxImageEffectPropSequentialRenderStatus);
  sequence.interactiveRenderStatus = readFlag(args, kOfxImageEffectPropInteractiveRenderStatus);
  return sequence;
}

InstanceChangedArgs readChangedArguments(const PropertySet& args) {
  InstanceChangedArgs changed;
  changed.reason = mapChangeReasonStringToEnum(args.propGetString(kOfxPropChangeReason, 0, false));
  changed.time = args.propGetDouble(kOfxPropTime, 0, false);
  changed.renderScale = readScale(args);
  return changed;
}

ContextEnum readContext(OfxImageEffectHandle effect) {
  OfxPropertySetHandle props = nullptr;
  // A failing suite call throws here. mainEntry's exception mapping turns that into the status the
  // host gets back.
  const OfxStatus status = Private::effectSuite().getPropertySet(effect, &props);
  if (status != kOfxStatOK) throwSuiteStatusException(status, "effect property set");
  return mapContextStringToEnum(PropertySet(props).propGetString(kOfxImageEffectPropContext));
}

// --- the actions

OfxStatus createInstance(OfxImageEffectHandle effect, PluginFactory& factory) {
  // The context is read from the effect's own property set, not from the action arguments. A null
  // instance from the factory is reported as a failure.
  ImageEffect* instance = factory.createInstance(effect, readContext(effect));
  return instance != nullptr ? kOfxStatOK : kOfxStatFailed;
}

OfxStatus destroyInstance(OfxImageEffectHandle effect) {
  // Deletes whatever instance is tied to the handle, which is the ownership rule stated on
  // PluginFactory::createInstance. A handle with no instance deletes nullptr, which does nothing,
  // and still returns OK.
  delete Private::retrieveImageEffectPointer(effect);
  return kOfxStatOK;
}

OfxStatus isIdentity(ImageEffect& instance, const PropertySet& in, PropertySet& out) {
  IsIdentityArguments args;
  args.time = in.propGetDouble(kOfxPropTime, 0, false);
  args.renderScale = readScale(in);
  args.renderWindow = readWindow(in);
  args.fieldToRender = mapFieldStringToEnum(in.propGetString(kOfxImageEffectPropFieldToRender, 0, false));
  Clip* clip = nullptr;
  // Defaults to the asked time, so an effect that only picks a clip passes through the same frame.
  double identityTime = args.time;
  // An identity without a clip to pass through cannot be honoured: render instead.
  if (!instance.isIdentity(args, clip, identityTime) || clip == nullptr) return kOfxStatReplyDefault;
  // The host is told which clip to pass through by its name, along with the time to take it from.
  out.propSetString(kOfxPropName, clip->name());
  out.propSetDouble(kOfxPropTime, identityTime);
  return kOfxStatOK;
}

OfxStatus regionOfDefinition(ImageEffect& instance, const PropertySet& in, PropertySet& out) {
  RegionOfDefinitionArguments args;
  args.time = in.propGetDouble(kOfxPropTime, 0, false);
  args.renderScale = readScale(in);
  // Written to the out-arguments only when the effect returns true. Otherwise the host computes
  // its own region.
  OfxRectD rod{0.0, 0.0, 0.0, 0.0};
  if (!instance.getRegionOfDefinition(args, rod)) return kOfxStatReplyDefault;
  // Indices 0 to 3 carry x1, y1, x2, y2.
  out.propSetDouble(kOfxImageEffectPropRegionOfDefinition, rod.x1, 0);
  out.propSetDouble(kOfxImageEffectPropRegionOfDefinition, rod.y1, 1);
  out.propSetDouble(kOfxImageEffectPropRegionOfDefinition, rod.x2, 2);
  out.propSetDouble(kOfxImageEffectPropRegionOfDefinition, rod.y2, 3);
  return kOfxStatOK;
}

// Writes each region an effect sets into the action's out-arguments ("OfxImageClipPropRoI_"
// followed by the clip's name).
class RegionsOfInterestOut : public RegionOfInterestSetter {
 public:
  explicit RegionsOfInterestOut(PropertySet& out) : out_(out) {}
  void setRegionOfInterest(const Clip& clip, const OfxRectD& region) override {
    // For example, a clip named "Source" is written as "OfxImageClipPropRoI_Source", four doubles
    // at indices 0 to 3.
    const std::string name = "OfxImageClipPropRoI_" + clip.name();
    out_.propSetDouble(name.c_str(), region.x1, 0);
    out_.propSetDouble(name.c_str(), region.y1, 1);
    out_.propSetDouble(name.c_str(), region.x2, 2);
    out_.propSetDouble(name.c_str(), region.y2, 3);
    // Remembers that at least one clip was set, which decides between an OK reply and the host's
    // default.
    any_ = true;
  }
  bool any() const { return any_; }

 private:
  PropertySet& out_;
  bool any_ = false;
};

OfxStatus regionsOfInterest(ImageEffect& instance, const PropertySet& in, PropertySet& out) {
  RegionsOfInterestArguments args;
  args.time = in.propGetDouble(kOfxPropTime, 0, false);
  args.renderScale = readScale(in);
  args.regionOfInterest = OfxRectD{in.propGetDouble(kOfxImageEffectPropRegionOfInterest, 0, false),
                                   in.propGetDouble(kOfxImageEffectPropRegionOfInterest, 1, false),
                                   in.propGetDouble(kOfxImageEffectPropRegionOfInterest, 2, false),
                                   in.propGetDouble(kOfxImageEffectPropRegionOfInterest, 3, false)};
  RegionsOfInterestOut rois(out);
  instance.getRegionsOfInterest(args, rois);
  // If the effect sets no region, the host's default regions apply.
  return rois.any() ? kOfxStatOK : kOfxStatReplyDefault;
}

OfxStatus timeDomain(ImageEffect& instance, PropertySet& out) {
  OfxRangeD range{0.0, 0.0};
  // The range is written only if the effect supplies one.
  if (!instance.getTimeDomain(range)) return kOfxStatReplyDefault;
  out.propSetDouble(kOfxImageEffectPropFrameRange, range.min, 0);
  out.propSetDouble(kOfxImageEffectPropFrameRange, range.max, 1);
  return kOfxStatOK;
}

OfxStatus instanceChanged(ImageEffect& instance, const PropertySet& in) {
  const InstanceChangedArgs args = readChangedArguments(in);
  const std::string type = in.propGetString(kOfxPropType, 0, false);
  const std::string name = in.propGetString(kOfxPropName, 0, false);
  // Only parameter and clip changes reach the effect. Any other kind is ignored but still answered
  // with OK.
  if (type == kOfxTypeParameter) {
    instance.changedParam(args, name);
  } else if (type == kOfxTypeClip) {
    instance.changedClip(args, name);
  }
  return kOfxStatOK;
}

// Actions sent to an existing instance.
OfxStatus instanceAction(const std::string& action, ImageEffect& instance, const PropertySet& in, PropertySet& out) {
  // Render comes first. Every later branch compares the action string against one name, and the
  // first match handles it.
  if (action == kOfxImageEffectActionRender) {
    instance.render(readRenderArguments(in));
    return kOfxStatOK;
  }
  if (action == kOfxImageEffectActionIsIdentity) return isIdentity(instance, in, out);
  if (action == kOfxActionInstanceChanged) return instanceChanged(instance, in);
  if (action == kOfxActionBeginInstanceChanged) {
    instance.beginChanged(mapChangeReasonStringToEnum(in.propGetString(kOfxPropChangeReason, 0, false)));
    return kOfxStatOK;
  }
  if (action == kOfxActionEndInstanceChanged) {
    instance.endChanged(mapChangeReasonStringToEnum(in.propGetString(kOfxPropChangeReason, 0, false)));
    return kOfxStatOK;
  }
  if (action == kOfxImageEffectActionBeginSequenceRender) {
    instance.beginSequenceRender(readSequenceArguments<BeginSequenceRenderArguments>(in));
    return kOfxStatOK;
  }
  if (action == kOfxImageEffectActionEndSequenceRender) {
    instance.endSequenceRender(readSequenceArguments<EndSequenceRenderArguments>(in));
    return kOfxStatOK;
  }
  if (action == kOfxImageEffectActionGetRegionOfDefinition) return regionOfDefinition(instance, in, out);
  if (action == kOfxImageEffectActionGetRegionsOfInterest) return regionsOfInterest(instance, in, out);
  if (action == kOfxImageEffectActionGetTimeDomain) return timeDomain(instance, out);
  if (action == kOfxActionPurgeCaches) {
    instance.purgeCaches();
    return kOfxStatOK;
  }
  if (action == kOfxActionSyncPrivateData) {
    instance.syncPrivateData();
    return kOfxStatOK;
  }
  // Regions of interest, clip preferences, frames needed, edit begin/end:
  // the host's defaults are what every effect of this library wants.
  return kOfxStatReplyDefault;
}

// Actions that only make sense for a live instance: without one they fail
// instead of quietly taking the host's default.
bool actionNeedsInstance(const std::string& action) {
  // Render, identity, the three instance-changed actions and the two sequence actions are the only
  // ones that fail without an instance.
  return action == kOfxImageEffectActionRender || action == kOfxImageEffectActionIsIdentity ||
         action == kOfxActionInstanceChanged || action == kOfxActionBeginInstanceChanged ||
         action == kOfxActionEndInstanceChanged || action == kOfxImageEffectActionBeginSequenceRender ||
         action == kOfxImageEffectActionEndSequenceRender;
}

OfxStatus dispatch(const char* actionText, const void* handle, OfxPropertySetHandle inArgs,
                   OfxPropertySetHandle outArgs, PluginFactory& factory) {
  // A null action string is refused before it is turned into a std::string.
  if (actionText == nullptr) return kOfxStatErrBadHandle;
  const std::string action = actionText;
  // The host passes a generic handle. For every action handled here it is treated as an image
  // effect handle.
  auto effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));

  if (action == kOfxActionLoad) {
    // These two run before the plug-in's own load, so if either throws, factory.load is not
    // reached.
    Private::checkRequiredSuites();
    Private::loadHostDescription();
    factory.load();
    return kOfxStatOK;
  }
  if (action == kOfxActionUnload) {
    factory.unload();
    return kOfxStatOK;
  }
  if (action == kOfxActionDescribe) {
    // The descriptor wraps the handle for the length of the call only. The plug-in describes the
    // effect through it.
    ImageEffectDescriptor desc(effect);
    factory.describe(desc);
    return kOfxStatOK;
  }
  if (action == kOfxImageEffectActionDescribeInContext) {
    // The context comes from the in-arguments, and the same factory is described once for each
    // context the host asks about.
    const ContextEnum context = mapContextStringToEnum(PropertySet(inArgs).propGetString(kOfxImageEffectPropContext));
    ImageEffectDescriptor desc(effect);
    factory.describeInContext(desc, context);
    return kOfxStatOK;
  }
  if (action == kOfxActionCreateInstance) return createInstance(effect, factory);
  if (action == kOfxActionDestroyInstance) return destroyInstance(effect);

  // From here on the action belongs to an existing instance. Without one, the action either fails
  // or gets the host's default, as actionNeedsInstance decides.
  ImageEffect* instance = Private::retrieveImageEffectPointer(effect);
  if (instance == nullptr) return actionNeedsInstance(action) ? kOfxStatErrBadHandle : kOfxStatReplyDefault;
  const PropertySet in(inArgs);
  PropertySet out(outArgs);
  return instanceAction(action, *instance, in, out);
}

}  // namespace

namespace Private {

OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs,
                    PluginFactory& factory) {
  // Any exception from dispatch or from the plug-in's code is turned into a status here, so none
  // crosses back to the host.
  return callAndMapExceptions([&] { return dispatch(action, handle, inArgs, outArgs, factory); });
}

}  // namespace Private
}  // namespace OFX

// The first call of either exported function builds the registry. The count is the number of
// records, not of factories.
OfxExport int OfxGetNumberOfPlugins(void) { return static_cast<int>(OFX::initialisedRegistry().records.size()); }

OfxExport OfxPlugin* OfxGetPlugin(int nth) {
  auto& records = OFX::initialisedRegistry().records;
  // An index outside [0, count) gives nullptr. With two records, for example, only 0 and 1 return
  // a pointer.
  if (nth < 0 || nth >= static_cast<int>(records.size())) return nullptr;
  return &records[static_cast<std::size_t>(nth)];
}
