// CPU unit of smooth_fillKernel: the per-pixel body of smooth_fill_body.h, run by the CPU
// launcher, with the row loop compiled once per instruction set (gpu/CpuLauncher.h), after the
// fast variant beside it (smooth_fill_fast.cpp) where that takes the pass.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/edge_bleed/smooth_fill_cpu.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "effects/edge_bleed/smooth_fill_body.h"
#include "effects/edge_bleed/smooth_fill_fast.h"
#include "gpu/CpuLauncher.h"

EB_CPU_KERNEL_ROWS(edge_bleed::SmoothFillKernel);

#if HWY_ONCE
EB_CPU_KERNEL_UNIT_WITH_FAST(edge_bleed::SmoothFillKernel, edge_bleed::smoothFillFastPass);
#endif
