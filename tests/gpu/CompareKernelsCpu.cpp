/*
 * Runs the comparison kernels through CUDA when built with it and given the CUDA backend;
 * otherwise it runs the same kernel bodies through the CPU runtime's launch.
 */
#include "gpu/runtime/CpuRuntime.h"
#include "tests/gpu/CompareKernels.h"

// Covers n with 256-wide blocks: n = 300 gives 2 blocks, 512 threads. The body receives n with
// each x.
void launchSampleAt(gpu::Runtime& runtime, int n, gpu::TextureObject tex, const float2* coords, float4* out) {
#if defined(EDGE_BLEED_HAS_CUDA)
  if (runtime.backend() == gpu::Backend::Cuda) return launchSampleAtCuda(n, tex, coords, out);
#endif
  (void)static_cast<gpu::CpuRuntime&>(runtime).launch(dim3((n + 255) / 256), dim3(256), nullptr,
                                                      [&](int x, int) { sampleAtBody(x, n, tex, coords, out); });
}

// 16 x 16 tiles: 20 x 17 pixels gives a 2 x 2 grid.
void launchWritePattern(gpu::Runtime& runtime, int width, int height, gpu::SurfaceObject surface) {
#if defined(EDGE_BLEED_HAS_CUDA)
  if (runtime.backend() == gpu::Backend::Cuda) return launchWritePatternCuda(width, height, surface);
#endif
  (void)static_cast<gpu::CpuRuntime&>(runtime).launch(
      dim3((width + 15) / 16, (height + 15) / 16), dim3(16, 16), nullptr,
      [&](int x, int y) { writePatternBody(x, y, width, height, surface); });
}
