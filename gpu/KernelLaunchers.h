#pragma once
// The pass launchers of a kernel, one template per backend. An effect describes each kernel
// once (a descriptor type, see below), instantiates the launchers in its thin per-backend
// units and registers them under the kernel's file name (KernelRegistry.h); the framework
// holds no per-kernel code.
//
// A kernel descriptor K provides:
//   using Pass = ...;                       the values shared by every pixel of one pass
//   static const char* name();              the name the launchers log ("jfa_core")
//   static constexpr int kNumInputs;        the definition's inputs (see LaunchSupport.h)
//   EB_KERNEL_BODY static Pass makePass(const SystemParameters&, gpu::TextureObject input,
//                                       const SourceConnections&, gpu::SurfaceObject output,
//                                       const AnimatedParameters&);
//   EB_KERNEL_BODY static void pixel(const Pass&, int x, int y);
// and, when the CPU launcher should prepare something once per launch (a table the GPU
// computes per thread instead), a CpuScratch type with
//   static void prepareOnCpu(Pass&, CpuScratch&);   (outside nvcc's compiles only)

#include "gpu/KernelParameters.h"
#include "gpu/KernelRegistry.h"

namespace gpu {

#define EB_KERNEL_PASS_PARAMETERS                                                                       \
  void *stream, const SystemParameters &systemParameters, const PipelineParameters &pipelineParameters, \
      const SourceConnections &sourceConnections, const AnimatedParameters &animatedParameters,         \
      const BundledResources &bundledResources, const char *kernelFile, void *inputTexture, void *outputSurface

// The CPU backend's launcher (CpuLauncher.h), instantiated by the kernel's CPU unit.
template <class Kernel>
void launchOnCpu(EB_KERNEL_PASS_PARAMETERS);

// The CPU backend's launcher of a run of passes (CpuLauncher.h), instantiated with launchOnCpu.
template <class Kernel>
void launchRunOnCpu(void *stream, const KernelRunPass *passes, int count, const PipelineParameters &pipelineParameters,
                    const SourceConnections &sourceConnections, const AnimatedParameters &animatedParameters,
                    const BundledResources &bundledResources, const char *kernelFile);

// The CUDA launcher (CudaLauncher.cuh), instantiated by the kernel's CUDA unit.
template <class Kernel>
void launchOnCuda(EB_KERNEL_PASS_PARAMETERS);

// The launchers of a kernel for its registration; the CUDA one only in builds with CUDA.
template <class Kernel>
KernelLaunchers launchersOf() {
#if defined(EDGE_BLEED_HAS_CUDA)
  return KernelLaunchers{&launchOnCpu<Kernel>, &launchOnCuda<Kernel>, &launchRunOnCpu<Kernel>};
#else
  return KernelLaunchers{&launchOnCpu<Kernel>, nullptr, &launchRunOnCpu<Kernel>};
#endif
}

}  // namespace gpu
