// CPU unit of jfa_coreKernel: the per-pixel body of jfa_core_body.h, run by the CPU launcher.

#include "effects/edge_bleed/jfa_core_body.h"

#include "gpu/CpuLauncher.h"

EB_CPU_KERNEL_UNIT(edge_bleed::JfaCoreKernel);
