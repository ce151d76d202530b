#pragma once
// Fast CPU variant of jfa_coreKernel's passes (gpu/CpuLauncher.h): the arithmetic of
// jfaSeedPixel and jfaFloodPixel (jfa_core_body.h), run row by row over the field's texels.
// It declines a pass where it cannot prove the body's result (a texture without a direct
// texel view, an output surface smaller than the frame or overlapping an input, jumps whose
// texture coordinates leave the frame differently from their texel indices, a seed pass on
// an instruction set without fused multiply-add vectors).

#include "effects/edge_bleed/jfa_core_body.h"
#include "gpu/CpuLauncher.h"

namespace edge_bleed {

// The variant built for the CPU's instruction set (the chooser of jfa_core's CPU unit).
gpu::CpuFastPass<JfaCoreKernel> jfaCoreFastPass();

// The variant of runs of passes built for the CPU's instruction set: the flood passes of a run
// without matte reads after the first, its long jumps carried in planar rows of the whole
// frame and its short jumps through bands of columns in a planar layout of their own.
gpu::CpuFastRun<JfaCoreKernel> jfaCoreFastRun();

}  // namespace edge_bleed
