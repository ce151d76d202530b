#pragma once
// Fast CPU variant of smooth_fillKernel's pass (gpu/CpuLauncher.h): the body run over the
// rectangles of the atlas the pass writes, and nowhere else.

#include "effects/edge_bleed/smooth_fill_body.h"
#include "gpu/CpuLauncher.h"

namespace edge_bleed {

// The variant (the chooser of smooth_fill's CPU unit).
gpu::CpuFastPass<SmoothFillKernel> smoothFillFastPass();

}  // namespace edge_bleed
