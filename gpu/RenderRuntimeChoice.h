#pragma once
// Which runtime backend renders a frame: CUDA when the host enabled CUDA render for the call
// and the CUDA backend can run here; the CPU backend otherwise. The CPU backend runs the
// same kernels on the CPU, so a host rendering without a GPU still gets the effect.

#include "gpu/runtime/CpuRuntime.h"

namespace gpu {

inline Runtime& chooseRenderRuntime(bool cudaRenderEnabled) {
  if (cudaRenderEnabled) {
    if (Runtime* cuda = cudaRuntime()) return *cuda;
  }
  return cpuRuntime();
}

}  // namespace gpu
