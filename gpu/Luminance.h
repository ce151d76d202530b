// Rec. 709 luminance, written once for every reader of a picture's brightness: kernel bodies
// (host and device code) and, below the scalar form, the per-lane form for fast CPU variants
// (Google Highway), with the same operations in the same order: three products, each rounded
// on its own, summed left to right. A unit compiled once per instruction set
// (hwy/foreach_target.h) that uses the per-lane form includes this header after
// hwy/highway.h on every pass: that part follows Highway's per-target include guard.

#ifndef EB_GPU_LUMINANCE_H
#define EB_GPU_LUMINANCE_H

#include "gpu/runtime/DeviceTypes.h"

namespace gpu {

// The Rec. 709 weights of red, green and blue.
constexpr float kRec709Red = 0.2126f;
constexpr float kRec709Green = 0.7152f;
constexpr float kRec709Blue = 0.0722f;

EB_HOST_DEVICE EB_FORCEINLINE float rec709Luminance(float r, float g, float b) {
  return kRec709Red * r + kRec709Green * g + kRec709Blue * b;
}

}  // namespace gpu

#endif  // EB_GPU_LUMINANCE_H

#if defined(HWY_NAMESPACE)
#if defined(EB_GPU_LUMINANCE_LANES) == defined(HWY_TARGET_TOGGLE)
#ifdef EB_GPU_LUMINANCE_LANES
#undef EB_GPU_LUMINANCE_LANES
#else
#define EB_GPU_LUMINANCE_LANES
#endif

HWY_BEFORE_NAMESPACE();
namespace gpu {
namespace HWY_NAMESPACE {

// rec709Luminance of every lane.
template <class D>
HWY_INLINE hwy::HWY_NAMESPACE::Vec<D> rec709LuminanceLanes(D d, hwy::HWY_NAMESPACE::Vec<D> r,
                                                           hwy::HWY_NAMESPACE::Vec<D> g, hwy::HWY_NAMESPACE::Vec<D> b) {
  namespace hn = hwy::HWY_NAMESPACE;
  return hn::Add(hn::Add(hn::Mul(hn::Set(d, kRec709Red), r), hn::Mul(hn::Set(d, kRec709Green), g)),
                 hn::Mul(hn::Set(d, kRec709Blue), b));
}

}  // namespace HWY_NAMESPACE
}  // namespace gpu
HWY_AFTER_NAMESPACE();

#endif  // per-target guard
#endif  // HWY_NAMESPACE
