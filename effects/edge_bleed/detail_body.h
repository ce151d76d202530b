#pragma once
// Per-pixel body of detailKernel, the second of Detail's two passes. It blurs the first
// pass's output (its input texture: the Source blurred across) down, and over the pixels the
// effect fills adds Detail times the Source's difference from that blur to the extension's
// result (pipeline output 2), so the plate's own grain and texture come back over the fill:
//
//   result + detail * edgeMask * (Source - blur(Source))
//
// edgeMask is the Edge Mask output's weight (edge_bleed_body.h): 1 where the fill replaces
// the Source, 0 where the Source is kept, the ramp of Edge Blur across the edge. With
// Premultiply on, the added detail is multiplied by the result's alpha like its colour. The
// alpha is the result's. A channel whose added detail is not a finite number (a NaN or
// infinite Source value within the blur's reach) gets none: the fill there stays as the
// extension made it. In the debug outputs the pass copies the result.

#include "effects/edge_bleed/DetailBlur.h"
#include "effects/edge_bleed/EdgeBleedTables.h"
#include "effects/edge_bleed/FieldReads.h"
#include "effects/edge_bleed/edge_bleed_body.h"
#include "gpu/KernelBody.h"
#include "gpu/KernelParameters.h"

namespace edge_bleed {

// Pipeline output 2: the extension's result.
constexpr int DETAIL_RESULT_INDEX = EDGE_BLEED_NUM_INPUTS + 1 + 2;
// The largest finite float: a larger magnitude, or NaN, is not a finite number.
constexpr float DETAIL_FINITE_LIMIT = 3.402823466e38f;

struct DetailPass {
  int width;
  int height;
  gpu::FrameTexture across;  // the Source blurred across (the first pass)
  gpu::FrameTexture source;
  gpu::FrameTexture result;
  gpu::SurfaceObject output;
  DetailTaps taps;
  const float* weights;  // blurTapWeight for 0..halfWidth (CPU launcher), or null
  EdgeBleedPass fill;    // the extension's controls: where it fills (edgeMask)
  float amount;
  bool applies;  // Result output and an amount above 0
};

EB_KERNEL_BODY DetailPass makeDetailPass(const SystemParameters& sp, gpu::TextureObject input,
                                         const SourceConnections& sc, gpu::SurfaceObject output,
                                         const AnimatedParameters& ap) {
  DetailPass p;
  p.width = sp.width;
  p.height = sp.height;
  p.across = gpu::frameTexture(input, sp.width, sp.height);
  p.source = gpu::frameTexture(sc.sources[DETAIL_SOURCE_INDEX].textureObject, sp.width, sp.height);
  p.result = gpu::frameTexture(sc.sources[DETAIL_RESULT_INDEX].textureObject, sp.width, sp.height);
  p.output = output;
  p.taps = detailTaps(sp, ap, false);
  p.weights = nullptr;
  p.fill = makeEdgeBleedPass(sp, sc, output, ap);
  p.amount = slots::detail(ap);
  const int mode = p.fill.outputMode;
  p.applies = p.amount > 0.0f && mode != OUTPUT_MODE_DISTANCE_FIELD && mode != OUTPUT_MODE_SEED_UV &&
              mode != OUTPUT_MODE_EDGE_MASK;
  return p;
}

// How much detail pixel (x, y) takes: detail * edgeMask, times the result's alpha with
// Premultiply on.
EB_KERNEL_BODY float detailWeight(const DetailPass& p, int x, int y, float u, float v, float4 result) {
  const float m = edgeMask(p.fill, readFieldCentre(p.fill.field, x, y, u, v));
  const float k = m * p.amount;
  return p.fill.premultiplyOutput ? k * result.w : k;
}

// One channel: the result plus the weighted detail where that is a finite number.
EB_KERNEL_BODY float withDetail(float result, float k, float source, float blurred) {
  const float add = k * (source - blurred);
  return fabsf(add) <= DETAIL_FINITE_LIMIT ? result + add : result;
}

// One thread of detailKernel; threads outside the frame do nothing.
EB_KERNEL_BODY void detailPixel(const DetailPass& p, int x, int y) {
  if (x >= p.width || y >= p.height) {
    return;
  }
  const float u = gpu::pixelCentre(x, p.width);
  const float v = gpu::pixelCentre(y, p.height);
  const float4 result = gpu::readCentre(p.result, x, y, u, v);
  if (!p.applies) {
    gpu::surfaceWrite(result, p.output, x * 16, y);
    return;
  }
  const float k = detailWeight(p, x, y, u, v, result);
  if (k == 0.0f) {
    gpu::surfaceWrite(result, p.output, x * 16, y);
    return;
  }
  const float4 centre = gpu::readCentre(p.across, x, y, u, v);
  float4 blurred = centre;
  if (p.taps.halfWidth > 0) {
    float4 acc = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    float weightSum = 0.0f;
    for (int j = -p.taps.halfWidth; j <= p.taps.halfWidth; ++j) {
      const int ty = detailTapTexel(y + j, p.height);
      const float w = detailTapWeight(p.weights, j, p.taps.sigma);
      addDetailTap(acc, w, gpu::readCentre(p.across, x, ty, u, gpu::pixelCentre(ty, p.height)), centre);
      weightSum += w;
    }
    blurred = detailMean(centre, acc, weightSum);
  }
  const float4 s = gpu::readCentre(p.source, x, y, u, v);
  gpu::surfaceWrite(make_float4(withDetail(result.x, k, s.x, blurred.x), withDetail(result.y, k, s.y, blurred.y),
                                withDetail(result.z, k, s.z, blurred.z), result.w),
                    p.output, x * 16, y);
}

// detailKernel as the launchers of both backends run it (gpu/KernelLaunchers.h).
struct DetailKernel {
  using Pass = DetailPass;
  static const char* name() { return "detail"; }
  static constexpr int kNumInputs = EDGE_BLEED_NUM_INPUTS;
  EB_KERNEL_BODY static Pass makePass(const SystemParameters& sp, gpu::TextureObject input, const SourceConnections& sc,
                                      gpu::SurfaceObject output, const AnimatedParameters& ap) {
    return makeDetailPass(sp, input, sc, output, ap);
  }
  EB_KERNEL_BODY static void pixel(const Pass& pass, int x, int y) { detailPixel(pass, x, y); }
#if !defined(__CUDACC__)
  using CpuScratch = DetailWeightTable;
  static void prepareOnCpu(Pass& pass, CpuScratch& scratch) { pass.weights = fillDetailWeights(pass.taps, scratch); }
#endif
};

}  // namespace edge_bleed
