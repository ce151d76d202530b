#pragma once
// The CUDA pass launcher: one CUDA kernel template that builds the descriptor's pass per
// thread and runs its per-pixel body, launched in 16 x 16 blocks over the frame.
//
// A kernel's CUDA unit includes its body, then this header, and ends with
// EB_CUDA_KERNEL_UNIT(<descriptor>).

#include <cuda_runtime.h>

#include "gpu/KernelLaunchers.h"
#include "gpu/LaunchSupport.h"
#include "gpu/runtime/KernelAccess.h"

namespace gpu {

template <class Kernel>
__global__ void passKernel(SystemParameters sp, PipelineParameters, unsigned long long inputTexture,
                           SourceConnections sc, unsigned long long outputSurface, AnimatedParameters ap,
                           BundledResources) {
  const int x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
  const int y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
  const typename Kernel::Pass pass = Kernel::makePass(sp, inputTexture, sc, outputSurface, ap);
  Kernel::pixel(pass, x, y);
}

template <class Kernel>
void launchOnCuda(EB_KERNEL_PASS_PARAMETERS) {
  (void)kernelFile;
  const unsigned long long working =
      chooseWorkingImage(systemParameters, sourceConnections, inputTexture, Kernel::kNumInputs);
  logWorkingImage(Kernel::name(), systemParameters, sourceConnections, working, Kernel::kNumInputs);
  // A refused configuration launches nothing and leaves the error for the caller's check.
  passKernel<Kernel><<<launchGrid(systemParameters), launchBlock(), 0, static_cast<cudaStream_t>(stream)>>>(
      systemParameters, pipelineParameters, working, sourceConnections, handleFromPointer(outputSurface),
      animatedParameters, bundledResources);
}

}  // namespace gpu

// The CUDA unit of kernel descriptor `Kernel`: the launcher instantiated for it.
#define EB_CUDA_KERNEL_UNIT(Kernel) template void gpu::launchOnCuda<Kernel>(EB_KERNEL_PASS_PARAMETERS)
