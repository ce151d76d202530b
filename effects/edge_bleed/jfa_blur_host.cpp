// CPU unit of jfa_blurKernel: the per-pixel body of jfa_blur_body.h, run by the CPU launcher.

#include "effects/edge_bleed/jfa_blur_body.h"

#include "gpu/CpuLauncher.h"

EB_CPU_KERNEL_UNIT(edge_bleed::JfaBlurKernel);
