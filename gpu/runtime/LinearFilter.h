// The texture unit's linear filtering, written once: how a normalised coordinate becomes the
// two texels a read blends along an axis and the weight between them, when a read lands on a
// texel centre, and the blend. The CPU backend's texture fetch (cpu::sample), kernel bodies
// that filter texels they read one by one, and the fast CPU variants that filter whole
// vectors of pixels all call these, so every path rounds as the others do.
//
// CUDA's rule for linear filtering: x_B = x * size - 0.5, the texels floor(x_B) and the next,
// the fraction of x_B held with 8 bits. The coordinate is turned into that 24.8 fixed-point
// form once, rounded to the nearest 1/256 texel (ties to even): round(x * 256 * size - 128).
// Its integer part (an arithmetic shift, so a floor also below 0) is the first texel, its low
// 8 bits the second texel's weight in 1/256; a read whose fraction is 0 on both axes lies on
// a texel centre, and the texture unit returns that texel itself.
//
// The scalar forms serve host and device code. The per-lane forms below them (Google
// Highway, one lane per pixel) perform the same operations in the same order. A unit compiled
// once per instruction set (hwy/foreach_target.h) that uses the per-lane forms includes this
// header after hwy/highway.h on every pass: the per-lane part follows Highway's per-target
// include guard.

#ifndef EB_GPU_RUNTIME_LINEAR_FILTER_H
#define EB_GPU_RUNTIME_LINEAR_FILTER_H

#include <cmath>

#include "gpu/runtime/DeviceTypes.h"
#if !EB_DEVICE_PASS && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gpu {

// Fixed-point coordinates are held within +-kFixedPointLimit: far beyond any texture, so every
// address mode still maps them into it, and well inside int.
constexpr float kFixedPointLimit = 2.0e9f;

// The factor that turns a normalised coordinate along an axis of `size` texels into 1/256
// texels (256 for coordinates given in texels).
EB_HOST_DEVICE EB_FORCEINLINE float fixedPointScale(float size) { return 256.0f * size; }

// `coordinate` in 24.8 fixed point on an axis whose fixedPointScale is `fixedScale`: the
// nearest integer (ties to even) to coordinate * fixedScale - 128, held within
// +-kFixedPointLimit; a NaN counts as below every coordinate.
EB_HOST_DEVICE EB_FORCEINLINE int fixedPoint(float coordinate, float fixedScale) {
  float x = coordinate * fixedScale - 128.0f;
  x = x > -kFixedPointLimit ? x : -kFixedPointLimit;  // NaN too
  x = x < kFixedPointLimit ? x : kFixedPointLimit;
#if !EB_DEVICE_PASS && defined(__SSE2__)
  return _mm_cvtss_si32(_mm_set_ss(x));  // the rounding mode's nearest, as rintf
#else
  return static_cast<int>(rintf(x));
#endif
}

// fixedPoint without the held range, for a test that rejects every coordinate outside the
// texture anyway (the CPU runtime's check for a texel centre inside it, on every fetch): the
// same value wherever fixedPoint's lies strictly within +-kFixedPointLimit; beyond it, and for
// NaN, a value outside every texture (INT_MIN, or the held limit without SSE2).
EB_HOST_DEVICE EB_FORCEINLINE int fixedPointUnheld(float coordinate, float fixedScale) {
#if !EB_DEVICE_PASS && defined(__SSE2__)
  return _mm_cvtss_si32(_mm_set_ss(coordinate * fixedScale - 128.0f));
#else
  return fixedPoint(coordinate, fixedScale);
#endif
}

// The first texel a fixed-point coordinate blends (floor: an arithmetic shift).
EB_HOST_DEVICE EB_FORCEINLINE int fixedPointTexel(int fixed) { return fixed >> 8; }

// The weight of the second texel, in steps of 1/256.
EB_HOST_DEVICE EB_FORCEINLINE float fixedPointFraction(int fixed) {
  return static_cast<float>(fixed & 255) * (1.0f / 256.0f);
}

// True when the coordinate lies on a texel centre along its axis (no fraction).
EB_HOST_DEVICE EB_FORCEINLINE bool fixedPointOnCentre(int fixed) { return (fixed & 255) == 0; }

// True when a read at normalised `coordinate` lands exactly on the centre of texel `texel` of
// its axis: a read for which this holds on both axes returns that texel itself.
EB_HOST_DEVICE EB_FORCEINLINE bool onTexelCentre(float coordinate, float fixedScale, int texel) {
  const int fixed = fixedPoint(coordinate, fixedScale);
  return fixedPointOnCentre(fixed) && fixedPointTexel(fixed) == texel;
}

// Texel index limited to [0, n): clamp-to-edge addressing.
EB_HOST_DEVICE EB_FORCEINLINE int clampTexel(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// One axis of a clamp-to-edge bilinear read: the texels blended and the second one's weight.
struct TexelAxis {
  int first, second;
  float fraction;
};

// The axis of a read at `coordinate` over `size` texels with clamp-to-edge addressing.
EB_HOST_DEVICE EB_FORCEINLINE TexelAxis clampedTexelAxis(float coordinate, float fixedScale, int size) {
  const int fixed = fixedPoint(coordinate, fixedScale);
  const int first = fixedPointTexel(fixed);
  return TexelAxis{clampTexel(first, size), clampTexel(first + 1, size), fixedPointFraction(fixed)};
}

// The weights of a bilinear blend: a for the second column (ia = 1 - a for the first), b for
// the second row (ib = 1 - b).
struct BilinearWeights {
  float a, ia, b, ib;
};

EB_HOST_DEVICE EB_FORCEINLINE BilinearWeights bilinearWeights(float a, float b) {
  return BilinearWeights{a, 1.0f - a, b, 1.0f - b};
}

// The blend of t00 (first column, first row), t10 (second column), t01 (second row) and t11,
// in the texture unit's order: ib * (ia * t00 + a * t10) + b * (ia * t01 + a * t11).
EB_HOST_DEVICE EB_FORCEINLINE float bilinear(const BilinearWeights& w, float t00, float t10, float t01, float t11) {
  return w.ib * (w.ia * t00 + w.a * t10) + w.b * (w.ia * t01 + w.a * t11);
}

// bilinear on each of the four channels.
EB_HOST_DEVICE EB_FORCEINLINE float4 bilinear(const BilinearWeights& w, float4 t00, float4 t10, float4 t01,
                                              float4 t11) {
  return make_float4(bilinear(w, t00.x, t10.x, t01.x, t11.x), bilinear(w, t00.y, t10.y, t01.y, t11.y),
                     bilinear(w, t00.z, t10.z, t01.z, t11.z), bilinear(w, t00.w, t10.w, t01.w, t11.w));
}

}  // namespace gpu

#endif  // EB_GPU_RUNTIME_LINEAR_FILTER_H

// The per-lane forms, for each instruction set a Highway unit is compiled for.
#if defined(HWY_NAMESPACE)
#if defined(EB_GPU_RUNTIME_LINEAR_FILTER_LANES) == defined(HWY_TARGET_TOGGLE)
#ifdef EB_GPU_RUNTIME_LINEAR_FILTER_LANES
#undef EB_GPU_RUNTIME_LINEAR_FILTER_LANES
#else
#define EB_GPU_RUNTIME_LINEAR_FILTER_LANES
#endif

HWY_BEFORE_NAMESPACE();
namespace gpu {
namespace HWY_NAMESPACE {

// fixedPoint of every lane. Max and Min give their second operand where the first is NaN,
// as the scalar form's comparisons do.
template <class D>
HWY_INLINE hwy::HWY_NAMESPACE::Vec<hwy::HWY_NAMESPACE::RebindToSigned<D>> fixedPointLanes(
    D d, hwy::HWY_NAMESPACE::Vec<D> coordinate, float fixedScale) {
  namespace hn = hwy::HWY_NAMESPACE;
  const auto x = hn::Min(
      hn::Max(hn::Sub(hn::Mul(coordinate, hn::Set(d, fixedScale)), hn::Set(d, 128.0f)), hn::Set(d, -kFixedPointLimit)),
      hn::Set(d, kFixedPointLimit));
  return hn::NearestInt(x);
}

// clampedTexelAxis of every lane.
template <class D>
struct TexelAxisLanes {
  hwy::HWY_NAMESPACE::Vec<hwy::HWY_NAMESPACE::RebindToSigned<D>> first, second;
  hwy::HWY_NAMESPACE::Vec<D> fraction;
};

template <class D>
HWY_INLINE TexelAxisLanes<D> clampedTexelAxisLanes(D d, hwy::HWY_NAMESPACE::Vec<D> coordinate, float fixedScale,
                                                   int size) {
  namespace hn = hwy::HWY_NAMESPACE;
  const hn::RebindToSigned<D> di;
  const auto fixed = fixedPointLanes(d, coordinate, fixedScale);
  const auto first = hn::ShiftRight<8>(fixed);
  const auto zero = hn::Zero(di);
  const auto last = hn::Set(di, size - 1);
  const auto fraction = hn::Mul(hn::ConvertTo(d, hn::And(fixed, hn::Set(di, 255))), hn::Set(d, 1.0f / 256.0f));
  return TexelAxisLanes<D>{hn::Min(hn::Max(first, zero), last),
                           hn::Min(hn::Max(hn::Add(first, hn::Set(di, 1)), zero), last), fraction};
}

// bilinear of every lane: weights and texels one value per lane.
template <class V>
HWY_INLINE V bilinearLanes(V a, V ia, V b, V ib, V t00, V t10, V t01, V t11) {
  namespace hn = hwy::HWY_NAMESPACE;
  return hn::Add(hn::Mul(ib, hn::Add(hn::Mul(ia, t00), hn::Mul(a, t10))),
                 hn::Mul(b, hn::Add(hn::Mul(ia, t01), hn::Mul(a, t11))));
}

// What the texture unit returns for every lane of a read inside the texture: on a texel
// centre (a and b both 0) the texel t00 itself, elsewhere the blend.
template <class V>
HWY_INLINE V linearReadLanes(V a, V ia, V b, V ib, V t00, V t10, V t01, V t11) {
  namespace hn = hwy::HWY_NAMESPACE;
  const hn::DFromV<V> d;
  const auto centred = hn::And(hn::Eq(a, hn::Zero(d)), hn::Eq(b, hn::Zero(d)));
  return hn::IfThenElse(centred, t00, bilinearLanes(a, ia, b, ib, t00, t10, t01, t11));
}

}  // namespace HWY_NAMESPACE
}  // namespace gpu
HWY_AFTER_NAMESPACE();

#endif  // per-target guard
#endif  // HWY_NAMESPACE
