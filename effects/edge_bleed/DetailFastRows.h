// The vector arithmetic of Detail's blur (DetailBlur.h) for its two fast CPU paths
// (detail_blur_fast.cpp, detail_fast.cpp): the blurred value of a vector of floats, each float
// a channel of a pixel whose taps lie tapStep floats apart, with the bodies' operations in their
// order, from the weights as the bodies use them (BlurWeights.h).
//
// Included once per instruction set by each variant's file (after hwy/highway.h): the part in
// HWY_NAMESPACE has Highway's per-target include guard.

#ifndef EB_DETAIL_FAST_ROWS_SHARED
#define EB_DETAIL_FAST_ROWS_SHARED
#include <cstddef>

#include "effects/edge_bleed/BlurWeights.h"
#include "effects/edge_bleed/DetailBlur.h"
#endif

#if defined(EB_DETAIL_FAST_ROWS_TARGET) == defined(HWY_TARGET_TOGGLE)
#ifdef EB_DETAIL_FAST_ROWS_TARGET
#undef EB_DETAIL_FAST_ROWS_TARGET
#else
#define EB_DETAIL_FAST_ROWS_TARGET
#endif

#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace edge_bleed {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_NATIVE_FMA
// The blurred value of the floats at `centre` (addDetailTap over the taps, then detailMean).
HWY_INLINE hn::Vec<hn::ScalableTag<float>> detailMeanVector(const float* centre, ptrdiff_t tapStep,
                                                            const BlurWeights& w) {
  const hn::ScalableTag<float> d;
  const auto c = hn::LoadU(d, centre);
  auto acc = hn::Zero(d);
  for (int i = -w.halfWidth; i <= w.halfWidth; ++i) {
    const auto tap = hn::LoadU(d, centre + static_cast<ptrdiff_t>(i) * tapStep);
    acc = hn::MulAdd(hn::Set(d, w.weights[static_cast<size_t>(i < 0 ? -i : i)]), hn::Sub(tap, c), acc);
  }
  return hn::Add(c, hn::Div(acc, hn::Set(d, w.sum)));
}

// Appends to `pixels` the pixels (float index / 4, from `first`) of the lanes of `value` that
// hold a NaN.
HWY_INLINE void noteDetailNaNs(hn::Vec<hn::ScalableTag<float>> value, int first, std::vector<int>* pixels) {
  const hn::ScalableTag<float> d;
  const auto nan = hn::IsNaN(value);
  if (hn::AllFalse(d, nan)) {
    return;
  }
  const int lanes = static_cast<int>(hn::Lanes(d));
  for (int l = 0; l < lanes; ++l) {
    const int pixel = (first + l) / 4;
    if (std::isnan(hn::ExtractLane(value, static_cast<size_t>(l))) && (pixels->empty() || pixels->back() != pixel)) {
      pixels->push_back(pixel);
    }
  }
}

// The blurred values of `count` floats from `centre` into `out`; returns the floats done (whole
// vectors of whole pixels). The pixels whose result holds a NaN are added to `recompute`.
HWY_INLINE int detailMeanVectors(const float* centre, ptrdiff_t tapStep, const BlurWeights& w, float* out, int count,
                                 std::vector<int>* recompute) {
  const hn::ScalableTag<float> d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  int k = 0;
  for (; k + lanes <= count; k += lanes) {
    const auto value = detailMeanVector(centre + k, tapStep, w);
    hn::StoreU(value, d, out + k);
    noteDetailNaNs(value, k, recompute);
  }
  return k;
}
#endif  // HWY_NATIVE_FMA

}  // namespace HWY_NAMESPACE
}  // namespace edge_bleed
HWY_AFTER_NAMESPACE();

#endif  // per-target guard
