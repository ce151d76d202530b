/*
 * Manages the cached buffers on a gpu::Runtime: ensure() allocates the effect-output buffer and
 * one buffer per pipeline with aligned rows, then wraps each in a pitch2D texture, and
 * publishTextures() enters those texture handles in a frame's map under their names. The copy
 * methods feed a pipeline's result or a host image back into the effect-output buffer and wait on
 * the stream before returning. Every method shares runtime_, the buffer pointers, the texture
 * handles and the recorded size; ensure() must have succeeded before the copies or the texture map
 * are of use, and release() destroys textures before freeing the memory they view.
 */
#include "effect/PipelineBuffers.h"

#include "gpu/RenderStatus.h"
#include "gpu/runtime/CpuRuntime.h"
#include "plugin/Logger.h"

// release() does nothing when ensure() never ran, since runtime_ is still null then.
PipelineBuffers::~PipelineBuffers() { release(); }

// E.g. width 100: 1600 packed bytes, (1600 + 255) / 256 = 7, so rows are 1792 bytes; width 16
// gives exactly 256.
int PipelineBuffers::alignedRowBytes(int width) {
  const int packed = width * 16;
  return (packed + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

// An out-of-range index gives null instead of failing.
float* PipelineBuffers::pipelineBuffer(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= pipelines_.size()) return nullptr;
  return pipelines_[static_cast<size_t>(index)];
}

// Reads width_, height_ and rowBytes_ of the current build, which is why ensure() records the size
// before creating any texture; on failure it returns 0 and leaves the runtime's error in `error`.
gpu::TextureObject PipelineBuffers::createTexture(float* buffer, gpu::Error& error) const {
  gpu::TextureObject texture = 0;
  const gpu::ResourceDesc resource = gpu::ResourceDesc::forPitch2D(
      buffer, static_cast<size_t>(width_), static_cast<size_t>(height_), static_cast<size_t>(rowBytes()));
  error = runtime_->createTextureObject(&texture, resource, gpu::TextureDesc::standard());
  return error == gpu::Error::Success ? texture : 0;
}

void PipelineBuffers::ensure(gpu::Runtime& runtime, int width, int height, int pipelineCount) {
  if (effectOutput_ != nullptr && !pipelines_.empty() && runtime_ == &runtime && width == width_ && height == height_ &&
      pipelineCount == pipelineCount_) {
    return;
  }
  Logger& log = Logger::getInstance();
  // The old buffers are released before runtime_ is switched, so they are freed on the runtime
  // that allocated them.
  release();
  runtime_ = &runtime;
  // The size and count are recorded only once everything exists, so a failed rebuild is
  // retried on the next frame.
  width_ = 0;
  height_ = 0;
  pipelineCount_ = 0;
  // rowBytes_ comes first because the buffer size depends on it: width 100 and height 50 give 1792
  // x 50 = 89600 bytes per buffer.
  rowBytes_ = alignedRowBytes(width);

  const size_t bytes = static_cast<size_t>(rowBytes_) * static_cast<size_t>(height);
  void* memory = nullptr;
  gpu::Error error = runtime.malloc(&memory, bytes);
  if (error != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "Phase 3a.2: Failed to allocate effectOutput CUDA buffer: %s",
                   runtime.getErrorString(error));
    gpu::throwRenderFailure(runtime, error, "Failed to allocate effectOutput CUDA buffer");
  }
  effectOutput_ = static_cast<float*>(memory);

  for (int k = 0; k < pipelineCount; ++k) {
    memory = nullptr;
    error = runtime.malloc(&memory, bytes);
    if (error != gpu::Error::Success) {
      log.logMessage(LOG_ERROR, "Phase 3a.2: Failed to allocate pipelineOutput[%d] CUDA buffer: %s", k,
                     runtime.getErrorString(error));
      // Frees the effect-output buffer and the pipeline buffers allocated so far; no texture
      // exists yet at this point.
      freeBuffers();
      gpu::throwRenderFailure(runtime, error, "Failed to allocate pipeline CUDA buffer");
    }
    pipelines_.push_back(static_cast<float*>(memory));
  }

  width_ = width;
  height_ = height;
  // A kernel that samples a missing texture would read nothing: the frame fails instead.
  effectOutputTexture_ = createTexture(effectOutput_, error);
  if (effectOutputTexture_ == 0) {
    log.logMessage(LOG_ERROR, "Failed to create cached effectOutput pitch2D texture: %s",
                   runtime.getErrorString(error));
    (void)runtime.getLastError();
    // Destroys the textures created so far and frees every buffer, so the next frame starts with
    // nothing allocated.
    release();
    gpu::throwRenderFailure(runtime, error, "Failed to create cached effectOutput pitch2D texture");
  }
  for (size_t k = 0; k < pipelines_.size(); ++k) {
    const gpu::TextureObject texture = createTexture(pipelines_[k], error);
    if (texture == 0) {
      log.logMessage(LOG_ERROR, "Failed to create cached pipelineOutput_%zu pitch2D texture: %s", k,
                     runtime.getErrorString(error));
      (void)runtime.getLastError();
      release();
      gpu::throwRenderFailure(runtime, error, "Failed to create cached pipelineOutput pitch2D texture");
    }
    pipelineTextures_.push_back(texture);
  }
  // The count is recorded last: until here the reuse check in ensure() cannot match.
  pipelineCount_ = pipelineCount;
}

// Texture handles travel as pointer-sized values through uintptr_t. With no pipeline textures
// nothing is entered, not even "effectOutput".
void PipelineBuffers::publishTextures(std::map<std::string, void*>& textures) const {
  if (effectOutputTexture_ == 0 || pipelineTextures_.empty()) return;
  textures["effectOutput"] = reinterpret_cast<void*>(static_cast<uintptr_t>(effectOutputTexture_));
  for (size_t k = 0; k < pipelineTextures_.size(); ++k) {
    if (pipelineTextures_[k] == 0) continue;
    // E.g. k = 2 gives "pipelineOutput_2"; an entry already under that name is overwritten.
    textures["pipelineOutput_" + std::to_string(k)] =
        reinterpret_cast<void*>(static_cast<uintptr_t>(pipelineTextures_[k]));
  }
}

gpu::Error PipelineBuffers::copyToEffectOutput(int index, void* stream) {
  Logger& log = Logger::getInstance();
  if (index < 0 || static_cast<size_t>(index) >= pipelines_.size() || effectOutput_ == nullptr) {
    log.logMessage(LOG_ERROR, "Invalid pipeline index %d for feedback copy", index);
    return gpu::Error::InvalidValue;
  }
  // The whole buffer, row padding included, is copied; both buffers share rowBytes_, so the layout
  // matches.
  const size_t bytes = static_cast<size_t>(rowBytes_) * static_cast<size_t>(height_);
  gpu::Stream cudaStream = static_cast<gpu::Stream>(stream);
  gpu::Error error = runtime_->memcpyAsync(effectOutput_, pipelines_[static_cast<size_t>(index)], bytes,
                                           gpu::MemcpyKind::DeviceToDevice, cudaStream);
  if (error != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "CUDA feedback copy failed (pipeline %d → effectOutput): %s", index,
                   runtime_->getErrorString(error));
    return error;
  }
  // Waiting here means a kernel run after this call sees the copied contents.
  error = runtime_->streamSynchronize(cudaStream);
  if (error != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "CUDA stream sync after feedback copy failed: %s", runtime_->getErrorString(error));
    return error;
  }
  log.logMessage(LOG_DEBUG, "Feedback copy: pipelineOutput_%d -> effectOutput", index);
  return gpu::Error::Success;
}

gpu::Error PipelineBuffers::copyImageToEffectOutput(const float* pixels, int rowBytes, void* stream) {
  Logger& log = Logger::getInstance();
  if (effectOutput_ == nullptr || pixels == nullptr) {
    log.logMessage(LOG_ERROR, "No effectOutput buffer for the feedback copy");
    return gpu::Error::InvalidValue;
  }
  // Copies width_ x 16 bytes per row between the two pitches; e.g. width 100 copies 1600 of each
  // 1792-byte row and leaves the padding untouched. `rowBytes` must cover at least that many
  // bytes, and the image must have height_ rows.
  gpu::Error error =
      runtime_->memcpy2D(effectOutput_, static_cast<size_t>(rowBytes_), pixels, static_cast<size_t>(rowBytes),
                         static_cast<size_t>(width_) * 16u, static_cast<size_t>(height_), gpu::MemcpyKind::Default);
  // The stream is waited on only after a successful copy; a copy error goes straight to the log
  // below.
  if (error == gpu::Error::Success) error = runtime_->streamSynchronize(static_cast<gpu::Stream>(stream));
  if (error != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "CUDA feedback copy failed (output image → effectOutput): %s",
                   runtime_->getErrorString(error));
    return error;
  }
  log.logMessage(LOG_DEBUG, "Feedback copy: output image -> effectOutput");
  return gpu::Error::Success;
}

void PipelineBuffers::discardContents() {
  if (runtime_ == nullptr || runtime_->backend() != gpu::Backend::Cpu) return;
  // The backend check above makes this cast valid.
  auto& cpu = static_cast<gpu::CpuRuntime&>(*runtime_);
  if (effectOutput_ != nullptr) (void)cpu.discardLinearContents(effectOutput_);
  for (float* buffer : pipelines_) (void)cpu.discardLinearContents(buffer);
}

// Handles are reset to 0 and the list cleared, so a second call destroys nothing twice.
void PipelineBuffers::destroyTextures() {
  if (runtime_ == nullptr) return;
  if (effectOutputTexture_ != 0) (void)runtime_->destroyTextureObject(effectOutputTexture_);
  effectOutputTexture_ = 0;
  for (gpu::TextureObject texture : pipelineTextures_) {
    if (texture != 0) (void)runtime_->destroyTextureObject(texture);
  }
  pipelineTextures_.clear();
}

void PipelineBuffers::freeBuffers() {
  Logger& log = Logger::getInstance();
  // Called only once runtime_ is set, from ensure() or from release(); the log lines appear only
  // when something was actually freed.
  if (effectOutput_ != nullptr) {
    (void)runtime_->free(effectOutput_);
    effectOutput_ = nullptr;
    log.logMessage(LOG_DEBUG, "Released cached effectOutput CUDA linear buffer");
  }
  if (!pipelines_.empty()) {
    for (float* buffer : pipelines_) (void)runtime_->free(buffer);
    log.logMessage(LOG_DEBUG, "Released %zu cached pipeline CUDA linear buffers", pipelines_.size());
    pipelines_.clear();
  }
}

// Textures are destroyed before the buffers they view are freed. runtime_ stays set afterwards,
// and since the pointers are null and the handles 0, a second release() frees nothing.
void PipelineBuffers::release() {
  if (runtime_ == nullptr) return;
  destroyTextures();
  freeBuffers();
}
