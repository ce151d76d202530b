// CPU unit of detailKernel: the per-pixel body of detail_body.h, run by the CPU launcher, with
// the row loop compiled once per instruction set (gpu/CpuLauncher.h), after the fast variant
// beside it (detail_fast.cpp) where that takes the pass.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/edge_bleed/detail_cpu.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "effects/edge_bleed/detail_body.h"
#include "effects/edge_bleed/detail_fast.h"
#include "gpu/CpuLauncher.h"

EB_CPU_KERNEL_ROWS(edge_bleed::DetailKernel);

#if HWY_ONCE
EB_CPU_KERNEL_UNIT_WITH_FAST(edge_bleed::DetailKernel, edge_bleed::detailFastPass);
#endif
