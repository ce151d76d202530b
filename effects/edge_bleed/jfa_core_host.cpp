// Host backend launcher of jfa_coreKernel: the same per-pixel body as jfa_core.cu, run on the
// CPU through the host runtime.

#include "effects/edge_bleed/jfa_core_body.h"

#include "effects/edge_bleed/EdgeBleedLaunchers.h"
#include "gpu/runtime/HostFma.h"
#include "gpu/LaunchSupport.h"
#include "gpu/runtime/HostRuntime.h"

namespace {

// The seed pass fuses multiply-adds; the flood passes do not and stay inlined in the loop.
EB_HOST_FMA_CLONES void seedPixelOnHost(const edge_bleed::JfaCorePass& pass, int x, int y) {
  edge_bleed::jfa_corePixel(pass, x, y);
}

}  // namespace

extern "C" void call_jfa_core_kernel_HostPass(void* stream, const SystemParameters& sp, const PipelineParameters&,
                                              const SourceConnections& sc, const AnimatedParameters& ap,
                                              const BundledResources&, const char*, void* inputTexture,
                                              void* outputSurface) {
  using namespace edge_bleed;
  const unsigned long long working = gpu::chooseWorkingImage(sp, sc, inputTexture, EDGE_BLEED_NUM_INPUTS);
  gpu::logWorkingImage("jfa_core", sp, sc, working, EDGE_BLEED_NUM_INPUTS);
  JfaCorePass pass = makeJfaCorePass(sp, working, sc, gpu::surfaceFromPointer(outputSurface), ap);
  // A refused configuration is recorded as the runtime's last error, which the caller reads.
  if (pass.seedPass) {
    (void)gpu::hostRuntime().launch(gpu::launchGrid(sp), gpu::launchBlock(), static_cast<gpu::Stream>(stream),
                                    [&pass](int x, int y) { seedPixelOnHost(pass, x, y); });
  } else {
    (void)gpu::hostRuntime().launch(gpu::launchGrid(sp), gpu::launchBlock(), static_cast<gpu::Stream>(stream),
                                    [&pass](int x, int y) { jfa_corePixel(pass, x, y); });
  }
}
