#pragma once
// Fast CPU variant of detail_blurKernel's pass (gpu/CpuLauncher.h): the arithmetic of
// detail_blurPixel (detail_blur_body.h), run row by row over the texels. It declines the pass where it
// cannot prove the body's result (textures without a proven direct texel view, an output
// surface smaller than the frame or overlapping an input, an instruction set without fused
// multiply-add vectors).

#include "effects/edge_bleed/detail_blur_body.h"
#include "gpu/CpuLauncher.h"

namespace edge_bleed {

// The variant built for the CPU's instruction set (the chooser of detail_blur's CPU unit).
gpu::CpuFastPass<DetailBlurKernel> detailBlurFastPass();

}  // namespace edge_bleed
