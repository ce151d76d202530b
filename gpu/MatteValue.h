// The matte value of a texel, written once for every reader of a matte: the channel a matte
// read takes from its picture (its alpha, the alpha inverted, its Rec. 709 luminance, or that
// inverted) and the value that gives. Kernel bodies call the scalar form (host and device
// code); fast CPU variants call the per-lane form below it (Google Highway), which performs
// the same operations in the same order. A unit compiled once per instruction set
// (hwy/foreach_target.h) that uses the per-lane form includes this header after
// hwy/highway.h on every pass: that part follows Highway's per-target include guard.

// Outside the guard: the per-lane form needs the luminance's on every pass.
#include "gpu/Luminance.h"

#ifndef EB_GPU_MATTE_VALUE_H
#define EB_GPU_MATTE_VALUE_H

#include "gpu/runtime/DeviceTypes.h"

namespace gpu {

// The channel a matte read takes from its picture.
constexpr int MATTE_CHANNEL_ALPHA = 0;
constexpr int MATTE_CHANNEL_INVERTED_ALPHA = 1;
constexpr int MATTE_CHANNEL_LUMINANCE = 2;
constexpr int MATTE_CHANNEL_INVERTED_LUMINANCE = 3;

// The matte value of one texel for the channel `channel`; any other channel reads the alpha.
// The alpha channel is the texel's alpha itself.
EB_HOST_DEVICE EB_FORCEINLINE float matteValue(int channel, float4 texel) {
  switch (channel) {
    case MATTE_CHANNEL_INVERTED_ALPHA:
      return 1.0f - texel.w;
    case MATTE_CHANNEL_LUMINANCE:
      return rec709Luminance(texel.x, texel.y, texel.z);
    case MATTE_CHANNEL_INVERTED_LUMINANCE:
      return 1.0f - rec709Luminance(texel.x, texel.y, texel.z);
    default:
      return texel.w;
  }
}

}  // namespace gpu

#endif  // EB_GPU_MATTE_VALUE_H

#if defined(HWY_NAMESPACE)
#if defined(EB_GPU_MATTE_VALUE_LANES) == defined(HWY_TARGET_TOGGLE)
#ifdef EB_GPU_MATTE_VALUE_LANES
#undef EB_GPU_MATTE_VALUE_LANES
#else
#define EB_GPU_MATTE_VALUE_LANES
#endif

HWY_BEFORE_NAMESPACE();
namespace gpu {
namespace HWY_NAMESPACE {

// matteValue of every lane: the texels' channels r, g, b and a, one texel per lane.
template <class D>
HWY_INLINE hwy::HWY_NAMESPACE::Vec<D> matteValueLanes(D d, int channel, hwy::HWY_NAMESPACE::Vec<D> r,
                                                      hwy::HWY_NAMESPACE::Vec<D> g, hwy::HWY_NAMESPACE::Vec<D> b,
                                                      hwy::HWY_NAMESPACE::Vec<D> a) {
  namespace hn = hwy::HWY_NAMESPACE;
  switch (channel) {
    case MATTE_CHANNEL_INVERTED_ALPHA:
      return hn::Sub(hn::Set(d, 1.0f), a);
    case MATTE_CHANNEL_LUMINANCE:
      return rec709LuminanceLanes(d, r, g, b);
    case MATTE_CHANNEL_INVERTED_LUMINANCE:
      return hn::Sub(hn::Set(d, 1.0f), rec709LuminanceLanes(d, r, g, b));
    default:
      return a;
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace gpu
HWY_AFTER_NAMESPACE();

#endif  // per-target guard
#endif  // HWY_NAMESPACE
