// Fast CPU path of the blur passes. A pixel whose taps all lie inside the frame reads them as
// texel centres: in a horizontal pass the taps of a run of pixels are contiguous texels of
// the pixel's row, in a vertical pass contiguous texels of the rows above and below, so the
// loop over the pixels of a row vectorises. The vectors hold whole texels (a pixel's four
// channels in one 128-bit block): a tap's weight and its seedless test, the same for the four
// channels, apply to the texel as it lies, with no shuffles between texels and channel
// planes. Every such pixel performs jfa_blurPixel's operations in its order: the same
// weights, fused multiply-adds where the body calls fmaf, the same seedless-tap and
// weight-sum tests. Pixels near the frame's edge (whose taps the texture unit clamps) and the
// pixels of a run that do not fill a vector are computed by jfa_blurPixel itself. A radius
// below 0.5 copies the field's rows.
//
// Which NaN a result holds when several meet in one operation depends on the order of the
// operands, which the compiler chooses freely for commutative operations (in the body and
// here alike). Every other value is the same in any order, so the pixels whose result holds
// a NaN are computed again by the body, compiled as the launcher compiles it (a
// NaN's sign depends on that compilation too).
//
// The variant is written with Highway and compiled, like the kernel's CPU unit, once per
// instruction set of the units, and also for AVX-512 (gpu/runtime/CpuFastTargets.h; this
// file includes itself once per target); the CPU launcher runs the build for the CPU's
// instruction set (gpu/CpuLauncher.h). Only builds whose
// MulAdd is a fused multiply-add (as fmaf) blur; elsewhere the variant copies a radius below
// 0.5 and declines the blur. Built without contraction, like the bodies.
//
// In frames with a side over 4096 no proof says that the taps land on texel centres
// (gpu::cpu::frameTexels): each tap coordinate, the same for every row of a column and every
// column of a row, is checked once per pass against the texture unit's fixed point
// (gpu::cpu::onTexelCentre), and a pixel with any tap off its centre is computed by the body
// (the whole row for a row with such a tap).

#include "gpu/runtime/CpuFastTargets.h"  // IWYU pragma: keep
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/edge_bleed/jfa_blur_fast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/edge_bleed/jfa_blur_fast.h"
#include "gpu/runtime/CpuTexelRows.h"

#ifndef EB_JFA_BLUR_FAST_TYPES
#define EB_JFA_BLUR_FAST_TYPES
namespace edge_bleed {
namespace {

// One run of `count` pixels: pixel n's own texel is texel n from `origin`; its tap i is at
// origin + i * tapStep + 4 * n (floats).
struct BlurRun {
  const float* origin;
  ptrdiff_t tapStep;
  const float* weights;  // blurTapWeight(i) for i = 0..halfWidth
  int halfWidth;
  float* out;
  int count;
  std::vector<int>* recompute;  // receives the pixels whose result holds a NaN
};

// Which pixels of an axis of `size` pixels read only texel centres along it
// (gpu::cpu::centredPixels): pixel i in [first, last) reads at coordinate(i, k) the texel
// i + k for k in -taps..taps, and every pixel reads at coordinate(i, 0) its own texel.
template <class Coordinate>
std::vector<unsigned char> centredTaps(int size, int first, int last, const gpu::cpu::FrameTexels& texels,
                                       float fixedScale, Coordinate coordinate, int taps = 0) {
  return gpu::cpu::centredPixels(size, texels.proven, fixedScale, [&](int i, auto centred) {
    const bool tapped = i >= first && i < last;
    for (int k = tapped ? -taps : 0; k <= (tapped ? taps : 0); ++k) {
      if (!centred(coordinate(i, k), i + k)) {
        return false;
      }
    }
    return true;
  });
}

}  // namespace
}  // namespace edge_bleed
#endif

HWY_BEFORE_NAMESPACE();
namespace edge_bleed {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// !(a < b), true where either is NaN, as the body's `tap.x < 0.0f` leaves a tap in: on
// AVX-512 and AVX2 one not-less-than comparison rather than a comparison and a negation.
template <class D>
HWY_INLINE hn::Mask<D> notLess(D d, hn::Vec<D> a, hn::Vec<D> b) {
  (void)d;
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
  return hn::Mask<D>{_mm512_cmp_ps_mask(a.raw, b.raw, _CMP_NLT_UQ)};
#elif HWY_TARGET == HWY_AVX2
  return hn::Mask<D>{_mm256_cmp_ps(a.raw, b.raw, _CMP_NLT_UQ)};
#else
  return hn::Not(hn::Lt(a, b));
#endif
}

// Blurs the `K` vectors of pixels from pixel n of a run. A texel's four channels fill one
// 128-bit block, so a vector holds whole texels (a quarter as many pixels as lanes) and reads
// them as they lie: a tap's weight, the same for the four channels, multiplies them in place,
// and the seedless-tap test (the texel's R, broadcast across its block) masks all four. Each
// lane then performs the body's operations on its channel: fused multiply-adds in tap order,
// the weight sum added in the same order in the four lanes of a pixel, one division.
template <int K, class D>
HWY_INLINE void blurTexelVectors(D d, const BlurRun& run, int n) {
  using V = hn::Vec<D>;
  using M = hn::Mask<D>;
  const V zero = hn::Zero(d);
  const size_t lanes = hn::Lanes(d);
  const float* const origin = run.origin + static_cast<size_t>(n) * 4u;
  V sum[K];
  V weightSum[K];
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) {
    sum[k] = zero;
    weightSum[k] = zero;
  }
  for (int i = -run.halfWidth; i <= run.halfWidth; ++i) {
    const float* const taps = origin + static_cast<ptrdiff_t>(i) * run.tapStep;
    const V w = hn::Set(d, run.weights[i < 0 ? -i : i]);
#pragma GCC unroll 4
    for (int k = 0; k < K; ++k) {
      const V tap = hn::LoadU(d, taps + static_cast<size_t>(k) * lanes);
      // Seedless taps add neither value nor weight.
      const M seeded = notLess(d, hn::Broadcast<0>(tap), zero);
      sum[k] = hn::IfThenElse(seeded, hn::MulAdd(w, tap, sum[k]), sum[k]);
      weightSum[k] = hn::IfThenElse(seeded, hn::Add(weightSum[k], w), weightSum[k]);
    }
  }
  const V minWeightSum = hn::Set(d, BLUR_MIN_WEIGHT_SUM);
  M nan = hn::FirstN(d, 0);
  V result[K];
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) {
    const V centre = hn::LoadU(d, origin + static_cast<size_t>(k) * lanes);
    // A seedless pixel, or one whose taps weigh too little, keeps its texel.
    const M keep = hn::Or(hn::Lt(hn::Broadcast<0>(centre), zero), hn::Lt(weightSum[k], minWeightSum));
    result[k] = hn::IfThenElse(keep, centre, hn::Div(sum[k], weightSum[k]));
    hn::StoreU(result[k], d, run.out + static_cast<size_t>(n) * 4u + static_cast<size_t>(k) * lanes);
    nan = hn::Or(nan, hn::IsNaN(result[k]));
  }
  if (!hn::AllFalse(d, nan)) {
    const hn::RebindToSigned<D> di;
    HWY_ALIGN int32_t lanesOf[hn::MaxLanes(D())];
    for (int k = 0; k < K; ++k) {
      hn::Store(hn::VecFromMask(di, hn::RebindMask(di, hn::IsNaN(result[k]))), di, lanesOf);
      for (size_t pixel = 0; pixel < lanes / 4u; ++pixel) {
        const int32_t* const channels = lanesOf + pixel * 4u;
        if ((channels[0] | channels[1] | channels[2] | channels[3]) != 0) {
          run.recompute->push_back(n + k * static_cast<int>(lanes / 4u) + static_cast<int>(pixel));
        }
      }
    }
  }
}

// The whole vectors of a run; returns the pixels done. (Used only where MulAdd is fused.)
HWY_MAYBE_UNUSED int blurRunVectors(const BlurRun& run) {
  const hn::ScalableTag<float> d;
  const int perVector = static_cast<int>(hn::Lanes(d) / 4u);
  if (perVector == 0) {
    return 0;
  }
  // Four vectors at a time share each tap's weight and loop step.
  constexpr int kBlock = 4;
  int n = 0;
  for (; n + kBlock * perVector <= run.count; n += kBlock * perVector) {
    blurTexelVectors<kBlock>(d, run, n);
  }
  for (; n + perVector <= run.count; n += perVector) {
    blurTexelVectors<1>(d, run, n);
  }
  return n;
}

// The variant (gpu::CpuFastPass).
bool runJfaBlurFast(const JfaBlurPass& pass, const gpu::CpuFrameRows& frame, gpu::CpuRowFunction<JfaBlurKernel> body) {
  const int width = pass.width;
  const int height = pass.height;
  const gpu::cpu::FrameTexels fieldTexels = gpu::cpu::frameTexels(pass.field, width, height);
  const gpu::cpu::TexelRows field = fieldTexels.rows;
  if (width <= 0 || height <= 0 || field.empty() || (pass.direction != 0 && pass.direction != 1) ||
      pass.halfWidth < 0) {
    return false;
  }
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(pass.output, width, height);
  if (output.empty() || !gpu::cpu::disjoint(field, output, width, height)) {
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(width) * 16u;
  const std::vector<float> centresU = gpu::pixelCentres(width);
  const std::vector<float> centresV = gpu::pixelCentres(height);
  if (pass.copyOnly) {
    // Beyond the proven size, the pixels whose own read is not a texel centre are copied by
    // the body, which reads through the texture unit.
    const std::vector<unsigned char> exactRows =
        centredTaps(height, 0, 0, fieldTexels, fieldTexels.fixedScaleY,
                    [&](int i, int) { return centresV[static_cast<size_t>(i)]; });
    const std::vector<int> offCentreColumns =
        gpu::offCentrePixels(centredTaps(width, 0, 0, fieldTexels, fieldTexels.fixedScaleX,
                                         [&](int i, int) { return centresU[static_cast<size_t>(i)]; }));
    frame.run([&](int y) {
      if (exactRows[static_cast<size_t>(y)] == 0) {
        body(pass, y, 0, width);
        return;
      }
      std::memcpy(output.row(y), field.row(y), rowBytes);
      for (const int x : offCentreColumns) {
        body(pass, y, x, x + 1);
      }
    });
    return true;
  }
#if !HWY_NATIVE_FMA
  (void)body;
  return false;
#else
  if (field.pitch % 16u != 0) {
    return false;
  }
  const int n = pass.halfWidth;
  std::vector<float> weights(static_cast<size_t>(n) + 1u);
  for (int i = 0; i <= n; ++i) {
    weights[static_cast<size_t>(i)] = blurTapWeight(i, pass.sigma);
  }
  const bool horizontal = pass.direction == 0;
  // Pixels whose every tap lies inside the frame: columns [x0, x1) of rows [y0, y1).
  const int x0 = horizontal ? n : 0;
  const int x1 = horizontal ? width - n : width;
  const int y0 = horizontal ? 0 : n;
  const int y1 = horizontal ? height : height - n;
  const ptrdiff_t tapStep = horizontal ? 4 : static_cast<ptrdiff_t>(field.pitch / 4u);
  // Beyond the proven size, the pixels whose taps (fmaf(i, du, u) along the blur's axis, the
  // pixel's own coordinate across it) are not all texel centres are computed again by the
  // body, which reads through the texture unit: the whole row for such a row, the pixel for
  // such a column. Only the pixels the vectors compute are checked.
  const auto tapU = [&](int x, int i) {
    return std::fmaf(static_cast<float>(i), pass.du, centresU[static_cast<size_t>(x)]);
  };
  const auto tapV = [&](int y, int i) {
    return std::fmaf(static_cast<float>(i), pass.dv, centresV[static_cast<size_t>(y)]);
  };
  const std::vector<unsigned char> exactRows =
      horizontal
          ? centredTaps(height, 0, 0, fieldTexels, fieldTexels.fixedScaleY, tapV)
          : centredTaps(height, y0 < y1 ? y0 : 0, y0 < y1 ? y1 : 0, fieldTexels, fieldTexels.fixedScaleY, tapV, n);
  const std::vector<int> offCentreColumns = gpu::offCentrePixels(
      horizontal ? centredTaps(width, x0 < x1 ? x0 : 0, x0 < x1 ? x1 : 0, fieldTexels, fieldTexels.fixedScaleX, tapU, n)
                 : centredTaps(width, 0, 0, fieldTexels, fieldTexels.fixedScaleX, tapU));
  frame.run([&](int y) {
    if (exactRows[static_cast<size_t>(y)] == 0) {
      body(pass, y, 0, width);
      return;
    }
    int done = 0;                // pixels of the row the vectors computed, from x0 on
    std::vector<int> recompute;  // allocates only when a result holds a NaN
    if (y >= y0 && y < y1 && x0 < x1) {
      const size_t first = static_cast<size_t>(x0) * 4u;
      const BlurRun run{field.row(y) + first, tapStep, weights.data(), n, output.row(y) + first, x1 - x0, &recompute};
      done = blurRunVectors(run);
    }
    for (const int k : recompute) {
      body(pass, y, x0 + k, x0 + k + 1);
    }
    const int vectorEnd = done > 0 ? x0 + done : 0;
    const int vectorStart = done > 0 ? x0 : 0;
    body(pass, y, 0, vectorStart);
    body(pass, y, vectorEnd, width);
    for (const int x : offCentreColumns) {
      body(pass, y, x, x + 1);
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

gpu::CpuFastPass<JfaBlurKernel> jfaBlurFastPass() {
  return gpu::cpu::chooseInstructionSet<gpu::CpuFastPass<JfaBlurKernel>>(
      EB_CPU_AVX3_BUILD(edge_bleed, runJfaBlurFast), EB_CPU_AVX2_BUILD(edge_bleed, runJfaBlurFast),
      &edge_bleed::HWY_STATIC_DISPATCH(runJfaBlurFast));
}

}  // namespace edge_bleed
#endif  // HWY_ONCE
