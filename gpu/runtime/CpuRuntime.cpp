#include "gpu/runtime/CpuRuntime.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "plugin/Logger.h"

namespace gpu {

namespace {

std::atomic<unsigned long long> nextRuntimeId{1};

// CUDA keeps the last error per host thread; so does the CPU backend, per runtime.
thread_local std::unordered_map<unsigned long long, Error> lastErrors;

constexpr size_t kBlockAlignment = 512;  // CUDA's texture alignment: pitch2D views always fit
// Freed blocks of at least kSpareMinBytes are kept (up to kSpareMaxBytes in all) and handed
// out again for the same size: frame-sized temporaries, created and released on every frame,
// then cost no allocation. A kept block's pages go back to the system (it holds no memory
// until it is used again, and then comes back mostly in 2 MB pages). Only blocks of exactly the
// requested size are reused; when the limit is reached the smallest kept blocks go first.
constexpr size_t kSpareMinBytes = size_t(1) << 20;
constexpr size_t kSpareMaxBytes = size_t(768) << 20;
constexpr size_t kMaxArrayWidth = 131072, kMaxArrayHeight = 65536;
// Copies larger than this run over the thread pool, a band of rows per item.
constexpr size_t kParallelCopyBytes = size_t(4) << 20;

// New blocks of at least this size are checked against the memory the system has available.
constexpr size_t kCheckedBlockBytes = size_t(16) << 20;
// Blocks of at least this size are mapped from the system for themselves (page-aligned, so on
// the block alignment) and unmapped when released. Fresh mapped pages read zero: an array that
// must start at zero needs no clearing pass, which would fault in and write every page of the
// block before its first kernel writes it again.
constexpr size_t kMappedBlockBytes = kSpareMinBytes;

size_t roundUp(size_t v, size_t to) { return (v + to - 1) / to * to; }

// A block of `bytes` (a multiple of kBlockAlignment) aligned on kBlockAlignment, all zero when
// `zero` is set; null when the system refuses it.
void* allocateBlock(size_t bytes, bool zero) {
  if (bytes >= kMappedBlockBytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
  }
  void* block = std::aligned_alloc(kBlockAlignment, bytes);
  if (block != nullptr && zero) std::memset(block, 0, bytes);
  return block;
}

// Releases a block of allocateBlock, given the size it was allocated with.
void releaseBlock(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (bytes >= kMappedBlockBytes) {
    (void)munmap(block, bytes);
  } else {
    std::free(block);
  }
}

// Gives `advice` for the pages wholly inside [data, data + bytes): the bytes around a block may
// belong to the allocator.
void adviseWholePages(void* data, size_t bytes, int advice) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}

// Gives the pages of contents no longer needed back to the system for a frame-by-frame
// renderer. They are only marked free (MADV_FREE): the system takes them back when it runs
// short of memory, and until then the next frame writes into them without a page fault or the
// zeroing of a fresh page. Pages marked free still count as resident until the system takes
// them, so the process's peak resident memory is that of every buffer a frame writes (an
// Edge Bleed frame writes three frame-sized buffers of float4 on the CPU, four with Smooth or
// Erode).
void releaseContents(void* data, size_t bytes) { adviseWholePages(data, bytes, MADV_FREE); }

// MemAvailable plus SwapFree of /proc/meminfo; unlimited when it cannot be read.
size_t systemAvailableBytes() {
  std::FILE* info = std::fopen("/proc/meminfo", "r");
  if (info == nullptr) return SIZE_MAX;
  unsigned long long available = 0, swapFree = 0, value = 0;
  bool found = false;
  char line[256];
  while (std::fgets(line, sizeof line, info) != nullptr) {
    if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) {
      available = value;
      found = true;
    } else if (std::sscanf(line, "SwapFree: %llu kB", &value) == 1) {
      swapFree = value;
    }
  }
  std::fclose(info);
  if (!found) return SIZE_MAX;
  const unsigned long long bytes = (available + swapFree) * 1024ull;
  return bytes > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(bytes);
}

bool validKind(MemcpyKind kind) {
  const int k = static_cast<int>(kind);
  return k >= 0 && k <= 4;
}

bool validAddressMode(AddressMode m) {
  const int v = static_cast<int>(m);
  return v >= 0 && v <= 3;
}

struct RowCopy {
  unsigned char* dst;
  size_t dstPitch;
  const unsigned char* src;
  size_t srcPitch;
  size_t widthBytes;
  size_t height;
  size_t rowsPerItem;
};

void copyRowBand(void* context, int item) {
  const auto* c = static_cast<const RowCopy*>(context);
  const size_t first = static_cast<size_t>(item) * c->rowsPerItem;
  const size_t last = first + c->rowsPerItem < c->height ? first + c->rowsPerItem : c->height;
  for (size_t y = first; y < last; ++y) std::memcpy(c->dst + y * c->dstPitch, c->src + y * c->srcPitch, c->widthBytes);
}

// Pitched row copy; only widthBytes of every destination row are written.
void copyRows(void* dst, size_t dstPitch, const void* src, size_t srcPitch, size_t widthBytes, size_t height) {
  if (widthBytes == 0 || height == 0) return;
  RowCopy c{static_cast<unsigned char*>(dst),
            dstPitch,
            static_cast<const unsigned char*>(src),
            srcPitch,
            widthBytes,
            height,
            height};
  if (widthBytes * height < kParallelCopyBytes) {
    copyRowBand(&c, 0);
    return;
  }
  c.rowsPerItem = height / 32 + 1;
  const int items = static_cast<int>((height + c.rowsPerItem - 1) / c.rowsPerItem);
  CpuThreadPool::instance().run(items, copyRowBand, &c);
}

}  // namespace

struct CpuRuntime::CpuArray {
  unsigned char* data = nullptr;
  size_t pitch = 0;  // width * 16
  size_t width = 0, height = 0;
  unsigned int flags = 0;
};

CpuRuntime::CpuRuntime() : id_(nextRuntimeId.fetch_add(1)) {}

CpuRuntime::~CpuRuntime() {
  for (auto* t : textures_) delete t;
  for (auto* s : surfaces_) delete s;
  for (auto* a : arrays_) {
    releaseBlock(a->data, roundUp(a->pitch * a->height, kBlockAlignment));
    delete a;
  }
  for (auto& [address, size] : linear_) releaseBlock(reinterpret_cast<void*>(address), roundUp(size, kBlockAlignment));
  for (auto& [size, block] : spare_) releaseBlock(block, size);
  lastErrors.erase(id_);
}

Error CpuRuntime::fail(Error e) {
  lastErrors[id_] = e;
  return e;
}

void CpuRuntime::setLastError(Error error) {
  if (error == Error::Success) return;
  if (isStickyError(error)) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sticky_ == Error::Success) sticky_ = error;
  }
  fail(error);
}

Error CpuRuntime::checkCall(FaultSite site) {
  Error e = Error::Success;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sticky_ != Error::Success) {
      e = sticky_;
    } else {
      Fault& f = faults_[static_cast<size_t>(site)];
      if (f.remaining > 0 && --f.remaining == 0) {
        e = f.error;
        if (isStickyError(e)) sticky_ = e;
      }
    }
  }
  return e == Error::Success ? e : fail(e);
}

void CpuRuntime::injectFault(FaultSite site, int n, Error error) {
  std::lock_guard<std::mutex> lock(mutex_);
  Fault& f = faults_[static_cast<size_t>(site)];
  f.remaining = n > 0 ? n : 0;
  f.error = error;
}

void CpuRuntime::clearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.fill(Fault{});
}

void CpuRuntime::clearStickyError() {
  std::lock_guard<std::mutex> lock(mutex_);
  sticky_ = Error::Success;
  pending_ = Error::Success;
  lastErrors.erase(id_);
}

CpuRuntime::ObjectCounts CpuRuntime::liveObjects() const {
  std::lock_guard<std::mutex> lock(mutex_);
  ObjectCounts c;
  c.linear = static_cast<int>(linear_.size());
  c.arrays = static_cast<int>(arrays_.size());
  c.textures = static_cast<int>(textures_.size());
  c.surfaces = static_cast<int>(surfaces_.size());
  return c;
}

CpuRuntime::ObjectCounts CpuRuntime::createdObjects() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return created_;
}

bool CpuRuntime::ownsDevicePointer(const void* ptr) const {
  const auto address = reinterpret_cast<std::uintptr_t>(ptr);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = linear_.upper_bound(address);
  if (it == linear_.begin()) return false;
  --it;
  return address < it->first + it->second;
}

CpuRuntime::CpuArray* CpuRuntime::findArray(Array a) const {
  auto* candidate = reinterpret_cast<CpuArray*>(a);
  return arrays_.count(candidate) != 0 ? candidate : nullptr;
}

void CpuRuntime::dropSpareBlock() {
  auto victim = spare_.begin();  // the smallest first; frame-sized blocks are the useful ones
  spareBytes_ -= victim->first;
  heldBytes_ -= victim->first;
  releaseBlock(victim->second, victim->first);
  spare_.erase(victim);
}

bool CpuRuntime::makeRoom(size_t bytes) {
  // Called with mutex_ held.
  if (memoryLimit_ != 0) {
    while (heldBytes_ + bytes > memoryLimit_ && !spare_.empty()) dropSpareBlock();
    if (heldBytes_ + bytes > memoryLimit_) {
      Logger::getInstance().logMessage(
          LOG_ERROR, "CPU backend: %.1f MB more does not fit in its memory limit (%.1f MB held of %.1f MB)",
          static_cast<double>(bytes) / 1048576.0, static_cast<double>(heldBytes_) / 1048576.0,
          static_cast<double>(memoryLimit_) / 1048576.0);
      return false;
    }
  }
  // Linux hands out more memory than it has and kills the process that touches too much of
  // it: a frame-sized block the system cannot back is refused here instead.
  if (bytes >= kCheckedBlockBytes) {
    size_t available = systemAvailableBytes();
    while (bytes > available && !spare_.empty()) {
      available += spare_.begin()->first;
      dropSpareBlock();
    }
    if (bytes > available) {
      Logger::getInstance().logMessage(LOG_ERROR,
                                       "CPU backend: %.1f MB more is beyond the memory the system has available "
                                       "(%.1f MB)",
                                       static_cast<double>(bytes) / 1048576.0,
                                       static_cast<double>(available) / 1048576.0);
      return false;
    }
  }
  return true;
}

void* CpuRuntime::takeBlock(size_t bytes, bool zeroFresh) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (bytes >= kSpareMinBytes) {
      auto it = spare_.find(bytes);
      if (it != spare_.end()) {
        void* block = it->second;
        spare_.erase(it);
        spareBytes_ -= bytes;
        return block;
      }
    }
    if (!makeRoom(bytes)) return nullptr;
    heldBytes_ += bytes;  // reserved before the allocation, so two threads cannot both fit
  }
  void* block = allocateBlock(bytes, zeroFresh);
  if (block == nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    heldBytes_ -= bytes;
    return nullptr;
  }
  // Frame-sized blocks in 2 MB pages where the system offers them: 512 times fewer page faults
  // when the block is first written (and again after discardArrayContents).
  if (bytes >= kCheckedBlockBytes) adviseWholePages(block, bytes, MADV_HUGEPAGE);
  return block;
}

void CpuRuntime::keepBlock(void* block, size_t bytes) {
  // Called with mutex_ held.
  if (bytes < kSpareMinBytes || bytes > kSpareMaxBytes) {
    heldBytes_ -= bytes;
    releaseBlock(block, bytes);
    return;
  }
  while (spareBytes_ + bytes > kSpareMaxBytes && !spare_.empty()) dropSpareBlock();
  // A kept block holds no memory until it is used again: the frame's peak counts only what is
  // in use (its pages come back, mostly as 2 MB pages, when the block is written).
  adviseWholePages(block, bytes, MADV_DONTNEED);
  spare_.emplace(bytes, block);
  spareBytes_ += bytes;
}

void CpuRuntime::setMemoryLimit(size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  memoryLimit_ = bytes;
}

size_t CpuRuntime::heldBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return heldBytes_;
}

// --- linear memory ---

Error CpuRuntime::malloc(void** devPtr, size_t bytes) {
  if (devPtr == nullptr) return fail(Error::InvalidValue);
  if (Error e = checkCall(FaultSite::Allocation); e != Error::Success) return e;
  if (bytes == 0) {
    *devPtr = nullptr;
    return Error::Success;
  }
  if (bytes > (size_t(1) << 46)) return fail(Error::MemoryAllocation);
  void* p = takeBlock(roundUp(bytes, kBlockAlignment), false);
  if (p == nullptr) return fail(Error::MemoryAllocation);
  std::lock_guard<std::mutex> lock(mutex_);
  linear_[reinterpret_cast<std::uintptr_t>(p)] = bytes;
  ++created_.linear;
  *devPtr = p;
  return Error::Success;
}

Error CpuRuntime::free(void* devPtr) {
  Error sticky;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sticky = sticky_;
    if (devPtr != nullptr) {
      auto it = linear_.find(reinterpret_cast<std::uintptr_t>(devPtr));
      if (it == linear_.end())
        sticky = sticky != Error::Success ? sticky : Error::InvalidValue;
      else {
        const size_t size = roundUp(it->second, kBlockAlignment);
        linear_.erase(it);
        keepBlock(devPtr, size);
      }
    }
  }
  return sticky == Error::Success ? sticky : fail(sticky);
}

// --- arrays ---

Error CpuRuntime::mallocArray(Array* array, const ChannelFormatDesc& desc, size_t width, size_t height,
                              unsigned int flags) {
  if (array == nullptr) return fail(Error::InvalidValue);
  if (Error e = checkCall(FaultSite::Allocation); e != Error::Success) return e;
  if (!isFloat4Desc(desc)) return fail(Error::InvalidChannelDescriptor);
  if (height == 0) height = 1;  // a 1D array
  if (width == 0 || width > kMaxArrayWidth || height > kMaxArrayHeight) return fail(Error::InvalidValue);
  if ((flags & ~kArraySurfaceLoadStore) != 0) return fail(Error::InvalidValue);
  auto* a = new CpuArray;
  a->pitch = width * 16;
  a->width = width;
  a->height = height;
  a->flags = flags;
  // CUDA arrays start with undefined contents; fresh host memory reads zero, a reused block
  // keeps what it held.
  a->data = static_cast<unsigned char*>(takeBlock(roundUp(a->pitch * height, kBlockAlignment), true));
  if (a->data == nullptr) {
    delete a;
    return fail(Error::MemoryAllocation);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  arrays_.insert(a);
  ++created_.arrays;
  *array = reinterpret_cast<Array>(a);
  return Error::Success;
}

Error CpuRuntime::freeArray(Array array) {
  Error sticky;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sticky = sticky_;
    if (array != nullptr) {
      CpuArray* a = findArray(array);
      if (a == nullptr)
        sticky = sticky != Error::Success ? sticky : Error::InvalidResourceHandle;
      else {
        arrays_.erase(a);
        keepBlock(a->data, roundUp(a->pitch * a->height, kBlockAlignment));
        delete a;
      }
    }
  }
  return sticky == Error::Success ? sticky : fail(sticky);
}

// --- texture and surface objects ---

Error CpuRuntime::createTextureObject(TextureObject* texture, const ResourceDesc& resource, const TextureDesc& desc) {
  if (texture == nullptr) return fail(Error::InvalidValue);
  if (Error e = checkCall(FaultSite::ObjectCreation); e != Error::Success) return e;
  if (!validAddressMode(desc.addressMode[0]) || !validAddressMode(desc.addressMode[1]))
    return fail(Error::InvalidValue);
  if (desc.filterMode != FilterMode::Point && desc.filterMode != FilterMode::Linear)
    return fail(Error::InvalidFilterSetting);
  // Float texels can only be read as stored.
  if (desc.readMode != ReadMode::ElementType) return fail(Error::InvalidNormSetting);

  auto t = std::make_unique<cpu::TextureObject>();
  std::lock_guard<std::mutex> lock(mutex_);
  if (resource.type == ResourceType::Array) {
    if (resource.array == nullptr) return fail(Error::InvalidValue);
    CpuArray* a = findArray(resource.array);
    if (a == nullptr) return fail(Error::InvalidResourceHandle);
    t->base = a->data;
    t->pitch = a->pitch;
    t->width = static_cast<int>(a->width);
    t->height = static_cast<int>(a->height);
  } else if (resource.type == ResourceType::Pitch2D) {
    if (!isFloat4Desc(resource.desc)) return fail(Error::InvalidChannelDescriptor);
    if (resource.devPtr == nullptr || resource.width == 0 || resource.height == 0 || resource.width > kMaxArrayWidth ||
        resource.height > kMaxArrayHeight || resource.pitchInBytes < resource.width * 16 ||
        resource.pitchInBytes % 16 != 0 || reinterpret_cast<std::uintptr_t>(resource.devPtr) % 16 != 0)
      return fail(Error::InvalidValue);
    t->base = static_cast<const unsigned char*>(resource.devPtr);
    t->pitch = resource.pitchInBytes;
    t->width = static_cast<int>(resource.width);
    t->height = static_cast<int>(resource.height);
  } else {
    return fail(Error::InvalidValue);
  }
  t->filter = desc.filterMode;
  t->addressX = desc.addressMode[0];
  t->addressY = desc.addressMode[1];
  if (desc.normalizedCoords) {
    t->coordScaleX = static_cast<float>(t->width);
    t->coordScaleY = static_cast<float>(t->height);
  } else {
    // CUDA supports wrap and mirror with normalised coordinates only; others clamp.
    if (t->addressX == AddressMode::Wrap || t->addressX == AddressMode::Mirror) t->addressX = AddressMode::Clamp;
    if (t->addressY == AddressMode::Wrap || t->addressY == AddressMode::Mirror) t->addressY = AddressMode::Clamp;
    t->coordScaleX = t->coordScaleY = 1.0f;
  }
  t->fixedScaleX = fixedPointScale(t->coordScaleX);
  t->fixedScaleY = fixedPointScale(t->coordScaleY);
  t->fixedLimitX = static_cast<unsigned>(t->width) * 256u;
  t->fixedLimitY = static_cast<unsigned>(t->height) * 256u;
  cpu::TextureObject* raw = t.release();
  textures_.insert(raw);
  ++created_.textures;
  *texture = handleFromPointer(raw);
  return Error::Success;
}

Error CpuRuntime::destroyTextureObject(TextureObject texture) {
  Error sticky;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sticky = sticky_;
    if (texture != 0) {
      auto* t = static_cast<cpu::TextureObject*>(pointerFromHandle(texture));
      if (textures_.erase(t) == 0)
        sticky = sticky != Error::Success ? sticky : Error::InvalidResourceHandle;
      else
        delete t;
    }
  }
  return sticky == Error::Success ? sticky : fail(sticky);
}

Error CpuRuntime::createSurfaceObject(SurfaceObject* surface, Array array) {
  if (surface == nullptr) return fail(Error::InvalidValue);
  if (Error e = checkCall(FaultSite::ObjectCreation); e != Error::Success) return e;
  std::lock_guard<std::mutex> lock(mutex_);
  if (array == nullptr) return fail(Error::InvalidValue);
  CpuArray* a = findArray(array);
  if (a == nullptr) return fail(Error::InvalidResourceHandle);
  if ((a->flags & kArraySurfaceLoadStore) == 0) return fail(Error::InvalidValue);
  auto* s = new cpu::SurfaceObject;
  s->base = a->data;
  s->pitch = a->pitch;
  s->widthBytes = static_cast<int>(a->width * 16);
  s->height = static_cast<int>(a->height);
  surfaces_.insert(s);
  ++created_.surfaces;
  *surface = handleFromPointer(s);
  return Error::Success;
}

Error CpuRuntime::createSurfaceOverMemory(SurfaceObject* surface, void* base, size_t pitch, size_t width,
                                          size_t height) {
  if (surface == nullptr) return fail(Error::InvalidValue);
  if (Error e = checkCall(FaultSite::ObjectCreation); e != Error::Success) return e;
  if (base == nullptr || width == 0 || height == 0 || width > kMaxArrayWidth || height > kMaxArrayHeight ||
      pitch < width * 16 || pitch % 4 != 0 || reinterpret_cast<std::uintptr_t>(base) % 4 != 0)
    return fail(Error::InvalidValue);
  auto s = std::make_unique<cpu::SurfaceObject>();
  s->base = static_cast<unsigned char*>(base);
  s->pitch = pitch;
  s->widthBytes = static_cast<int>(width * 16);
  s->height = static_cast<int>(height);
  std::lock_guard<std::mutex> lock(mutex_);
  cpu::SurfaceObject* raw = s.release();
  surfaces_.insert(raw);
  ++created_.surfaces;
  *surface = handleFromPointer(raw);
  return Error::Success;
}

bool CpuRuntime::textureRange(TextureObject texture, const unsigned char*& first, const unsigned char*& end) const {
  auto* t = static_cast<cpu::TextureObject*>(pointerFromHandle(texture));
  std::lock_guard<std::mutex> lock(mutex_);
  if (texture == 0 || textures_.count(t) == 0) return false;
  first = t->base;
  end = t->base + (static_cast<size_t>(t->height) - 1) * t->pitch + static_cast<size_t>(t->width) * 16u;
  return true;
}

bool CpuRuntime::surfaceRange(SurfaceObject surface, const unsigned char*& first, const unsigned char*& end) const {
  auto* s = static_cast<cpu::SurfaceObject*>(pointerFromHandle(surface));
  std::lock_guard<std::mutex> lock(mutex_);
  if (surface == 0 || surfaces_.count(s) == 0) return false;
  first = s->base;
  end = s->base + (static_cast<size_t>(s->height) - 1) * s->pitch + static_cast<size_t>(s->widthBytes);
  return true;
}

Error CpuRuntime::discardArrayContents(Array array) {
  unsigned char* data = nullptr;
  size_t bytes = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sticky_ != Error::Success) return fail(sticky_);
    CpuArray* a = findArray(array);
    if (a == nullptr) return fail(Error::InvalidResourceHandle);
    data = a->data;
    bytes = a->pitch * a->height;
  }
  releaseContents(data, bytes);
  return Error::Success;
}

Error CpuRuntime::discardLinearContents(void* devPtr) {
  size_t bytes = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sticky_ != Error::Success) return fail(sticky_);
    const auto found = linear_.find(reinterpret_cast<std::uintptr_t>(devPtr));
    if (found == linear_.end()) return fail(Error::InvalidValue);
    bytes = found->second;
  }
  releaseContents(devPtr, bytes);
  return Error::Success;
}

Error CpuRuntime::destroySurfaceObject(SurfaceObject surface) {
  Error sticky;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sticky = sticky_;
    if (surface != 0) {
      auto* s = static_cast<cpu::SurfaceObject*>(pointerFromHandle(surface));
      if (surfaces_.erase(s) == 0)
        sticky = sticky != Error::Success ? sticky : Error::InvalidResourceHandle;
      else
        delete s;
    }
  }
  return sticky == Error::Success ? sticky : fail(sticky);
}

// --- copies ---

Error CpuRuntime::copyToArray(Array dst, size_t wOffset, size_t hOffset, const void* src, size_t srcPitch,
                              size_t widthBytes, size_t height, MemcpyKind kind) {
  if (Error e = checkCall(FaultSite::CopyToArray); e != Error::Success) return e;
  if (!validKind(kind)) return fail(Error::InvalidMemcpyDirection);
  unsigned char* target = nullptr;
  size_t targetPitch = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dst == nullptr) return fail(Error::InvalidValue);
    CpuArray* a = findArray(dst);
    if (a == nullptr) return fail(Error::InvalidResourceHandle);
    if (widthBytes == 0 || height == 0) return Error::Success;
    if (src == nullptr) return fail(Error::InvalidValue);
    if (srcPitch < widthBytes) return fail(Error::InvalidPitchValue);
    if (wOffset + widthBytes > a->pitch || hOffset + height > a->height) return fail(Error::InvalidValue);
    target = a->data + hOffset * a->pitch + wOffset;
    targetPitch = a->pitch;
  }
  copyRows(target, targetPitch, src, srcPitch, widthBytes, height);
  return Error::Success;
}

Error CpuRuntime::copyFromArray(void* dst, size_t dstPitch, Array src, size_t wOffset, size_t hOffset,
                                size_t widthBytes, size_t height, MemcpyKind kind) {
  if (Error e = checkCall(FaultSite::CopyFromArray); e != Error::Success) return e;
  if (!validKind(kind)) return fail(Error::InvalidMemcpyDirection);
  const unsigned char* source = nullptr;
  size_t sourcePitch = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (src == nullptr) return fail(Error::InvalidValue);
    CpuArray* a = findArray(src);
    if (a == nullptr) return fail(Error::InvalidResourceHandle);
    if (widthBytes == 0 || height == 0) return Error::Success;
    if (dst == nullptr) return fail(Error::InvalidValue);
    if (dstPitch < widthBytes) return fail(Error::InvalidPitchValue);
    if (wOffset + widthBytes > a->pitch || hOffset + height > a->height) return fail(Error::InvalidValue);
    source = a->data + hOffset * a->pitch + wOffset;
    sourcePitch = a->pitch;
  }
  copyRows(dst, dstPitch, source, sourcePitch, widthBytes, height);
  return Error::Success;
}

Error CpuRuntime::copyLinear(void* dst, const void* src, size_t bytes, MemcpyKind kind) {
  if (Error e = checkCall(FaultSite::LinearCopy); e != Error::Success) return e;
  if (!validKind(kind)) return fail(Error::InvalidMemcpyDirection);
  if (bytes == 0) return Error::Success;
  if (dst == nullptr || src == nullptr) return fail(Error::InvalidValue);
  std::memmove(dst, src, bytes);
  return Error::Success;
}

Error CpuRuntime::memcpy2DToArray(Array dst, size_t wOffset, size_t hOffset, const void* src, size_t srcPitch,
                                  size_t widthBytes, size_t height, MemcpyKind kind) {
  return copyToArray(dst, wOffset, hOffset, src, srcPitch, widthBytes, height, kind);
}

Error CpuRuntime::memcpy2DToArrayAsync(Array dst, size_t wOffset, size_t hOffset, const void* src, size_t srcPitch,
                                       size_t widthBytes, size_t height, MemcpyKind kind, Stream) {
  return copyToArray(dst, wOffset, hOffset, src, srcPitch, widthBytes, height, kind);
}

Error CpuRuntime::memcpy2DFromArray(void* dst, size_t dstPitch, Array src, size_t wOffset, size_t hOffset,
                                    size_t widthBytes, size_t height, MemcpyKind kind) {
  return copyFromArray(dst, dstPitch, src, wOffset, hOffset, widthBytes, height, kind);
}

Error CpuRuntime::memcpy2DFromArrayAsync(void* dst, size_t dstPitch, Array src, size_t wOffset, size_t hOffset,
                                         size_t widthBytes, size_t height, MemcpyKind kind, Stream) {
  return copyFromArray(dst, dstPitch, src, wOffset, hOffset, widthBytes, height, kind);
}

Error CpuRuntime::memcpy2D(void* dst, size_t dstPitch, const void* src, size_t srcPitch, size_t widthBytes,
                           size_t height, MemcpyKind kind) {
  if (Error e = checkCall(FaultSite::LinearCopy); e != Error::Success) return e;
  if (!validKind(kind)) return fail(Error::InvalidMemcpyDirection);
  if (widthBytes == 0 || height == 0) return Error::Success;
  if (dst == nullptr || src == nullptr) return fail(Error::InvalidValue);
  if (dstPitch < widthBytes || srcPitch < widthBytes) return fail(Error::InvalidPitchValue);
  copyRows(dst, dstPitch, src, srcPitch, widthBytes, height);
  return Error::Success;
}

Error CpuRuntime::memset2D(void* devPtr, size_t pitch, int value, size_t widthBytes, size_t height) {
  if (Error e = checkCall(FaultSite::LinearCopy); e != Error::Success) return e;
  if (widthBytes == 0 || height == 0) return Error::Success;
  if (devPtr == nullptr) return fail(Error::InvalidValue);
  if (pitch < widthBytes) return fail(Error::InvalidPitchValue);
  auto* row = static_cast<unsigned char*>(devPtr);
  for (size_t r = 0; r < height; ++r, row += pitch) std::memset(row, value, widthBytes);
  return Error::Success;
}

Error CpuRuntime::memcpy(void* dst, const void* src, size_t bytes, MemcpyKind kind) {
  return copyLinear(dst, src, bytes, kind);
}

Error CpuRuntime::memcpyAsync(void* dst, const void* src, size_t bytes, MemcpyKind kind, Stream) {
  return copyLinear(dst, src, bytes, kind);
}

// --- queries and synchronisation ---

Error CpuRuntime::pointerGetAttributes(MemoryType* type, const void* ptr) {
  if (type == nullptr) return fail(Error::InvalidValue);
  if (Error e = checkCall(FaultSite::PointerAttributes); e != Error::Success) return e;
  *type = ptr != nullptr && ownsDevicePointer(ptr) ? MemoryType::Device : MemoryType::Unregistered;
  return Error::Success;
}

Error CpuRuntime::streamSynchronize(Stream) { return deviceSynchronize(); }

Error CpuRuntime::deviceSynchronize() {
  Error e = Error::Success;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sticky_ == Error::Success && pending_ != Error::Success) {
      e = pending_;
      pending_ = Error::Success;
      if (isStickyError(e)) sticky_ = e;
    }
  }
  if (e != Error::Success) return fail(e);
  return checkCall(FaultSite::Synchronize);
}

Error CpuRuntime::getLastError() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sticky_ != Error::Success) return sticky_;
  }
  auto it = lastErrors.find(id_);
  if (it == lastErrors.end()) return Error::Success;
  const Error e = it->second;
  lastErrors.erase(it);
  return e;
}

Error CpuRuntime::peekAtLastError() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sticky_ != Error::Success) return sticky_;
  }
  auto it = lastErrors.find(id_);
  return it == lastErrors.end() ? Error::Success : it->second;
}

// --- launches ---

Error CpuRuntime::beginLaunch(dim3 grid, dim3 block) {
  if (Error e = checkCall(FaultSite::Launch); e != Error::Success) return e;
  if (Error e = validateLaunch(grid, block); e != Error::Success) return fail(e);
  return Error::Success;
}

bool CpuRuntime::passAllocationFault() {
  std::lock_guard<std::mutex> lock(mutex_);
  Fault& f = faults_[static_cast<size_t>(FaultSite::PassAllocation)];
  return f.remaining > 0 && --f.remaining == 0;
}

void CpuRuntime::endLaunch(unsigned faultsBefore) {
  if (cpu::kernelFaultCount.load(std::memory_order_relaxed) == faultsBefore) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (pending_ == Error::Success) pending_ = Error::IllegalAddress;
}

}  // namespace gpu
