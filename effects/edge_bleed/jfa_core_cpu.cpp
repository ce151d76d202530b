// CPU unit of jfa_coreKernel: the per-pixel body of jfa_core_body.h, run by the CPU launcher, with
// the row loop compiled once per instruction set (gpu/CpuLauncher.h), after the fast variant
// beside it (jfa_core_fast.cpp) where that takes the pass.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/edge_bleed/jfa_core_cpu.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "effects/edge_bleed/jfa_core_body.h"
#include "effects/edge_bleed/jfa_core_fast.h"
#include "gpu/CpuLauncher.h"

EB_CPU_KERNEL_ROWS(edge_bleed::JfaCoreKernel);

#if HWY_ONCE
EB_CPU_KERNEL_UNIT_WITH_FAST_RUN(edge_bleed::JfaCoreKernel, edge_bleed::jfaCoreFastPass, edge_bleed::jfaCoreFastRun);
#endif
