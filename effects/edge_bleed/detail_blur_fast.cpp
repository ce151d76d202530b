// Fast CPU path of Detail's first pass, the Source blurred across. In a frame whose texels are
// read directly at their centres (gpu::cpu::frameTexels, proven), the taps of a pixel whose
// window lies inside the row are the texels beside it, and the same tap of consecutive pixels
// are consecutive texels: the loop runs over the row's floats, every channel of every pixel
// with detail_blurPixel's operations in its order (the tap's difference from the centre, a
// fused multiply-add with the tap's weight, the sum of the weights in the body's order, the
// centre plus the sum over it). The pixels near the row's ends, whose taps repeat the edge
// texel, and those that do not fill a vector are computed by the body itself; so are the
// pixels whose result holds a NaN (which NaN comes out of several depends on the order of
// operands the compiler picks).
//
// Written with Highway and compiled once per instruction set, like the other variants
// (gpu/runtime/CpuFastTargets.h). Only builds whose MulAdd is fused (as fmaf) take the pass.

#include "gpu/runtime/CpuFastTargets.h"  // IWYU pragma: keep
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/edge_bleed/detail_blur_fast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/edge_bleed/DetailFastRows.h"
#include "effects/edge_bleed/detail_blur_fast.h"
#include "gpu/runtime/CpuTexelRows.h"

HWY_BEFORE_NAMESPACE();
namespace edge_bleed {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The variant (gpu::CpuFastPass).
bool runDetailBlurFast(const DetailBlurPass& pass, const gpu::CpuFrameRows& frame,
                       gpu::CpuRowFunction<DetailBlurKernel> body) {
#if !HWY_NATIVE_FMA
  (void)pass;
  (void)frame;
  (void)body;
  return false;
#else
  const int width = pass.width;
  const int height = pass.height;
  const gpu::cpu::FrameTexels sourceTexels = gpu::cpu::frameTexels(pass.source, width, height);
  const gpu::cpu::TexelRows source = sourceTexels.rows;
  if (width <= 0 || height <= 0 || source.empty() || !sourceTexels.proven) {
    return false;
  }
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(pass.output, width, height);
  if (output.empty() || !gpu::cpu::disjoint(source, output, width, height)) {
    return false;
  }
  const BlurWeights weights = blurWeights(pass.taps.halfWidth, pass.taps.sigma);
  const int n = pass.taps.halfWidth;
  // Pixels whose every tap lies inside the row: [n, width - n).
  const int x0 = n;
  const int x1 = width - n;
  frame.run([&](int y) {
    if (n == 0 || x0 >= x1) {
      body(pass, y, 0, width);
      return;
    }
    std::vector<int> recompute;
    const float* centre = source.row(y) + static_cast<size_t>(x0) * 4u;
    const int done =
        detailMeanVectors(centre, 4, weights, output.row(y) + static_cast<size_t>(x0) * 4u, (x1 - x0) * 4, &recompute);
    body(pass, y, 0, x0);
    body(pass, y, x0 + done / 4, width);
    for (const int pixel : recompute) {
      body(pass, y, x0 + pixel, x0 + pixel + 1);
    }
  });
  return true;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace edge_bleed
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace edge_bleed {

gpu::CpuFastPass<DetailBlurKernel> detailBlurFastPass() {
  return gpu::cpu::chooseInstructionSet<gpu::CpuFastPass<DetailBlurKernel>>(
      EB_CPU_AVX3_BUILD(edge_bleed, runDetailBlurFast), EB_CPU_AVX2_BUILD(edge_bleed, runDetailBlurFast),
      &edge_bleed::HWY_STATIC_DISPATCH(runDetailBlurFast));
}

}  // namespace edge_bleed
#endif  // HWY_ONCE
