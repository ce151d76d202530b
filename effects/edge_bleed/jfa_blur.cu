// CUDA unit of jfa_blurKernel: the per-pixel body of jfa_blur_body.h, run by the CUDA launcher.

#include "effects/edge_bleed/jfa_blur_body.h"

#include "gpu/CudaLauncher.cuh"

EB_CUDA_KERNEL_UNIT(edge_bleed::JfaBlurKernel);
