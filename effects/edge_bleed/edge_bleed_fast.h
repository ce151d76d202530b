#pragma once
// Fast CPU variant of edge_bleedKernel's pass (gpu/CpuLauncher.h): the arithmetic of
// edge_bleedPixel (edge_bleed_body.h), run row by row over the field's and the source's
// texels (and the matte's for output alpha "Matte"), with every Output and alpha control. It
// declines the pass where it cannot prove the body's result (textures without a
// direct texel view, a source texture that does not clamp, an output surface smaller than
// the frame or overlapping an input, an instruction set without fused multiply-add vectors).

#include "effects/edge_bleed/edge_bleed_body.h"
#include "gpu/CpuLauncher.h"

namespace edge_bleed {

// The variant built for the CPU's instruction set (the chooser of edge_bleed's CPU unit).
gpu::CpuFastPass<EdgeBleedKernel> edgeBleedFastPass();

}  // namespace edge_bleed
