/*
 * Drives one image-effect instance of a plug-in. The constructor copies the context descriptor
 * into its own object and registers itself as that object's parameter listener and image provider.
 * Hosts attach pictures, frame sequences and formats to clips (one ClipState per clip) and then
 * send actions (create, bracketed instance-changed, render, identity, region of definition)
 * through PluginHandle::callAction. Images the plug-in fetches are tracked in fetched_ under
 * fetchedMutex_ until they are released; output written to device memory is copied back into the
 * host picture on release and after each render. Overlays attach themselves, are told of every
 * parameter change and are told when the instance is destroyed.
 */
#include "host/EffectInstance.h"

#include <algorithm>

#include "host/ActionContext.h"
#include "host/HostError.h"
#include "host/NormalisedDefaults.h"
#include "host/OverlayInteract.h"
#include "host/PixelConversion.h"
#include "host/Regions.h"
#include "host/StandardProperties.h"
#include "ofxGPURender.h"

namespace ofxhost {

namespace {

// Changes made while handling changes nest; past this depth a plug-in is looping on its own edits.
constexpr int kMaxChangeDepth = 32;

bool succeeded(OfxStatus status) { return status == kOfxStatOK || status == kOfxStatReplyDefault; }

}  // namespace

EffectInstance::EffectInstance(PluginHandle &plugin, const ImageEffectObject &contextDescriptor, std::string context)
    : plugin_(plugin), context_(std::move(context)), object_(ImageEffectObject::Role::Instance) {
  // The object is built from the descriptor before the listener and provider are set.
  object_.instantiateFrom(contextDescriptor, context_);
  object_.params().setListener(this);
  object_.setImageProvider(this);
  // Default-constructs a ClipState for every declared clip, so later find() lookups succeed for
  // any real clip name.
  for (const auto &clip : object_.clips()) clips_[clip->name()];
}

EffectInstance::~EffectInstance() {
  // Loops over a copy, so the loop is unaffected if overlays_ changes during the calls.
  for (OverlayInteract *overlay : std::vector<OverlayInteract *>(overlays_)) overlay->effectDestroyed();
  overlays_.clear();
  // Sends the destroy action only if create succeeded.
  destroy();
  std::lock_guard<std::mutex> lock(fetchedMutex_);
  // Every image the plug-in never released is unregistered here, while the lock is held.
  for (auto &entry : fetched_) forgetFetchedImage(entry.first);
  fetched_.clear();
  // The listener and provider are cleared last, after the destroy action, which may still reach
  // them.
  object_.params().setListener(nullptr);
  object_.setImageProvider(nullptr);
}

EffectInstance *EffectInstance::fromEffectHandle(const void *handle) {
  ImageEffectObject *effect = fromHandle<ImageEffectObject>(handle);
  if (effect == nullptr || effect->role() != ImageEffectObject::Role::Instance) return nullptr;
  return dynamic_cast<EffectInstance *>(effect->imageProvider());
}

OfxStatus EffectInstance::create() {
  if (created_) return kOfxStatOK;
  // Normalised defaults are converted only once the host has called setProject; otherwise the
  // values are left as they are.
  if (projectSet_) {
    const std::vector<double> size = props().getDoubles(kOfxImageEffectPropProjectSize);
    const std::vector<double> offset = props().getDoubles(kOfxImageEffectPropProjectOffset);
    convertNormalisedDefaults(object_.params(), OfxPointD{size[0], size[1]}, OfxPointD{offset[0], offset[1]});
  }
  const OfxStatus status = plugin_.callAction(kOfxActionCreateInstance, handle(), nullptr, nullptr);
  // On failure created_ stays false, so create can be tried again; after a success, repeated calls
  // send nothing.
  if (!succeeded(status)) return status;
  created_ = true;
  return kOfxStatOK;
}

OfxStatus EffectInstance::destroy() {
  if (!created_) return kOfxStatOK;
  // Cleared before the action is sent, so a second destroy sends nothing even if this one failed.
  created_ = false;
  return plugin_.callAction(kOfxActionDestroyInstance, handle(), nullptr, nullptr);
}

// ---- parameters -------------------------------------------------------------------

Param *EffectInstance::param(const std::string &name) { return object_.params().find(name); }

Param &EffectInstance::requireParam(const std::string &name) {
  Param *p = param(name);
  if (p == nullptr) throw HostError("no parameter named " + name);
  return *p;
}

std::vector<std::string> EffectInstance::paramNames() const {
  std::vector<std::string> names;
  for (const auto &p : object_.params().params()) names.push_back(p->name());
  return names;
}

std::vector<double> EffectInstance::values(const std::string &name) {
  Param &p = requireParam(name);
  // A numeric dimension of 0 marks a kind with no numeric value.
  if (numericDimension(p.kind()) == 0) throw HostError("parameter " + name + " has no numeric value");
  return p.numbers();
}

std::string EffectInstance::getString(const std::string &name) {
  Param &p = requireParam(name);
  if (!isTextValued(p.kind())) throw HostError("parameter " + name + " has no text value");
  return p.text();
}

std::vector<std::string> EffectInstance::choiceOptions(const std::string &name) {
  return requireParam(name).props().getStrings(kOfxParamPropChoiceOption);
}

bool EffectInstance::isSecret(const std::string &name) {
  return requireParam(name).props().getInt(kOfxParamPropSecret) != 0;
}

bool EffectInstance::isEnabled(const std::string &name) {
  return requireParam(name).props().getInt(kOfxParamPropEnabled) != 0;
}

std::string EffectInstance::hint(const std::string &name) {
  return requireParam(name).props().getString(kOfxParamPropHint);
}

std::vector<Curve> EffectInstance::curves(const std::string &name) { return requireParam(name).curves(); }

OfxStatus EffectInstance::setValues(const std::string &name, const std::vector<double> &values) {
  Param &p = requireParam(name);
  const int dim = numericDimension(p.kind());
  if (dim == 0) throw HostError("parameter " + name + " has no numeric value");
  // The count must match the kind's dimension exactly; for example a kind of dimension 3 takes
  // exactly three values.
  if (static_cast<int>(values.size()) != dim)
    throw HostError("parameter " + name + " takes " + std::to_string(dim) + " values");
  if (p.kind() == ParamKind::Choice) {
    const int options = p.props().dimension(kOfxParamPropChoiceOption);
    // The index must lie in [0, option count): with 3 options the range is [0, 3). With no options
    // declared, max keeps 0 accepted.
    if (values[0] < 0 || values[0] >= std::max(options, 1)) throw HostError("choice index out of range for " + name);
  }
  // The value is stored before the plug-in hears of it and stays stored whatever the
  // instance-changed action returns.
  p.storeNumbers(values);
  return notifyChange(kOfxTypeParameter, name, kOfxChangeUserEdited, currentTime_);
}

OfxStatus EffectInstance::setString(const std::string &name, const std::string &text) {
  Param &p = requireParam(name);
  if (!isTextValued(p.kind())) throw HostError("parameter " + name + " has no text value");
  p.storeText(text);
  return notifyChange(kOfxTypeParameter, name, kOfxChangeUserEdited, currentTime_);
}

OfxStatus EffectInstance::pressButton(const std::string &name) {
  requireParam(name);
  // A button has no value, so only the change is sent.
  return notifyChange(kOfxTypeParameter, name, kOfxChangeUserEdited, currentTime_);
}

OfxStatus EffectInstance::clipChanged(const std::string &name) {
  if (object_.findClip(name) == nullptr) throw HostError("no clip named " + name);
  return notifyChange(kOfxTypeClip, name, kOfxChangeUserEdited, currentTime_);
}

void EffectInstance::paramChangedByPlugin(Param &param, double time) {
  // Values the plug-in sets while being created are its initial state, not edits.
  if (!created_) return;
  notifyChange(kOfxTypeParameter, param.name(), kOfxChangePluginEdited, time);
}

bool EffectInstance::allowPluginWrite(Param &param, const std::string &what) {
  // A non-empty action name means an action now running on this instance forbids parameter writes;
  // the write is refused and logged instead.
  const std::string action = writeForbiddingActionOn(handle());
  if (action.empty()) return true;
  std::lock_guard<std::mutex> lock(forbiddenMutex_);
  forbiddenWrites_.push_back({action, param.name(), what});
  return false;
}

std::vector<ForbiddenWrite> EffectInstance::forbiddenWrites() const {
  std::lock_guard<std::mutex> lock(forbiddenMutex_);
  return forbiddenWrites_;
}

OfxStatus EffectInstance::notifyChange(const std::string &type, const std::string &name, const std::string &reason,
                                       double time) {
  // Overlays hear of every change, even before creation and past the depth limit.
  for (OverlayInteract *overlay : overlays_) overlay->parameterChanged(name);
  if (!created_) return kOfxStatOK;
  // Past the limit the change is logged with kOfxStatErrFatal and not sent to the plug-in.
  if (changeDepth_ >= kMaxChangeDepth) {
    changes_.push_back({kOfxActionInstanceChanged, type, name, reason, time, changeDepth_, kOfxStatErrFatal});
    return kOfxStatErrFatal;
  }
  // Only the outermost change sends the begin and end brackets. Changes the plug-in makes while
  // handling one (through paramChangedByPlugin) nest inside; for example a user edit records
  // Begin, Changed at depth 0, Changed at depth 1, End.
  const bool outermost = changeDepth_ == 0;
  ++changeDepth_;
  PropertySet bracket(false);
  bracket.defineString(kOfxPropChangeReason, 1, {reason});
  if (outermost) {
    changes_.push_back({kOfxActionBeginInstanceChanged, "", "", reason, time, 0, kOfxStatOK});
    // An index rather than a reference, because nested changes during the call may append to
    // changes_ and reallocate it.
    const size_t at = changes_.size() - 1;
    changes_[at].status = plugin_.callAction(kOfxActionBeginInstanceChanged, handle(), &bracket, nullptr);
  }
  PropertySet in(false);
  in.defineString(kOfxPropType, 1, {type});
  in.defineString(kOfxPropName, 1, {name});
  in.defineString(kOfxPropChangeReason, 1, {reason});
  in.defineDouble(kOfxPropTime, 1, {time});
  // Instance changes always report a render scale of 1 by 1.
  in.defineDouble(kOfxImageEffectPropRenderScale, 2, {1.0, 1.0});
  // Recorded before the call so that changes made while handling it follow it in order.
  changes_.push_back({kOfxActionInstanceChanged, type, name, reason, time, changeDepth_ - 1, kOfxStatOK});
  const size_t at = changes_.size() - 1;
  const OfxStatus status = plugin_.callAction(kOfxActionInstanceChanged, handle(), &in, nullptr);
  // Written back by index once the call returns, after any nested entries were appended behind it.
  changes_[at].status = status;
  if (outermost) {
    changes_.push_back({kOfxActionEndInstanceChanged, "", "", reason, time, 0, kOfxStatOK});
    const size_t end = changes_.size() - 1;
    changes_[end].status = plugin_.callAction(kOfxActionEndInstanceChanged, handle(), &bracket, nullptr);
  }
  --changeDepth_;
  // Returns the instance-changed status; the statuses of the brackets are only logged.
  return status;
}

// ---- clips and pictures ------------------------------------------------------------

std::vector<std::string> EffectInstance::clipNames() const {
  std::vector<std::string> names;
  for (const auto &c : object_.clips()) names.push_back(c->name());
  return names;
}

void EffectInstance::setClipImage(const std::string &name, std::shared_ptr<Image> image) {
  Clip *clip = object_.findClip(name);
  if (clip == nullptr) throw HostError("no clip named " + name);
  ClipState &state = clips_[name];
  state.image = std::move(image);
  // A new picture clears both the float-source mark and its cached conversion.
  state.floatSource = false;
  state.converted.reset();
  // Connection follows the picture: a null picture marks the clip as disconnected.
  clip->props().setInt(kOfxImageClipPropConnected, state.image ? 1 : 0);
}

void EffectInstance::setClipSourcePicture(const std::string &name, std::shared_ptr<Image> picture) {
  // 16 bytes per pixel is four float components; a null picture is let through and disconnects the
  // clip.
  if (picture && picture->bytesPerPixel() != 16) throw HostError("clip " + name + ": a source picture is float RGBA");
  auto it = clips_.find(name);
  // The same picture again (a still image on every frame) keeps its conversion.
  if (it != clips_.end() && it->second.floatSource && it->second.image == picture) return;
  setClipImage(name, std::move(picture));
  // Set after setClipImage, which cleared it.
  clips_[name].floatSource = true;
}

std::shared_ptr<Image> EffectInstance::floatPicture(const std::string &name) {
  auto it = clips_.find(name);
  if (it == clips_.end()) throw HostError("no clip named " + name);
  const ClipState &state = it->second;
  // Returns the stored picture when there is none, when it is already a float source, or when the
  // clip's format is float RGBA; otherwise it converts on every call, with no cache.
  if (!state.image || state.floatSource || isFloatRGBA(state.depth, state.components)) return state.image;
  return convertToFloatRGBA(*state.image, state.depth, state.components);
}

void EffectInstance::setClipFrame(const std::string &name, double time, std::shared_ptr<Image> image) {
  if (object_.findClip(name) == nullptr) throw HostError("no clip named " + name);
  std::lock_guard<std::mutex> lock(fetchedMutex_);
  ClipState &state = clips_[name];
  // Replacing a frame drops that time's cached conversion, so the next fetch converts the new one.
  state.frames[time] = std::move(image);
  state.convertedFrames.erase(time);
}

void EffectInstance::clearClipFrames(const std::string &name) {
  if (object_.findClip(name) == nullptr) throw HostError("no clip named " + name);
  std::lock_guard<std::mutex> lock(fetchedMutex_);
  clips_[name].frames.clear();
  clips_[name].convertedFrames.clear();
}

std::shared_ptr<Image> EffectInstance::pictureAt(const ClipState &state, double time) {
  // With no frames, the single picture serves every time; with frames, only an exact time match is
  // found and any other time gives null.
  if (state.frames.empty()) return state.image;
  auto frame = state.frames.find(time);
  return frame == state.frames.end() ? nullptr : frame->second;
}

void EffectInstance::setProject(OfxPointD size, OfxPointD offset) {
  props().setDoubles(kOfxImageEffectPropProjectSize, {size.x, size.y});
  props().setDoubles(kOfxImageEffectPropProjectOffset, {offset.x, offset.y});
  // The extent is offset plus size; for example size 1920x1080 at offset 0,0 gives an extent of
  // 1920,1080.
  props().setDoubles(kOfxImageEffectPropProjectExtent, {offset.x + size.x, offset.y + size.y});
  projectSet_ = true;
}

void EffectInstance::setPixelAspectRatio(double ratio) {
  pixelAspect_ = ratio;
  props().setDoubles(kOfxImageEffectPropProjectPixelAspectRatio, {ratio});
  for (const auto &clip : object_.clips()) clip->props().setDoubles(kOfxImagePropPixelAspectRatio, {ratio});
}

void EffectInstance::allocateOutput(const OfxRectI &bounds) {
  auto it = clips_.find(kOfxImageEffectOutputClipName);
  if (it == clips_.end()) throw HostError("the effect has no output clip");
  // Bytes per component times component count; an unknown format gives 0, which is raised to 1.
  const int bpp = std::max(1, bytesPerComponent(it->second.depth) * componentCount(it->second.components));
  const std::shared_ptr<Image> &current = it->second.image;
  // An output with the same pixel size and bounds is kept, along with its pixels.
  if (current && current->bytesPerPixel() == bpp && current->bounds().x1 == bounds.x1 &&
      current->bounds().y1 == bounds.y1 && current->bounds().x2 == bounds.x2 && current->bounds().y2 == bounds.y2) {
    return;
  }
  setClipImage(kOfxImageEffectOutputClipName, std::make_shared<Image>(bounds, bpp, outputRowPadding_));
}

void EffectInstance::disconnectClip(const std::string &name) { setClipImage(name, nullptr); }

void EffectInstance::setDeliveredBounds(const std::string &name, std::optional<OfxRectI> bounds) {
  if (object_.findClip(name) == nullptr) throw HostError("no clip named " + name);
  clips_[name].deliveredBounds = bounds;
}

std::shared_ptr<Image> EffectInstance::clipImage(const std::string &name) {
  auto it = clips_.find(name);
  if (it == clips_.end()) throw HostError("no clip named " + name);
  return it->second.image;
}

void EffectInstance::setClipFormat(const std::string &name, const std::string &depth, const std::string &components) {
  Clip *clip = object_.findClip(name);
  if (clip == nullptr) throw HostError("no clip named " + name);
  ClipState &state = clips_[name];
  // A format change drops the cached conversion, which was made for the old format.
  if (state.depth != depth || state.components != components) state.converted.reset();
  state.depth = depth;
  state.components = components;
  const int bytesPerPixel = bytesPerComponent(depth) * componentCount(components);
  // An output picture of a different pixel size is dropped; prepareOutput allocates a new one at
  // the next render.
  if (name == kOfxImageEffectOutputClipName && state.image && bytesPerPixel > 0 &&
      state.image->bytesPerPixel() != bytesPerPixel) {
    state.image.reset();
  }
  clip->props().setString(kOfxImageEffectPropPixelDepth, depth);
  clip->props().setString(kOfxImageEffectPropComponents, components);
  clip->props().setString(kOfxImageClipPropUnmappedPixelDepth, depth);
  clip->props().setString(kOfxImageClipPropUnmappedComponents, components);
}

int EffectInstance::outstandingImages() const {
  std::lock_guard<std::mutex> lock(fetchedMutex_);
  return static_cast<int>(fetched_.size());
}

OfxRectI EffectInstance::outputBounds() const {
  auto out = clips_.find(kOfxImageEffectOutputClipName);
  // The output picture's bounds, else those of the first connected clip in declaration order, else
  // an empty rectangle.
  if (out != clips_.end() && out->second.image) return out->second.image->bounds();
  for (const auto &clip : object_.clips()) {
    auto it = clips_.find(clip->name());
    if (it != clips_.end() && it->second.image) return it->second.image->bounds();
  }
  return OfxRectI{0, 0, 0, 0};
}

void EffectInstance::prepareOutput(const RenderOptions &options) {
  auto it = clips_.find(kOfxImageEffectOutputClipName);
  // Allocates only when the output clip exists and has no picture.
  if (it == clips_.end() || it->second.image) return;
  OfxRectI bounds = outputBounds();
  // Empty bounds fall back to the render window when one is given.
  if (bounds.x2 <= bounds.x1 && options.window) bounds = *options.window;
  const int bpp = std::max(1, bytesPerComponent(it->second.depth) * componentCount(it->second.components));
  setClipImage(kOfxImageEffectOutputClipName, std::make_shared<Image>(bounds, bpp, outputRowPadding_));
}

OfxStatus EffectInstance::fetchImage(Clip &clip, double time, const OfxRectD *, OfxPropertySetHandle *image) {
  std::lock_guard<std::mutex> lock(fetchedMutex_);
  auto it = clips_.find(clip.name());
  // The clip must have its single picture set, even when it also has frames.
  if (it == clips_.end() || !it->second.image) return kOfxStatFailed;  // unconnected clip
  ClipState &state = it->second;
  const std::shared_ptr<Image> atTime = pictureAt(state, time);
  if (!atTime) return kOfxStatFailed;  // no frame at that time
  // Pictures from files (the clip's source picture and the frames of a sequence) are float RGBA;
  // a clip in another format receives each converted once, on its first fetch.
  std::shared_ptr<Image> shown = atTime;
  const bool fromFrames = !state.frames.empty();
  // Only pictures from files are converted; pictures set with setClipImage are passed on as they
  // are.
  if ((state.floatSource || fromFrames) && !isFloatRGBA(state.depth, state.components)) {
    // Frames are cached per time; the single source picture uses one cache slot.
    std::shared_ptr<Image> &conversion = fromFrames ? state.convertedFrames[time] : state.converted;
    if (!conversion) {
      try {
        conversion = convertFromFloatRGBA(*atTime, state.depth, state.components);
      } catch (const HostError &) {
        // The conversion's HostError becomes kOfxStatErrUnsupported, with nothing recorded.
        return kOfxStatErrUnsupported;  // a format the host does not give
      }
    }
    shown = conversion;
  }
  Image &picture = *shown;

  FetchedImage fetched;
  fetched.clip = clip.name();
  void *data = picture.data();
  int rowBytes = picture.rowBytes();
  if (deviceImages_) {
    // The output gets an uninitialised device buffer for the plug-in to write; inputs are uploaded
    // with their pixels.
    fetched.device = clip.name() == kOfxImageEffectOutputClipName ? DeviceBuffer::allocateLike(picture)
                                                                  : DeviceBuffer::upload(picture);
    if (!fetched.device) return kOfxStatErrMemory;
    data = fetched.device->data();
    rowBytes = fetched.device->rowBytes();
  }
  // Delivered bounds, when set, replace the reported bounds and region of definition without
  // changing the data pointer or row bytes.
  const OfxRectI b = state.deliveredBounds.value_or(picture.bounds());
  auto props = std::make_unique<PropertySet>(false);
  auditAgainstStandard(*props, PropertyHolder::Image);
  props->defineString(kOfxPropType, 1, {kOfxTypeImage});
  props->defineString(kOfxImageEffectPropPixelDepth, 1, {state.depth});
  props->defineString(kOfxImageEffectPropComponents, 1, {state.components});
  props->defineString(kOfxImageEffectPropPreMultiplication, 1, {kOfxImagePreMultiplied});
  props->defineDouble(kOfxImageEffectPropRenderScale, 2, {renderScale_.x, renderScale_.y});
  props->defineDouble(kOfxImagePropPixelAspectRatio, 1, {pixelAspect_});
  props->definePointer(kOfxImagePropData, 1, {data});
  props->defineInt(kOfxImagePropBounds, 4, {b.x1, b.y1, b.x2, b.y2});
  props->defineInt(kOfxImagePropRegionOfDefinition, 4, {b.x1, b.y1, b.x2, b.y2});
  props->defineInt(kOfxImagePropRowBytes, 1, {rowBytes});
  props->defineString(kOfxImagePropField, 1, {field_});
  props->defineString(kOfxImagePropUniqueIdentifier, 1,
                      {clip.name() + "@" + std::to_string(time) + "#" + std::to_string(fetchedTotal_)});
  *image = props->handle();
  fetched.props = std::move(props);
  // Registered and tracked before returning, so releaseImage can find it by handle.
  registerFetchedImage(*image, this);
  fetched_[*image] = std::move(fetched);
  ++fetchedTotal_;
  return kOfxStatOK;
}

void EffectInstance::finishFetched(FetchedImage &fetched) {
  // The output written in device memory comes back into the host picture.
  if (fetched.device && fetched.clip == kOfxImageEffectOutputClipName) {
    auto it = clips_.find(fetched.clip);
    if (it != clips_.end() && it->second.image) fetched.device->download(*it->second.image);
  }
}

OfxStatus EffectInstance::releaseImage(OfxPropertySetHandle image) {
  std::lock_guard<std::mutex> lock(fetchedMutex_);
  auto it = fetched_.find(image);
  // An unknown or already released handle is refused.
  if (it == fetched_.end()) return kOfxStatErrBadHandle;
  // The copy back must happen before the erase, which destroys the device buffer.
  finishFetched(it->second);
  forgetFetchedImage(image);
  fetched_.erase(it);
  return kOfxStatOK;
}

OfxStatus EffectInstance::regionOfDefinition(Clip &clip, double time, OfxRectD *bounds) {
  auto it = clips_.find(clip.name());
  std::shared_ptr<Image> picture;
  if (it != clips_.end() && it->second.image) {
    std::lock_guard<std::mutex> lock(fetchedMutex_);
    picture = pictureAt(it->second, time);
  }
  // A connected clip with no frame at this time reports an empty rectangle with success.
  if (it != clips_.end() && it->second.image && !picture) {
    *bounds = OfxRectD{0.0, 0.0, 0.0, 0.0};  // no frame at that time
    return kOfxStatOK;
  }
  // An unconnected clip reports the output bounds.
  const OfxRectI b = picture ? picture->bounds() : outputBounds();
  *bounds =
      pixelsToCanonical(OfxRectD{double(b.x1), double(b.y1), double(b.x2), double(b.y2)}, renderScale_, pixelAspect_);
  return kOfxStatOK;
}

// ---- actions -------------------------------------------------------------------------

OfxStatus EffectInstance::render(const RenderOptions &options) {
  // An explicit deviceImages choice wins; otherwise device images are used when CUDA is enabled
  // and a device exists. Asking for them without a device fails before anything is sent.
  const bool wantDevice = options.deviceImages.value_or(options.cudaEnabled && DeviceBuffer::available());
  if (wantDevice && !DeviceBuffer::available()) return kOfxStatErrMissingHostFeature;
  // The output is prepared before deviceImages_ is set.
  prepareOutput(options);
  deviceImages_ = wantDevice;
  renderScale_ = options.renderScale;
  field_ = options.field;
  currentTime_ = options.time;
  timeline_.setTime(options.time);

  const OfxRectI out = outputBounds();
  // Without setProject, the project is taken from the output bounds at every render.
  if (!projectSet_) {
    const double w = out.x2 - out.x1, h = out.y2 - out.y1;
    props().setDoubles(kOfxImageEffectPropProjectSize, {w, h});
    props().setDoubles(kOfxImageEffectPropProjectExtent, {w, h});
    props().setDoubles(kOfxImageEffectPropProjectOffset, {double(out.x1), double(out.y1)});
  }
  const OfxRectI window = options.window.value_or(out);

  auto addGpuFlags = [&](PropertySet &args) {
    args.defineInt(kOfxImageEffectPropCudaEnabled, 1, {options.cudaEnabled ? 1 : 0});
    args.definePointer(kOfxImageEffectPropCudaStream, 1, {options.cudaStream});
    args.defineInt(kOfxImageEffectPropOpenCLEnabled, 1, {options.openCLEnabled ? 1 : 0});
    args.definePointer(kOfxImageEffectPropOpenCLCommandQueue, 1, {options.openCLCommandQueue});
    args.defineInt(kOfxImageEffectPropMetalEnabled, 1, {options.metalEnabled ? 1 : 0});
    args.definePointer(kOfxImageEffectPropMetalCommandQueue, 1, {options.metalCommandQueue});
    args.defineInt(kOfxImageEffectPropOpenGLEnabled, 1, {0});
  };

  PropertySet sequence(false);
  // The sequence covers this single frame, with a step of 1.
  sequence.defineDouble(kOfxImageEffectPropFrameRange, 2, {options.time, options.time});
  sequence.defineDouble(kOfxImageEffectPropFrameStep, 1, {1.0});
  sequence.defineInt(kOfxPropIsInteractive, 1, {options.interactive ? 1 : 0});
  sequence.defineDouble(kOfxImageEffectPropRenderScale, 2, {options.renderScale.x, options.renderScale.y});
  sequence.defineInt(kOfxImageEffectPropSequentialRenderStatus, 1, {options.sequentialRender ? 1 : 0});
  sequence.defineInt(kOfxImageEffectPropInteractiveRenderStatus, 1, {options.interactive ? 1 : 0});
  addGpuFlags(sequence);
  if (options.sequenceActions) {
    const OfxStatus status = plugin_.callAction(kOfxImageEffectActionBeginSequenceRender, handle(), &sequence, nullptr);
    // A failed begin ends the render there: no render and no end-sequence action.
    if (!succeeded(status)) return status;
  }

  PropertySet in(false);
  in.defineDouble(kOfxPropTime, 1, {options.time});
  in.defineString(kOfxImageEffectPropFieldToRender, 1, {options.field});
  in.defineInt(kOfxImageEffectPropRenderWindow, 4, {window.x1, window.y1, window.x2, window.y2});
  in.defineDouble(kOfxImageEffectPropRenderScale, 2, {options.renderScale.x, options.renderScale.y});
  in.defineInt(kOfxImageEffectPropSequentialRenderStatus, 1, {options.sequentialRender ? 1 : 0});
  in.defineInt(kOfxImageEffectPropInteractiveRenderStatus, 1, {options.interactive ? 1 : 0});
  in.defineInt(kOfxImageEffectPropRenderQualityDraft, 1, {options.draft ? 1 : 0});
  addGpuFlags(in);
  const OfxStatus status = plugin_.callAction(kOfxImageEffectActionRender, handle(), &in, nullptr);

  {
    // An output picture the plug-in did not release still carries its result back.
    std::lock_guard<std::mutex> lock(fetchedMutex_);
    // Every image still outstanding is finished, so the output comes back even if unreleased;
    // entries stay in fetched_ until the plug-in releases them.
    for (auto &entry : fetched_) finishFetched(entry.second);
  }
  // The end-sequence status is ignored; the render status is returned.
  if (options.sequenceActions) plugin_.callAction(kOfxImageEffectActionEndSequenceRender, handle(), &sequence, nullptr);
  lastRenderDevice_ = deviceImages_;
  // Cleared so that fetches outside a render get host memory; lastRenderDevice_ keeps what this
  // render used.
  deviceImages_ = false;
  return status;
}

IdentityResult EffectInstance::isIdentity(const RenderOptions &options) {
  timeline_.setTime(options.time);
  const OfxRectI window = options.window.value_or(outputBounds());
  PropertySet in(false);
  in.defineDouble(kOfxPropTime, 1, {options.time});
  in.defineString(kOfxImageEffectPropFieldToRender, 1, {options.field});
  in.defineInt(kOfxImageEffectPropRenderWindow, 4, {window.x1, window.y1, window.x2, window.y2});
  in.defineDouble(kOfxImageEffectPropRenderScale, 2, {options.renderScale.x, options.renderScale.y});
  PropertySet out(false);
  // The out arguments start as an empty clip name and the render time, for the plug-in to
  // overwrite.
  out.defineString(kOfxPropName, 1, {""});
  out.defineDouble(kOfxPropTime, 1, {options.time});
  IdentityResult result;
  result.status = plugin_.callAction(kOfxImageEffectActionIsIdentity, handle(), &in, &out);
  // Only kOfxStatOK means identity; kOfxStatReplyDefault or an error leaves identity, clip and
  // time unset by this method.
  if (result.status == kOfxStatOK) {
    result.identity = true;
    result.clip = out.getString(kOfxPropName);
    result.time = out.getDouble(kOfxPropTime);
  }
  return result;
}

OfxStatus EffectInstance::getRegionOfDefinition(double time, OfxRectD *rod) {
  // The out rectangle starts as the default region of definition, so a plug-in that does not set
  // it leaves that default in *rod.
  const OfxRectD b = defaultRegionOfDefinition(*this, time);
  PropertySet in(false);
  in.defineDouble(kOfxPropTime, 1, {time});
  in.defineDouble(kOfxImageEffectPropRenderScale, 2, {renderScale_.x, renderScale_.y});
  PropertySet out(false);
  out.defineDouble(kOfxImageEffectPropRegionOfDefinition, 4, {b.x1, b.y1, b.x2, b.y2});
  const OfxStatus status = plugin_.callAction(kOfxImageEffectActionGetRegionOfDefinition, handle(), &in, &out);
  // *rod is written whatever the plug-in returned.
  if (rod) {
    const std::vector<double> r = out.getDoubles(kOfxImageEffectPropRegionOfDefinition);
    *rod = OfxRectD{r[0], r[1], r[2], r[3]};
  }
  return status;
}

// ---- overlays ------------------------------------------------------------------------

std::unique_ptr<OverlayInteract> EffectInstance::createOverlay(OfxStatus *status) {
  auto answer = [&](OfxStatus s) {
    if (status) *status = s;
    return std::unique_ptr<OverlayInteract>();
  };
  // Overlays turned off in the host options give kOfxStatErrMissingHostFeature; a plug-in with no
  // overlay entry point gives kOfxStatReplyDefault.
  if (!plugin_.bundle().options().supportsOverlays) return answer(kOfxStatErrMissingHostFeature);
  auto *entry = reinterpret_cast<OfxPluginEntryPoint *>(props().getPointer(kOfxImageEffectPluginPropOverlayInteractV1));
  if (entry == nullptr) return answer(kOfxStatReplyDefault);
  OfxStatus described = kOfxStatOK;
  // The descriptor belongs to the plug-in handle and is described once per entry point.
  InteractObject *descriptor = plugin_.overlayDescriptor(entry, &described);
  if (descriptor == nullptr) return answer(described);
  auto overlay = std::make_unique<OverlayInteract>(*this, entry, *descriptor);
  const OfxStatus created = overlay->create();
  // A failed create returns null; the overlay is destroyed when this scope ends.
  if (created != kOfxStatOK) return answer(created);
  if (status) *status = kOfxStatOK;
  return overlay;
}

void EffectInstance::attachOverlay(OverlayInteract *overlay) { overlays_.push_back(overlay); }

void EffectInstance::detachOverlay(OverlayInteract *overlay) {
  // Removes every occurrence of the pointer; a pointer not in the list leaves it unchanged.
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), overlay), overlays_.end());
}

}  // namespace ofxhost
