#pragma once
// Per-pixel body of detail_blurKernel, the first of Detail's two passes: the Source (source
// 0, as delivered) blurred across (DetailBlur.h). The second pass (detail_body.h) blurs it
// down and adds the difference from the Source over the filled pixels.

#include "effects/edge_bleed/DetailBlur.h"
#include "effects/edge_bleed/EdgeBleedTables.h"
#include "gpu/KernelBody.h"
#include "gpu/KernelParameters.h"

namespace edge_bleed {

struct DetailBlurPass {
  int width;
  int height;
  gpu::FrameTexture source;
  gpu::SurfaceObject output;
  DetailTaps taps;
  const float* weights;  // blurTapWeight for 0..halfWidth (CPU launcher), or null
};

EB_KERNEL_BODY DetailBlurPass makeDetailBlurPass(const SystemParameters& sp, const SourceConnections& sc,
                                                 gpu::SurfaceObject output, const AnimatedParameters& ap) {
  DetailBlurPass p;
  p.width = sp.width;
  p.height = sp.height;
  p.source = gpu::frameTexture(sc.sources[DETAIL_SOURCE_INDEX].textureObject, sp.width, sp.height);
  p.output = output;
  p.taps = detailTaps(sp, ap, true);
  p.weights = nullptr;
  return p;
}

// One thread of detail_blurKernel; threads outside the frame do nothing.
EB_KERNEL_BODY void detail_blurPixel(const DetailBlurPass& p, int x, int y) {
  if (x >= p.width || y >= p.height) {
    return;
  }
  const float u = gpu::pixelCentre(x, p.width);
  const float v = gpu::pixelCentre(y, p.height);
  const float4 centre = gpu::readCentre(p.source, x, y, u, v);
  if (p.taps.halfWidth == 0) {
    gpu::surfaceWrite(centre, p.output, x * 16, y);
    return;
  }
  float4 acc = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  float weightSum = 0.0f;
  for (int i = -p.taps.halfWidth; i <= p.taps.halfWidth; ++i) {
    const int tx = detailTapTexel(x + i, p.width);
    const float w = detailTapWeight(p.weights, i, p.taps.sigma);
    addDetailTap(acc, w, gpu::readCentre(p.source, tx, y, gpu::pixelCentre(tx, p.width), v), centre);
    weightSum += w;
  }
  gpu::surfaceWrite(detailMean(centre, acc, weightSum), p.output, x * 16, y);
}

// detail_blurKernel as the launchers of both backends run it (gpu/KernelLaunchers.h).
struct DetailBlurKernel {
  using Pass = DetailBlurPass;
  static const char* name() { return "detail_blur"; }
  static constexpr int kNumInputs = EDGE_BLEED_NUM_INPUTS;
  EB_KERNEL_BODY static Pass makePass(const SystemParameters& sp, gpu::TextureObject input, const SourceConnections& sc,
                                      gpu::SurfaceObject output, const AnimatedParameters& ap) {
    (void)input;
    return makeDetailBlurPass(sp, sc, output, ap);
  }
  EB_KERNEL_BODY static void pixel(const Pass& pass, int x, int y) { detail_blurPixel(pass, x, y); }
#if !defined(__CUDACC__)
  using CpuScratch = DetailWeightTable;
  static void prepareOnCpu(Pass& pass, CpuScratch& scratch) { pass.weights = fillDetailWeights(pass.taps, scratch); }
#endif
};

}  // namespace edge_bleed
