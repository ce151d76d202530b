// Fast CPU path of the extend pass. The field and source texels of a run of pixels are
// contiguous; the 3x3 binomial filter of sampleBlurred reads the source at arbitrary points,
// which the vectors fetch with gathers from the source's texels (gpu::cpu::clampedLinearTexels),
// emulating the texture unit as the runtime's sample does (gpu/runtime/CpuObjects.h):
// the coordinate in 24.8 fixed point rounded to nearest, a read on a texel centre returning
// the texel itself, any other read the bilinear blend with the same expression, and
// clamped addressing (the only mode accepted here). Every pixel performs edge_bleedPixel's
// operations in its order; a lane whose result does not need the filter computes it anyway
// and drops it. fminf/fmaxf in clamp01 become vector min/max, which agree with them for
// every input that reaches them here: a NaN gives 0 as fmaxf does (the NaN is the first
// operand), and no input is -0 (a sum with +0.5, a difference from a positive pixel centre,
// or a coordinate plus a signed pixel step).
//
// Which NaN a result holds when several meet in one operation depends on the order of the
// operands, which the compiler chooses freely for commutative operations (in the body and
// here alike). Every other value is the same in any order, so the pixels whose result holds
// a NaN are computed again by the body, compiled as the launcher compiles it (a
// NaN's sign depends on that compilation too).
//
// The variant is written with Highway and compiled, like the kernel's CPU unit, once per
// instruction set of the units (this file includes itself once per target); the CPU launcher
// runs the build chosen as the unit's row loop is (gpu/CpuLauncher.h). Only builds whose
// MulAdd is a fused multiply-add (as fmaf, used by the distance view) take the pass;
// elsewhere the variant declines it. Built without contraction, like the bodies. The pixels
// of a row that do not fill a vector are computed by edge_bleedPixel itself.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/edge_bleed/edge_bleed_fast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/edge_bleed/edge_bleed_fast.h"
#include "gpu/runtime/CpuTexelRows.h"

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
  if (!gpu::cpu::clampedLinearTexels(pass.source, &clamped) ||
      clamped.pitchFloats > static_cast<size_t>(INT32_MAX / gpu::cpu::kTexelCentreViewMaxSize)) {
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
  const float* centresU;
  float* out;
  int count;
  float v;
  int* recompute;  // receives the pixels whose result holds a NaN
  int* recomputeCount;
};

struct ExtendConstants {
  SourceTexels texels;
  int mode;
  int outputMode;
  bool preserveInside;
  float du, dv;
  float greyScale;
  float limit;
};

}  // namespace
}  // namespace edge_bleed
#endif

HWY_BEFORE_NAMESPACE();
namespace edge_bleed {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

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

HWY_INLINE Texel4 gatherTexel(const SourceTexels& t, VI index) {
  const D d;
  const DI di;
  return Texel4{hn::GatherIndex(d, t.base, index), hn::GatherIndex(d, t.base, hn::Add(index, hn::Set(di, 1))),
                hn::GatherIndex(d, t.base, hn::Add(index, hn::Set(di, 2))),
                hn::GatherIndex(d, t.base, hn::Add(index, hn::Set(di, 3)))};
}

HWY_INLINE V bilinear(V ia, V a, V ib, V b, V t00, V t10, V t01, V t11) {
  return hn::Add(hn::Mul(ib, hn::Add(hn::Mul(ia, t00), hn::Mul(a, t10))),
                 hn::Mul(b, hn::Add(hn::Mul(ia, t01), hn::Mul(a, t11))));
}

// gpu::cpu::sample of a linear-filtered, clamping texture at (u, v), both in [0, 1].
HWY_INLINE Texel4 sampleTexels(const SourceTexels& t, V u, V v) {
  const D d;
  const DI di;
  const VI fx = hn::NearestInt(hn::Sub(hn::Mul(u, hn::Set(d, t.fixedScaleX)), hn::Set(d, 128.0f)));
  const VI fy = hn::NearestInt(hn::Sub(hn::Mul(v, hn::Set(d, t.fixedScaleY)), hn::Set(d, 128.0f)));
  const VI fracMask = hn::Set(di, 255);
  const VI i0 = hn::ShiftRight<8>(fx);
  const VI j0 = hn::ShiftRight<8>(fy);
  const V inv = hn::Set(d, 1.0f / 256.0f);
  const V a = hn::Mul(hn::ConvertTo(d, hn::And(fx, fracMask)), inv);
  const V b = hn::Mul(hn::ConvertTo(d, hn::And(fy, fracMask)), inv);
  const VI zero = hn::Zero(di);
  const VI lastX = hn::Set(di, t.width - 1);
  const VI lastY = hn::Set(di, t.height - 1);
  const VI one = hn::Set(di, 1);
  const VI x0 = hn::Min(hn::Max(i0, zero), lastX);
  const VI x1 = hn::Min(hn::Max(hn::Add(i0, one), zero), lastX);
  const VI y0 = hn::Min(hn::Max(j0, zero), lastY);
  const VI y1 = hn::Min(hn::Max(hn::Add(j0, one), zero), lastY);
  const VI pitch = hn::Set(di, t.pitchFloats);
  const VI row0 = hn::Mul(y0, pitch);
  const VI row1 = hn::Mul(y1, pitch);
  const VI col0 = hn::ShiftLeft<2>(x0);
  const VI col1 = hn::ShiftLeft<2>(x1);
  const Texel4 t00 = gatherTexel(t, hn::Add(row0, col0));
  const Texel4 t10 = gatherTexel(t, hn::Add(row0, col1));
  const Texel4 t01 = gatherTexel(t, hn::Add(row1, col0));
  const Texel4 t11 = gatherTexel(t, hn::Add(row1, col1));
  const V ia = hn::Sub(hn::Set(d, 1.0f), a);
  const V ib = hn::Sub(hn::Set(d, 1.0f), b);
  // On a texel centre (no fraction bits) the texel itself, as the texture unit's fast read.
  const auto centre = hn::RebindMask(d, hn::Eq(hn::And(hn::Or(fx, fy), fracMask), zero));
  return Texel4{hn::IfThenElse(centre, t00.x, bilinear(ia, a, ib, b, t00.x, t10.x, t01.x, t11.x)),
                hn::IfThenElse(centre, t00.y, bilinear(ia, a, ib, b, t00.y, t10.y, t01.y, t11.y)),
                hn::IfThenElse(centre, t00.z, bilinear(ia, a, ib, b, t00.z, t10.z, t01.z, t11.z)),
                hn::IfThenElse(centre, t00.w, bilinear(ia, a, ib, b, t00.w, t10.w, t01.w, t11.w))};
}

// sampleBlurred: the 3x3 binomial filter around (cu, cv).
HWY_INLINE Texel4 sampleBlurredTexels(const ExtendConstants& c, V cu, V cv) {
  const D d;
  const V du = hn::Set(d, c.du);
  const V dv = hn::Set(d, c.dv);
  Texel4 sum{hn::Zero(d), hn::Zero(d), hn::Zero(d), hn::Zero(d)};
  for (int j = -1; j <= 1; ++j) {
    const V tv = clampUnit(hn::Add(cv, hn::Mul(hn::Set(d, static_cast<float>(j)), dv)));
    const float rowWeight = j == 0 ? 2.0f : 1.0f;
    for (int i = -1; i <= 1; ++i) {
      const V tu = clampUnit(hn::Add(cu, hn::Mul(hn::Set(d, static_cast<float>(i)), du)));
      const V w = hn::Set(d, rowWeight * (i == 0 ? 2.0f : 1.0f));
      const Texel4 tap = sampleTexels(c.texels, tu, tv);
      sum.x = hn::Add(sum.x, hn::Mul(w, tap.x));
      sum.y = hn::Add(sum.y, hn::Mul(w, tap.y));
      sum.z = hn::Add(sum.z, hn::Mul(w, tap.z));
      sum.w = hn::Add(sum.w, hn::Mul(w, tap.w));
    }
  }
  const V sixteenth = hn::Set(d, 0.0625f);
  return Texel4{hn::Mul(sum.x, sixteenth), hn::Mul(sum.y, sixteenth), hn::Mul(sum.z, sixteenth),
                hn::Mul(sum.w, sixteenth)};
}

// Adds the pixels (first + lane) of the lanes set in `nan` to list.
template <class Mask>
HWY_INLINE void noteNaNs(D d, int first, Mask nan, int* list, int* count) {
  if (hn::AllFalse(d, nan)) {
    return;
  }
  HWY_ALIGN float lanes[hn::MaxLanes(D())];
  hn::Store(hn::VecFromMask(d, nan), d, lanes);
  for (size_t l = 0; l < hn::Lanes(d); ++l) {
    if (lanes[l] != 0.0f || std::signbit(lanes[l])) {
      list[(*count)++] = first + static_cast<int>(l);
    }
  }
}

// The whole vectors of a row; returns the pixels done. (Used only where MulAdd is fused.)
HWY_MAYBE_UNUSED int extendRowVectors(const ExtendRow& row, const ExtendConstants& c) {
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
    if (c.outputMode == OUTPUT_MODE_DISTANCE_FIELD) {
      const V g = clampUnit(hn::MulAdd(hn::Div(f.z, hn::Set(d, c.greyScale)), half, half));
      r = Texel4{g, g, g, f.w};
    } else if (c.outputMode == OUTPUT_MODE_SEED_UV) {
      r = Texel4{hn::IfThenElseZero(hasSeed, f.x), hn::IfThenElseZero(hasSeed, f.y), zero, f.w};
    } else {
      const V u = hn::LoadU(d, row.centresU + n);
      const auto inside = hn::Lt(f.z, zero);
      const auto keepSource = c.preserveInside ? inside : hn::And(inside, hn::Not(inside));
      const auto beyond = hn::AndNot(inside, hn::Gt(hn::Abs(f.z), hn::Set(d, c.limit)));
      // Lanes that take the filtered source: beyond the limit with a seed, or a seed within it.
      const auto filtered = hn::AndNot(keepSource, hasSeed);
      r = s;
      if (!hn::AllFalse(d, filtered)) {
        // Beyond the limit and in Stretch mode the filter is centred on the seed, in Mirror
        // mode within the limit on the pixel's reflection through it.
        const auto atSeed = c.mode == EXTEND_MODE_STRETCH ? hn::Eq(zero, zero) : beyond;
        const V two = hn::Set(d, 2.0f);
        const V cu = hn::IfThenElse(atSeed, f.x, clampUnit(hn::Sub(hn::Mul(two, f.x), u)));
        const V cv = hn::IfThenElse(atSeed, f.y, clampUnit(hn::Sub(hn::Mul(two, f.y), v)));
        const Texel4 blurred = sampleBlurredTexels(c, cu, cv);
        r = Texel4{hn::IfThenElse(filtered, blurred.x, s.x), hn::IfThenElse(filtered, blurred.y, s.y),
                   hn::IfThenElse(filtered, blurred.z, s.z), hn::IfThenElse(filtered, blurred.w, s.w)};
      }
      // Beyond the limit without a seed: transparent black.
      const auto black = hn::AndNot(keepSource, hn::AndNot(hasSeed, beyond));
      r = Texel4{hn::IfThenZeroElse(black, r.x), hn::IfThenZeroElse(black, r.y), hn::IfThenZeroElse(black, r.z),
                 hn::IfThenZeroElse(black, r.w)};
    }
    hn::StoreInterleaved4(r.x, r.y, r.z, r.w, d, row.out + i);
    noteNaNs(d, n, hn::Or(hn::Or(hn::IsNaN(r.x), hn::IsNaN(r.y)), hn::Or(hn::IsNaN(r.z), hn::IsNaN(r.w))),
             row.recompute, row.recomputeCount);
  }
  return n;
}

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
  const gpu::cpu::TexelRows field = gpu::cpu::centreRows(pass.field);
  const gpu::cpu::TexelRows source = gpu::cpu::centreRows(pass.source);
  // The rows compute Result and the two debug views; Edge Mask and the alpha controls run on
  // the body.
  if (pass.extendedControls || width <= 0 || height <= 0 || field.empty() || source.empty()) {
    return false;
  }
  SourceTexels texels;
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(pass.output, width, height);
  if (!sourceTexels(pass, &texels) || output.empty() || !gpu::cpu::disjoint(field, output, width, height) ||
      !gpu::cpu::disjoint(source, output, width, height)) {
    return false;
  }
  std::vector<float> centresU(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    centresU[static_cast<size_t>(x)] = gpu::pixelCentre(x, width);
  }
  const ExtendConstants constants{texels,  pass.mode, pass.outputMode, pass.preserveInside,
                                  pass.du, pass.dv,   pass.greyScale,  pass.limit};
  frame.run([&](int y) {
    std::vector<int> recompute(static_cast<size_t>(width));
    int recomputeCount = 0;
    const ExtendRow row{field.row(y),     source.row(y),  centresU.data(),
                        output.row(y),    width,          gpu::pixelCentre(y, height),
                        recompute.data(), &recomputeCount};
    body(pass, y, extendRowVectors(row, constants), width);
    for (int k = 0; k < recomputeCount; ++k) {
      const int x = recompute[static_cast<size_t>(k)];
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
      EB_CPU_AVX2_BUILD(edge_bleed, runEdgeBleedFast), &edge_bleed::HWY_STATIC_DISPATCH(runEdgeBleedFast));
}

}  // namespace edge_bleed
#endif  // HWY_ONCE
