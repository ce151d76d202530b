/*
 * Keeps one texture per input name in caches_, guarded by mutex_, and refreshes it from each
 * frame's pixels. refreshInput chooses Create, Rebuild or Update through decide, then
 * createTexture or updateTextureData does the work under the lock, each through a Locked variant
 * for callers that already hold it. Device pixels are first wrapped in place as a pitch2D texture
 * (zero copy); if that fails, or for host pixels, they are copied into a float4 array that backs
 * the texture. cleanupTextures, also run by the destructor, releases entries whose platform is
 * "cuda" and empties the map.
 */
#include "effect/InputTextures.h"

#include "plugin/Logger.h"

namespace {

const char* copyKindName(gpu::MemcpyKind kind) {
  return kind == gpu::MemcpyKind::DeviceToDevice ? "DeviceToDevice" : "HostToDevice";
}

// Pixels, a size and a row pitch that holds a row: anything else would make the copies read
// outside the image.
bool usableImage(const float* pixels, int width, int height, int rowBytes) {
  // The product is taken in long long so that width * 16 cannot overflow int; a width of
  // 200,000,000 would. Each row is 16 bytes per pixel.
  return pixels != nullptr && width > 0 && height > 0 &&
         static_cast<long long>(rowBytes) >= static_cast<long long>(width) * 16;
}

// Hands the error of a failed step to the caller (when it asked for it); always false.
bool fail(gpu::Error* failure, gpu::Error e) {
  if (failure != nullptr) *failure = e;
  return false;
}

}  // namespace

InputTextureCache::~InputTextureCache() { cleanupTextures(); }

// The result is Create when there is no entry, when device pixels meet an entry that copies into
// an array, or when the runtime differs. It is Rebuild when the pixel pointer or the size changed,
// and Update otherwise: the same pointer and size on the same runtime update in place.
InputTextureCache::Refresh InputTextureCache::decide(const TextureCache* entry, bool isDevice, const void* pixels,
                                                     int width, int height, const gpu::Runtime& runtime) {
  if (entry == nullptr || (isDevice && !entry->zeroCopy) || entry->runtime != &runtime) return Refresh::Create;
  if (pixels != entry->source || width != entry->width || height != entry->height) return Refresh::Rebuild;
  return Refresh::Update;
}

gpu::TextureObject InputTextureCache::refreshInput(gpu::Runtime& runtime, const std::string& name, const float* pixels,
                                                   int rowBytes, int width, int height, gpu::Error* failure) {
  Logger& log = Logger::getInstance();
  const bool isDevice = frame_textures::isDeviceMemory(runtime, pixels, false);

  Refresh action;
  {
    // The lock covers only the decision; createTexture and updateTextureData take mutex_
    // themselves, and std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = caches_.find(name);
    action = decide(found == caches_.end() ? nullptr : &found->second, isDevice, pixels, width, height, runtime);
  }

  bool ok = false;
  switch (action) {
    case Refresh::Create:
      ok = createTexture(runtime, name, width, height, pixels, rowBytes, failure);
      if (ok) {
        log.logMessage(LOG_DEBUG, "Created texture for: %s", name.c_str());
      } else {
        log.logMessage(LOG_ERROR, "Failed to create texture for: %s", name.c_str());
      }
      break;
    // Rebuild goes through createTexture just as Create does, so the old entry is dropped first;
    // only the log differs.
    case Refresh::Rebuild:
      ok = createTexture(runtime, name, width, height, pixels, rowBytes, failure);
      if (ok) log.logMessage(LOG_DEBUG, "Recreated texture for dimension change: %s", name.c_str());
      break;
    case Refresh::Update:
      ok = updateTextureData(name, pixels, rowBytes, failure);
      break;
  }
  // A failed step returns texture 0, with failure already filled in by the step.
  if (!ok) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = caches_.find(name);
  // The texture is read again under the lock from the entry the step just stored.
  return found == caches_.end() ? 0 : found->second.texture;
}

bool InputTextureCache::createTexture(gpu::Runtime& runtime, const std::string& name, int width, int height,
                                      const float* pixels, int rowBytes, gpu::Error* failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  return createTextureLocked(runtime, name, width, height, pixels, rowBytes, failure);
}

bool InputTextureCache::createTextureLocked(gpu::Runtime& runtime, const std::string& name, int width, int height,
                                            const float* pixels, int rowBytes, gpu::Error* failure) {
  Logger& log = Logger::getInstance();

  // The old entry goes first: a failed creation leaves the input without one, and the next
  // frame creates it again.
  const auto old = caches_.find(name);
  // Only entries whose platform is "cuda" go through releaseTexture before the erase; any other
  // entry is just removed from the map.
  if (old != caches_.end()) {
    if (old->second.platform == "cuda") frame_textures::releaseTexture(old->second);
    caches_.erase(old);
  }

  if (!usableImage(pixels, width, height, rowBytes)) {
    log.logMessage(LOG_ERROR, "Unusable image for texture %s (%p, %dx%d, pitch=%d)", name.c_str(),
                   static_cast<const void*>(pixels), width, height, rowBytes);
    return fail(failure, gpu::Error::InvalidValue);
  }

  const bool isDevice = frame_textures::isDeviceMemory(runtime, pixels, true);
  const gpu::TextureDesc textureDesc = frame_textures::standardTextureDesc();
  TextureCache entry;
  entry.source = pixels;
  entry.width = width;
  entry.height = height;
  entry.runtime = &runtime;

  // A zero-copy texture is made when the runtime accepts a pitch2D view over the device pixels
  // with the caller's row pitch.
  if (isDevice) {
    const gpu::ResourceDesc view =
        gpu::ResourceDesc::forPitch2D(const_cast<float*>(pixels), static_cast<size_t>(width),
                                      static_cast<size_t>(height), static_cast<size_t>(rowBytes));
    gpu::TextureObject texture = 0;
    const gpu::Error e = runtime.createTextureObject(&texture, view, textureDesc);
    if (e == gpu::Error::Success) {
      entry.texture = texture;
      entry.zeroCopy = true;
      log.logMessage(LOG_INFO, "✅ Created zero-copy pitch2D texture for '%s' (%dx%d, pitch=%d, no GPU copy!)",
                     name.c_str(), width, height, rowBytes);
      // The source pointer and the size are recorded so that decide can detect a changed pointer
      // or size on the next frame.
      caches_[name] = entry;
      return true;
    }
    log.logMessage(LOG_DEBUG, "Zero-copy pitch2D failed (%s), falling back to cudaArray copy",
                   runtime.getErrorString(e));
    (void)runtime.getLastError();
  }

  const gpu::MemcpyKind kind = isDevice ? gpu::MemcpyKind::DeviceToDevice : gpu::MemcpyKind::HostToDevice;
  gpu::Array array = nullptr;
  // The array has one float4 texel per pixel, width by height; it is copied into below.
  gpu::Error e =
      runtime.mallocArray(&array, gpu::float4ChannelDesc(), static_cast<size_t>(width), static_cast<size_t>(height), 0);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "cudaMallocArray failed: %s", runtime.getErrorString(e));
    return fail(failure, e);
  }
  e = runtime.memcpy2DToArray(array, 0, 0, pixels, static_cast<size_t>(rowBytes), static_cast<size_t>(width) * 16,
                              static_cast<size_t>(height), kind);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "cudaMemcpy2DToArray failed (%s): %s", copyKindName(kind), runtime.getErrorString(e));
    (void)runtime.freeArray(array);
    return fail(failure, e);
  }
  gpu::TextureObject texture = 0;
  e = runtime.createTextureObject(&texture, gpu::ResourceDesc::forArray(array), textureDesc);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "cudaCreateTextureObject failed: %s", runtime.getErrorString(e));
    (void)runtime.freeArray(array);
    return fail(failure, e);
  }
  // The entry now holds both the array and the texture object backed by it, and cleanup releases
  // them together.
  entry.array = array;
  entry.texture = texture;
  entry.zeroCopy = false;
  caches_[name] = entry;
  return true;
}

bool InputTextureCache::updateTextureData(const std::string& name, const float* pixels, int rowBytes,
                                          gpu::Error* failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  return updateTextureLocked(name, pixels, rowBytes, failure);
}

// The size comes from the entry, not the caller; refreshInput reaches this only through Update,
// which decide picks only when the size is unchanged.
bool InputTextureCache::updateTextureLocked(const std::string& name, const float* pixels, int rowBytes,
                                            gpu::Error* failure) {
  Logger& log = Logger::getInstance();
  const auto found = caches_.find(name);
  if (found == caches_.end()) {
    log.logMessage(LOG_ERROR, "No cached texture found for %s", name.c_str());
    return fail(failure, gpu::Error::InvalidValue);
  }
  TextureCache& entry = found->second;
  // A "metal" entry cannot be updated here and fails without a log.
  if (entry.platform == "metal") return fail(failure, gpu::Error::InvalidValue);
  if (entry.platform != "cuda") {
    log.logMessage(LOG_ERROR, "Platform %s not implemented yet", entry.platform.c_str());
    return fail(failure, gpu::Error::InvalidValue);
  }
  if (entry.runtime == nullptr || !usableImage(pixels, entry.width, entry.height, rowBytes)) {
    log.logMessage(LOG_ERROR, "Unusable image for texture %s (%p, %dx%d, pitch=%d)", name.c_str(),
                   static_cast<const void*>(pixels), entry.width, entry.height, rowBytes);
    return fail(failure, gpu::Error::InvalidValue);
  }
  gpu::Runtime& runtime = *entry.runtime;

  // The zero-copy texture object is created anew on every update, over the pixels passed in with
  // their row pitch.
  if (entry.zeroCopy) {
    if (entry.texture != 0) (void)runtime.destroyTextureObject(entry.texture);
    // The destroyed object is never named again, whatever happens below.
    entry.texture = 0;
    const gpu::ResourceDesc view =
        gpu::ResourceDesc::forPitch2D(const_cast<float*>(pixels), static_cast<size_t>(entry.width),
                                      static_cast<size_t>(entry.height), static_cast<size_t>(rowBytes));
    gpu::TextureObject texture = 0;
    const gpu::Error e = runtime.createTextureObject(&texture, view, frame_textures::standardTextureDesc());
    if (e != gpu::Error::Success) {
      log.logMessage(LOG_ERROR, "cudaCreateTextureObject (pitch2D update) failed: %s", runtime.getErrorString(e));
      // The entry stays with texture 0, so refreshInput returns 0 for this frame.
      return fail(failure, e);
    }
    entry.texture = texture;
    return true;
  }

  // An array-backed entry keeps its texture object; only the array's texels are overwritten with
  // the new pixels.
  const bool isDevice = frame_textures::isDeviceMemory(runtime, pixels, false);
  const gpu::MemcpyKind kind = isDevice ? gpu::MemcpyKind::DeviceToDevice : gpu::MemcpyKind::HostToDevice;
  const gpu::Error e =
      runtime.memcpy2DToArray(entry.array, 0, 0, pixels, static_cast<size_t>(rowBytes),
                              static_cast<size_t>(entry.width) * 16, static_cast<size_t>(entry.height), kind);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "cudaMemcpy2DToArray failed (%s): %s", copyKindName(kind), runtime.getErrorString(e));
    return fail(failure, e);
  }
  return true;
}

void InputTextureCache::cleanupTextures() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& item : caches_) {
    // As in createTextureLocked, only entries whose platform is "cuda" are released; every entry
    // is dropped by the clear.
    if (item.second.platform == "cuda") frame_textures::releaseTexture(item.second);
  }
  caches_.clear();
}

// The value is copied from the entry under the lock; its texture and array handles stay owned by
// the cache.
std::optional<TextureCache> InputTextureCache::entry(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = caches_.find(name);
  if (found == caches_.end()) return std::nullopt;
  return found->second;
}

size_t InputTextureCache::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return caches_.size();
}
