// CUDA unit of detailKernel: the per-pixel body of detail_body.h, run by the CUDA launcher.

#include "effects/edge_bleed/detail_body.h"

#include "gpu/CudaLauncher.cuh"

EB_CUDA_KERNEL_UNIT(edge_bleed::DetailKernel);
