#pragma once
// The kernel registry: kernel file names of a definition ("jfa_core.cu") mapped to the
// compiled pass launchers, and the dispatch that runs one pass, checks the launch and waits
// for it.
//
// The registry starts empty: effects fill it with their kernels (KernelRegistration), each with
// a launcher per backend (KernelLaunchers.h), so the framework includes nothing of any effect.
// The dispatch functions log the same lines on both backends, never throw, and return the
// pass's first runtime error (Success when the pass ran and finished).

#include <initializer_list>
#include <string>

#include "gpu/KernelParameters.h"
#include "gpu/runtime/Runtime.h"

class XMLEffectDefinition;

// A pass launcher: stream, the five blocks, the kernel file name, the input texture (null on
// the first pass of a run) and the output surface. It enqueues one launch and checks nothing.
using KernelPassFunction = void (*)(void* stream, const SystemParameters&, const PipelineParameters&,
                                    const SourceConnections&, const AnimatedParameters&, const BundledResources&,
                                    const char* kernelFile, void* inputTexture, void* outputSurface);

// A single-launch kernel function (none is registered).
using KernelFunction = void (*)(void* stream, const SystemParameters&, const PipelineParameters&,
                                const SourceConnections&, const AnimatedParameters&, float* output);

// One pass of a run of consecutive passes of a kernel: its system block, the texture it reads
// (null on the first pass of a kernel's passes) and the surface it writes.
struct KernelRunPass {
  SystemParameters system;
  void* inputTexture;
  void* outputSurface;
};

// A run launcher: the passes[0..count) of one kernel, in order, each reading what the one
// before wrote, with the blocks they share. It enqueues their launches and checks nothing. The
// result is the last pass's output; the launcher may leave the outputs of the passes before it
// unwritten (a CPU variant that keeps them in its own smaller buffers).
using KernelRunFunction = void (*)(void* stream, const KernelRunPass* passes, int count, const PipelineParameters&,
                                   const SourceConnections&, const AnimatedParameters&, const BundledResources&,
                                   const char* kernelFile);

// A kernel's launchers: the CPU backend's, the CUDA one (null in builds without CUDA), and the
// CPU backend's launcher of a run of passes (null: the passes go to `cpu` one at a time).
struct KernelLaunchers {
  KernelPassFunction cpu;
  KernelPassFunction cuda;
  KernelRunFunction cpuRun = nullptr;
};

// The passes a kernel runs in a frame of width x height when the definition declares `defined`
// executions, for a kernel whose schedule depends on the frame size or on the frame's parameter
// values (`parameters`, the block its passes receive).
using KernelExecutionsForFrame = int (*)(int width, int height, int defined, const AnimatedParameters& parameters);

// An effect's kernels join the registry by defining one of these at namespace scope in its
// kernel library, listing each kernel under its file stem ("jfa_core" for jfa_core.cu) with its
// launchers (gpu::launchersOf, KernelLaunchers.h), in the definition's order. It registers
// while the module loads; a name registered again takes the newer launchers.
class KernelRegistration {
 public:
  struct Kernel {
    const char* name;
    KernelLaunchers launchers;
    KernelExecutionsForFrame executionsForFrame = nullptr;  // null: the declared count
  };
  KernelRegistration(std::initializer_list<Kernel> kernels);
};

// The registry name of a kernel file: cut at the first ".cu", then at the first ".metal".
std::string kernelRegistryName(const std::string& kernelFile);

// The CUDA launcher of a kernel file, or null (always null without the CUDA backend).
KernelPassFunction getKernelPassFunction(const std::string& kernelFile);
// The CPU backend's launcher of a kernel file, or null.
KernelPassFunction getCpuKernelPassFunction(const std::string& kernelFile);

// The passes a kernel file runs in a frame of width x height when its definition declares
// `defined` executions: the declared count, unless the kernel registered its own rule for the
// frame size (Edge Bleed's flood must reach a step of 1) or parameters (and a second flood only
// when it erodes). Both backends run the same count. Without `parameters` every value is 0.
int kernelExecutionsForFrame(const std::string& kernelFile, int defined, int width, int height,
                             const AnimatedParameters& parameters);
int kernelExecutionsForFrame(const std::string& kernelFile, int defined, int width, int height);

// Single-launch functions by effect name: none is registered, so always null.
KernelFunction getKernelFunction(const std::string& effectName);
// The number of registered kernel names, and the name registered index-th ("" outside).
int getRegisteredEffectCount();
std::string getEffectName(int index);

// One pass on the CUDA backend: look the launcher up, launch, read and clear the launch error,
// wait for the stream. Every failure is logged and returned: InvalidDeviceFunction when no
// launcher exists for the file, NoDevice when the CUDA backend cannot run, the launch error,
// else the execution error (MemoryAllocation or Unknown for an exception of the launcher).
gpu::Error RunGenericCudaKernelPass(void* stream, const SystemParameters& systemParameters,
                                    const PipelineParameters& pipelineParameters,
                                    const SourceConnections& sourceConnections,
                                    const AnimatedParameters& animatedParameters,
                                    const BundledResources& bundledResources, const XMLEffectDefinition& definition,
                                    const char* kernelFile, void* inputTexture, void* outputSurface);

// The same pass on the CPU backend (gpu::cpuRuntime()), with the same log lines and errors.
gpu::Error RunGenericCpuKernelPass(void* stream, const SystemParameters& systemParameters,
                                   const PipelineParameters& pipelineParameters,
                                   const SourceConnections& sourceConnections,
                                   const AnimatedParameters& animatedParameters,
                                   const BundledResources& bundledResources, const XMLEffectDefinition& definition,
                                   const char* kernelFile, void* inputTexture, void* outputSurface);

// RunGenericCudaKernelPass or RunGenericCpuKernelPass, by backend.
gpu::Error RunGenericKernelPass(gpu::Backend backend, void* stream, const SystemParameters& systemParameters,
                                const PipelineParameters& pipelineParameters,
                                const SourceConnections& sourceConnections,
                                const AnimatedParameters& animatedParameters, const BundledResources& bundledResources,
                                const XMLEffectDefinition& definition, const char* kernelFile, void* inputTexture,
                                void* outputSurface);

// A run of consecutive passes of one kernel file (KernelRunPass), as one dispatch where the
// backend has a run launcher for it (CPU), else pass by pass through RunGenericKernelPass, with
// the same log lines and errors; the first error ends the run. Only the last pass's output is
// defined afterwards.
gpu::Error RunGenericKernelPasses(gpu::Backend backend, void* stream, const KernelRunPass* passes, int count,
                                  const PipelineParameters& pipelineParameters,
                                  const SourceConnections& sourceConnections,
                                  const AnimatedParameters& animatedParameters,
                                  const BundledResources& bundledResources, const XMLEffectDefinition& definition,
                                  const char* kernelFile);

// The single-launch path, kept beside the pass path; with no function registered it only
// logs what it looked for.
void RunGenericCudaKernel(void* stream, const SystemParameters& systemParameters,
                          const PipelineParameters& pipelineParameters, const SourceConnections& sourceConnections,
                          const AnimatedParameters& animatedParameters, const XMLEffectDefinition& definition,
                          float* output);

// Metal does not exist on this platform: does nothing.
void RunGenericMetalKernel(void* stream, const SystemParameters& systemParameters,
                           const PipelineParameters& pipelineParameters, const SourceConnections& sourceConnections,
                           const AnimatedParameters& animatedParameters, const XMLEffectDefinition& definition,
                           float* output);
