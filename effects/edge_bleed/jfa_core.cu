// CUDA unit of jfa_coreKernel: the per-pixel body of jfa_core_body.h, run by the CUDA launcher.

#include "effects/edge_bleed/jfa_core_body.h"

#include "gpu/CudaLauncher.cuh"

EB_CUDA_KERNEL_UNIT(edge_bleed::JfaCoreKernel);
