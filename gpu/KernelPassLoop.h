#pragma once
// The pass loop of a GenericProcessor run: every kernel of the list runs as many consecutive
// passes as its execution count says (for a kernel whose schedule depends on the frame, the
// count this frame needs: kernelExecutionsForFrame); pass p reads the array that pass p - 1 wrote (pass 0
// reads only its sources) and writes the other one of the buffer manager's ping-pong pair;
// after the last pass the array written last is copied into the output target with the
// target's own row pitch.
//
// The loop runs on whichever runtime it is given (CUDA or CPU backend), with the buffer
// manager moved onto that runtime. By default all passes of a kernel go to the kernel
// registry's dispatch for the runtime's backend as one run (RunGenericKernelPasses: a CPU
// kernel with a fast run variant may carry them in its own buffers and write only the last
// pass's array); a loop given its own KernelPassRunner (tests) hands it one pass at a time.
// Failures are logged and end the run: a failing pass stops it before the next pass, and
// error() tells which runtime error ended it. Nothing throws except what the effect's
// parameter reads throw (a frame failure).

#include <functional>

#include "gpu/KernelParameterBuilders.h"
#include "gpu/KernelRegistry.h"
#include "gpu/runtime/Runtime.h"

// Runs one pass; returns its first runtime error (Success when the pass ran and finished).
using KernelPassRunner = std::function<gpu::Error(
    gpu::Runtime& runtime, void* stream, const SystemParameters&, const PipelineParameters&, const SourceConnections&,
    const AnimatedParameters&, const BundledResources&, const XMLEffectDefinition&, const char* kernelFile,
    void* inputTexture, void* outputSurface)>;

// RunGenericKernelPass (KernelRegistry.h) on the runtime's backend.
KernelPassRunner registryKernelPassRunner();

// Runs the consecutive passes of one kernel; returns the first runtime error.
using KernelRunRunner =
    std::function<gpu::Error(gpu::Runtime& runtime, void* stream, const KernelRunPass* passes, int count,
                             const PipelineParameters&, const SourceConnections&, const AnimatedParameters&,
                             const BundledResources&, const XMLEffectDefinition&, const char* kernelFile)>;

// RunGenericKernelPasses (KernelRegistry.h) on the runtime's backend.
KernelRunRunner registryKernelRunRunner();

// The destination image of the processor: its size (bounds) and pixels, used as the output
// target unless the state names a custom output buffer.
struct PassLoopDestination {
  bool present = false;
  int width = 0;
  int height = 0;
  float* pixels = nullptr;
  int rowBytes = 0;
};

class KernelPassLoop {
 public:
  enum class Outcome {
    Completed,        // every pass ran and the result was copied
    NoKernels,        // "No CUDA kernels defined"
    NoDestination,    // no destination image, no usable size or no output pixels
    NoBufferManager,  // "No buffer manager provided to GenericProcessor!"
    BuffersFailed,    // "Failed to initialize CUDA render buffers - aborting"
    PassFailed,       // "Kernel pass N failed - aborting"
    FinalCopyFailed,  // "Failed to copy final cudaArray to output buffer"
  };

  // True when the run was meant to render but did not: every outcome except Completed and
  // NoKernels (a definition without kernels for the platform has nothing to run).
  static bool failed(Outcome outcome) { return outcome != Outcome::Completed && outcome != Outcome::NoKernels; }

  KernelPassLoop(ProcessorState& state, ProcessorEffectAccess& effect, KernelPassRunner runner);

  // Runs the state's kernels (or, when it has none, the definition's flat "cuda" kernels).
  Outcome run(gpu::Runtime& runtime, void* stream, const PassLoopDestination& destination);

  // The runtime error that ended the last run: the failed pass's, or the buffer manager's for
  // BuffersFailed and FinalCopyFailed; Success for every other outcome.
  gpu::Error error() const { return error_; }

 private:
  void logOutputDiagnostics(gpu::Runtime& runtime, const float* output, int width, int height, int rowBytes);

  ProcessorState& state_;
  ProcessorEffectAccess& effect_;
  KernelPassRunner runner_;  // null: runs of passes through runRunner_
  KernelRunRunner runRunner_;
  gpu::Error error_ = gpu::Error::Success;
};
