#pragma once
// Fast CPU variant of jfa_blurKernel's passes (gpu/CpuLauncher.h): the arithmetic of
// jfa_blurPixel (jfa_blur_body.h), run row by row over the field's texels. It declines a pass
// where it cannot prove the body's result (a field without a direct texel view, an output
// surface smaller than the frame or overlapping the field, an unknown direction, an
// instruction set without fused multiply-add vectors).

#include "effects/edge_bleed/jfa_blur_body.h"
#include "gpu/CpuLauncher.h"

namespace edge_bleed {

// The variant built for the CPU's instruction set (the chooser of jfa_blur's CPU unit).
gpu::CpuFastPass<JfaBlurKernel> jfaBlurFastPass();

// The variant of runs of passes built for the CPU's instruction set: a blur across and the blur
// down after it carried together through bands of columns, only the blur down's result written
// in full.
gpu::CpuFastRun<JfaBlurKernel> jfaBlurFastRun();

}  // namespace edge_bleed
