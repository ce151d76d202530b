/*
 * Keeps one frame size's ping-pong arrays, texture and surface objects and linear buffers on a
 * runtime, and picks the half each pass reads or writes from the parity of the pass number.
 * initializeCUDA allocates them through RenderBufferManagerCUDA::initialize and reuses them while
 * the size stays the same. cleanup releases them, and setRuntime calls cleanup before it switches
 * runtime. After a run, copyFinalArrayToBuffer or applyFinalProcessing carry the last pass's
 * result out. On the CPU backend, surfaceOverTarget keeps up to eight surfaces over caller memory.
 * All managers share one process-wide Statistics record that feeds a metrics log line once a
 * second.
 */
#include "gpu/RenderBufferManager.h"

#include "gpu/KernelParameters.h"
#include "gpu/RenderBufferManagerCUDA.h"
#include "gpu/runtime/CpuRuntime.h"
#include "plugin/Logger.h"

RenderBufferManager::RenderBufferManager(gpu::Runtime& runtime) : runtime_(&runtime) {}

// Releases target surfaces and any ping-pong objects through runtime_, so the runtime must still
// be alive while this manager holds objects.
RenderBufferManager::~RenderBufferManager() { cleanup(); }

// This function-local static is created on first use, and every manager in the process shares this
// one counter set.
RenderBufferManager::Statistics& RenderBufferManager::statistics() {
  static Statistics stats;
  return stats;
}

// Returns a copy, so callers cannot change the live counters.
RenderBufferManager::Statistics RenderBufferManager::getStatistics() { return statistics(); }

void RenderBufferManager::setRuntime(gpu::Runtime& runtime) {
  if (&runtime == runtime_) return;
  cleanup();  // the objects belong to the old runtime
  runtime_ = &runtime;
}

bool RenderBufferManager::initializeCUDA(int newWidth, int newHeight, void* stream, void* dstImgBuffer,
                                         int newTotalPasses) {
  Logger& log = Logger::getInstance();
  // Cleared first, so both the reuse path and a successful allocation leave Success in
  // lastError().
  lastError_ = gpu::Error::Success;

  // Parity is computed from each pass number, so a new pass count needs no reallocation. The early
  // return also keeps reuses out of the init counters.
  if (initialized && newWidth == width && newHeight == height) {
    if (newTotalPasses == totalPasses) {
      log.logMessage(LOG_DEBUG, "RenderBufferManager: Reusing existing buffers (%dx%d)", width, height);
    } else {
      log.logMessage(LOG_DEBUG, "RenderBufferManager: Pass count changed (%d→%d) but reusing buffers (same size)",
                     totalPasses, newTotalPasses);
      totalPasses = newTotalPasses;
    }
    return true;
  }
  // A different size frees the old objects first. cleanup also drops the cached target surfaces.
  if (initialized) {
    log.logMessage(LOG_DEBUG, "RenderBufferManager: Dimensions changed (%dx%d→%dx%d) - reallocating", width, height,
                   newWidth, newHeight);
    cleanup();
  }

  Statistics& stats = statistics();
  ++stats.totalInits;
  if (dstImgBuffer != stats.lastDstImgBuffer) {
    ++stats.dstImgBufferChanges;
    stats.lastDstImgBuffer = dstImgBuffer;
  }
  // A report is made when the wall-clock second changes. lastReportTime 0 marks the first call,
  // which only starts the clock. For example, inits at t=10, t=10 and t=11 log "3 inits" on the
  // third call, which then resets the counts.
  const std::time_t now = std::time(nullptr);
  if (now != stats.lastReportTime && stats.lastReportTime != 0) {
    log.logMessage(LOG_INFO,
                   "📊 RenderBufferManager CUDA metrics (last second): %d inits, %d failures, %d dstImgBuffer changes",
                   stats.totalInits, stats.totalFailures, stats.dstImgBufferChanges);
    stats.totalInits = 0;
    stats.totalFailures = 0;
    stats.dstImgBufferChanges = 0;
  }
  stats.lastReportTime = now;

  // A frame without pixels (or with a negative size) would turn into a huge unsigned
  // allocation size; refuse it before touching the GPU.
  if (newWidth <= 0 || newHeight <= 0) {
    log.logMessage(LOG_ERROR, "RenderBufferManager: Invalid buffer size %dx%d", newWidth, newHeight);
    log.logMessage(LOG_ERROR, "Failed to initialize CUDA buffers");
    ++stats.totalFailures;
    lastError_ = gpu::Error::InvalidValue;
    return false;
  }

  // These are stored before allocating. If allocation fails, initialized stays false, so the next
  // call cannot take the reuse path with these values.
  width = newWidth;
  height = newHeight;
  // 16 bytes is four 32-bit floats per texel. For example, 1920x1080 gives 33,177,600 bytes, about
  // 31.64 MB per buffer.
  bufferSize = static_cast<size_t>(width) * static_cast<size_t>(height) * 16;
  log.logMessage(LOG_INFO, "RenderBufferManager: Allocating CUDA ping-pong buffers (%dx%d, %.2f MB each)", width,
                 height, bufferSize / 1048576.0);

  // initialize writes its outputs only on success, so on failure the member handles keep their
  // null/0 values and cleanup finds nothing to free.
  if (!RenderBufferManagerCUDA::initialize(*runtime_, &bufferA, &bufferB, &textureA, &textureB, &surfaceA, &surfaceB,
                                           &arrayA, &arrayB, stream, width, height, dstImgBuffer, newTotalPasses,
                                           &lastError_)) {
    log.logMessage(LOG_ERROR, "Failed to initialize CUDA buffers");
    ++stats.totalFailures;
    return false;
  }
  totalPasses = newTotalPasses;
  initialized = true;
  log.logMessage(LOG_INFO, "RenderBufferManager: CUDA buffers initialized successfully");
  return true;
}

unsigned long long RenderBufferManager::getInputTexture(int pass) {
  if (!initialized) {
    Logger::getInstance().logMessage(LOG_ERROR, "RenderBufferManager not initialized");
    return 0;
  }
  // Pass 0 reads its sources rather than a ping-pong array. Pass p reads what pass p-1 wrote: pass
  // 1 writes B and reads A, pass 2 writes A and reads B.
  if (pass <= 0) return 0;
  return writesArrayA(pass) ? textureB : textureA;
}

unsigned long long RenderBufferManager::getOutputSurface(int pass) {
  if (!initialized) {
    Logger::getInstance().logMessage(LOG_ERROR, "RenderBufferManager not initialized");
    return 0;
  }
  // Passes at or below 0 write array A, like pass 0.
  return writesArrayA(pass) ? surfaceA : surfaceB;
}

float* RenderBufferManager::getInputBuffer(int pass) {
  if (!initialized) {
    Logger::getInstance().logMessage(LOG_ERROR, "RenderBufferManager not initialized");
    return nullptr;
  }
  if (pass <= 0) return nullptr;
  return writesArrayA(pass) ? bufferB : bufferA;
}

float* RenderBufferManager::getOutputBuffer(int pass) {
  if (!initialized) {
    Logger::getInstance().logMessage(LOG_ERROR, "RenderBufferManager not initialized");
    return nullptr;
  }
  return writesArrayA(pass) ? bufferA : bufferB;
}

// The last pass index is passes - 1. For passes=3 that is pass 2, which gives bufferA; passes=0
// gives pass -1, which is also A.
float* RenderBufferManager::getFinalOutput(int passes) { return getOutputBuffer(passes - 1); }

bool RenderBufferManager::copyFinalArrayToBuffer(void* stream, int passes, float* dst, int dstWidth, int dstHeight,
                                                 int dstPitch) {
  Logger& log = Logger::getInstance();
  lastError_ = gpu::Error::Success;
  if (!initialized) {
    log.logMessage(LOG_ERROR, "RenderBufferManager not initialized for final copy");
    lastError_ = gpu::Error::InvalidValue;
    return false;
  }
  // The last pass (passes - 1) wrote array A when it was even, i.e. when passes is odd.
  const bool fromA = passes % 2 != 0;
  log.logMessage(LOG_INFO, "Copying final result from cudaArray%s to output buffer (pitch=%d bytes)", fromA ? "A" : "B",
                 dstPitch);
  return RenderBufferManagerCUDA::copyArrayToBuffer(*runtime_, static_cast<CUstream_st*>(stream),
                                                    fromA ? arrayA : arrayB, dst, dstWidth, dstHeight, dstPitch,
                                                    &lastError_);
}

void RenderBufferManager::discardArrayContents(int passes, bool resultToo) {
  // The downcast below is valid only because the backend was checked here first.
  if (!initialized || runtime_->backend() != gpu::Backend::Cpu) return;
  auto& cpu = static_cast<gpu::CpuRuntime&>(*runtime_);
  // With passes=3 the result is in A, so B is always discarded and A only when resultToo is set.
  const bool resultInA = passes % 2 != 0;
  (void)cpu.discardArrayContents(resultInA ? arrayB : arrayA);
  if (resultToo) (void)cpu.discardArrayContents(resultInA ? arrayA : arrayB);
}

bool RenderBufferManager::applyFinalProcessing(void* stream, void* systemParameters, float* source, float* output,
                                               int frameWidth, int frameHeight, int sourcePitch, int outputPitch,
                                               const RenderBufferManagerCUDA::FinalPassMask* mask) {
  lastError_ = gpu::Error::Success;
  if (!initialized) {
    Logger::getInstance().logMessage(LOG_ERROR, "RenderBufferManager not initialized for final processing");
    lastError_ = gpu::Error::InvalidValue;
    return false;
  }
  return RenderBufferManagerCUDA::applyFinalProcessing(
      *runtime_, static_cast<CUstream_st*>(stream), static_cast<const SystemParameters*>(systemParameters), source,
      output, frameWidth, frameHeight, sourcePitch, outputPitch, &lastError_, mask);
}

unsigned long long RenderBufferManager::surfaceOverTarget(float* target, int pitch, int width, int height) {
  // Only the CPU runtime can create a surface over plain memory, and a surface needs positive
  // geometry.
  if (runtime_->backend() != gpu::Backend::Cpu || target == nullptr || pitch <= 0 || width <= 0 || height <= 0) {
    return 0;
  }
  // A linear search over at most eight entries. All four fields must match, so a resized or
  // re-pitched target gets a new surface.
  for (const TargetSurface& kept : targetSurfaces_) {
    if (kept.target == target && kept.pitch == pitch && kept.width == width && kept.height == height) {
      return kept.surface;
    }
  }
  // A few targets per frame (a pipeline buffer per process, the host's image); beyond that the
  // oldest goes.
  constexpr size_t kKeptTargets = 8;
  if (targetSurfaces_.size() >= kKeptTargets) {
    (void)runtime_->destroySurfaceObject(targetSurfaces_.front().surface);
    targetSurfaces_.erase(targetSurfaces_.begin());
  }
  // This cast relies on the backend check at the top of the function.
  auto& cpu = static_cast<gpu::CpuRuntime&>(*runtime_);
  gpu::SurfaceObject surface = 0;
  if (cpu.createSurfaceOverMemory(&surface, target, static_cast<size_t>(pitch), static_cast<size_t>(width),
                                  static_cast<size_t>(height)) != gpu::Error::Success) {
    (void)runtime_->getLastError();  // a refused surface is not the next pass's error
    return 0;
  }
  targetSurfaces_.push_back(TargetSurface{target, pitch, width, height, surface});
  return surface;
}

void RenderBufferManager::releaseTargetSurfaces() {
  for (const TargetSurface& kept : targetSurfaces_) {
    (void)runtime_->destroySurfaceObject(kept.surface);
  }
  targetSurfaces_.clear();
}

void RenderBufferManager::cleanup() {
  // Target surfaces are released first and even when not initialised, because they exist
  // independently of the ping-pong objects.
  releaseTargetSurfaces();
  if (!initialized) return;
  RenderBufferManagerCUDA::cleanup(*runtime_, bufferA, bufferB, true, textureA, textureB, surfaceA, surfaceB, arrayA,
                                   arrayB);
  // The handles are reset so that a later cleanup, such as the destructor's after an explicit
  // call, frees nothing twice.
  bufferA = bufferB = nullptr;
  textureA = textureB = surfaceA = surfaceB = 0;
  arrayA = arrayB = nullptr;
  initialized = false;
  Logger::getInstance().logMessage(LOG_DEBUG, "RenderBufferManager: CUDA buffers cleaned up");
}
