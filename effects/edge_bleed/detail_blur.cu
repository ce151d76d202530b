// CUDA unit of detail_blurKernel: the per-pixel body of detail_blur_body.h, run by the CUDA launcher.

#include "effects/edge_bleed/detail_blur_body.h"

#include "gpu/CudaLauncher.cuh"

EB_CUDA_KERNEL_UNIT(edge_bleed::DetailBlurKernel);
