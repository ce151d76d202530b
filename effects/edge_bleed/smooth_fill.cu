// CUDA unit of smooth_fillKernel: the per-pixel body of smooth_fill_body.h, run by the CUDA
// launcher.

#include "effects/edge_bleed/smooth_fill_body.h"

#include "gpu/CudaLauncher.cuh"

EB_CUDA_KERNEL_UNIT(edge_bleed::SmoothFillKernel);
