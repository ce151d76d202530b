// CUDA unit of edge_bleedKernel: the per-pixel body of edge_bleed_body.h, run by the CUDA launcher.

#include "effects/edge_bleed/edge_bleed_body.h"

#include "gpu/CudaLauncher.cuh"

EB_CUDA_KERNEL_UNIT(edge_bleed::EdgeBleedKernel);
