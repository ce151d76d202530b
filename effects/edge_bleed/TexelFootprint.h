#pragma once
// The texels a bilinear read blends, found as the texture unit finds them, for the reads the
// extend pass makes texel by texel: the source unpremultiplied or with its non-finite texels
// left out, and the unblurred field around a sample point.

#include "gpu/KernelBody.h"

namespace edge_bleed {

// Texel index limited to [0, n): clamp-to-edge addressing.
EB_KERNEL_BODY int clampTexel(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// The four texels around (u, v) and their blend weights: columns x0 and x1 (x1 weighs a, x0
// 1 - a), rows y0 and y1 (y1 weighs b). CUDA's rule: the grid shifted by half a texel, the
// coordinate held in 24.8 fixed point rounded to nearest, so the fractions have 8 bits;
// clamp-to-edge addressing.
struct TexelFootprint {
  int x0, x1, y0, y1;
  float a, b;
};

EB_KERNEL_BODY TexelFootprint texelFootprint(float u, float v, int width, int height, float fwidth, float fheight) {
  const float xs = fminf(fmaxf(u * (256.0f * fwidth) - 128.0f, -2.0e9f), 2.0e9f);
  const float ys = fminf(fmaxf(v * (256.0f * fheight) - 128.0f, -2.0e9f), 2.0e9f);
  const int fx = gpu::truncToInt(rintf(xs));
  const int fy = gpu::truncToInt(rintf(ys));
  const int i0 = fx >> 8;
  const int j0 = fy >> 8;
  TexelFootprint f;
  f.a = static_cast<float>(fx & 255) * (1.0f / 256.0f);
  f.b = static_cast<float>(fy & 255) * (1.0f / 256.0f);
  f.x0 = clampTexel(i0, width);
  f.x1 = clampTexel(i0 + 1, width);
  f.y0 = clampTexel(j0, height);
  f.y1 = clampTexel(j0 + 1, height);
  return f;
}

// The texel (x, y) of a frame texture of width x height, read at its centre.
EB_KERNEL_BODY float4 readTexel(const gpu::FrameTexture& texture, int x, int y, int width, int height) {
  return gpu::readCentre(texture, x, y, gpu::pixelCentre(x, width), gpu::pixelCentre(y, height));
}

// The bilinear blend of a footprint's texels t00 (x0, y0), t10 (x1, y0), t01 (x0, y1) and t11.
EB_KERNEL_BODY float4 blendFootprint(const TexelFootprint& f, float4 t00, float4 t10, float4 t01, float4 t11) {
  const float ia = 1.0f - f.a;
  const float ib = 1.0f - f.b;
  return make_float4(ib * (ia * t00.x + f.a * t10.x) + f.b * (ia * t01.x + f.a * t11.x),
                     ib * (ia * t00.y + f.a * t10.y) + f.b * (ia * t01.y + f.a * t11.y),
                     ib * (ia * t00.z + f.a * t10.z) + f.b * (ia * t01.z + f.a * t11.z),
                     ib * (ia * t00.w + f.a * t10.w) + f.b * (ia * t01.w + f.a * t11.w));
}

// True for a finite number (neither NaN nor infinite).
EB_KERNEL_BODY bool finiteValue(float v) { return fabsf(v) <= 3.40282347e38f; }

// True when every channel is a finite number.
EB_KERNEL_BODY bool finiteTexel(float4 c) {
  return finiteValue(c.x) && finiteValue(c.y) && finiteValue(c.z) && finiteValue(c.w);
}

}  // namespace edge_bleed
