/*
 * Keeps a process-wide list of kernel names, each with its per-backend launchers and an optional
 * per-frame execution rule, appended to by KernelRegistration objects while modules load and
 * searched afterwards by kernel file name. Every lookup first cuts the file name to its stem with
 * kernelRegistryName, then scans the list. The pass entry points choose a backend runtime and a
 * launcher lookup, then hand both to one templated routine that logs, looks up, launches, reads
 * the launch error, waits on the stream and turns exceptions into error codes. A run of passes
 * goes to a CPU run launcher as one dispatch when one is registered, otherwise pass by pass.
 */
#include "gpu/KernelRegistry.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "definition/XMLEffectDefinition.h"
#include "gpu/runtime/CpuRuntime.h"
#include "plugin/Logger.h"

namespace {

using Clock = std::chrono::system_clock;

// Wall-clock time from start to now, truncated to whole microseconds; it feeds only the timing log
// lines, so a clock adjustment can skew those lines and nothing else.
long long microsecondsSince(Clock::time_point start) {
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

// One registry entry: the name the kernel registered under, its launchers, and its frame-dependent
// execution rule, where null means the declared count is used.
struct RegisteredKernel {
  std::string name;
  KernelLaunchers launchers;
  KernelExecutionsForFrame executionsForFrame;
};

// Filled while modules load (KernelRegistration), read afterwards.
std::vector<RegisteredKernel>& registeredKernels() {
  // A function-local static is built on its first call, so a KernelRegistration at namespace scope
  // in another translation unit can register whichever unit's statics are initialized first.
  // findKernel returns pointers into this vector, and a later push_back may invalidate them; every
  // caller here uses the pointer at once.
  static std::vector<RegisteredKernel> kernels;
  return kernels;
}

RegisteredKernel* findKernel(const std::string& kernelFile) {
  // The query is normalized but the stored names are compared as they were registered, so
  // "jfa_core.cu" and "jfa_core" both find an entry registered as "jfa_core". The scan is linear
  // and returns the first match in registration order, or null.
  const std::string name = kernelRegistryName(kernelFile);
  for (RegisteredKernel& kernel : registeredKernels()) {
    if (kernel.name == name) {
      return &kernel;
    }
  }
  return nullptr;
}

// The pass algorithm shared by both backends and by runs of passes; `runtime` answers the
// error checks and `launch(launcher)` enqueues the work with the launcher `lookup` found.
// Returns the first error: InvalidDeviceFunction when no launcher exists for the file, the
// launch error, else the execution error; MemoryAllocation or Unknown for an exception.
template <class Launcher, class Launch>
gpu::Error runKernelPass(gpu::Runtime& runtime, Launcher (*lookup)(const std::string&), void* stream,
                         const SystemParameters& systemParameters, const SourceConnections& sourceConnections,
                         const XMLEffectDefinition& definition, const char* kernelFile, Launch&& launch) {
  Logger& log = Logger::getInstance();
  // A null kernel file becomes "", so the log format strings, the lookup and the launcher never
  // receive a null pointer.
  const char* file = kernelFile != nullptr ? kernelFile : "";
  try {
    log.logMessage(LOG_DEBUG, "Calling CUDA kernel: %s (pass %d/%d, %d sources)", file, systemParameters.currentPass,
                   systemParameters.totalPasses, sourceConnections.sourceCount);

    // Lookup time is measured before the null check but is logged only when a launcher was found.
    const Clock::time_point lookupStart = Clock::now();
    const Launcher launcher = lookup(file);
    const long long lookupTime = microsecondsSince(lookupStart);
    if (launcher == nullptr) {
      log.logMessage(LOG_ERROR, "No multi-pass kernel function found for kernel: %s (effect: %s)", file,
                     definition.getName().c_str());
      return gpu::Error::InvalidDeviceFunction;
    }
    log.logMessage(LOG_ERROR, "[TIMING] Kernel lookup: %lld μs", lookupTime);

    log.logMessage(LOG_INFO, "Executing kernel pass: kernel=%s, execution=%d/%d, pass=%d/%d", file,
                   systemParameters.currentExecution, systemParameters.totalExecutions, systemParameters.currentPass,
                   systemParameters.totalPasses);
    const Clock::time_point launchStart = Clock::now();
    // The launcher receives the same normalized name the lookup used.
    launch(launcher, file);
    log.logMessage(LOG_ERROR, "[TIMING] Kernel launch+exec: %lld μs", microsecondsSince(launchStart));

    // Read before the wait, so a launch failure and an execution failure are logged as separate
    // lines.
    const gpu::Error launchError = runtime.getLastError();
    if (launchError != gpu::Error::Success) {
      log.logMessage(LOG_ERROR, "❌ CUDA kernel LAUNCH error (pass %d): %s", systemParameters.currentPass,
                     runtime.getErrorString(launchError));
    }
    // The stream is waited on even after a launch error; the void pointer is cast to the runtime's
    // stream type unchanged.
    const gpu::Error executionError = runtime.streamSynchronize(static_cast<gpu::Stream>(stream));
    if (executionError != gpu::Error::Success) {
      log.logMessage(LOG_ERROR, "❌ CUDA kernel EXECUTION error (pass %d): %s", systemParameters.currentPass,
                     runtime.getErrorString(executionError));
    } else if (launchError == gpu::Error::Success) {
      log.logMessage(LOG_INFO, "✅ Kernel pass %d completed successfully", systemParameters.currentPass);
    }
    // The launch error takes precedence: a failed launch followed by a failed wait returns the
    // launch error, and Success comes back only when both checks are Success.
    return launchError != gpu::Error::Success ? launchError : executionError;
  } catch (const std::bad_alloc& e) {
    log.logMessage(LOG_ERROR, "Exception in CUDA kernel pass: %s", e.what());
    return gpu::Error::MemoryAllocation;
  } catch (const std::exception& e) {
    log.logMessage(LOG_ERROR, "Exception in CUDA kernel pass: %s", e.what());
  } catch (...) {
    log.logMessage(LOG_ERROR, "Unknown exception in CUDA kernel pass");
  }
  return gpu::Error::Unknown;
}

// One pass through a pass launcher.
gpu::Error runOnePass(gpu::Runtime& runtime, KernelPassFunction (*lookup)(const std::string&), void* stream,
                      const SystemParameters& systemParameters, const PipelineParameters& pipelineParameters,
                      const SourceConnections& sourceConnections, const AnimatedParameters& animatedParameters,
                      const BundledResources& bundledResources, const XMLEffectDefinition& definition,
                      const char* kernelFile, void* inputTexture, void* outputSurface) {
  // Adapts the nine-argument pass launcher to runKernelPass's launch callback; the by-reference
  // captures hold because runKernelPass calls the lambda before it returns.
  return runKernelPass(runtime, lookup, stream, systemParameters, sourceConnections, definition, kernelFile,
                       [&](KernelPassFunction launcher, const char* file) {
                         launcher(stream, systemParameters, pipelineParameters, sourceConnections, animatedParameters,
                                  bundledResources, file, inputTexture, outputSurface);
                       });
}

}  // namespace

// Each extension is cut from its first occurrence to the end, ".cu" first: "jfa_core.cu" gives
// "jfa_core", "edge.metal" gives "edge", and a name containing neither comes back unchanged.
std::string kernelRegistryName(const std::string& kernelFile) {
  std::string name = kernelFile;
  const size_t cu = name.find(".cu");
  if (cu != std::string::npos) {
    name.erase(cu);
  }
  const size_t metal = name.find(".metal");
  if (metal != std::string::npos) {
    name.erase(metal);
  }
  return name;
}

// Each listed kernel is merged by name: when findKernel matches an existing entry, that entry's
// launchers and rule are overwritten in place, keeping its stored name and its index; otherwise
// the kernel is appended, so new names keep their listed order in getEffectName.
KernelRegistration::KernelRegistration(std::initializer_list<Kernel> kernels) {
  for (const Kernel& kernel : kernels) {
    RegisteredKernel* known = findKernel(kernel.name);
    if (known != nullptr) {
      known->launchers = kernel.launchers;
      known->executionsForFrame = kernel.executionsForFrame;
    } else {
      registeredKernels().push_back({kernel.name, kernel.launchers, kernel.executionsForFrame});
    }
  }
}

KernelPassFunction getKernelPassFunction(const std::string& kernelFile) {
  const RegisteredKernel* kernel = findKernel(kernelFile);
  return kernel != nullptr ? kernel->launchers.cuda : nullptr;
}

KernelPassFunction getCpuKernelPassFunction(const std::string& kernelFile) {
  const RegisteredKernel* kernel = findKernel(kernelFile);
  return kernel != nullptr ? kernel->launchers.cpu : nullptr;
}

namespace {
// File-local because only RunGenericKernelPasses uses run launchers; its signature matches the
// lookup parameter of runKernelPass.
KernelRunFunction getCpuKernelRunFunction(const std::string& kernelFile) {
  const RegisteredKernel* kernel = findKernel(kernelFile);
  return kernel != nullptr ? kernel->launchers.cpuRun : nullptr;
}
}  // namespace

int kernelExecutionsForFrame(const std::string& kernelFile, int defined, int width, int height,
                             const AnimatedParameters& parameters) {
  const RegisteredKernel* kernel = findKernel(kernelFile);
  // An unknown kernel, or one registered without a rule, runs the declared count; otherwise the
  // rule decides, receiving the declared count as its third argument after width and height.
  if (kernel == nullptr || kernel->executionsForFrame == nullptr) {
    return defined;
  }
  return kernel->executionsForFrame(width, height, defined, parameters);
}

int kernelExecutionsForFrame(const std::string& kernelFile, int defined, int width, int height) {
  AnimatedParameters none;
  // memset clears every byte of the block, so a rule called through this overload sees zero for
  // every parameter.
  std::memset(&none, 0, sizeof none);
  return kernelExecutionsForFrame(kernelFile, defined, width, height, none);
}

KernelFunction getKernelFunction(const std::string&) { return nullptr; }

int getRegisteredEffectCount() { return static_cast<int>(registeredKernels().size()); }

std::string getEffectName(int index) {
  // Any out-of-range index, negative ones included, returns an empty string instead of reading
  // outside the vector.
  if (index < 0 || index >= getRegisteredEffectCount()) {
    return std::string();
  }
  return registeredKernels()[static_cast<size_t>(index)].name;
}

gpu::Error RunGenericCudaKernelPass(void* stream, const SystemParameters& systemParameters,
                                    const PipelineParameters& pipelineParameters,
                                    const SourceConnections& sourceConnections,
                                    const AnimatedParameters& animatedParameters,
                                    const BundledResources& bundledResources, const XMLEffectDefinition& definition,
                                    const char* kernelFile, void* inputTexture, void* outputSurface) {
  gpu::Runtime* runtime = gpu::cudaRuntime();
  // Without a usable CUDA runtime the pass fails with NoDevice before any lookup, so none of
  // runKernelPass's log lines appear.
  if (runtime == nullptr) {
    Logger::getInstance().logMessage(LOG_ERROR, "CUDA kernel pass %d skipped: %s", systemParameters.currentPass,
                                     gpu::cudaUnavailableReason());
    return gpu::Error::NoDevice;
  }
  return runOnePass(*runtime, &getKernelPassFunction, stream, systemParameters, pipelineParameters, sourceConnections,
                    animatedParameters, bundledResources, definition, kernelFile, inputTexture, outputSurface);
}

gpu::Error RunGenericCpuKernelPass(void* stream, const SystemParameters& systemParameters,
                                   const PipelineParameters& pipelineParameters,
                                   const SourceConnections& sourceConnections,
                                   const AnimatedParameters& animatedParameters,
                                   const BundledResources& bundledResources, const XMLEffectDefinition& definition,
                                   const char* kernelFile, void* inputTexture, void* outputSurface) {
  // The CPU runtime is passed by reference and cannot be null, so this path has no NoDevice case.
  return runOnePass(gpu::cpuRuntime(), &getCpuKernelPassFunction, stream, systemParameters, pipelineParameters,
                    sourceConnections, animatedParameters, bundledResources, definition, kernelFile, inputTexture,
                    outputSurface);
}

gpu::Error RunGenericKernelPass(gpu::Backend backend, void* stream, const SystemParameters& systemParameters,
                                const PipelineParameters& pipelineParameters,
                                const SourceConnections& sourceConnections,
                                const AnimatedParameters& animatedParameters, const BundledResources& bundledResources,
                                const XMLEffectDefinition& definition, const char* kernelFile, void* inputTexture,
                                void* outputSurface) {
  // Every backend other than Cuda runs on the CPU.
  if (backend == gpu::Backend::Cuda) {
    return RunGenericCudaKernelPass(stream, systemParameters, pipelineParameters, sourceConnections, animatedParameters,
                                    bundledResources, definition, kernelFile, inputTexture, outputSurface);
  }
  return RunGenericCpuKernelPass(stream, systemParameters, pipelineParameters, sourceConnections, animatedParameters,
                                 bundledResources, definition, kernelFile, inputTexture, outputSurface);
}

gpu::Error RunGenericKernelPasses(gpu::Backend backend, void* stream, const KernelRunPass* passes, int count,
                                  const PipelineParameters& pipelineParameters,
                                  const SourceConnections& sourceConnections,
                                  const AnimatedParameters& animatedParameters,
                                  const BundledResources& bundledResources, const XMLEffectDefinition& definition,
                                  const char* kernelFile) {
  // A zero or negative count is a successful no-op that logs nothing and touches no surface.
  if (count <= 0) {
    return gpu::Error::Success;
  }
  // One dispatch happens only for the CPU backend, more than one pass, and a registered run
  // launcher. Example: three CPU passes of a kernel with cpuRun go to it in a single call, while
  // the same three on CUDA, or one CPU pass alone, go through the loop below.
  const bool asRun = backend == gpu::Backend::Cpu && count > 1 &&
                     getCpuKernelRunFunction(kernelFile != nullptr ? kernelFile : "") != nullptr;
  if (!asRun) {
    // Each pass is a full dispatch with its own lookup, launch, error read and wait; the first
    // non-Success error is returned, and the passes after it are not run.
    for (int p = 0; p < count; ++p) {
      const gpu::Error error = RunGenericKernelPass(backend, stream, passes[p].system, pipelineParameters,
                                                    sourceConnections, animatedParameters, bundledResources, definition,
                                                    kernelFile, passes[p].inputTexture, passes[p].outputSurface);
      if (error != gpu::Error::Success) {
        return error;
      }
    }
    return gpu::Error::Success;
  }
  // The whole run is logged and checked as one pass using passes[0].system, so the pass numbers in
  // its log lines are the first pass's and any error covers the whole run; the run launcher is
  // looked up again inside runKernelPass.
  return runKernelPass(gpu::cpuRuntime(), &getCpuKernelRunFunction, stream, passes[0].system, sourceConnections,
                       definition, kernelFile, [&](KernelRunFunction launcher, const char* file) {
                         launcher(stream, passes, count, pipelineParameters, sourceConnections, animatedParameters,
                                  bundledResources, file);
                       });
}

void RunGenericCudaKernel(void* stream, const SystemParameters& systemParameters,
                          const PipelineParameters& pipelineParameters, const SourceConnections& sourceConnections,
                          const AnimatedParameters& animatedParameters, const XMLEffectDefinition&, float* output) {
  Logger& log = Logger::getInstance();
  // A null effect name becomes "" for both the log lines and the lookup.
  const char* effectName = pipelineParameters.effectName != nullptr ? pipelineParameters.effectName : "";
  try {
    log.logMessage(LOG_DEBUG, "RunGenericCudaKernel called for effect: %s", effectName);
    log.logMessage(LOG_DEBUG, "Looking up kernel function for: '%s'", effectName);
    // getKernelFunction returns null for every name, so execution takes the branch below, which
    // lists each registered kernel name at LOG_ERROR and returns without writing to output.
    const KernelFunction function = getKernelFunction(effectName);
    if (function == nullptr) {
      log.logMessage(LOG_ERROR, "No kernel function found for effect: %s", effectName);
      log.logMessage(LOG_ERROR, "Registered effects count: %d", getRegisteredEffectCount());
      for (int i = 0; i < getRegisteredEffectCount(); ++i) {
        log.logMessage(LOG_ERROR, "  [%d] '%s'", i, getEffectName(i).c_str());
      }
      return;
    }
    gpu::Runtime* runtime = gpu::cudaRuntime();
    if (runtime == nullptr) {
      log.logMessage(LOG_ERROR, "Kernel execution failed: %s", gpu::cudaUnavailableReason());
      return;
    }
    function(stream, systemParameters, pipelineParameters, sourceConnections, animatedParameters, output);
    // This path waits on the stream but reads no launch error and returns nothing, so its failures
    // reach the caller only through the log.
    const gpu::Error error = runtime->streamSynchronize(static_cast<gpu::Stream>(stream));
    if (error != gpu::Error::Success) {
      log.logMessage(LOG_ERROR, "Kernel execution failed: %s", runtime->getErrorString(error));
    } else {
      log.logMessage(LOG_DEBUG, "Kernel execution successful");
    }
  } catch (const std::exception& e) {
    log.logMessage(LOG_ERROR, "Exception in kernel: %s", e.what());
  } catch (...) {
    log.logMessage(LOG_ERROR, "Unknown exception in kernel");
  }
}

void RunGenericMetalKernel(void*, const SystemParameters&, const PipelineParameters&, const SourceConnections&,
                           const AnimatedParameters&, const XMLEffectDefinition&, float*) {}
