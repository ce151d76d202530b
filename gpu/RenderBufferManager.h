#pragma once
// Ping-pong GPU storage for one frame size: two float RGBA 2D arrays, each with a texture
// object (clamp, linear, element-type reads, normalised coordinates) for reading and a
// surface object for writing, plus two linear device buffers of the same size. Pass p of a
// run writes one array and reads the other by the parity of p; the array written last is
// copied into the caller's output at the end of the run. The manager is also the entry to
// the final blend pass.
//
// GPU work goes through the runtime the manager was given (CPU backend by default); a
// manager whose objects live on one runtime releases them before allocating on another.
// All GPU calls are made by the stateless helpers of RenderBufferManagerCUDA.h.
//
// Failures are logged and reported as false or 0/null, with the runtime error of the failed
// step in lastError(); nothing throws. Not thread-safe: a manager serves one render at a time.

#include <cstddef>
#include <ctime>
#include <vector>

#include "gpu/RenderBufferManagerCUDA.h"
#include "gpu/runtime/CpuRuntime.h"

struct SystemParameters;

class RenderBufferManager {
 public:
  // The process-wide counters behind the once-a-second metrics line.
  struct Statistics {
    int totalInits = 0;
    int totalFailures = 0;
    int dstImgBufferChanges = 0;
    void* lastDstImgBuffer = nullptr;
    std::time_t lastReportTime = 0;
  };

  explicit RenderBufferManager(gpu::Runtime& runtime = gpu::cpuRuntime());
  ~RenderBufferManager();
  RenderBufferManager(const RenderBufferManager&) = delete;
  RenderBufferManager& operator=(const RenderBufferManager&) = delete;

  // Buffers ready for a run of totalPasses passes at width x height: reuses the current
  // objects at the same size (and runtime), reallocates otherwise.
  bool initializeCUDA(int width, int height, void* stream, void* dstImgBuffer, int totalPasses);

  // Texture the pass reads (0 for pass 0), surface it writes, and the linear buffers paired
  // with them (null input for pass 0). Passes below 0 are treated as pass 0.
  unsigned long long getInputTexture(int pass);
  unsigned long long getOutputSurface(int pass);
  float* getInputBuffer(int pass);
  float* getOutputBuffer(int pass);
  float* getFinalOutput(int totalPasses);

  // Copies the array written by the last of totalPasses passes into dst (row pitch dstPitch
  // bytes; only width * 16 bytes of each row are written) and waits for the stream.
  bool copyFinalArrayToBuffer(void* stream, int totalPasses, float* dst, int width, int height, int dstPitch);

  // CPU backend only (nothing elsewhere): gives the memory pages of the array that does not
  // hold the result of `totalPasses` passes back to the system, and with `resultToo` those of
  // the result's array as well. The arrays stay allocated; their contents are no longer
  // needed (a pass loop's first pass reads only its sources), and their pages return as the
  // next run writes them. So between runs, and during the final copy, the frame does not
  // hold two frame-sized intermediates that nothing reads any more.
  void discardArrayContents(int totalPasses, bool resultToo);

  // CPU backend only (0 elsewhere): a surface over `target` (width x height float4 texels,
  // rows `pitch` bytes apart) for a pass loop's last pass to write its result into, instead of
  // into an array then copied there. Kept while the target, pitch and size stay, one per target
  // (the frames of a sequence write the same pipeline buffers and often the same host image),
  // so steady frames create no object; released with the manager's other objects. 0 when the
  // runtime refuses.
  unsigned long long surfaceOverTarget(float* target, int pitch, int width, int height);

  // The final blend pass (RenderBufferManagerCUDA::applyFinalProcessing); systemParameters
  // points to a SystemParameters; mask may be null (no mask).
  bool applyFinalProcessing(void* stream, void* systemParameters, float* source, float* output, int width, int height,
                            int sourcePitch, int outputPitch,
                            const RenderBufferManagerCUDA::FinalPassMask* mask = nullptr);

  // Releases all GPU objects; nothing happens when none exist.
  void cleanup();

  // The runtime used for the next allocation. Switching away from a runtime that holds this
  // manager's objects releases them first.
  void setRuntime(gpu::Runtime& runtime);
  gpu::Runtime& runtime() const { return *runtime_; }

  // The runtime error of the last initializeCUDA, copyFinalArrayToBuffer or
  // applyFinalProcessing that returned false (InvalidValue when it refused its arguments or
  // was not initialised); Success after one that succeeded.
  gpu::Error lastError() const { return lastError_; }

  bool isInitialized() const { return initialized; }
  int getWidth() const { return width; }
  int getHeight() const { return height; }
  int getTotalPasses() const { return totalPasses; }
  size_t getBufferSize() const { return bufferSize; }

  // A copy of the process-wide counters.
  static Statistics getStatistics();

 private:
  static Statistics& statistics();
  // The texture/surface/buffer of array A (true) or B (false) for a pass.
  static bool writesArrayA(int pass) { return pass <= 0 || pass % 2 == 0; }

  int width = 0;
  int height = 0;
  int totalPasses = 0;
  size_t bufferSize = 0;
  bool initialized = false;
  float* bufferA = nullptr;
  float* bufferB = nullptr;
  unsigned long long textureA = 0;
  unsigned long long textureB = 0;
  unsigned long long surfaceA = 0;
  unsigned long long surfaceB = 0;
  gpu::Array arrayA = nullptr;
  gpu::Array arrayB = nullptr;
  gpu::Runtime* runtime_;
  gpu::Error lastError_ = gpu::Error::Success;
  struct TargetSurface {
    float* target;
    int pitch, width, height;
    unsigned long long surface;
  };
  std::vector<TargetSurface> targetSurfaces_;  // CPU backend; the most recent last
  void releaseTargetSurfaces();
};
