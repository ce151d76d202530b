// Fast CPU path of Detail's second pass. In a frame whose texels are read directly at their
// centres (gpu::cpu::frameTexels, proven), the loop runs over a row's floats, each a channel
// of a pixel: the result, field and Source texels of consecutive pixels are consecutive, and
// so are the taps of the first pass's output in the rows above and below. Every pixel
// performs detailPixel's operations in its order: edgeMask's weight from the field texel
// (its vector min/max agree with clamp01's fminf/fmaxf, a NaN giving 0 as fmaxf does, the NaN
// being the first operand), times Detail, times the result's alpha with Premultiply; where
// that is not 0, the blurred value (DetailFastRows.h) and the result plus the weighted detail
// where that is a finite number; the result's alpha. Vectors whose pixels all weigh 0 skip
// the blur. Rows near the frame's top and bottom (whose taps repeat the edge row), the pixels
// that do not fill a vector and the pixels whose result holds a NaN are computed by the body.
//
// Written with Highway and compiled once per instruction set, like the other variants
// (gpu/runtime/CpuFastTargets.h). Only builds whose MulAdd is fused (as fmaf) take the pass.

#include "gpu/runtime/CpuFastTargets.h"  // IWYU pragma: keep
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/edge_bleed/detail_fast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/edge_bleed/DetailFastRows.h"
#include "effects/edge_bleed/detail_fast.h"
#include "gpu/runtime/CpuTexelRows.h"

HWY_BEFORE_NAMESPACE();
namespace edge_bleed {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_NATIVE_FMA
// One row's vectors: `count` floats from each row's first texel. Returns the floats done.
HWY_INLINE int detailRowVectors(const DetailPass& pass, const BlurWeights& w, const float* result, const float* field,
                                const float* source, const float* across, ptrdiff_t acrossStep, float* out, int count,
                                std::vector<int>* recompute) {
  const hn::ScalableTag<float> d;
  const hn::RebindToSigned<decltype(d)> di;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const auto zero = hn::Zero(d);
  const auto one = hn::Set(d, 1.0f);
  const auto half = hn::Set(d, 0.5f);
  const auto limit = hn::Set(d, pass.fill.limit);
  const auto softness = hn::Set(d, pass.fill.maskSoftness);
  const auto amount = hn::Set(d, pass.amount);
  const auto finiteLimit = hn::Set(d, DETAIL_FINITE_LIMIT);
  // The alpha lane of every texel.
  const auto alphaLane = hn::RebindMask(d, hn::Eq(hn::And(hn::Iota(di, 0), hn::Set(di, 3)), hn::Set(di, 3)));
  int k = 0;
  for (; k + lanes <= count; k += lanes) {
    const auto e = hn::LoadU(d, result + k);
    const auto f = hn::LoadU(d, field + k);
    const auto fx = hn::Broadcast<0>(f);
    const auto fz = hn::Broadcast<2>(f);
    // edgeMask: 0 without a seed or beyond the limit outside, else 1, or with Preserve Inside
    // the ramp clamp01(f.z / maskSoftness + 0.5).
    const auto inside = hn::Lt(fz, zero);
    const auto beyond = hn::AndNot(inside, hn::Gt(hn::Abs(fz), limit));
    const auto ramp =
        pass.fill.preserveInside ? hn::Min(hn::Max(hn::Add(hn::Div(fz, softness), half), zero), one) : one;
    const auto m = hn::IfThenElseZero(hn::AndNot(beyond, hn::Ge(fx, zero)), ramp);
    auto weight = hn::Mul(m, amount);
    if (pass.fill.premultiplyOutput) {
      weight = hn::Mul(weight, hn::Broadcast<3>(e));
    }
    const auto weighted = hn::Ne(weight, zero);
    auto value = e;
    if (!hn::AllFalse(d, weighted)) {
      const auto blurred =
          pass.taps.halfWidth > 0 ? detailMeanVector(across + k, acrossStep, w) : hn::LoadU(d, across + k);
      const auto add = hn::Mul(weight, hn::Sub(hn::LoadU(d, source + k), blurred));
      const auto adds = hn::AndNot(alphaLane, hn::And(weighted, hn::Le(hn::Abs(add), finiteLimit)));
      value = hn::IfThenElse(adds, hn::Add(e, add), e);
    }
    hn::StoreU(value, d, out + k);
    noteDetailNaNs(value, k, recompute);
  }
  return k;
}
#endif  // HWY_NATIVE_FMA

// The variant (gpu::CpuFastPass).
bool runDetailFast(const DetailPass& pass, const gpu::CpuFrameRows& frame, gpu::CpuRowFunction<DetailKernel> body) {
#if !HWY_NATIVE_FMA
  (void)pass;
  (void)frame;
  (void)body;
  return false;
#else
  const int width = pass.width;
  const int height = pass.height;
  const gpu::cpu::FrameTexels resultTexels = gpu::cpu::frameTexels(pass.result, width, height);
  const gpu::cpu::TexelRows result = resultTexels.rows;
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(pass.output, width, height);
  if (width <= 0 || height <= 0 || result.empty() || !resultTexels.proven || output.empty() ||
      !gpu::cpu::disjoint(result, output, width, height)) {
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(width) * 16u;
  if (!pass.applies) {
    frame.run([&](int y) { std::memcpy(output.row(y), result.row(y), rowBytes); });
    return true;
  }
  const gpu::cpu::FrameTexels fieldTexels = gpu::cpu::frameTexels(pass.fill.field, width, height);
  const gpu::cpu::FrameTexels sourceTexels = gpu::cpu::frameTexels(pass.source, width, height);
  const gpu::cpu::FrameTexels acrossTexels = gpu::cpu::frameTexels(pass.across, width, height);
  const gpu::cpu::TexelRows field = fieldTexels.rows;
  const gpu::cpu::TexelRows source = sourceTexels.rows;
  const gpu::cpu::TexelRows across = acrossTexels.rows;
  if (field.empty() || source.empty() || across.empty() || !fieldTexels.proven || !sourceTexels.proven ||
      !acrossTexels.proven || across.pitch % 4u != 0 || !gpu::cpu::disjoint(field, output, width, height) ||
      !gpu::cpu::disjoint(source, output, width, height) || !gpu::cpu::disjoint(across, output, width, height)) {
    return false;
  }
  const BlurWeights weights = blurWeights(pass.taps.halfWidth, pass.taps.sigma);
  const int n = pass.taps.halfWidth;
  const ptrdiff_t acrossStep = static_cast<ptrdiff_t>(across.pitch / 4u);
  frame.run([&](int y) {
    // Rows whose taps lie inside the frame: [n, height - n).
    if (y < n || y >= height - n) {
      body(pass, y, 0, width);
      return;
    }
    std::vector<int> recompute;
    const int done = detailRowVectors(pass, weights, result.row(y), field.row(y), source.row(y), across.row(y),
                                      acrossStep, output.row(y), width * 4, &recompute);
    body(pass, y, done / 4, width);
    for (const int pixel : recompute) {
      body(pass, y, pixel, pixel + 1);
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

gpu::CpuFastPass<DetailKernel> detailFastPass() {
  return gpu::cpu::chooseInstructionSet<gpu::CpuFastPass<DetailKernel>>(
      EB_CPU_AVX3_BUILD(edge_bleed, runDetailFast), EB_CPU_AVX2_BUILD(edge_bleed, runDetailFast),
      &edge_bleed::HWY_STATIC_DISPATCH(runDetailFast));
}

}  // namespace edge_bleed
#endif  // HWY_ONCE
