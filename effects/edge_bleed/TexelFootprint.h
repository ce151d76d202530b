#pragma once
// The texels a bilinear read blends, found as the texture unit finds them, for the reads the
// extend pass makes texel by texel: the source unpremultiplied or with its non-finite texels
// left out, and the unblurred field around a sample point.

#include "gpu/KernelBody.h"
#include "gpu/runtime/LinearFilter.h"

namespace edge_bleed {

// The four texels around (u, v) and their blend weights, as the texture unit resolves a
// clamp-to-edge bilinear read (gpu/runtime/LinearFilter.h): columns x0 and x1 (x1 weighs a,
// x0 1 - a), rows y0 and y1 (y1 weighs b).
struct TexelFootprint {
  int x0, x1, y0, y1;
  float a, b;
};

EB_KERNEL_BODY TexelFootprint texelFootprint(float u, float v, int width, int height, float fwidth, float fheight) {
  const gpu::TexelAxis x = gpu::clampedTexelAxis(u, gpu::fixedPointScale(fwidth), width);
  const gpu::TexelAxis y = gpu::clampedTexelAxis(v, gpu::fixedPointScale(fheight), height);
  TexelFootprint f;
  f.x0 = x.first;
  f.x1 = x.second;
  f.y0 = y.first;
  f.y1 = y.second;
  f.a = x.fraction;
  f.b = y.fraction;
  return f;
}

// The texel (x, y) of a frame texture of width x height, read at its centre. Where the CPU
// backend reads the texels directly the centre is not needed, and its two divisions are left
// out (the pyramid's passes and the fill's footprints make many reads per pixel).
EB_KERNEL_BODY float4 readTexel(const gpu::FrameTexture& texture, int x, int y, int width, int height) {
#if !EB_DEVICE_PASS
  if (texture.centres.base != nullptr) {
    return gpu::cpu::loadCentre(texture.centres, x, y);
  }
#endif
  return gpu::readCentre(texture, x, y, gpu::pixelCentre(x, width), gpu::pixelCentre(y, height));
}

// The bilinear blend of a footprint's texels t00 (x0, y0), t10 (x1, y0), t01 (x0, y1) and t11.
EB_KERNEL_BODY float4 blendFootprint(const TexelFootprint& f, float4 t00, float4 t10, float4 t01, float4 t11) {
  return gpu::bilinear(gpu::bilinearWeights(f.a, f.b), t00, t10, t01, t11);
}

// True for a finite number (neither NaN nor infinite).
EB_KERNEL_BODY bool finiteValue(float v) { return fabsf(v) <= 3.40282347e38f; }

// True when every channel is a finite number.
EB_KERNEL_BODY bool finiteTexel(float4 c) {
  return finiteValue(c.x) && finiteValue(c.y) && finiteValue(c.z) && finiteValue(c.w);
}

}  // namespace edge_bleed
