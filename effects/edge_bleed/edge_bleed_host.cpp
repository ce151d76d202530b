// Host backend launcher of edge_bleedKernel: the same per-pixel body as edge_bleed.cu, run on
// the CPU through the host runtime.

#include "effects/edge_bleed/edge_bleed_body.h"

#include "effects/edge_bleed/EdgeBleedLaunchers.h"
#include "gpu/runtime/HostFma.h"
#include "gpu/LaunchSupport.h"
#include "gpu/runtime/HostRuntime.h"

namespace {

EB_HOST_FMA_CLONES void extendPixelOnHost(const edge_bleed::EdgeBleedPass& pass, int x, int y) {
  edge_bleed::edge_bleedPixel(pass, x, y);
}

}  // namespace

extern "C" void call_edge_bleed_kernel_HostPass(void* stream, const SystemParameters& sp, const PipelineParameters&,
                                                const SourceConnections& sc, const AnimatedParameters& ap,
                                                const BundledResources&, const char*, void* inputTexture,
                                                void* outputSurface) {
  using namespace edge_bleed;
  const unsigned long long working = gpu::chooseWorkingImage(sp, sc, inputTexture, EDGE_BLEED_NUM_INPUTS);
  gpu::logWorkingImage("edge_bleed", sp, sc, working, EDGE_BLEED_NUM_INPUTS);
  EdgeBleedPass pass = makeEdgeBleedPass(sp, sc, gpu::surfaceFromPointer(outputSurface), ap);
  // A refused configuration is recorded as the runtime's last error, which the caller reads.
  (void)gpu::hostRuntime().launch(gpu::launchGrid(sp), gpu::launchBlock(), static_cast<gpu::Stream>(stream),
                                  [&pass](int x, int y) { extendPixelOnHost(pass, x, y); });
}
