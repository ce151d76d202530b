// The image effect suite: effect and clip properties, clip definition, image
// fetch and release (served by the instance), and image memory.
#include <cstdlib>
#include <map>
#include <mutex>

#include "host/ImageEffect.h"

namespace ofxhost {

namespace {

std::mutex &fetchedMutex() {
  // Allocated and never deleted, so the mutex outlives static destruction and calls made late in
  // shutdown still find it.
  static std::mutex *m = new std::mutex;
  return *m;
}

std::map<OfxPropertySetHandle, ClipImageProvider *> &fetchedImages() {
  // Maps each fetched image's property set to the provider that served it, so clipReleaseImage
  // reaches the same provider. It is kept alive the same way as the mutex and guarded by
  // fetchedMutex.
  static auto *images = new std::map<OfxPropertySetHandle, ClipImageProvider *>;
  return *images;
}

// A block of image memory with a lock count; the plug-in reaches the bytes only while it is locked.
class ImageMemory {
 public:
  static constexpr HandleKind kHandleKind = HandleKind::ImageMemory;
  // At least one byte is allocated, so a request for 0 bytes still gets a block that is not null.
  // A null data pointer means malloc failed, which imageMemoryAlloc checks.
  explicit ImageMemory(size_t bytes) : registration_(this, kHandleKind), data_(std::malloc(bytes ? bytes : 1)) {}
  ~ImageMemory() { std::free(data_); }
  ImageMemory(const ImageMemory &) = delete;
  ImageMemory &operator=(const ImageMemory &) = delete;
  void *data() const { return data_; }
  // The lock count never goes below zero. Freeing does not look at it.
  int locks = 0;

 private:
  HandleRegistration registration_;
  void *data_;
};

std::mutex &memoryMutex() {
  static std::mutex *m = new std::mutex;
  return *m;
}
// Blocks allocated and not yet freed, changed and read only under memoryMutex;
// outstandingImageMemory reports it.
int g_imageMemoryCount = 0;

// Like the other entry points, the handle is checked first (kOfxStatErrBadHandle) and the output
// pointer second (kOfxStatErrValue).
OfxStatus getPropertySet(OfxImageEffectHandle handle, OfxPropertySetHandle *props) {
  ImageEffectObject *effect = fromHandle<ImageEffectObject>(handle);
  if (effect == nullptr) return kOfxStatErrBadHandle;
  if (props == nullptr) return kOfxStatErrValue;
  *props = effect->props().handle();
  return kOfxStatOK;
}

OfxStatus getParamSet(OfxImageEffectHandle handle, OfxParamSetHandle *params) {
  ImageEffectObject *effect = fromHandle<ImageEffectObject>(handle);
  if (effect == nullptr) return kOfxStatErrBadHandle;
  if (params == nullptr) return kOfxStatErrValue;
  *params = effect->params().handle();
  return kOfxStatOK;
}

OfxStatus clipDefine(OfxImageEffectHandle handle, const char *name, OfxPropertySetHandle *props) {
  ImageEffectObject *effect = fromHandle<ImageEffectObject>(handle);
  // Only a descriptor may define clips; an instance handle gets kOfxStatErrBadHandle.
  if (effect == nullptr || effect->role() != ImageEffectObject::Role::Descriptor) return kOfxStatErrBadHandle;
  if (name == nullptr) return kOfxStatErrValue;
  Clip *clip = effect->defineClip(name);
  if (clip == nullptr) return kOfxStatErrExists;
  if (props) *props = clip->props().handle();
  return kOfxStatOK;
}

OfxStatus clipGetHandle(OfxImageEffectHandle handle, const char *name, OfxImageClipHandle *clip,
                        OfxPropertySetHandle *props) {
  ImageEffectObject *effect = fromHandle<ImageEffectObject>(handle);
  if (effect == nullptr) return kOfxStatErrBadHandle;
  if (name == nullptr) return kOfxStatErrValue;
  // A name the effect does not have gives kOfxStatErrUnknown. Either output pointer may be null.
  Clip *c = effect->findClip(name);
  if (c == nullptr) return kOfxStatErrUnknown;
  if (clip) *clip = c->handle();
  if (props) *props = c->props().handle();
  return kOfxStatOK;
}

OfxStatus clipGetPropertySet(OfxImageClipHandle handle, OfxPropertySetHandle *props) {
  Clip *clip = fromHandle<Clip>(handle);
  if (clip == nullptr) return kOfxStatErrBadHandle;
  if (props == nullptr) return kOfxStatErrValue;
  *props = clip->props().handle();
  return kOfxStatOK;
}

OfxStatus clipGetImage(OfxImageClipHandle handle, OfxTime time, const OfxRectD *region, OfxPropertySetHandle *image) {
  Clip *clip = fromHandle<Clip>(handle);
  if (clip == nullptr) return kOfxStatErrBadHandle;
  if (image == nullptr) return kOfxStatErrValue;
  // Fetching is served by the provider of the clip's owning effect. Without one, the clip counts
  // as a bad handle.
  ClipImageProvider *provider = clip->owner().imageProvider();
  if (provider == nullptr) return kOfxStatErrBadHandle;
  return provider->fetchImage(*clip, time, region, image);
}

OfxStatus clipReleaseImage(OfxPropertySetHandle image) {
  ClipImageProvider *provider = nullptr;
  {
    // Only the lookup holds the lock. The provider runs after it is dropped, so it may call
    // forgetFetchedImage, which takes the same mutex.
    std::lock_guard<std::mutex> lock(fetchedMutex());
    auto it = fetchedImages().find(image);
    // An image never fetched, or already forgotten, is a bad handle.
    if (it == fetchedImages().end()) return kOfxStatErrBadHandle;
    provider = it->second;
  }
  return provider->releaseImage(image);
}

OfxStatus clipGetRegionOfDefinition(OfxImageClipHandle handle, OfxTime time, OfxRectD *bounds) {
  Clip *clip = fromHandle<Clip>(handle);
  if (clip == nullptr) return kOfxStatErrBadHandle;
  if (bounds == nullptr) return kOfxStatErrValue;
  ClipImageProvider *provider = clip->owner().imageProvider();
  if (provider == nullptr) return kOfxStatErrBadHandle;
  return provider->regionOfDefinition(*clip, time, bounds);
}

int abortRender(OfxImageEffectHandle handle) {
  ImageEffectObject *effect = fromHandle<ImageEffectObject>(handle);
  // Returns an int flag, not a status: a bad handle or an effect without a provider reads as "not
  // aborted".
  if (effect == nullptr || effect->imageProvider() == nullptr) return 0;
  return effect->imageProvider()->abortRequested() ? 1 : 0;
}

OfxStatus imageMemoryAlloc(OfxImageEffectHandle, size_t bytes, OfxImageMemoryHandle *memory) {
  if (memory == nullptr) return kOfxStatErrValue;
  // The block is allocated outside the lock. Only the counter update needs memoryMutex.
  auto *block = new ImageMemory(bytes);
  if (block->data() == nullptr) {
    delete block;
    return kOfxStatErrMemory;
  }
  std::lock_guard<std::mutex> lock(memoryMutex());
  ++g_imageMemoryCount;
  *memory = reinterpret_cast<OfxImageMemoryHandle>(block);
  return kOfxStatOK;
}

OfxStatus imageMemoryFree(OfxImageMemoryHandle handle) {
  std::lock_guard<std::mutex> lock(memoryMutex());
  // Lookup and delete happen under one lock, so a concurrent lock or unlock cannot reach a block
  // being freed. A block is freed whatever its lock count.
  ImageMemory *block = fromHandle<ImageMemory>(handle);
  if (block == nullptr) return kOfxStatErrBadHandle;
  delete block;
  --g_imageMemoryCount;
  return kOfxStatOK;
}

OfxStatus imageMemoryLock(OfxImageMemoryHandle handle, void **data) {
  std::lock_guard<std::mutex> lock(memoryMutex());
  ImageMemory *block = fromHandle<ImageMemory>(handle);
  if (block == nullptr) return kOfxStatErrBadHandle;
  if (data == nullptr) return kOfxStatErrValue;
  // Each lock returns the same address and adds one to the count.
  ++block->locks;
  *data = block->data();
  return kOfxStatOK;
}

OfxStatus imageMemoryUnlock(OfxImageMemoryHandle handle) {
  std::lock_guard<std::mutex> lock(memoryMutex());
  ImageMemory *block = fromHandle<ImageMemory>(handle);
  if (block == nullptr) return kOfxStatErrBadHandle;
  // Unlocking a block that is not locked is accepted and changes nothing.
  if (block->locks > 0) --block->locks;
  return kOfxStatOK;
}

// Entries are positional and must follow the field order of OfxImageEffectSuiteV1.
const OfxImageEffectSuiteV1 kImageEffectSuite = {
    getPropertySet,     getParamSet,      clipDefine,       clipGetHandle,
    clipGetPropertySet, clipGetImage,     clipReleaseImage, clipGetRegionOfDefinition,
    abortRender,        imageMemoryAlloc, imageMemoryFree,  imageMemoryLock,
    imageMemoryUnlock};

}  // namespace

void registerFetchedImage(OfxPropertySetHandle image, ClipImageProvider *provider) {
  std::lock_guard<std::mutex> lock(fetchedMutex());
  // Registering a handle again replaces the provider it maps to.
  fetchedImages()[image] = provider;
}

void forgetFetchedImage(OfxPropertySetHandle image) {
  std::lock_guard<std::mutex> lock(fetchedMutex());
  fetchedImages().erase(image);
}

int outstandingImageMemory() {
  std::lock_guard<std::mutex> lock(memoryMutex());
  return g_imageMemoryCount;
}

// The suite is a static constant, so the pointer stays valid for the whole program.
const OfxImageEffectSuiteV1 *imageEffectSuite() { return &kImageEffectSuite; }

}  // namespace ofxhost
