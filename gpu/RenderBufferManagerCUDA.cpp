/*
 * Makes the GPU calls behind RenderBufferManager through gpu::Runtime: allocating the ping-pong
 * set, copying between arrays and linear buffers, running the final blend pass, and releasing
 * everything. Each function logs a failing step, passes that step's runtime error to the optional
 * failure out-parameter through fail(), and returns false. Before returning it frees whatever that
 * call had already created, through release or releaseAll. Copies are enqueued on the caller's
 * stream and then synchronised, so the destination is complete on return. applyFinalProcessing
 * creates its own temporary arrays and surfaces on each call and destroys them on every exit path.
 */
#include "gpu/RenderBufferManagerCUDA.h"

#include "gpu/FinalProcessingLaunch.h"
#include "gpu/KernelParameters.h"
#include "plugin/Logger.h"

namespace RenderBufferManagerCUDA {

namespace {

// The divisor for the MB figures in log lines.
constexpr double kMiB = 1048576.0;

// Used only to turn an error code into log text.
const char* text(gpu::Runtime& rt, gpu::Error e) { return rt.getErrorString(e); }

// Hands the error of a failed step to the caller (when it asked for it); always false.
bool fail(gpu::Error* failure, gpu::Error e) {
  if (failure != nullptr) *failure = e;
  return false;
}

// Releases whatever is non-zero: textures, then surfaces, then arrays, then buffers.
void release(gpu::Runtime& rt, float* bufferA, float* bufferB, unsigned long long textureA, unsigned long long textureB,
             unsigned long long surfaceA, unsigned long long surfaceB, cudaArray* arrayA, cudaArray* arrayB) {
  // Texture and surface objects refer to the arrays, so they are destroyed before the arrays are
  // freed. A zero or null slot marks something never created, which lets each partial unwind call
  // this same function.
  if (textureA != 0) (void)rt.destroyTextureObject(textureA);
  if (textureB != 0) (void)rt.destroyTextureObject(textureB);
  if (surfaceA != 0) (void)rt.destroySurfaceObject(surfaceA);
  if (surfaceB != 0) (void)rt.destroySurfaceObject(surfaceB);
  if (arrayA != nullptr) (void)rt.freeArray(arrayA);
  if (arrayB != nullptr) (void)rt.freeArray(arrayB);
  if (bufferA != nullptr) (void)rt.free(bufferA);
  if (bufferB != nullptr) (void)rt.free(bufferB);
}

}  // namespace

bool initialize(gpu::Runtime& rt, float** bufferA, float** bufferB, unsigned long long* textureA,
                unsigned long long* textureB, unsigned long long* surfaceA, unsigned long long* surfaceB,
                cudaArray** arrayA, cudaArray** arrayB, void* stream, int width, int height, void* dstImgBuffer,
                int totalPasses, gpu::Error* failure) {
  (void)stream;
  (void)dstImgBuffer;
  Logger& log = Logger::getInstance();
  // Sizes are not checked here. RenderBufferManager::initializeCUDA rejects non-positive sizes
  // before calling, so the product cannot wrap from a negative int.
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 16;

  // Results are collected in locals, so the caller's out-parameters are written only once every
  // step has succeeded.
  void* a = nullptr;
  void* b = nullptr;
  cudaArray* arrA = nullptr;
  cudaArray* arrB = nullptr;
  unsigned long long texA = 0, texB = 0, surfA = 0, surfB = 0;

  gpu::Error e = rt.malloc(&a, bytes);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to allocate bufferA: %s", text(rt, e));
    return fail(failure, e);
  }
  e = rt.malloc(&b, bytes);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to allocate bufferB: %s", text(rt, e));
    // Each failure path passes exactly what exists by then; here that is only buffer a.
    release(rt, static_cast<float*>(a), nullptr, 0, 0, 0, 0, nullptr, nullptr);
    return fail(failure, e);
  }
  log.logMessage(LOG_INFO, "RenderBufferManager: Allocated both ping-pong buffers (%.2f MB each, %.2f MB total)",
                 bytes / kMiB, 2.0 * bytes / kMiB);

  // Four 32-bit float channels, which matches the 16 bytes per texel used for every row size.
  const gpu::ChannelFormatDesc desc = gpu::Runtime::createChannelDesc(32, 32, 32, 32, gpu::ChannelFormatKind::Float);
  // The surface load/store flag is what allows createSurfaceObject to bind the array further down.
  e = rt.mallocArray(&arrA, desc, width, height, gpu::kArraySurfaceLoadStore);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to allocate CUDA array A: %s", text(rt, e));
    release(rt, static_cast<float*>(a), static_cast<float*>(b), 0, 0, 0, 0, nullptr, nullptr);
    return fail(failure, e);
  }
  e = rt.mallocArray(&arrB, desc, width, height, gpu::kArraySurfaceLoadStore);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to allocate CUDA array B: %s", text(rt, e));
    release(rt, static_cast<float*>(a), static_cast<float*>(b), 0, 0, 0, 0, arrA, nullptr);
    return fail(failure, e);
  }

  const gpu::TextureDesc texDesc = gpu::TextureDesc::standard();
  e = rt.createTextureObject(&texA, gpu::ResourceDesc::forArray(arrA), texDesc);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to create texture object A: %s", text(rt, e));
    release(rt, static_cast<float*>(a), static_cast<float*>(b), 0, 0, 0, 0, arrA, arrB);
    return fail(failure, e);
  }
  e = rt.createTextureObject(&texB, gpu::ResourceDesc::forArray(arrB), texDesc);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to create texture object B: %s", text(rt, e));
    // Texture A exists at this point but texture B does not, so only texA is passed.
    release(rt, static_cast<float*>(a), static_cast<float*>(b), texA, 0, 0, 0, arrA, arrB);
    return fail(failure, e);
  }
  e = rt.createSurfaceObject(&surfA, arrA);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to create surface object A: %s", text(rt, e));
    release(rt, static_cast<float*>(a), static_cast<float*>(b), texA, texB, 0, 0, arrA, arrB);
    return fail(failure, e);
  }
  e = rt.createSurfaceObject(&surfB, arrB);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to create surface object B: %s", text(rt, e));
    release(rt, static_cast<float*>(a), static_cast<float*>(b), texA, texB, surfA, 0, arrA, arrB);
    return fail(failure, e);
  }

  *bufferA = static_cast<float*>(a);
  *bufferB = static_cast<float*>(b);
  *arrayA = arrA;
  *arrayB = arrB;
  *textureA = texA;
  *textureB = texB;
  *surfaceA = surfA;
  *surfaceB = surfB;
  log.logMessage(LOG_INFO, "RenderBufferManager CUDA: Initialized %dx%d ping-pong buffers (totalPasses=%d)", width,
                 height, totalPasses);
  return true;
}

bool copyArrayToBuffer(gpu::Runtime& rt, CUstream_st* stream, cudaArray* array, float* dst, int width, int height,
                       int dstPitch, gpu::Error* failure) {
  Logger& log = Logger::getInstance();
  // Copies from the array origin (0,0). Each row is width*16 bytes, so dstPitch must be at least
  // that. The asynchronous copy is completed by the synchronise that follows.
  gpu::Error e =
      rt.memcpy2DFromArrayAsync(dst, static_cast<size_t>(dstPitch), array, 0, 0, static_cast<size_t>(width) * 16,
                                static_cast<size_t>(height), gpu::MemcpyKind::DeviceToDevice, stream);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "cudaMemcpy2DFromArray failed: %s", text(rt, e));
    return fail(failure, e);
  }
  e = rt.streamSynchronize(stream);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "cudaStreamSynchronize after array→buffer copy failed: %s", text(rt, e));
    return fail(failure, e);
  }
  return true;
}

bool copyBufferToArray(gpu::Runtime& rt, CUstream_st* stream, float* src, cudaArray* array, int width, int height,
                       int srcPitch, gpu::Error* failure) {
  Logger& log = Logger::getInstance();
  // Mirrors copyArrayToBuffer. srcPitch must be at least width*16 bytes.
  gpu::Error e =
      rt.memcpy2DToArrayAsync(array, 0, 0, src, static_cast<size_t>(srcPitch), static_cast<size_t>(width) * 16,
                              static_cast<size_t>(height), gpu::MemcpyKind::DeviceToDevice, stream);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "cudaMemcpy2DToArray failed: %s", text(rt, e));
    return fail(failure, e);
  }
  e = rt.streamSynchronize(stream);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "cudaStreamSynchronize after buffer→array copy failed: %s", text(rt, e));
    return fail(failure, e);
  }
  return true;
}

bool applyFinalProcessing(gpu::Runtime& rt, CUstream_st* stream, const SystemParameters* systemParameters,
                          float* source, float* output, int width, int height, int sourcePitch, int outputPitch,
                          gpu::Error* failure, const FinalPassMask* mask) {
  Logger& log = Logger::getInstance();
  // Rejected before any allocation, so there is nothing to release.
  if (systemParameters == nullptr) {
    log.logMessage(LOG_ERROR, "Final processing called without system parameters");
    return fail(failure, gpu::Error::InvalidValue);
  }
  const size_t rowBytes = static_cast<size_t>(width) * 16;
  const gpu::ChannelFormatDesc desc = gpu::Runtime::createChannelDesc(32, 32, 32, 32, gpu::ChannelFormatKind::Float);

  cudaArray* outputArray = nullptr;
  cudaArray* sourceArray = nullptr;
  cudaArray* maskArray = nullptr;
  unsigned long long outputSurface = 0, sourceSurface = 0, maskSurface = 0;
  // A mask whose pixels are null is treated as no mask at all.
  const bool masked = mask != nullptr && mask->pixels != nullptr;
  // Releases in the documented order: surfaces (mask, then source first), then arrays.
  auto releaseAll = [&] {
    if (maskSurface != 0) (void)rt.destroySurfaceObject(maskSurface);
    if (sourceSurface != 0) (void)rt.destroySurfaceObject(sourceSurface);
    if (outputSurface != 0) (void)rt.destroySurfaceObject(outputSurface);
    if (maskArray != nullptr) (void)rt.freeArray(maskArray);
    if (sourceArray != nullptr) (void)rt.freeArray(sourceArray);
    if (outputArray != nullptr) (void)rt.freeArray(outputArray);
  };

  // The kernel writes through a surface, so output is first staged in an array and copied back at
  // the end. releaseAll captures by reference, so at any failure it frees whatever the steps below
  // have set.
  gpu::Error e = rt.mallocArray(&outputArray, desc, width, height, gpu::kArraySurfaceLoadStore);
  // Nothing else exists yet, so this failure returns without releaseAll.
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to allocate output array for final processing: %s", text(rt, e));
    return fail(failure, e);
  }
  // This copy is not synchronised. The kernel, enqueued on the same stream, runs after it.
  e = rt.memcpy2DToArrayAsync(outputArray, 0, 0, output, static_cast<size_t>(outputPitch), rowBytes,
                              static_cast<size_t>(height), gpu::MemcpyKind::DeviceToDevice, stream);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to copy output buffer to array: %s", text(rt, e));
    releaseAll();
    return fail(failure, e);
  }
  e = rt.createSurfaceObject(&outputSurface, outputArray);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to create output surface: %s", text(rt, e));
    releaseAll();
    return fail(failure, e);
  }

  // A picture the pass reads ("source" or "mask"): copied into a new array with a surface.
  auto stage = [&](const char* what, const float* pixels, int pitch, cudaArray** array,
                   unsigned long long* surface) -> gpu::Error {
    // On failure, stage returns with *array or *surface possibly already set. These point at the
    // variables releaseAll frees, so the caller's releaseAll cleans them up.
    gpu::Error step = rt.mallocArray(array, desc, width, height, gpu::kArraySurfaceLoadStore);
    if (step != gpu::Error::Success) {
      log.logMessage(LOG_ERROR, "Failed to allocate %s array for final processing: %s", what, text(rt, step));
      return step;
    }
    step = rt.memcpy2DToArrayAsync(*array, 0, 0, pixels, static_cast<size_t>(pitch), rowBytes,
                                   static_cast<size_t>(height), gpu::MemcpyKind::DeviceToDevice, stream);
    if (step != gpu::Error::Success) {
      log.logMessage(LOG_ERROR, "Failed to copy %s buffer to array: %s", what, text(rt, step));
      return step;
    }
    step = rt.createSurfaceObject(surface, *array);
    if (step != gpu::Error::Success) {
      log.logMessage(LOG_ERROR, "Failed to create %s surface: %s", what, text(rt, step));
    }
    return step;
  };
  // The source is staged only when it can change the result. With globalBlend 1.0 and no mask,
  // sourceSurface stays 0 and source is never read. A null source also leaves it 0, even when a
  // mask is present.
  if (source != nullptr && (systemParameters->globalBlend < 1.0f || masked)) {
    e = stage("source", source, sourcePitch, &sourceArray, &sourceSurface);
    if (e != gpu::Error::Success) {
      releaseAll();
      return fail(failure, e);
    }
  }
  if (masked) {
    e = stage("mask", mask->pixels, mask->pitch, &maskArray, &maskSurface);
    if (e != gpu::Error::Success) {
      releaseAll();
      return fail(failure, e);
    }
  }

  const dim3 block(16, 16, 1);
  // 16x16 threads per block, with the grid rounded up. For 1920x1080 that is 120 x 68 blocks,
  // covering 1920x1088 pixels.
  const dim3 grid((static_cast<unsigned>(width) + 15) / 16, (static_cast<unsigned>(height) + 15) / 16, 1);
  // invert is passed only when a mask is actually in use.
  gpu::enqueueFinalProcessing(rt, stream, grid, block, outputSurface, sourceSurface, *systemParameters, maskSurface,
                              masked && mask->invert);

  // This reports a failed launch. Errors during the kernel's execution appear at the synchronise
  // below.
  e = rt.getLastError();
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to launch final processing kernel: %s", text(rt, e));
    releaseAll();
    return fail(failure, e);
  }
  e = rt.streamSynchronize(stream);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Final processing kernel failed: %s", text(rt, e));
    releaseAll();
    return fail(failure, e);
  }
  // Copies the blended array back over output at its own pitch, so the result ends up where the
  // caller passed its buffer.
  e = rt.memcpy2DFromArrayAsync(output, static_cast<size_t>(outputPitch), outputArray, 0, 0, rowBytes,
                                static_cast<size_t>(height), gpu::MemcpyKind::DeviceToDevice, stream);
  // The copy back is asynchronous: the result is only in `output` once the stream drained.
  if (e == gpu::Error::Success) e = rt.streamSynchronize(stream);
  if (e != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Failed to copy result back to output buffer: %s", text(rt, e));
    releaseAll();
    return fail(failure, e);
  }

  // The success path frees the temporaries as well, and output alone holds the result.
  releaseAll();
  log.logMessage(LOG_DEBUG, "Final processing completed successfully");
  return true;
}

void cleanup(gpu::Runtime& rt, float* bufferA, float* bufferB, bool, unsigned long long textureA,
             unsigned long long textureB, unsigned long long surfaceA, unsigned long long surfaceB, cudaArray* arrayA,
             cudaArray* arrayB) {
  // The bool parameter is unnamed and ignored, so every call releases the same way.
  release(rt, bufferA, bufferB, textureA, textureB, surfaceA, surfaceB, arrayA, arrayB);
  Logger::getInstance().logMessage(LOG_DEBUG, "RenderBufferManager CUDA: Cleaned up");
}

}  // namespace RenderBufferManagerCUDA
