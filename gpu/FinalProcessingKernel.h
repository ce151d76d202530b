#pragma once
// The final blend pass's per-pixel body, compiled for the GPU (FinalProcessing.cu) and for
// the CPU backend (FinalProcessingCpu.cpp).

#include <cmath>

#include "gpu/KernelParameters.h"
#include "gpu/runtime/KernelAccess.h"

// How much of the effect a mask texel lets through: its alpha, limited to [0, 1], or one minus
// that when inverted. A NaN alpha lets nothing through, inverted or not: a pixel whose mask
// is undefined keeps the source.
EB_HOST_DEVICE EB_FORCEINLINE float finalMaskWeight(float alpha, bool invert) {
  if (!(alpha == alpha)) return 0.0f;
  const float a = fminf(fmaxf(alpha, 0.0f), 1.0f);
  return invert ? 1.0f - a : a;
}

// Thread (x, y): read the effect pixel from the output surface.
//
// With a mask surface, the pixel first becomes the source where the mask's weight
// (finalMaskWeight) is 0, stays the effect where it is 1, and in between is
// weight * effect + (1 - weight) * source on all four channels (one fused multiply-add each).
// A pixel the mask gives wholly to the source is the source as it is, whatever the blend;
// without a source surface the source reads as transparent black.
//
// Then, when globalBlend < 1 and a source surface exists, each colour channel becomes
// blend * effect + (1 - blend) * source (one fused multiply-add), alpha stays the effect's;
// write it back. A blend of 1 or more, or NaN, leaves the pixel unchanged. No clamping.
EB_HOST_DEVICE EB_FORCEINLINE void finalProcessingPixel(int x, int y, unsigned long long outputSurface,
                                                        unsigned long long sourceSurface,
                                                        unsigned long long maskSurface, bool maskInvert,
                                                        const SystemParameters& params) {
  if (x >= params.width || y >= params.height) return;
  float4 effect = gpu::surfaceRead(outputSurface, x * 16, y);
  const float4 source =
      sourceSurface != 0 ? gpu::surfaceRead(sourceSurface, x * 16, y) : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  if (maskSurface != 0) {
    const float weight = finalMaskWeight(gpu::surfaceRead(maskSurface, x * 16, y).w, maskInvert);
    if (weight <= 0.0f) {
      gpu::surfaceWrite(source, outputSurface, x * 16, y);
      return;
    }
    if (weight < 1.0f) {
      const float rest = 1.0f - weight;
      effect.x = fmaf(weight, effect.x, rest * source.x);
      effect.y = fmaf(weight, effect.y, rest * source.y);
      effect.z = fmaf(weight, effect.z, rest * source.z);
      effect.w = fmaf(weight, effect.w, rest * source.w);
    }
  }
  const float blend = params.globalBlend;
  if (blend < 1.0f && sourceSurface != 0) {
    const float rest = 1.0f - blend;
    effect.x = fmaf(blend, effect.x, rest * source.x);
    effect.y = fmaf(blend, effect.y, rest * source.y);
    effect.z = fmaf(blend, effect.z, rest * source.z);
  }
  gpu::surfaceWrite(make_float4(effect.x, effect.y, effect.z, effect.w), outputSurface, x * 16, y);
}

// The pass without a mask.
EB_HOST_DEVICE EB_FORCEINLINE void finalProcessingPixel(int x, int y, unsigned long long outputSurface,
                                                        unsigned long long sourceSurface,
                                                        const SystemParameters& params) {
  finalProcessingPixel(x, y, outputSurface, sourceSurface, 0, false, params);
}
