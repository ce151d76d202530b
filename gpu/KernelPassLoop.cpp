#include "gpu/KernelPassLoop.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "gpu/KernelRegistry.h"
#include "gpu/RenderBufferManager.h"
#include "gpu/runtime/CpuRuntime.h"
#include "plugin/Logger.h"

namespace {

using Clock = std::chrono::steady_clock;

long long microsecondsSince(Clock::time_point start) {
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

long long millisecondsSince(Clock::time_point start) {
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Whether the last pass may write the output target itself: the process and its pipeline run
// once (a pipeline buffer then holds the previous frame's result, which no pass reads), and the
// only texture a pass may read that lies over the target is the target's own pipeline buffer
// (pipelineOutput_<process>, which starts at it). The target is that pipeline buffer or the
// host's image (`hostImage`), which then needs no final copy: a pass that fails while writing
// it fails the frame, whose status tells the host not to use the image.
bool targetWritableDirectly(const ProcessorState& state, gpu::Runtime& runtime, const SourceConnections& sources,
                            const float* target, int rowBytes, int width, int height, bool hostImage) {
  if (state.totalProcessExecutions > 1 || state.totalPipelineExecutions > 1) {
    return false;
  }
  auto& cpu = static_cast<gpu::CpuRuntime&>(runtime);
  const auto* begin = reinterpret_cast<const unsigned char*>(target);
  const unsigned char* end =
      begin + static_cast<size_t>(height - 1) * static_cast<size_t>(rowBytes) + static_cast<size_t>(width) * 16u;
  const std::string ownBuffer = "pipelineOutput_" + std::to_string(state.currentPipeline);
  bool ownBufferFound = false;
  for (int i = 0; i < sources.sourceCount && i < MAX_SOURCE_CONNECTIONS; ++i) {
    const SourceConnection& source = sources.sources[i];
    const unsigned char* first = nullptr;
    const unsigned char* last = nullptr;
    if (!cpu.textureRange(source.textureObject, first, last) || last <= begin || end <= first) {
      continue;
    }
    if (!hostImage && first == begin && last >= end && source.name != nullptr && ownBuffer == source.name) {
      ownBufferFound = true;
      continue;
    }
    return false;
  }
  return ownBufferFound || hostImage;
}

}  // namespace

KernelPassRunner registryKernelPassRunner() {
  return [](gpu::Runtime& runtime, void* stream, const SystemParameters& sp, const PipelineParameters& pp,
            const SourceConnections& sc, const AnimatedParameters& ap, const BundledResources& br,
            const XMLEffectDefinition& definition, const char* kernelFile, void* inputTexture, void* outputSurface) {
    return RunGenericKernelPass(runtime.backend(), stream, sp, pp, sc, ap, br, definition, kernelFile, inputTexture,
                                outputSurface);
  };
}

KernelRunRunner registryKernelRunRunner() {
  return [](gpu::Runtime& runtime, void* stream, const KernelRunPass* passes, int count, const PipelineParameters& pp,
            const SourceConnections& sc, const AnimatedParameters& ap, const BundledResources& br,
            const XMLEffectDefinition& definition, const char* kernelFile) {
    return RunGenericKernelPasses(runtime.backend(), stream, passes, count, pp, sc, ap, br, definition, kernelFile);
  };
}

KernelPassLoop::KernelPassLoop(ProcessorState& state, ProcessorEffectAccess& effect, KernelPassRunner runner)
    : state_(state), effect_(effect), runner_(std::move(runner)), runRunner_(registryKernelRunRunner()) {}

void KernelPassLoop::logOutputDiagnostics(gpu::Runtime& runtime, const float* output, int width, int height,
                                          int rowBytes) {
  Logger& log = Logger::getInstance();
  const long long expected = static_cast<long long>(width) * 16;
  log.logMessage(LOG_DEBUG, "Output buffer: %p", static_cast<const void*>(output));
  log.logMessage(LOG_DEBUG, "Dimensions: %dx%d", width, height);
  log.logMessage(LOG_DEBUG, "Actual row bytes: %d, expected: %lld, difference: %lld", rowBytes, expected,
                 static_cast<long long>(rowBytes) - expected);

  gpu::MemoryType type = gpu::MemoryType::Unregistered;
  const gpu::Error query = runtime.pointerGetAttributes(&type, output);
  if (query != gpu::Error::Success) {
    log.logMessage(LOG_ERROR, "cudaPointerGetAttributes failed: %s", runtime.getErrorString(query));
    // A refused query must not surface as the next pass's launch error.
    (void)runtime.getLastError();
  } else {
    log.logMessage(LOG_DEBUG, "Memory type: %d (0=unregistered, 1=host, 2=device, 3=managed)", static_cast<int>(type));
  }

  if (static_cast<long long>(rowBytes) != expected) {
    log.logMessage(LOG_ERROR, "⚠️  ROW STRIDE MISMATCH DETECTED!");
    log.logMessage(LOG_ERROR, "    Output rows are %d bytes apart, pixels fill %lld bytes per row", rowBytes, expected);
    log.logMessage(LOG_ERROR, "    Padding per row: %lld bytes (the final copy honours the row pitch)",
                   static_cast<long long>(rowBytes) - expected);
  }
}

KernelPassLoop::Outcome KernelPassLoop::run(gpu::Runtime& runtime, void* stream,
                                            const PassLoopDestination& destination) {
  Logger& log = Logger::getInstance();
  error_ = gpu::Error::Success;

  std::vector<XMLEffectDefinition::KernelDef> kernels =
      !state_.kernels.empty() ? state_.kernels : state_.definition.getKernelsForPlatform("cuda");
  // A kernel whose schedule depends on the frame size or its parameters runs what this frame
  // needs; the parameters are the same block every pass of the run receives.
  if (!kernels.empty()) {
    const AnimatedParameters frameParameters = buildAnimatedParameters(state_, effect_);
    for (XMLEffectDefinition::KernelDef& kernel : kernels) {
      kernel.executions = kernelExecutionsForFrame(kernel.file, kernel.executions, destination.width,
                                                   destination.height, frameParameters);
    }
  }
  if (kernels.empty()) {
    log.logMessage(LOG_ERROR, "No CUDA kernels defined");
    return Outcome::NoKernels;
  }

  // A kernel with a count below 1 runs no pass; it does not take passes away from the others.
  int totalPasses = 0;
  for (const XMLEffectDefinition::KernelDef& kernel : kernels)
    totalPasses += kernel.executions > 0 ? kernel.executions : 0;
  const int kernelCount = static_cast<int>(kernels.size());
  log.logMessage(LOG_DEBUG, "CUDA multi-pass rendering: %d kernels, %d total passes", kernelCount, totalPasses);

  if (!destination.present) {
    log.logMessage(LOG_ERROR, "No destination image for GenericProcessor - nothing rendered");
    return Outcome::NoDestination;
  }
  const int width = destination.width;
  const int height = destination.height;

  float* output = nullptr;
  int rowBytes = 0;
  if (state_.outputBuffer != nullptr) {
    output = state_.outputBuffer;
    rowBytes = state_.outputRowBytes;
    log.logMessage(LOG_DEBUG, "✓ Custom output buffer: %p (multipipeline path)", static_cast<void*>(output));
  } else {
    output = destination.pixels;
    rowBytes = destination.rowBytes;
    log.logMessage(LOG_DEBUG, "⚠ Using _dstImg fallback: %p (old path, will be deprecated)",
                   static_cast<void*>(output));
  }

  // Without pixels, a size or enough room per row, the final copy would write out of bounds.
  if (output == nullptr || width <= 0 || height <= 0 ||
      static_cast<long long>(rowBytes) < static_cast<long long>(width) * 16) {
    log.logMessage(LOG_ERROR, "Unusable output target for GenericProcessor (%p, %dx%d, pitch=%d) - nothing rendered",
                   static_cast<void*>(output), width, height, rowBytes);
    return Outcome::NoDestination;
  }
  if (totalPasses == 0) {
    log.logMessage(LOG_ERROR, "No CUDA kernels defined");
    return Outcome::NoKernels;
  }

  logOutputDiagnostics(runtime, output, width, height, rowBytes);

  RenderBufferManager* manager = state_.bufferManager;
  if (manager == nullptr) {
    log.logMessage(LOG_ERROR, "No buffer manager provided to GenericProcessor!");
    return Outcome::NoBufferManager;
  }
  manager->setRuntime(runtime);
  if (!manager->initializeCUDA(width, height, stream, output, totalPasses)) {
    log.logMessage(LOG_ERROR, "Failed to initialize CUDA render buffers - aborting");
    error_ = manager->lastError();
    return Outcome::BuffersFailed;
  }

  // On the CPU backend the last pass writes the process's pipeline buffer or the host's image
  // itself instead of an array that is then copied there (a frame-sized copy saved per run; see
  // targetWritableDirectly). Loops given their own pass runner keep the array and the copy.
  const bool mayWriteDirectly = !runner_ && runtime.backend() == gpu::Backend::Cpu;
  bool wroteDirectly = false;

  int pass = 0;
  for (int kernelIndex = 0; kernelIndex < kernelCount; ++kernelIndex) {
    const XMLEffectDefinition::KernelDef& kernel = kernels[static_cast<size_t>(kernelIndex)];
    log.logMessage(LOG_DEBUG, "CUDA Kernel %d/%d (%s): %d executions", kernelIndex + 1, kernelCount,
                   kernel.file.c_str(), kernel.executions);
    std::vector<KernelRunPass> run;
    for (int execution = 0; execution < kernel.executions; ++execution) {
      KernelRunPass step;
      step.inputTexture =
          pass == 0 ? nullptr : reinterpret_cast<void*>(static_cast<uintptr_t>(manager->getInputTexture(pass)));
      step.outputSurface = reinterpret_cast<void*>(static_cast<uintptr_t>(manager->getOutputSurface(pass)));
      SystemParameters& sp = step.system;
      sp = buildSystemParameters(state_, effect_, width, height);
      sp.currentExecution = execution;
      sp.totalExecutions = kernel.executions;
      sp.currentKernel = kernelIndex;
      sp.totalKernels = kernelCount;
      sp.currentPass = pass;
      sp.totalPasses = totalPasses;
      log.logMessage(LOG_DEBUG, "Pass %d/%d: Kernel %d, Execution %d", pass + 1, totalPasses, kernelIndex, execution);
      run.push_back(step);
      ++pass;
    }
    // With its own pass runner the loop hands it one pass at a time; otherwise the kernel's
    // passes go to the registry as one run.
    const int runLength = runner_ ? 1 : static_cast<int>(run.size());
    for (size_t first = 0; first < run.size(); first += static_cast<size_t>(runLength)) {
      const int count = std::min(runLength, static_cast<int>(run.size() - first));
      const KernelRunPass& head = run[first];
      const Clock::time_point paramsStart = Clock::now();
      const PipelineParameters pp = buildPipelineParameters(state_);
      const long long paramsTime = microsecondsSince(paramsStart);
      const Clock::time_point sourcesStart = Clock::now();
      const SourceConnections sc = buildSourceConnections(state_, effect_);
      const long long sourcesTime = microsecondsSince(sourcesStart);
      const AnimatedParameters ap = buildAnimatedParameters(state_, effect_);
      log.logMessage(LOG_ERROR, "[TIMING] Setup: params=%lld μs, sources=%lld μs", paramsTime, sourcesTime);
      const bool holdsLastPass = kernelIndex == kernelCount - 1 && first + static_cast<size_t>(count) == run.size();
      if (mayWriteDirectly && holdsLastPass &&
          targetWritableDirectly(state_, runtime, sc, output, rowBytes, width, height, output == destination.pixels)) {
        const unsigned long long surface = manager->surfaceOverTarget(output, rowBytes, width, height);
        if (surface != 0) {
          run.back().outputSurface = reinterpret_cast<void*>(static_cast<uintptr_t>(surface));
          wroteDirectly = true;
        }
      }

      const Clock::time_point passStart = Clock::now();
      const gpu::Error passError =
          runner_ ? runner_(runtime, stream, head.system, pp, sc, ap, state_.bundledResources, state_.definition,
                            kernel.file.c_str(), head.inputTexture, head.outputSurface)
                  : runRunner_(runtime, stream, &head, count, pp, sc, ap, state_.bundledResources, state_.definition,
                               kernel.file.c_str());
      const int firstExecution = head.system.currentExecution + 1;
      if (count == 1) {
        log.logMessage(LOG_ERROR, "⏱️  %s (exec %d/%d) took: %lldms", kernel.file.c_str(), firstExecution,
                       kernel.executions, millisecondsSince(passStart));
      } else {
        log.logMessage(LOG_ERROR, "⏱️  %s (exec %d-%d/%d) took: %lldms", kernel.file.c_str(), firstExecution,
                       firstExecution + count - 1, kernel.executions, millisecondsSince(passStart));
      }
      // Later passes would read what this one failed to write.
      if (passError != gpu::Error::Success) {
        log.logMessage(LOG_ERROR, "Kernel pass %d failed - aborting: %s", head.system.currentPass,
                       runtime.getErrorString(passError));
        error_ = passError;
        return Outcome::PassFailed;
      }
    }
  }

  if (wroteDirectly) {
    manager->discardArrayContents(totalPasses, true);
    log.logMessage(LOG_ERROR, "⏱️  Final copy took: 0ms (the last pass wrote the output)");
    log.logMessage(LOG_INFO, "CUDA multi-pass rendering completed successfully");
    return Outcome::Completed;
  }
  const Clock::time_point copyStart = Clock::now();
  // Only the result is read from here on: the other array's memory goes back first, and the
  // result's once it is copied (CPU backend; see RenderBufferManager::discardArrayContents).
  manager->discardArrayContents(totalPasses, false);
  if (!manager->copyFinalArrayToBuffer(stream, totalPasses, output, width, height, rowBytes)) {
    log.logMessage(LOG_ERROR, "Failed to copy final cudaArray to output buffer");
    error_ = manager->lastError();
    return Outcome::FinalCopyFailed;
  }
  manager->discardArrayContents(totalPasses, true);
  log.logMessage(LOG_ERROR, "⏱️  Final copy took: %lldms", millisecondsSince(copyStart));
  log.logMessage(LOG_INFO, "CUDA multi-pass rendering completed successfully");
  return Outcome::Completed;
}
