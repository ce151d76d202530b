#pragma once
// Fast CPU variant of detailKernel's pass (gpu/CpuLauncher.h): the arithmetic of
// detailPixel (detail_body.h), run row by row over the texels. It declines the pass where it
// cannot prove the body's result (textures without a proven direct texel view, an output
// surface smaller than the frame or overlapping an input, an instruction set without fused
// multiply-add vectors).

#include "effects/edge_bleed/detail_body.h"
#include "gpu/CpuLauncher.h"

namespace edge_bleed {

// The variant built for the CPU's instruction set (the chooser of detail's CPU unit).
gpu::CpuFastPass<DetailKernel> detailFastPass();

}  // namespace edge_bleed
