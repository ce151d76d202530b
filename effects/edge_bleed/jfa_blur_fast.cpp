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
// A blur across followed by a blur down may also run as one run of passes
// (runJfaBlurFastRun), carried through bands of columns so that the blur across never reaches
// memory but for the pixels the bodies read of it.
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

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/edge_bleed/BlurWeights.h"
#include "effects/edge_bleed/jfa_blur_fast.h"
#include "gpu/runtime/CpuScratchBuffers.h"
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
  // Whether no tap of the run's pixels is seedless (their R below 0): every tap then adds its
  // weight, and every pixel's weight sum is `weightTotal` (BlurWeights::sum).
  bool seeded = false;
  // Taps along the run's row (tapStep 4): whether a group of pixels' taps are all seeded is read
  // from the texels they span just before the group is blurred, so that the test's loads bring
  // the row in from memory while the groups before it compute.
  bool seededSpans = false;
  float weightTotal = 0.0f;
};

// The bands of columns through which runJfaBlurFastRun carries a blur across and down: at least
// this many columns (the blur across reads the columns around a band's without writing them),
// and this many rows blurred down at a time (more where the blur down reads more rows than that
// above and below them), whose rows stay in a core's caches at a band's width.
constexpr int kFusedBlurMinColumns = 128;
constexpr int kFusedBlurChunkRows = 32;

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
// the weight sum added in the same order in the four lanes of a pixel, one division. With
// kSeeded (a run none of whose taps is seedless, BlurRun::seeded) every tap adds, and every
// pixel's weight sum is the run's weightTotal.
template <int K, bool kSeeded, class D>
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
      if constexpr (kSeeded) {
        sum[k] = hn::MulAdd(w, tap, sum[k]);
      } else {
        // Seedless taps add neither value nor weight.
        const M seeded = notLess(d, hn::Broadcast<0>(tap), zero);
        sum[k] = hn::IfThenElse(seeded, hn::MulAdd(w, tap, sum[k]), sum[k]);
        weightSum[k] = hn::IfThenElse(seeded, hn::Add(weightSum[k], w), weightSum[k]);
      }
    }
  }
  const V minWeightSum = hn::Set(d, BLUR_MIN_WEIGHT_SUM);
  M nan = hn::FirstN(d, 0);
  V result[K];
#pragma GCC unroll 4
  for (int k = 0; k < K; ++k) {
    if constexpr (kSeeded) {
      // No pixel is seedless, and the weight sum is at least BLUR_MIN_WEIGHT_SUM (the run takes
      // kSeeded only then), so none keeps its texel.
      result[k] = hn::Div(sum[k], hn::Set(d, run.weightTotal));
    } else {
      const V centre = hn::LoadU(d, origin + static_cast<size_t>(k) * lanes);
      // A seedless pixel, or one whose taps weigh too little, keeps its texel.
      const M keep = hn::Or(hn::Lt(hn::Broadcast<0>(centre), zero), hn::Lt(weightSum[k], minWeightSum));
      result[k] = hn::IfThenElse(keep, centre, hn::Div(sum[k], weightSum[k]));
    }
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

// Whether any of `count` texels from `texels` is seedless (its R below 0, as the body tests a
// tap).
HWY_MAYBE_UNUSED bool anySeedless(const float* texels, int count) {
  const hn::ScalableTag<float> d;
  const size_t lanes = hn::Lanes(d);
  const size_t floats = static_cast<size_t>(count) * 4u;
  const hn::RebindToSigned<decltype(d)> di;
  // The R lanes of a vector of whole texels.
  const auto red = hn::RebindMask(d, hn::Eq(hn::And(hn::Iota(di, 0), hn::Set(di, 3)), hn::Zero(di)));
  auto seedless = hn::FirstN(d, 0);
  size_t i = 0;
  for (; i + lanes <= floats; i += lanes) {
    seedless = hn::Or(seedless, hn::And(red, hn::Lt(hn::LoadU(d, texels + i), hn::Zero(d))));
  }
  for (; i < floats; i += 4u) {
    if (texels[i] < 0.0f) return true;
  }
  return !hn::AllFalse(d, seedless);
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
  const bool weightFits = !(run.weightTotal < BLUR_MIN_WEIGHT_SUM);
  // Whether every tap of `pixels` pixels from pixel n is seeded.
  const auto seeded = [&](int n, int pixels) {
    if (!weightFits) return false;
    if (run.seeded) return true;
    return run.seededSpans &&
           !anySeedless(run.origin + static_cast<ptrdiff_t>(n - run.halfWidth) * 4, pixels + 2 * run.halfWidth);
  };
  int n = 0;
  for (; n + kBlock * perVector <= run.count; n += kBlock * perVector) {
    seeded(n, kBlock * perVector) ? blurTexelVectors<kBlock, true>(d, run, n)
                                  : blurTexelVectors<kBlock, false>(d, run, n);
  }
  for (; n + perVector <= run.count; n += perVector) {
    seeded(n, perVector) ? blurTexelVectors<1, true>(d, run, n) : blurTexelVectors<1, false>(d, run, n);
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
  const BlurWeights weights = blurWeights(n, pass.sigma);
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
      BlurRun run{field.row(y) + first, tapStep, weights.weights.data(), n, output.row(y) + first, x1 - x0, &recompute};
      run.seededSpans = horizontal;
      run.weightTotal = weights.sum;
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

// The variant of a run of passes (gpu::CpuFastRun): a blur across followed by a blur down,
// carried through bands of columns. A band walks the frame's rows top down in chunks: the blur
// across writes the chunk's rows, and the rows around them the blur down reads, into the band's
// own rows, where the blur down reads them while they are in the caches; only the blur down's
// result reaches memory. The blur across's array receives what the bodies read of it: the
// pixels the blur across leaves to its body (the frame's edge columns, a row's last pixels, a
// NaN result) are written there by the body and copied into the band's rows, and the band
// copies into it the rows near the frame's top and bottom, whose blur down the body computes,
// the columns at the end of the band that the blur down's vectors do not fill, and the rows
// around a pixel whose blur down holds a NaN. A band writes only its own columns of either
// array, and the blur down of a column reads only that column of the blur across, so bands
// need nothing of each other. Sides over 4096 (whose reads are checked one by one rather than
// proven) and blurs without a row of vectors down the frame run pass by pass.
int runJfaBlurFastRun(const JfaBlurPass* passes, int count, const gpu::CpuFrameRows& frame,
                      gpu::CpuRowFunction<JfaBlurKernel> body) {
#if !HWY_NATIVE_FMA
  (void)passes;
  (void)count;
  (void)frame;
  (void)body;
  return 0;
#else
  if (count < 2) {
    return 0;
  }
  const JfaBlurPass& across = passes[0];
  const JfaBlurPass& down = passes[1];
  const int width = across.width;
  const int height = across.height;
  const int nAcross = across.halfWidth;
  const int nDown = down.halfWidth;
  if (across.direction != 0 || down.direction != 1 || across.copyOnly || down.copyOnly || down.width != width ||
      down.height != height || width <= 0 || nAcross < 0 || nDown < 0 || height <= 2 * nDown) {
    return 0;
  }
  const hn::ScalableTag<float> d;
  const int perVector = static_cast<int>(hn::Lanes(d) / 4u);
  const gpu::cpu::FrameTexels fieldTexels = gpu::cpu::frameTexels(across.field, width, height);
  const gpu::cpu::FrameTexels acrossTexels = gpu::cpu::frameTexels(down.field, width, height);
  const gpu::cpu::TexelRows field = fieldTexels.rows;
  const gpu::cpu::WritableTexelRows acrossRows = gpu::cpu::surfaceRows(across.output, width, height);
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(down.output, width, height);
  if (perVector == 0 || field.empty() || acrossRows.empty() || output.empty() || !fieldTexels.proven ||
      !acrossTexels.proven || acrossTexels.rows.base != acrossRows.base ||
      acrossTexels.rows.pitch != acrossRows.pitch || field.pitch % 16u != 0 ||
      !gpu::cpu::disjoint(field, acrossRows, width, height) || !gpu::cpu::disjoint(field, output, width, height) ||
      !gpu::cpu::disjoint(acrossTexels.rows, output, width, height)) {
    return 0;
  }
  const BlurWeights acrossWeights = blurWeights(nAcross, across.sigma);
  const BlurWeights downWeights = blurWeights(nDown, down.sigma);
  // Four bands per thread, so that a thread slowed down by others leaves less to wait for, each a
  // whole number of vectors wide but the last.
  const int perFrame = 4 * gpu::CpuFrameRows::threads();
  const int bandColumns =
      std::max(kFusedBlurMinColumns, (width + perFrame - 1) / perFrame + perVector - 1) / perVector * perVector;
  const int bands = (width + bandColumns - 1) / bandColumns;
  // The band's rows: a chunk of rows blurred down and the rows its blur down reads above and
  // below it, each a whole number of cache lines apart.
  const int chunkRows = std::max(kFusedBlurChunkRows, 2 * nDown);
  const size_t stride = (static_cast<size_t>(bandColumns) * 4u + 15u) / 16u * 16u;
  const size_t texelBytes = 16u;
  gpu::cpu::ScratchBuffers scratch(static_cast<size_t>(chunkRows + 2 * nDown) * stride);
  frame.runItems(bands, [&](int band) {
    const int xa = band * bandColumns;
    const int xb = std::min(width, xa + bandColumns);
    const size_t bandBytes = static_cast<size_t>(xb - xa) * texelBytes;
    const gpu::cpu::ScratchLease rows(scratch);
    std::vector<int> recompute;
    // Which rows of the blur across hold a seedless pixel in the band's columns.
    std::vector<unsigned char> seedlessRows(static_cast<size_t>(height));
    // The blur across's vectors cover [vectorsFrom, vectorsTo) of a row's band; its body the rest.
    const int vectorsFrom = std::min(std::max(nAcross, xa), xb);
    const int vectorsTo = std::min(std::max(width - nAcross, vectorsFrom), xb);
    // The blur down's vectors cover [xa, downTo); its body the columns after.
    const int downTo = xa + (xb - xa) / perVector * perVector;
    // Texel x of row y of the blur across's array.
    const auto acrossAt = [&](int y, int x) { return acrossRows.row(y) + static_cast<size_t>(x) * 4u; };
    // Row y of the blur across into `into`, the band's row (its column xa first).
    const auto blurAcross = [&](int y, float* into) {
      int done = 0;
      recompute.clear();
      if (vectorsFrom < vectorsTo) {
        BlurRun run{field.row(y) + static_cast<size_t>(vectorsFrom) * 4u,
                    4,
                    acrossWeights.weights.data(),
                    nAcross,
                    into + static_cast<size_t>(vectorsFrom - xa) * 4u,
                    vectorsTo - vectorsFrom,
                    &recompute};
        run.seededSpans = true;
        run.weightTotal = acrossWeights.sum;
        done = blurRunVectors(run);
      }
      const int bodyFrom = vectorsFrom + done;
      body(across, y, xa, vectorsFrom);
      body(across, y, bodyFrom, xb);
      std::memcpy(into, acrossAt(y, xa), static_cast<size_t>(vectorsFrom - xa) * texelBytes);
      std::memcpy(into + static_cast<size_t>(bodyFrom - xa) * 4u, acrossAt(y, bodyFrom),
                  static_cast<size_t>(xb - bodyFrom) * texelBytes);
      for (const int k : recompute) {
        const int x = vectorsFrom + k;
        body(across, y, x, x + 1);
        std::memcpy(into + static_cast<size_t>(x - xa) * 4u, acrossAt(y, x), texelBytes);
      }
      seedlessRows[static_cast<size_t>(y)] = anySeedless(into, xb - xa) ? 1 : 0;
      // What the blur down's body reads: the rows near the top and bottom, whose blur down clamps
      // its taps, and the columns its vectors leave.
      if (y < 2 * nDown || y >= height - 2 * nDown) {
        std::memcpy(acrossAt(y, xa), into, bandBytes);
      } else if (downTo < xb) {
        std::memcpy(acrossAt(y, downTo), into + static_cast<size_t>(downTo - xa) * 4u,
                    static_cast<size_t>(xb - downTo) * texelBytes);
      }
    };
    // rows[k] holds row first + k of the blur across.
    int first = 0;
    int next = 0;  // the first row of the blur across not yet in rows
    for (int y0 = nDown; y0 < height - nDown; y0 += chunkRows) {
      const int y1 = std::min(y0 + chunkRows, height - nDown);
      // Keep the rows this chunk reads that the last one holds.
      const int keepFrom = y0 - nDown;
      if (keepFrom > first && next > keepFrom) {
        std::memmove(rows.data(), rows.data() + static_cast<size_t>(keepFrom - first) * stride,
                     static_cast<size_t>(next - keepFrom) * stride * sizeof(float));
      }
      first = keepFrom;
      for (; next < y1 + nDown; ++next) {
        blurAcross(next, rows.data() + static_cast<size_t>(next - first) * stride);
      }
      for (int y = y0; y < y1; ++y) {
        recompute.clear();
        BlurRun run{rows.data() + static_cast<size_t>(y - first) * stride,
                    static_cast<ptrdiff_t>(stride),
                    downWeights.weights.data(),
                    nDown,
                    output.row(y) + static_cast<size_t>(xa) * 4u,
                    xb - xa,
                    &recompute};
        run.seeded = std::none_of(seedlessRows.begin() + (y - nDown), seedlessRows.begin() + (y + nDown + 1),
                                  [](unsigned char seedless) { return seedless != 0; });
        run.weightTotal = downWeights.sum;
        (void)blurRunVectors(run);
        for (const int k : recompute) {
          // The body reads the pixel's column of the blur across around its row.
          const int x = xa + k;
          for (int i = -nDown; i <= nDown; ++i) {
            std::memcpy(acrossAt(y + i, x), rows.data() + static_cast<size_t>(y + i - first) * stride + 4u * k,
                        texelBytes);
          }
          body(down, y, x, x + 1);
        }
        body(down, y, downTo, xb);
      }
    }
    for (int y = 0; y < nDown; ++y) {
      body(down, y, xa, xb);
      body(down, height - 1 - y, xa, xb);
    }
  });
  gpu::noteCpuFusedPasses(1);
  return 2;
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

gpu::CpuFastRun<JfaBlurKernel> jfaBlurFastRun() {
  return gpu::cpu::chooseInstructionSet<gpu::CpuFastRun<JfaBlurKernel>>(
      EB_CPU_AVX3_BUILD(edge_bleed, runJfaBlurFastRun), EB_CPU_AVX2_BUILD(edge_bleed, runJfaBlurFastRun),
      &edge_bleed::HWY_STATIC_DISPATCH(runJfaBlurFastRun));
}

}  // namespace edge_bleed
#endif  // HWY_ONCE
