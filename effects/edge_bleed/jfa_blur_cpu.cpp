// CPU unit of jfa_blurKernel: the per-pixel body of jfa_blur_body.h, run by the CPU launcher, with
// the row loop compiled once per instruction set (gpu/CpuLauncher.h), after the fast variant
// beside it (jfa_blur_fast.cpp) where that takes the pass.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/edge_bleed/jfa_blur_cpu.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "effects/edge_bleed/jfa_blur_body.h"
#include "effects/edge_bleed/jfa_blur_fast.h"
#include "gpu/CpuLauncher.h"

EB_CPU_KERNEL_ROWS(edge_bleed::JfaBlurKernel);

#if HWY_ONCE
EB_CPU_KERNEL_UNIT_WITH_FAST_RUN(edge_bleed::JfaBlurKernel, edge_bleed::jfaBlurFastPass, edge_bleed::jfaBlurFastRun);
#endif
