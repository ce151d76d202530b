// The final blend pass on the CPU backend, and the dispatch between backends.

#include "gpu/FinalProcessingKernel.h"
#include "gpu/FinalProcessingLaunch.h"
#include "gpu/runtime/CpuRuntime.h"

namespace gpu {

void enqueueFinalProcessing(Runtime& runtime, Stream stream, dim3 grid, dim3 block, unsigned long long outputSurface,
                            unsigned long long sourceSurface, const SystemParameters& systemParameters,
                            unsigned long long maskSurface, bool maskInvert) {
#if defined(EDGE_BLEED_HAS_CUDA)
  if (runtime.backend() == Backend::Cuda) {
    enqueueFinalProcessingCuda(stream, grid, block, outputSurface, sourceSurface, systemParameters, maskSurface,
                               maskInvert);
    return;
  }
#endif
  // Any other backend returns without running the pass and without recording an error here.
  if (runtime.backend() != Backend::Cpu) return;
  const SystemParameters params = systemParameters;  // by value, as the kernel receives it
  (void)static_cast<CpuRuntime&>(runtime).launch(grid, block, stream, [&](int x, int y) {
    finalProcessingPixel(x, y, outputSurface, sourceSurface, maskSurface, maskInvert, params);
  });
}

}  // namespace gpu

#if !defined(EDGE_BLEED_HAS_CUDA)
extern "C" void launchFinalProcessing(unsigned long long outputSurface, unsigned long long sourceSurface,
                                      const SystemParameters* systemParameters, int width, int height) {
  const dim3 block(16, 16, 1);
  // Rounds up to whole 16-pixel blocks: a 1920 x 1081 frame gives (1935 / 16, 1096 / 16) = a 120 x
  // 68 grid, so the last row of blocks is mostly outside the frame.
  const dim3 grid((static_cast<unsigned>(width) + 15) / 16, (static_cast<unsigned>(height) + 15) / 16, 1);
  // No mask is passed, so the defaults apply (mask 0, not inverted), on the null default stream.
  gpu::enqueueFinalProcessing(gpu::cpuRuntime(), nullptr, grid, block, outputSurface, sourceSurface, *systemParameters);
}
#endif
