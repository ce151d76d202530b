// CPU unit of edge_bleedKernel: the per-pixel body of edge_bleed_body.h, run by the CPU launcher.

#include "effects/edge_bleed/edge_bleed_body.h"

#include "gpu/CpuLauncher.h"

EB_CPU_KERNEL_UNIT(edge_bleed::EdgeBleedKernel);
