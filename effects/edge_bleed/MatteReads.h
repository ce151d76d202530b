#pragma once
// Where the Edge Bleed kernels read the matte, and the controls measured in pixels.
//
// "matte_source" picks a picture and a channel: the Source's or the Matte clip's alpha, either
// inverted, or the Matte clip's Rec. 709 luminance (inverted or not). "Auto" reads the Matte
// clip's alpha when the clip is connected, else the Source's alpha. Every kernel that needs
// the matte resolves the choice once per pass (MatteRead) and reads it per pixel with
// matteValue (gpu/MatteValue.h, also in per-lane form for the fast CPU variants), so the seed
// pass, the flood and the extend pass agree on it. The alpha channel is the texel's alpha
// itself, so the default choice reads exactly what the kernels read before the choice existed.

#include "effects/edge_bleed/EdgeBleedSlots.h"
#include "gpu/KernelBody.h"
#include "gpu/KernelParameters.h"
#include "gpu/MatteValue.h"

namespace edge_bleed {

constexpr int MATTE_SOURCE_INDEX = 0;
constexpr int MATTE_CLIP_INDEX = 1;

// matte_source options.
constexpr int MATTE_FROM_AUTO = 0;
constexpr int MATTE_FROM_SOURCE_ALPHA = 1;
constexpr int MATTE_FROM_SOURCE_INVERTED_ALPHA = 2;
constexpr int MATTE_FROM_MATTE_ALPHA = 3;
constexpr int MATTE_FROM_MATTE_INVERTED_ALPHA = 4;
constexpr int MATTE_FROM_MATTE_LUMINANCE = 5;
constexpr int MATTE_FROM_MATTE_INVERTED_LUMINANCE = 6;

// The channel a matte read takes from its picture, and the value it reads there
// (gpu/MatteValue.h).
using gpu::MATTE_CHANNEL_ALPHA;
using gpu::MATTE_CHANNEL_INVERTED_ALPHA;
using gpu::MATTE_CHANNEL_INVERTED_LUMINANCE;
using gpu::MATTE_CHANNEL_LUMINANCE;
using gpu::matteValue;

struct MatteRead {
  int sourceIndex;  // MATTE_SOURCE_INDEX or MATTE_CLIP_INDEX
  int channel;      // MATTE_CHANNEL_...
};

// The matte_source choice resolved for a pass; an unknown option reads as "Auto".
EB_KERNEL_BODY MatteRead resolveMatteRead(const SourceConnections& sc, const AnimatedParameters& ap) {
  switch (slots::matteSource(ap)) {
    case MATTE_FROM_SOURCE_ALPHA:
      return MatteRead{MATTE_SOURCE_INDEX, MATTE_CHANNEL_ALPHA};
    case MATTE_FROM_SOURCE_INVERTED_ALPHA:
      return MatteRead{MATTE_SOURCE_INDEX, MATTE_CHANNEL_INVERTED_ALPHA};
    case MATTE_FROM_MATTE_ALPHA:
      return MatteRead{MATTE_CLIP_INDEX, MATTE_CHANNEL_ALPHA};
    case MATTE_FROM_MATTE_INVERTED_ALPHA:
      return MatteRead{MATTE_CLIP_INDEX, MATTE_CHANNEL_INVERTED_ALPHA};
    case MATTE_FROM_MATTE_LUMINANCE:
      return MatteRead{MATTE_CLIP_INDEX, MATTE_CHANNEL_LUMINANCE};
    case MATTE_FROM_MATTE_INVERTED_LUMINANCE:
      return MatteRead{MATTE_CLIP_INDEX, MATTE_CHANNEL_INVERTED_LUMINANCE};
    default:
      break;
  }
  const SourceConnection& matte = sc.sources[MATTE_CLIP_INDEX];
  const bool matteConnected = sc.sourceCount > MATTE_CLIP_INDEX && matte.isConnected != 0 && matte.textureObject != 0;
  return MatteRead{matteConnected ? MATTE_CLIP_INDEX : MATTE_SOURCE_INDEX, MATTE_CHANNEL_ALPHA};
}

// The host's render scale along one axis; anything but a positive finite number counts as 1
// (a block built without render arguments, or a host bug), so the controls keep their size.
EB_KERNEL_BODY float renderScaleOf(float scale) { return scale > 0.0f && scale <= 1.0e30f ? scale : 1.0f; }

// The diagonal Max Distance is a fraction of, and the Distance Field's grey scale a tenth of:
// the project's frame in square units. It stays the same while an output's box changes from
// frame to frame, and on hosts whose images are the whole frame it is the frame's diagonal.
EB_KERNEL_BODY float lookDiagonal(const SystemParameters& sp) {
  const int width = sp.projectWidth > 0 ? sp.projectWidth : sp.width;
  const int height = sp.projectHeight > 0 ? sp.projectHeight : sp.height;
  return gpu::squareDiagonal(width, height, gpu::pixelAspectOf(sp.pixelAspectRatio));
}

// Erode is active when its value is a non-zero number. The flood's pass count (the kernel's
// executionsForFrame hook) and the flood body both decide with this, so they cannot disagree.
EB_KERNEL_BODY bool erodeActive(const AnimatedParameters& ap) {
  const float erode = slots::erode(ap);
  return erode != 0.0f && erode == erode;
}

// Erode in render pixels: the parameter is in full-size pixels, like Edge Blur.
EB_KERNEL_BODY float erodeInRenderPixels(const SystemParameters& sp, const AnimatedParameters& ap) {
  return erodeActive(ap) ? slots::erode(ap) * renderScaleOf(sp.renderScaleX) : 0.0f;
}

}  // namespace edge_bleed
