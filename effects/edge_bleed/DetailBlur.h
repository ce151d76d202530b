#pragma once
// The blur Detail subtracts from the Source, shared by its two passes: a separable Gaussian
// whose standard deviation is half of Detail Size (the radius at two standard deviations, so
// that the default 2 takes back film grain of a pixel or two), with taps out to two radii and
// Edge Blur's interpolated falloff table (blurTapWeight), and taps beyond the frame's edge
// repeating the edge texel. Each pass writes the pixel's value plus
// the weighted mean of its taps' differences from it, so a flat area blurs to itself exactly
// and the detail there is exactly 0.

#include "effects/edge_bleed/EdgeBleedSlots.h"
#include "effects/edge_bleed/MatteReads.h"
#include "effects/edge_bleed/jfa_blur_body.h"
#include "gpu/KernelBody.h"
#include "gpu/KernelParameters.h"

namespace edge_bleed {

// The Source, as delivered: what Detail blurs and takes the difference from.
constexpr int DETAIL_SOURCE_INDEX = 0;

// Bounds the taps for radii beyond the control's range (50 full-size pixels need 100 at a
// render scale of 1), so a hostile value costs a bounded blur.
constexpr int DETAIL_MAX_HALF_WIDTH = 256;

struct DetailTaps {
  int halfWidth;  // taps run from -halfWidth to halfWidth; 0: no blur
  float sigma;    // blurTapWeight's scale: exp(-(i / sigma)^2) = exp(-i^2 / (2 sd^2)), sd = radius / 2
};

// The taps of one direction: Detail Size is in full-size pixels, times the render scale along
// the axis; across, it counts pixels as wide as the pixel aspect ratio (as Edge Blur does). A
// radius that is not above 0 blurs nothing.
EB_KERNEL_BODY DetailTaps detailTaps(const SystemParameters& sp, const AnimatedParameters& ap, bool across) {
  float radius = slots::detailSize(ap) * renderScaleOf(across ? sp.renderScaleX : sp.renderScaleY);
  if (across) {
    radius = radius / gpu::pixelAspectOf(sp.pixelAspectRatio);
  }
  DetailTaps taps;
  taps.halfWidth = 0;
  taps.sigma = 1.0f;
  if (radius > 0.0f) {
    const float reach = ceilf(radius + radius);
    taps.halfWidth = reach < static_cast<float>(DETAIL_MAX_HALF_WIDTH) ? gpu::truncToInt(reach) : DETAIL_MAX_HALF_WIDTH;
    taps.sigma = radius * 0.70710678f;
  }
  return taps;
}

// The weight of a tap i pixels from the centre: from the table the CPU launcher fills, else
// computed.
EB_KERNEL_BODY float detailTapWeight(const float* weights, int i, float sigma) {
  return weights != nullptr ? weights[i < 0 ? -i : i] : blurTapWeight(i, sigma);
}

// One tap added: acc += w * (tap - centre), one fused multiply-add per channel.
EB_KERNEL_BODY void addDetailTap(float4& acc, float w, float4 tap, float4 centre) {
  acc.x = fmaf(w, tap.x - centre.x, acc.x);
  acc.y = fmaf(w, tap.y - centre.y, acc.y);
  acc.z = fmaf(w, tap.z - centre.z, acc.z);
  acc.w = fmaf(w, tap.w - centre.w, acc.w);
}

// The blurred value: the centre plus the weighted mean of the differences.
EB_KERNEL_BODY float4 detailMean(float4 centre, float4 acc, float weightSum) {
  return make_float4(centre.x + acc.x / weightSum, centre.y + acc.y / weightSum, centre.z + acc.z / weightSum,
                     centre.w + acc.w / weightSum);
}

// Texel index limited to [0, n): the edge texel repeats beyond the frame.
EB_KERNEL_BODY int detailTapTexel(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

#if !defined(__CUDACC__)
// The tap weights depend on the distance only: the CPU launcher tabulates them once per
// launch (the GPU computes them per thread).
struct DetailWeightTable {
  float weights[DETAIL_MAX_HALF_WIDTH + 1];
};

inline const float* fillDetailWeights(const DetailTaps& taps, DetailWeightTable& table) {
  for (int i = 0; i <= taps.halfWidth; ++i) {
    table.weights[i] = blurTapWeight(i, taps.sigma);
  }
  return table.weights;
}
#endif

}  // namespace edge_bleed
