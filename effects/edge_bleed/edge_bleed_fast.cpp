// Fast CPU path of the extend pass. The field and source texels of a run of pixels are
// contiguous; the 3x3 binomial filter of sampleBlurred reads the source at arbitrary points,
// which each lane that needs the filter reads texel by texel from the source's texels
// (gpu::cpu::clampedLinearTexels), filtering as the texture unit does with the per-lane forms
// of gpu/runtime/LinearFilter.h, which the runtime's sample calls too: the coordinate in 24.8
// fixed point rounded to nearest, a read on a texel centre returning the texel itself, any
// other read the bilinear blend, and clamped addressing (the only mode accepted here). The nine
// taps, one pixel apart, usually blend 4 x 4 distinct texels rather than 36 (along each axis a
// tap's second texel is the next tap's first); a group of pixels whose taps all do so loads
// each of them once, and every tap still blends its own four. Every pixel performs
// edge_bleedPixel's operations in its order; a lane whose result does not need the filter
// skips it. fminf/fmaxf in clamp01 become vector min/max, which agree with them for
// every input that reaches them here: a NaN gives 0 as fmaxf does (the NaN is the first
// operand), and no input is -0 (a sum with +0.5, a difference from a positive pixel centre,
// or a coordinate plus a signed pixel step).
//
// In Smooth mode the seeds' band and the pixels beyond Max Distance take Stretch's colour here;
// the other filled pixels read the pyramid through the body's smoothPyramidColour, lane by lane,
// with each column's and row's tap into its level 1 computed once per pass (a frame without a
// pyramid, or a pixel it holds no colour for, goes to the body).
//
// Every Output and alpha control is computed here as controlledResult and edgeMask compute
// it. A premultiplied Source is divided by its alpha where that is above 0, the pixel's own
// texel and, for the filter, every texel before it is weighted (sampleUnpremultiplied: the
// same fixed-point coordinates and 8-bit fractions, the bilinear blend always, a texel centre
// included); the output alpha is the source's, the matte's (matteValue of the matte texel) or
// 1, and the colour is multiplied by it on request; Edge Mask is the ramp of the field's
// distance over maskSoftness pixels.
//
// The pixels whose result is not finite are computed again by the body, compiled as the
// launcher compiles it: there the filter that met a non-finite texel is replaced by the filter
// of the finite texels (sampleBlurredFinite) and a debug view's non-finite alpha by the
// pixel's own, which this variant leaves to the body; and which NaN a result holds when
// several meet in one operation depends on the order of the operands, which the compiler
// chooses freely for commutative operations (a NaN's sign depends on the compilation too).
// Every finite value is the same in any order.
//
// The sample point of an outside pixel's filter (outsideFillPoint: a blurred edge point moved
// back to the edge, a mirrored point folded back into the element) is the body's own function,
// called lane by lane on the lanes that need it.
//
// The variant is written with Highway and compiled, like the kernel's CPU unit, once per
// instruction set of the units, and also for AVX-512 (gpu/runtime/CpuFastTargets.h; this
// file includes itself once per target); the CPU launcher runs the build for the CPU's
// instruction set (gpu/CpuLauncher.h). Only builds whose
// MulAdd is a fused multiply-add (as fmaf, used by the distance view) take the pass;
// elsewhere the variant declines it. Built without contraction, like the bodies. The pixels
// of a row that do not fill a vector are computed by edge_bleedPixel itself. In frames with a
// side over 4096 the pixel's own reads of the field and the source are checked against the
// texture unit's fixed point (gpu::cpu::onTexelCentre; no proof covers them there), and a
// pixel whose read lies off its texel centre is computed by the body.

#include "gpu/runtime/CpuFastTargets.h"  // IWYU pragma: keep
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/edge_bleed/edge_bleed_fast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/edge_bleed/edge_bleed_fast.h"
#include "gpu/runtime/CpuTexelRows.h"
// On every pass: their per-lane forms.
#include "gpu/MatteValue.h"
#include "gpu/runtime/LinearFilter.h"

#ifndef EB_EDGE_BLEED_FAST_SHARED
#define EB_EDGE_BLEED_FAST_SHARED
namespace edge_bleed {
namespace {

// The source texture as the texture unit sees it, with a pitch the gathers' 32-bit indices
// reach across the whole texture.
struct SourceTexels {
  const float* base;
  int pitchFloats;  // floats from one row to the next
  int width, height;
  float fixedScaleX, fixedScaleY;
};

// The source's texels, or false where the variant cannot filter it as the texture unit does.
bool sourceTexels(const EdgeBleedPass& pass, SourceTexels* texels) {
  gpu::cpu::ClampedLinearTexels clamped;
  if (!gpu::cpu::clampedLinearTexels(pass.source, pass.width, pass.height, &clamped) ||
      clamped.pitchFloats >
          static_cast<size_t>(INT32_MAX / std::max(clamped.height, gpu::cpu::kTexelCentreViewMaxSize))) {
    return false;
  }
  *texels = SourceTexels{clamped.base,        static_cast<int>(clamped.pitchFloats),
                         clamped.width,       clamped.height,
                         clamped.fixedScaleX, clamped.fixedScaleY};
  return true;
}

// One row of the pass: pixels [0, count) from the row's first texel.
struct ExtendRow {
  const float* field;   // the field row
  const float* source;  // the source row
  const float* matte;   // the matte row (output alpha "Matte"), else null
  const float* centresU;
  float* out;
  int count;
  int y;
  float v;
  int* recompute;  // receives the pixels whose result is not finite
  int* recomputeCount;
  const SmoothTap* smoothTapsX;  // Smooth: each column's tap into the pyramid's level 1
  SmoothTap smoothTapY;          // and the row's
};

// The unblurred field's texels, for the first test of lookUpEdge (is the point within
// FILL_EDGE_MARGIN of a seed point around it?) on whole vectors; null where the variant
// leaves every outside pixel's sample point to outsideFillPoint.
struct EdgeTexels {
  const float* base;
  int pitchFloats;
  int width, height;
  float fixedScaleX, fixedScaleY;  // 256 * width, 256 * height: texelFootprint's scales
  float squareWidth, fheight;
};

// The unblurred field's texels where the frame's reads of them are proven to land on texel
// centres and their offsets fit 32-bit gather indices.
EdgeTexels edgeTexels(const EdgeBleedPass& pass) {
  const gpu::cpu::FrameTexels field = gpu::cpu::frameTexels(pass.edge.texture, pass.width, pass.height);
  if (field.empty() || !field.proven || field.rows.pitch % 16 != 0 ||
      field.rows.pitch / 4 > static_cast<size_t>(INT32_MAX / std::max(pass.height, 1)) - 4) {
    return EdgeTexels{};
  }
  return EdgeTexels{reinterpret_cast<const float*>(field.rows.base),
                    static_cast<int>(field.rows.pitch / 4),
                    pass.width,
                    pass.height,
                    gpu::fixedPointScale(pass.edge.fwidth),
                    gpu::fixedPointScale(pass.edge.fheight),
                    pass.edge.squareWidth,
                    pass.edge.fheight};
}

struct ExtendConstants {
  const EdgeBleedPass* pass;  // for the sample points of outside pixels (outsideFillPoint)
  EdgeTexels edge;
  SourceTexels texels;
  int mode;
  int outputMode;
  bool preserveInside;
  float du, dv;
  float greyScale;
  float limit;
  bool sourcePremultiplied;
  bool premultiplyOutput;
  int outputAlpha;
  int matteChannel;
  float maskSoftness;
  SmoothLevel smoothFirst;  // Smooth: the pyramid's level 1
};

}  // namespace
}  // namespace edge_bleed
#endif

HWY_BEFORE_NAMESPACE();
namespace edge_bleed {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
namespace gn = gpu::HWY_NAMESPACE;  // the framework's per-lane forms

using D = hn::ScalableTag<float>;
using DI = hn::ScalableTag<int32_t>;
using V = hn::Vec<D>;
using VI = hn::Vec<DI>;

struct Texel4 {
  V x, y, z, w;
};

HWY_INLINE V clampUnit(V value) {
  const D d;
  return hn::Min(hn::Max(value, hn::Zero(d)), hn::Set(d, 1.0f));
}

#if HWY_NATIVE_FMA
// The taps of the filter along one axis for every lane of a vector: the three positions
// one pixel apart (-1, 0, +1), each as the texture unit resolves it: the two texels that
// bilinear filtering blends (as offsets in floats from the texels' base: a column's x * 4, a
// row's y * pitch) and the blend fraction (0 exactly where the read lies on a texel centre
// along the axis) with its complement.
struct TapAxis {
  HWY_ALIGN int32_t first[3][hn::MaxLanes(D())];
  HWY_ALIGN int32_t second[3][hn::MaxLanes(D())];
  HWY_ALIGN float fraction[3][hn::MaxLanes(D())];
  HWY_ALIGN float rest[3][hn::MaxLanes(D())];
};

// The taps centre + k * step (k = -1, 0, 1), clamped into [0, 1] as sampleBlurred does, each
// resolved as the texture unit resolves a clamped read (gpu::clampedTexelAxisLanes). `scale` is
// the texture's fixedScale, `size` its texels along the axis, `stride` the floats from one
// texel to the next along the axis. Returns the lanes whose three taps blend four consecutive
// texels of the axis, each tap's second texel the next tap's first (first[0], first[1],
// first[2], second[2]): taps one texel apart, or clamped taps repeating a texel on both sides.
HWY_INLINE hn::Mask<DI> resolveTapAxis(V centre, float step, float scale, int size, int stride, TapAxis* axis) {
  const D d;
  const DI di;
  const VI strideV = hn::Set(di, stride);
  auto chained = hn::Eq(hn::Zero(di), hn::Zero(di));
  VI previousSecond = hn::Zero(di);
  for (int k = -1; k <= 1; ++k) {
    const V coordinate = clampUnit(hn::Add(centre, hn::Mul(hn::Set(d, static_cast<float>(k)), hn::Set(d, step))));
    const gn::TexelAxisLanes<D> tap = gn::clampedTexelAxisLanes(d, coordinate, scale, size);
    if (k > -1) {
      chained = hn::And(chained, hn::Eq(previousSecond, tap.first));
    }
    previousSecond = tap.second;
    hn::Store(hn::Mul(tap.first, strideV), di, axis->first[k + 1]);
    hn::Store(hn::Mul(tap.second, strideV), di, axis->second[k + 1]);
    hn::Store(tap.fraction, d, axis->fraction[k + 1]);
    hn::Store(hn::Sub(hn::Set(d, 1.0f), tap.fraction), d, axis->rest[k + 1]);
  }
  return chained;
}

// Vectors of whole texels: the four channels of one pixel's texel in each 128-bit block, so a
// vector of the full width holds the texels of kTexelsPerVector pixels.
using DT = D;
using VT = V;
constexpr size_t kTexelsPerVector = hn::MaxLanes(DT()) / 4;

// The texels at base + offsets[k], one per 128-bit block k, the first lowest.
template <class Tag>
HWY_INLINE hn::Vec<Tag> loadTexels(Tag tag, const float* base, const int32_t* offsets) {
  if constexpr (hn::MaxLanes(Tag()) == 4) {
    return hn::LoadU(tag, base + offsets[0]);
  } else {
    const hn::Half<Tag> half;
    constexpr size_t kHalf = hn::MaxLanes(Tag()) / 8;
    return hn::Combine(tag, loadTexels(half, base, offsets + kHalf), loadTexels(half, base, offsets));
  }
}

// The values of pixels first + k (values holds one per lane of a vector, pixel by pixel) in
// every lane of 128-bit block k: one permutation of the vector rather than a broadcast and an
// insertion per block.
HWY_INLINE VT blockValues(const float* values, size_t first) {
  const DT dt;
  if constexpr (kTexelsPerVector == 1) {
    return hn::Set(dt, values[first]);
  } else {
    const hn::RebindToSigned<DT> di;
    const auto pixels = hn::Add(hn::ShiftRight<2>(hn::Iota(di, 0)), hn::Set(di, static_cast<int32_t>(first)));
    return hn::TableLookupLanes(hn::Load(dt, values), hn::IndicesFromVec(dt, pixels));
  }
}

// unpremultiplied on texels held whole (four channels per 128-bit block): the colour lanes of
// every texel whose alpha is above 0 divided by that alpha, everything else as it is.
HWY_INLINE VT unpremultipliedTexels(VT texels) {
  const DT dt;
  const hn::RebindToSigned<DT> di;
  const VT alpha = hn::Broadcast<3>(texels);
  const auto colour = hn::RebindMask(dt, hn::Ne(hn::And(hn::Iota(di, 0), hn::Set(di, 3)), hn::Set(di, 3)));
  return hn::IfThenElse(hn::And(colour, hn::Gt(alpha, hn::Zero(dt))), hn::Div(texels, alpha), texels);
}

// unpremultiplied on a pixel per lane.
HWY_INLINE Texel4 unpremultipliedLanes(const Texel4& c) {
  const D d;
  const auto divide = hn::Gt(c.w, hn::Zero(d));
  return Texel4{hn::IfThenElse(divide, hn::Div(c.x, c.w), c.x), hn::IfThenElse(divide, hn::Div(c.y, c.w), c.y),
                hn::IfThenElse(divide, hn::Div(c.z, c.w), c.z), c.w};
}

// The texels at base + offsets[k] (loadTexels), unpremultiplied with kUnpremultiplied.
template <bool kUnpremultiplied>
HWY_INLINE VT loadSourceTexels(const float* base, const int32_t* offsets) {
  const DT dt;
  const VT texels = loadTexels(dt, base, offsets);
  return kUnpremultiplied ? unpremultipliedTexels(texels) : texels;
}

// The four texels one bilinear tap blends: first and second column, first and second row.
struct TapTexels {
  VT t00, t10, t01, t11;
};

// The weighted sum of sampleBlurred's nine taps for the group of pixels from lane `first` on,
// in the body's tap order (rows outer, columns inner), each tap blended from the texels
// texelsOf(j, i) give for row tap j and column tap i with gpu::cpu::sample's operations on
// every channel: on a texel centre (no fraction on either axis, so both blend weights are 0)
// the texel itself, otherwise the bilinear blend ib * (ia * t00 + a * t10) + b * (ia * t01 +
// a * t11); with kUnpremultiplied the blend always, as sampleUnpremultiplied does, and without
// kMayCentre too, for groups none of whose taps lies on a texel centre.
template <bool kUnpremultiplied, bool kMayCentre, class TexelsOf>
HWY_INLINE VT binomialTapSum(const TapAxis& columns, const TapAxis& rows, size_t first, TexelsOf texelsOf) {
  const DT dt;
  VT a[3], ia[3];
  for (int i = 0; i < 3; ++i) {
    a[i] = blockValues(columns.fraction[i], first);
    ia[i] = blockValues(columns.rest[i], first);
  }
  VT sum = hn::Zero(dt);
  EB_UNROLL_ALL
  for (int j = 0; j < 3; ++j) {
    const VT b = blockValues(rows.fraction[j], first);
    const VT ib = blockValues(rows.rest[j], first);
    const float rowWeight = j == 1 ? 2.0f : 1.0f;
    EB_UNROLL_ALL
    for (int i = 0; i < 3; ++i) {
      const TapTexels t = texelsOf(j, i);
      const VT tap = kUnpremultiplied || !kMayCentre
                         ? gn::bilinearLanes(a[i], ia[i], b, ib, t.t00, t.t10, t.t01, t.t11)
                         : gn::linearReadLanes(a[i], ia[i], b, ib, t.t00, t.t10, t.t01, t.t11);
      const VT w = hn::Set(dt, rowWeight * (i == 1 ? 2.0f : 1.0f));
      sum = hn::Add(sum, hn::Mul(w, tap));
    }
  }
  return sum;
}

// The 4 x 4 texels of a group of four pixels whose taps span four consecutive texels across:
// row y's four texels of pixel k are contiguous from base + rowStarts[y][k], so each comes in
// one load and the four pixels' rows are transposed into texels[y][x], a vector per texel of
// the span holding pixel k's in block k (as loadTexels would have loaded them).
template <bool kUnpremultiplied>
HWY_INLINE void loadContiguousSpans(const float* base, const int32_t* const (&rowStarts)[4], VT (&texels)[4][4]) {
  const DT dt;
  EB_UNROLL_ALL
  for (int y = 0; y < 4; ++y) {
    const VT p0 = hn::LoadU(dt, base + rowStarts[y][0]);
    const VT p1 = hn::LoadU(dt, base + rowStarts[y][1]);
    const VT p2 = hn::LoadU(dt, base + rowStarts[y][2]);
    const VT p3 = hn::LoadU(dt, base + rowStarts[y][3]);
    // Blocks (p0.0 p1.0 p0.2 p1.2), (p0.1 p1.1 p0.3 p1.3), then likewise for p2 and p3.
    const VT x0 = hn::OddEvenBlocks(hn::SwapAdjacentBlocks(p1), p0);
    const VT x1 = hn::OddEvenBlocks(p1, hn::SwapAdjacentBlocks(p0));
    const VT y0 = hn::OddEvenBlocks(hn::SwapAdjacentBlocks(p3), p2);
    const VT y1 = hn::OddEvenBlocks(p3, hn::SwapAdjacentBlocks(p2));
    texels[y][0] = hn::ConcatLowerLower(dt, y0, x0);
    texels[y][1] = hn::ConcatLowerLower(dt, y1, x1);
    texels[y][2] = hn::ConcatUpperUpper(dt, y0, x0);
    texels[y][3] = hn::ConcatUpperUpper(dt, y1, x1);
    if constexpr (kUnpremultiplied) {
      EB_UNROLL_ALL
      for (int x = 0; x < 4; ++x) {
        texels[y][x] = unpremultipliedTexels(texels[y][x]);
      }
    }
  }
}

// sampleBlurred for the lanes set in `wanted`: the 3x3 binomial filter around (cu, cv). The
// texels are filtered whole, a pixel's four channels in one 128-bit block and
// kTexelsPerVector pixels per vector (a texel is 16 contiguous bytes, so a tap's texels are
// four block loads rather than sixteen gathers), summed by binomialTapSum, then a sixteenth.
// With kUnpremultiplied it is sampleBlurredUnpremultiplied: every texel unpremultiplied before
// the blend. The nine taps' 36 texels are usually 16 distinct ones, the taps along each axis
// chained (resolveTapAxis): a group of pixels whose wanted lanes all chain on both axes loads
// (and unpremultiplies) those 4 x 4 texels once and hands each tap its four, the same values
// in the same arithmetic; any other group loads every tap's texels. Where the four texels across
// are consecutive (no column tap clamped at the texture's edge), a group of four pixels per
// vector loads each pixel's four texels of a row in one load. Groups of pixels none of which
// is wanted are skipped; lanes not wanted hold unspecified values.
template <bool kUnpremultiplied, class Mask>
HWY_INLINE Texel4 sampleBlurredTexels(const ExtendConstants& c, V cu, V cv, Mask wanted) {
  const D d;
  const DI di;
  const DT dt;
  const SourceTexels& t = c.texels;
  TapAxis columns, rows;
  const auto chainedColumns = resolveTapAxis(cu, c.du, t.fixedScaleX, t.width, 4, &columns);
  const auto chained = hn::And(chainedColumns, resolveTapAxis(cv, c.dv, t.fixedScaleY, t.height, t.pitchFloats, &rows));
  const auto wantedLanes = hn::RebindMask(di, wanted);
  HWY_ALIGN int32_t lanesWanted[hn::MaxLanes(D())];
  HWY_ALIGN int32_t lanesUnchained[hn::MaxLanes(D())];
  HWY_ALIGN int32_t lanesSplit[hn::MaxLanes(D())];
  hn::Store(hn::VecFromMask(di, wantedLanes), di, lanesWanted);
  hn::Store(hn::VecFromMask(di, hn::AndNot(chained, wantedLanes)), di, lanesUnchained);
  // Chained lanes whose span across is not four consecutive texels (a tap clamped at the
  // texture's edge repeats one); each row of the span is loaded on its own, so the rows' span may
  // repeat one.
  const auto consecutive =
      hn::Eq(hn::Sub(hn::Load(di, columns.second[2]), hn::Load(di, columns.first[0])), hn::Set(di, 12));
  hn::Store(hn::VecFromMask(di, hn::AndNot(consecutive, wantedLanes)), di, lanesSplit);
  // Whether a wanted lane may read a texel centre: a column tap and a row tap without fraction.
  const auto noFraction = [&](const TapAxis& axis) {
    return hn::Or(
        hn::Or(hn::Eq(hn::Load(d, axis.fraction[0]), hn::Zero(d)), hn::Eq(hn::Load(d, axis.fraction[1]), hn::Zero(d))),
        hn::Eq(hn::Load(d, axis.fraction[2]), hn::Zero(d)));
  };
  const bool mayCentre = !hn::AllFalse(d, hn::And(wanted, hn::And(noFraction(columns), noFraction(rows))));
  // Where chained taps find their texels: the offsets of the 4 x 4 texels their columns and rows
  // span, for every lane (lanes not wanted or not chained hold offsets inside the texture too).
  HWY_ALIGN int32_t spanOffsets[4][4][hn::MaxLanes(D())];
  const int32_t* spanColumns[4] = {columns.first[0], columns.first[1], columns.first[2], columns.second[2]};
  const int32_t* spanRows[4] = {rows.first[0], rows.first[1], rows.first[2], rows.second[2]};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      hn::Store(hn::Add(hn::Load(di, spanRows[y]), hn::Load(di, spanColumns[x])), di, spanOffsets[y][x]);
    }
  }
  HWY_ALIGN float blurred[4 * hn::MaxLanes(D())] = {};
  const VT sixteenth = hn::Set(dt, 0.0625f);
  const size_t lanes = hn::Lanes(d);
  for (size_t first = 0; first < lanes; first += kTexelsPerVector) {
    bool any = false;
    bool unchained = false;
    bool split = false;
    for (size_t l = first; l < first + kTexelsPerVector; ++l) {
      any = any || lanesWanted[l] != 0;
      unchained = unchained || lanesUnchained[l] != 0;
      split = split || lanesSplit[l] != 0;
    }
    if (!any) {
      continue;
    }
    VT sum;
    if (!unchained) {
      VT texels[4][4];
      bool loaded = false;
      if constexpr (kTexelsPerVector == 4) {
        if (!split) {
          const int32_t* const rowStarts[4] = {spanOffsets[0][0] + first, spanOffsets[1][0] + first,
                                               spanOffsets[2][0] + first, spanOffsets[3][0] + first};
          loadContiguousSpans<kUnpremultiplied>(t.base, rowStarts, texels);
          loaded = true;
        }
      }
      if (!loaded) {
        EB_UNROLL_ALL
        for (int y = 0; y < 4; ++y) {
          EB_UNROLL_ALL
          for (int x = 0; x < 4; ++x) {
            texels[y][x] = loadSourceTexels<kUnpremultiplied>(t.base, spanOffsets[y][x] + first);
          }
        }
      }
      const auto spanTexels = [&](int j, int i) {
        return TapTexels{texels[j][i], texels[j][i + 1], texels[j + 1][i], texels[j + 1][i + 1]};
      };
      sum = mayCentre ? binomialTapSum<kUnpremultiplied, true>(columns, rows, first, spanTexels)
                      : binomialTapSum<kUnpremultiplied, false>(columns, rows, first, spanTexels);
    } else {
      sum = binomialTapSum<kUnpremultiplied, true>(columns, rows, first, [&](int j, int i) {
        int32_t offsets[2][2][kTexelsPerVector];
        for (size_t k = 0; k < kTexelsPerVector; ++k) {
          offsets[0][0][k] = rows.first[j][first + k] + columns.first[i][first + k];
          offsets[0][1][k] = rows.first[j][first + k] + columns.second[i][first + k];
          offsets[1][0][k] = rows.second[j][first + k] + columns.first[i][first + k];
          offsets[1][1][k] = rows.second[j][first + k] + columns.second[i][first + k];
        }
        return TapTexels{loadSourceTexels<kUnpremultiplied>(t.base, offsets[0][0]),
                         loadSourceTexels<kUnpremultiplied>(t.base, offsets[0][1]),
                         loadSourceTexels<kUnpremultiplied>(t.base, offsets[1][0]),
                         loadSourceTexels<kUnpremultiplied>(t.base, offsets[1][1])};
      });
    }
    hn::Store(hn::Mul(sum, sixteenth), dt, blurred + 4 * first);
  }
  Texel4 result;
  hn::LoadInterleaved4(d, blurred, result.x, result.y, result.z, result.w);
  return result;
}

// The lanes of which some channel is NaN or infinite.
HWY_INLINE hn::Mask<D> nonFinite(const Texel4& t) {
  return hn::Not(hn::And(hn::And(hn::IsFinite(t.x), hn::IsFinite(t.y)), hn::And(hn::IsFinite(t.z), hn::IsFinite(t.w))));
}

// Adds the pixels (first + lane) of the lanes set in `marked` to list.
template <class Mask>
HWY_INLINE void notePixels(D d, int first, Mask marked, int* list, int* count) {
  if (hn::AllFalse(d, marked)) {
    return;
  }
  const DI di;
  HWY_ALIGN int32_t lanes[hn::MaxLanes(D())];
  hn::Store(hn::VecFromMask(di, hn::RebindMask(di, marked)), di, lanes);
  for (size_t l = 0; l < hn::Lanes(d); ++l) {
    if (lanes[l] != 0) {
      list[(*count)++] = first + static_cast<int>(l);
    }
  }
}

// nearEdgePoint of every lane's point (cu, cv) and its pixel's own edge point: the same
// operations in the same order as the body's.
HWY_INLINE hn::Mask<D> nearOwnEdgePoint(const EdgeTexels& e, V cu, V cv, const Texel4& own) {
  const D d;
  const V ex = hn::Mul(hn::Sub(cu, own.x), hn::Set(d, e.squareWidth));
  const V ey = hn::Mul(hn::Sub(cv, own.y), hn::Set(d, e.fheight));
  const V squared = hn::Add(hn::Mul(ex, ex), hn::Mul(ey, ey));
  return hn::And(hn::Ge(own.x, hn::Zero(d)), hn::Le(squared, hn::Set(d, FILL_EDGE_MARGIN * FILL_EDGE_MARGIN)));
}

// lookUpEdge's first test for every lane: the point (cu, cv) lies within FILL_EDGE_MARGIN of
// the seed point of one of the four field texels around it, or none of them has a seed, so
// lookUpEdge leaves it where it is. The same operations in the same order as the body
// (texelFootprint's fixed point, the squared distance in square units), so the test agrees
// with it bit for bit; lanes whose point is not a number are left to the body.
HWY_INLINE hn::Mask<D> nearSeedPoint(const EdgeTexels& e, V cu, V cv) {
  const D d;
  const DI di;
  const gn::TexelAxisLanes<D> x = gn::clampedTexelAxisLanes(d, cu, e.fixedScaleX, e.width);
  const gn::TexelAxisLanes<D> y = gn::clampedTexelAxisLanes(d, cv, e.fixedScaleY, e.height);
  const VI four = hn::Set(di, 4);
  const VI pitch = hn::Set(di, e.pitchFloats);
  const VI row0 = hn::Mul(y.first, pitch);
  const VI row1 = hn::Mul(y.second, pitch);
  const VI offsets[4] = {hn::Add(row0, hn::Mul(x.first, four)), hn::Add(row0, hn::Mul(x.second, four)),
                         hn::Add(row1, hn::Mul(x.first, four)), hn::Add(row1, hn::Mul(x.second, four))};
  const V infinity = hn::Set(d, INFINITY);
  V best = infinity;
  for (const VI& offset : offsets) {
    const V su = hn::GatherIndex(d, e.base, offset);
    const V sv = hn::GatherIndex(d, e.base + 1, offset);
    const V ex = hn::Mul(hn::Sub(cu, su), hn::Set(d, e.squareWidth));
    const V ey = hn::Mul(hn::Sub(cv, sv), hn::Set(d, e.fheight));
    const V squared = hn::Add(hn::Mul(ex, ex), hn::Mul(ey, ey));
    best = hn::Min(best, hn::IfThenElse(hn::Ge(su, hn::Zero(d)), squared, infinity));
  }
  const auto beyond = hn::And(hn::Gt(best, hn::Set(d, FILL_EDGE_MARGIN * FILL_EDGE_MARGIN)), hn::Lt(best, infinity));
  return hn::Not(hn::Or(beyond, hn::Or(hn::IsNaN(cu), hn::IsNaN(cv))));
}

// The sample points of the lanes set in `outside` (pixels first + lane of the row), as
// outsideFillPoint gives them: at the edge where `atEdge` is set, else Mirror's.
template <class Mask>
HWY_INLINE void moveOutsideFillPoints(const ExtendConstants& c, const ExtendRow& row, int first, Mask outside,
                                      Mask atEdge, V* cu, V* cv) {
  const D d;
  const DI di;
  HWY_ALIGN int32_t outsideLanes[hn::MaxLanes(D())];
  HWY_ALIGN int32_t edgeLanes[hn::MaxLanes(D())];
  HWY_ALIGN float us[hn::MaxLanes(D())];
  HWY_ALIGN float vs[hn::MaxLanes(D())];
  hn::Store(hn::VecFromMask(di, hn::RebindMask(di, outside)), di, outsideLanes);
  hn::Store(hn::VecFromMask(di, hn::RebindMask(di, atEdge)), di, edgeLanes);
  hn::Store(*cu, d, us);
  hn::Store(*cv, d, vs);
  for (size_t l = 0; l < hn::Lanes(d); ++l) {
    if (outsideLanes[l] == 0) {
      continue;
    }
    const size_t x = static_cast<size_t>(first) + l;
    const float* f = row.field + 4 * x;
    const float2 point = outsideFillPoint(*c.pass, static_cast<int>(x), row.y, row.centresU[x], row.v,
                                          make_float4(f[0], f[1], f[2], f[3]), edgeLanes[l] != 0);
    us[l] = point.x;
    vs[l] = point.y;
  }
  *cu = hn::Load(d, us);
  *cv = hn::Load(d, vs);
}

// Smooth: the pyramid's colour (smoothPyramidColour, lane by lane) in the lanes of `lanes`;
// the others keep r. *fallback receives the lanes where the pyramid holds no colour, which the
// body computes (with Stretch's colour).
HWY_INLINE Texel4 smoothPyramidLanes(const ExtendConstants& c, const ExtendRow& row, int first, hn::Mask<D> lanes,
                                     Texel4 r, hn::Mask<D>* fallback) {
  const D d;
  const DI di;
  HWY_ALIGN int32_t wanted[hn::MaxLanes(D())];
  HWY_ALIGN float x[hn::MaxLanes(D())], y[hn::MaxLanes(D())], z[hn::MaxLanes(D())], w[hn::MaxLanes(D())];
  hn::Store(hn::VecFromMask(di, hn::RebindMask(di, lanes)), di, wanted);
  hn::Store(r.x, d, x);
  hn::Store(r.y, d, y);
  hn::Store(r.z, d, z);
  hn::Store(r.w, d, w);
  for (size_t l = 0; l < hn::Lanes(d); ++l) {
    if (wanted[l] == 0) {
      continue;
    }
    float4 colour;
    if (smoothPyramidColour(*c.pass, c.smoothFirst, row.smoothTapsX[static_cast<size_t>(first) + l], row.smoothTapY,
                            &colour)) {
      x[l] = colour.x;
      y[l] = colour.y;
      z[l] = colour.z;
      w[l] = colour.w;
      wanted[l] = 0;
    }
  }
  *fallback = hn::RebindMask(d, hn::Ne(hn::Load(di, wanted), hn::Zero(di)));
  return Texel4{hn::Load(d, x), hn::Load(d, y), hn::Load(d, z), hn::Load(d, w)};
}

// The whole vectors of a row; returns the pixels done. (Used only where MulAdd is fused.)
int extendRowVectors(const ExtendRow& row, const ExtendConstants& c) {
  const D d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const V zero = hn::Zero(d);
  const V half = hn::Set(d, 0.5f);
  const V v = hn::Set(d, row.v);
  int n = 0;
  for (; n + lanes <= row.count; n += lanes) {
    const size_t i = static_cast<size_t>(n) * 4u;
    Texel4 f, s, r;
    hn::LoadInterleaved4(d, row.field + i, f.x, f.y, f.z, f.w);
    hn::LoadInterleaved4(d, row.source + i, s.x, s.y, s.z, s.w);
    const auto hasSeed = hn::Ge(f.x, zero);
    // Lanes whose filter met a texel that is not finite: the body filters them again.
    auto filterNotFinite = hn::FirstN(d, 0);
    // Lanes the body computes in Smooth mode.
    auto smoothLanes = hn::FirstN(d, 0);
    if (c.outputMode == OUTPUT_MODE_DISTANCE_FIELD) {
      const V g = clampUnit(hn::MulAdd(hn::Div(f.z, hn::Set(d, c.greyScale)), half, half));
      r = Texel4{g, g, g, f.w};
    } else if (c.outputMode == OUTPUT_MODE_SEED_UV) {
      r = Texel4{hn::IfThenElseZero(hasSeed, f.x), hn::IfThenElseZero(hasSeed, f.y), zero, f.w};
    } else if (c.outputMode == OUTPUT_MODE_EDGE_MASK) {
      // edgeMask: 0 without a seed or beyond the limit outside, else 1, or with Preserve
      // Inside the ramp clamp01(f.z / maskSoftness + 0.5).
      const auto inside = hn::Lt(f.z, zero);
      const auto beyond = hn::AndNot(inside, hn::Gt(hn::Abs(f.z), hn::Set(d, c.limit)));
      const V ramp =
          c.preserveInside ? clampUnit(hn::Add(hn::Div(f.z, hn::Set(d, c.maskSoftness)), half)) : hn::Set(d, 1.0f);
      const V m = hn::IfThenElseZero(hn::AndNot(beyond, hasSeed), ramp);
      r = Texel4{m, m, m, m};
    } else {
      const V u = hn::LoadU(d, row.centresU + n);
      const auto inside = hn::Lt(f.z, zero);
      if (c.sourcePremultiplied) {
        s = unpremultipliedLanes(s);
      }
      const auto keepSource = c.preserveInside ? inside : hn::And(inside, hn::Not(inside));
      const auto beyond = hn::AndNot(inside, hn::Gt(hn::Abs(f.z), hn::Set(d, c.limit)));
      // Lanes that take the filtered source: beyond the limit with a seed, or a seed within it.
      auto filtered = hn::AndNot(keepSource, hasSeed);
      if (c.mode == EXTEND_MODE_SMOOTH) {
        // Smooth: the lanes within the limit and off the seeds' band (a NaN distance among
        // them) take the pyramid's colour (smoothPyramidLanes); the others Stretch's.
        smoothLanes = hn::AndNot(beyond, hn::AndNot(hn::Le(hn::Abs(f.z), hn::Set(d, SMOOTH_SEED_BAND)), filtered));
        filtered = hn::AndNot(smoothLanes, filtered);
      }
      r = s;
      if (!hn::AllFalse(d, filtered)) {
        // Beyond the limit and in Stretch and Smooth modes the filter is centred on the seed,
        // in Mirror mode within the limit on the pixel's reflection through it.
        const auto atSeed = c.mode == EXTEND_MODE_STRETCH || c.mode == EXTEND_MODE_SMOOTH ? hn::Eq(zero, zero) : beyond;
        const V two = hn::Set(d, 2.0f);
        V cu = hn::IfThenElse(atSeed, f.x, clampUnit(hn::Sub(hn::Mul(two, f.x), u)));
        V cv = hn::IfThenElse(atSeed, f.y, clampUnit(hn::Sub(hn::Mul(two, f.y), v)));
        // Outside pixels sample where the body's outsideFillPoint puts the point, which it
        // computes here lane by lane.
        // Most points at the edge lie on a seed point and stay where they are, which the first
        // test of lookUpEdge tells here for whole vectors.
        const auto outside = hn::AndNot(inside, filtered);
        if (!hn::AllFalse(d, outside)) {
          auto moved = outside;
          if (c.edge.base != nullptr) {
            // edgeFillPoint keeps a point near the pixel's own edge point, or near the seed
            // point of a texel around it.
            Texel4 own;
            hn::LoadInterleaved4(d, c.edge.base + static_cast<size_t>(row.y) * c.edge.pitchFloats + i, own.x, own.y,
                                 own.z, own.w);
            moved = hn::AndNot(hn::And(atSeed, nearOwnEdgePoint(c.edge, cu, cv, own)), outside);
            if (!hn::AllFalse(d, hn::And(moved, atSeed))) {
              moved = hn::AndNot(hn::And(atSeed, nearSeedPoint(c.edge, cu, cv)), moved);
            }
          }
          if (!hn::AllFalse(d, moved)) {
            moveOutsideFillPoints(c, row, n, moved, atSeed, &cu, &cv);
          }
        }
        const Texel4 blurred = c.sourcePremultiplied ? sampleBlurredTexels<true>(c, cu, cv, filtered)
                                                     : sampleBlurredTexels<false>(c, cu, cv, filtered);
        filterNotFinite = hn::And(filtered, nonFinite(blurred));
        r = Texel4{hn::IfThenElse(filtered, blurred.x, s.x), hn::IfThenElse(filtered, blurred.y, s.y),
                   hn::IfThenElse(filtered, blurred.z, s.z), hn::IfThenElse(filtered, blurred.w, s.w)};
      }
      // (Without a pyramid the lanes stay the body's, which fills them as Stretch.)
      if (row.smoothTapsX != nullptr && !hn::AllFalse(d, smoothLanes)) {
        r = smoothPyramidLanes(c, row, n, smoothLanes, r, &smoothLanes);
      }
      // Beyond the limit without a seed: transparent black.
      const auto black = hn::AndNot(keepSource, hn::AndNot(hasSeed, beyond));
      r = Texel4{hn::IfThenZeroElse(black, r.x), hn::IfThenZeroElse(black, r.y), hn::IfThenZeroElse(black, r.z),
                 hn::IfThenZeroElse(black, r.w)};
      // controlledResult's output alpha, then the premultiplied colour.
      if (c.outputAlpha == OUTPUT_ALPHA_MATTE) {
        Texel4 m;
        hn::LoadInterleaved4(d, row.matte + i, m.x, m.y, m.z, m.w);
        r.w = gn::matteValueLanes(d, c.matteChannel, m.x, m.y, m.z, m.w);
      } else if (c.outputAlpha == OUTPUT_ALPHA_OPAQUE) {
        r.w = hn::Set(d, 1.0f);
      }
      if (c.premultiplyOutput) {
        r.x = hn::Mul(r.x, r.w);
        r.y = hn::Mul(r.y, r.w);
        r.z = hn::Mul(r.z, r.w);
      }
    }
    hn::StoreInterleaved4(r.x, r.y, r.z, r.w, d, row.out + i);
    notePixels(d, n, hn::Or(hn::Or(nonFinite(r), filterNotFinite), smoothLanes), row.recompute, row.recomputeCount);
  }
  return n;
}

#endif  // HWY_NATIVE_FMA

// The variant (gpu::CpuFastPass).
bool runEdgeBleedFast(const EdgeBleedPass& pass, const gpu::CpuFrameRows& frame,
                      gpu::CpuRowFunction<EdgeBleedKernel> body) {
#if !HWY_NATIVE_FMA
  (void)pass;
  (void)frame;
  (void)body;
  return false;
#else
  const int width = pass.width;
  const int height = pass.height;
  const gpu::cpu::FrameTexels fieldTexels = gpu::cpu::frameTexels(pass.field, width, height);
  const gpu::cpu::FrameTexels sourceFrame = gpu::cpu::frameTexels(pass.source, width, height);
  const gpu::cpu::TexelRows field = fieldTexels.rows;
  const gpu::cpu::TexelRows source = sourceFrame.rows;
  if (width <= 0 || height <= 0 || field.empty() || source.empty()) {
    return false;
  }
  // The matte's texels where Result's output alpha reads them. A matte with texels here has the
  // frame's size, so its reads land where the field's do.
  const bool readsMatte = pass.outputAlpha == OUTPUT_ALPHA_MATTE && pass.outputMode != OUTPUT_MODE_DISTANCE_FIELD &&
                          pass.outputMode != OUTPUT_MODE_SEED_UV && pass.outputMode != OUTPUT_MODE_EDGE_MASK;
  const gpu::cpu::FrameTexels matteFrame =
      readsMatte ? gpu::cpu::frameTexels(pass.matte, width, height) : gpu::cpu::FrameTexels{};
  const gpu::cpu::TexelRows matte = matteFrame.rows;
  if (readsMatte && matte.empty()) {
    return false;
  }
  SourceTexels texels;
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(pass.output, width, height);
  if (!sourceTexels(pass, &texels) || output.empty() || !gpu::cpu::disjoint(field, output, width, height) ||
      !gpu::cpu::disjoint(source, output, width, height) ||
      (readsMatte && !gpu::cpu::disjoint(matte, output, width, height))) {
    return false;
  }
  const std::vector<float> centresU = gpu::pixelCentres(width);
  const ExtendConstants constants{&pass,
                                  edgeTexels(pass),
                                  texels,
                                  pass.mode,
                                  pass.outputMode,
                                  pass.preserveInside,
                                  pass.du,
                                  pass.dv,
                                  pass.greyScale,
                                  pass.limit,
                                  pass.sourcePremultiplied,
                                  pass.premultiplyOutput,
                                  pass.outputAlpha,
                                  pass.matteChannel,
                                  pass.maskSoftness,
                                  smoothLevel(width, height, 1)};
  // Smooth: every column's tap into the pyramid's level 1, as smoothResult computes it.
  std::vector<SmoothTap> smoothTapsX;
  if (pass.mode == EXTEND_MODE_SMOOTH && pass.atlas.levels >= 1) {
    smoothTapsX.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
      smoothTapsX[static_cast<size_t>(x)] = smoothTap(x, width, constants.smoothFirst.width);
    }
  }
  // Beyond the proven size, the pixels whose own reads of the field and the source (at their
  // centre (u, v)) do not land on texel centres are computed again by the body, which reads
  // through the texture unit: the whole row for such a row, the pixel for such a column.
  // (The filtered reads are emulated exactly at any size.)
  const bool proven = fieldTexels.proven && sourceFrame.proven && (!readsMatte || matteFrame.proven);
  const std::vector<unsigned char> exactRows =
      gpu::cpu::centredPixels(height, proven, fieldTexels.fixedScaleY,
                              [&](int y, auto centred) { return centred(gpu::pixelCentre(y, height), y); });
  const std::vector<int> offCentreColumns =
      gpu::offCentrePixels(gpu::cpu::centredPixels(width, proven, fieldTexels.fixedScaleX, [&](int x, auto centred) {
        return centred(centresU[static_cast<size_t>(x)], x);
      }));
  frame.run([&](int y) {
    if (exactRows[static_cast<size_t>(y)] == 0) {
      body(pass, y, 0, width);
      return;
    }
    std::vector<int> recompute(static_cast<size_t>(width));
    int recomputeCount = 0;
    const ExtendRow row{field.row(y),
                        source.row(y),
                        readsMatte ? matte.row(y) : nullptr,
                        centresU.data(),
                        output.row(y),
                        width,
                        y,
                        gpu::pixelCentre(y, height),
                        recompute.data(),
                        &recomputeCount,
                        smoothTapsX.data(),
                        smoothTap(y, height, constants.smoothFirst.height)};
    body(pass, y, extendRowVectors(row, constants), width);
    for (int k = 0; k < recomputeCount; ++k) {
      const int x = recompute[static_cast<size_t>(k)];
      body(pass, y, x, x + 1);
    }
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

gpu::CpuFastPass<EdgeBleedKernel> edgeBleedFastPass() {
  return gpu::cpu::chooseInstructionSet<gpu::CpuFastPass<EdgeBleedKernel>>(
      EB_CPU_AVX3_BUILD(edge_bleed, runEdgeBleedFast), EB_CPU_AVX2_BUILD(edge_bleed, runEdgeBleedFast),
      &edge_bleed::HWY_STATIC_DISPATCH(runEdgeBleedFast));
}

}  // namespace edge_bleed
#endif  // HWY_ONCE
