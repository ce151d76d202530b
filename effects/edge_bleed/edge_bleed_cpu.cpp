// CPU unit of edge_bleedKernel: the per-pixel body of edge_bleed_body.h, run by the CPU launcher, with
// the row loop compiled once per instruction set (gpu/CpuLauncher.h), after the fast variant
// beside it (edge_bleed_fast.cpp) where that takes the pass.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/edge_bleed/edge_bleed_cpu.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "effects/edge_bleed/edge_bleed_body.h"
#include "effects/edge_bleed/edge_bleed_fast.h"
#include "gpu/CpuLauncher.h"

EB_CPU_KERNEL_ROWS(edge_bleed::EdgeBleedKernel);

#if HWY_ONCE
EB_CPU_KERNEL_UNIT_WITH_FAST(edge_bleed::EdgeBleedKernel, edge_bleed::edgeBleedFastPass);
#endif
