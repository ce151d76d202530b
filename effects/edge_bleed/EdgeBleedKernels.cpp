// The Edge Bleed kernels join the kernel registry under their file names, in the definition's
// order, with their CPU and CUDA launchers (instantiated in the <kernel>_cpu.cpp and .cu units).

#include "effects/edge_bleed/EdgeBleedTables.h"
#include "effects/edge_bleed/MatteReads.h"
#include "effects/edge_bleed/SmoothLevels.h"
#include "effects/edge_bleed/edge_bleed_body.h"
#include "gpu/KernelLaunchers.h"
#include "gpu/KernelRegistry.h"

namespace edge_bleed {

struct JfaCoreKernel;
struct JfaBlurKernel;
struct SmoothFillKernel;
struct DetailBlurKernel;
struct DetailKernel;

namespace {

// The flood runs until its jump is one pixel, whatever the frame size; eroding floods a
// second time from the eroded boundary (jfa_core_body.h), and only then.
int jfaCoreExecutions(int width, int height, int defined, const AnimatedParameters& parameters) {
  const int flood = getJFAExecutions(width, height, defined);
  return erodeActive(parameters) ? 2 * flood : flood;
}

// Smooth mode's pyramid runs a pass per level up and down (SmoothLevels.h), in the Result view
// of Smooth frames only; elsewhere none.
int smoothFillExecutions(int width, int height, int defined, const AnimatedParameters& parameters) {
  if (defined < 1) {
    return defined;
  }
  return smoothFillRuns(parameters) ? smoothPassCount(width, height) : 0;
}

const KernelRegistration registration{
    {"jfa_core", gpu::launchersOf<JfaCoreKernel>(), &jfaCoreExecutions},
    {"jfa_blur", gpu::launchersOf<JfaBlurKernel>()},
    {"smooth_fill", gpu::launchersOf<SmoothFillKernel>(), &smoothFillExecutions},
    {"edge_bleed", gpu::launchersOf<EdgeBleedKernel>()},
    {"detail_blur", gpu::launchersOf<DetailBlurKernel>()},
    {"detail", gpu::launchersOf<DetailKernel>()},
};

}  // namespace

}  // namespace edge_bleed
