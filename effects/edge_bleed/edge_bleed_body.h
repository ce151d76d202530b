#pragma once
// Per-pixel body of edge_bleedKernel: the effect's image from the smoothed nearest-boundary
// field F (source 4) and the source image S (source 0).
//
// Result mode keeps the source inside the matte (when preserving), and elsewhere samples S
// around the nearest boundary point (Stretch) or around the pixel's reflection through it
// (Mirror), with a 3x3 binomial filter. The debug modes show the signed distance as grey or
// the seed coordinates as red and green; Edge Mask shows where Result fills.
//
// The alpha controls act on Result only: a premultiplied Source is divided by its alpha texel
// by texel before it is filtered (sampleUnpremultiplied); the output alpha is the source's
// (as before the controls existed), the matte's or 1; the colour is then multiplied by it on
// request. With every control at its default the pass reads and computes exactly what it did
// before they existed.

#include "effects/edge_bleed/EdgeBleedSlots.h"
#include "effects/edge_bleed/EdgeBleedTables.h"
#include "effects/edge_bleed/FieldReads.h"
#include "effects/edge_bleed/MatteReads.h"
#include "gpu/KernelBody.h"
#include "gpu/KernelParameters.h"

namespace edge_bleed {

constexpr int EXTEND_SOURCE_INDEX = 0;
constexpr int EXTEND_FIELD_INDEX = 4;  // pipeline output 1: the blurred field
constexpr int OUTPUT_MODE_DISTANCE_FIELD = 1;
constexpr int OUTPUT_MODE_SEED_UV = 2;
constexpr int OUTPUT_MODE_EDGE_MASK = 3;
constexpr int OUTPUT_ALPHA_MATTE = 1;
constexpr int OUTPUT_ALPHA_OPAQUE = 2;
constexpr int EXTEND_MODE_STRETCH = 0;
constexpr float EXTEND_NO_LIMIT = 1.0e10f;

struct EdgeBleedPass {
  int width;
  int height;
  gpu::FrameTexture source;
  gpu::FrameTexture field;
  gpu::SurfaceObject output;
  int mode;        // 0 Stretch, anything else Mirror
  int outputMode;  // 1 distance field, 2 seed UV, 3 edge mask, anything else the result
  bool preserveInside;
  float du, dv;     // one pixel in texture space
  float greyScale;  // a tenth of the diagonal: the distance that saturates the grey
  float limit;      // beyond it an outside pixel is past the maximum distance
  bool sourcePremultiplied;
  bool premultiplyOutput;
  int outputAlpha;          // 1 the matte, 2 opaque, anything else the source's (sampled) alpha
  gpu::FrameTexture matte;  // the picture matte_source reads (output alpha "Matte")
  int matteChannel;
  float maskSoftness;     // Edge Mask: the width in pixels of its ramp across the boundary
  bool extendedControls;  // Edge Mask, or an alpha control away from its default
  float fwidth, fheight;
};

EB_KERNEL_BODY EdgeBleedPass makeEdgeBleedPass(const SystemParameters& sp, const SourceConnections& sc,
                                               gpu::SurfaceObject output, const AnimatedParameters& ap) {
  EdgeBleedPass p;
  p.width = sp.width;
  p.height = sp.height;
  p.source = gpu::frameTexture(sc.sources[EXTEND_SOURCE_INDEX].textureObject, sp.width, sp.height);
  p.field = gpu::frameTexture(sc.sources[EXTEND_FIELD_INDEX].textureObject, sp.width, sp.height);
  p.output = output;
  p.mode = slots::mode(ap);
  p.outputMode = slots::outputMode(ap);
  p.preserveInside = slots::preserveInside(ap);
  p.du = 1.0f / static_cast<float>(sp.width);
  p.dv = 1.0f / static_cast<float>(sp.height);
  const float diag = lookDiagonal(sp);
  p.greyScale = diag * 0.1f;
  const float maxFraction = slots::maxDistance(ap);
  p.limit = maxFraction > 0.0f ? maxFraction * diag : EXTEND_NO_LIMIT;
  p.sourcePremultiplied = slots::sourcePremultiplied(ap);
  p.premultiplyOutput = slots::premultiplyOutput(ap);
  p.outputAlpha = slots::outputAlpha(ap);
  const MatteRead matte = resolveMatteRead(sc, ap);
  p.matte = gpu::frameTexture(sc.sources[matte.sourceIndex].textureObject, sp.width, sp.height);
  p.matteChannel = matte.channel;
  // The field blur's width in render pixels, and at least one pixel (an anti-aliased edge).
  p.maskSoftness = fmaxf(slots::blurRadius(ap) * renderScaleOf(sp.renderScaleX), 1.0f);
  p.extendedControls = p.sourcePremultiplied || p.premultiplyOutput || p.outputAlpha == OUTPUT_ALPHA_MATTE ||
                       p.outputAlpha == OUTPUT_ALPHA_OPAQUE || p.outputMode == OUTPUT_MODE_EDGE_MASK;
  p.fwidth = static_cast<float>(sp.width);
  p.fheight = static_cast<float>(sp.height);
  return p;
}

// 3x3 binomial filter of `texture` around (cu, cv): weights 1 2 1 / 2 4 2 / 1 2 1 over 16,
// taps one pixel apart with their coordinates clamped into [0, 1], each a filtered read.
EB_KERNEL_BODY float4 sampleBlurred(const gpu::FrameTexture& texture, float cu, float cv, float du, float dv) {
  float4 sum = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  EB_UNROLL_ALL
  for (int j = -1; j <= 1; ++j) {
    const float tv = gpu::clamp01(cv + static_cast<float>(j) * dv);
    const float rowWeight = j == 0 ? 2.0f : 1.0f;
    EB_UNROLL_ALL
    for (int i = -1; i <= 1; ++i) {
      const float tu = gpu::clamp01(cu + static_cast<float>(i) * du);
      const float w = rowWeight * (i == 0 ? 2.0f : 1.0f);
      const float4 tap = gpu::sample(texture, tu, tv);
      sum.x += w * tap.x;
      sum.y += w * tap.y;
      sum.z += w * tap.z;
      sum.w += w * tap.w;
    }
  }
  return make_float4(sum.x * 0.0625f, sum.y * 0.0625f, sum.z * 0.0625f, sum.w * 0.0625f);
}

// Colour divided by alpha; an alpha at or below 0 (or NaN) leaves the colour as it is.
EB_KERNEL_BODY float4 unpremultiplied(float4 c) {
  if (!(c.w > 0.0f)) {
    return c;
  }
  return make_float4(c.x / c.w, c.y / c.w, c.z / c.w, c.w);
}

// Texel index limited to [0, n): clamp-to-edge addressing.
EB_KERNEL_BODY int clampTexel(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// A bilinear read at (u, v) as the texture unit filters (CUDA's rule: the grid shifted by half
// a texel, fractions held with 8 bits, clamp to edge), of texels unpremultiplied before they
// are weighted. The four texels are read at their centres, where the texture returns them
// exactly; on texels of alpha 1 the result is what sample() returns on the CPU backend.
EB_KERNEL_BODY float4 sampleUnpremultiplied(const EdgeBleedPass& p, float u, float v) {
  const float xs = fminf(fmaxf(u * (256.0f * p.fwidth) - 128.0f, -2.0e9f), 2.0e9f);
  const float ys = fminf(fmaxf(v * (256.0f * p.fheight) - 128.0f, -2.0e9f), 2.0e9f);
  const int fx = gpu::truncToInt(rintf(xs));
  const int fy = gpu::truncToInt(rintf(ys));
  const int i0 = fx >> 8;
  const int j0 = fy >> 8;
  const float a = static_cast<float>(fx & 255) * (1.0f / 256.0f);
  const float b = static_cast<float>(fy & 255) * (1.0f / 256.0f);
  const int x0 = clampTexel(i0, p.width);
  const int x1 = clampTexel(i0 + 1, p.width);
  const int y0 = clampTexel(j0, p.height);
  const int y1 = clampTexel(j0 + 1, p.height);
  const float u0 = gpu::pixelCentre(x0, p.width);
  const float u1 = gpu::pixelCentre(x1, p.width);
  const float v0 = gpu::pixelCentre(y0, p.height);
  const float v1 = gpu::pixelCentre(y1, p.height);
  const float4 t00 = unpremultiplied(gpu::readCentre(p.source, x0, y0, u0, v0));
  const float4 t10 = unpremultiplied(gpu::readCentre(p.source, x1, y0, u1, v0));
  const float4 t01 = unpremultiplied(gpu::readCentre(p.source, x0, y1, u0, v1));
  const float4 t11 = unpremultiplied(gpu::readCentre(p.source, x1, y1, u1, v1));
  const float ia = 1.0f - a;
  const float ib = 1.0f - b;
  return make_float4(ib * (ia * t00.x + a * t10.x) + b * (ia * t01.x + a * t11.x),
                     ib * (ia * t00.y + a * t10.y) + b * (ia * t01.y + a * t11.y),
                     ib * (ia * t00.z + a * t10.z) + b * (ia * t01.z + a * t11.z),
                     ib * (ia * t00.w + a * t10.w) + b * (ia * t01.w + a * t11.w));
}

// sampleBlurred of the unpremultiplied source: the same taps, weights and order of sums.
EB_KERNEL_BODY float4 sampleBlurredUnpremultiplied(const EdgeBleedPass& p, float cu, float cv) {
  float4 sum = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  for (int j = -1; j <= 1; ++j) {
    const float tv = gpu::clamp01(cv + static_cast<float>(j) * p.dv);
    const float rowWeight = j == 0 ? 2.0f : 1.0f;
    for (int i = -1; i <= 1; ++i) {
      const float tu = gpu::clamp01(cu + static_cast<float>(i) * p.du);
      const float w = rowWeight * (i == 0 ? 2.0f : 1.0f);
      const float4 tap = sampleUnpremultiplied(p, tu, tv);
      sum.x += w * tap.x;
      sum.y += w * tap.y;
      sum.z += w * tap.z;
      sum.w += w * tap.w;
    }
  }
  return make_float4(sum.x * 0.0625f, sum.y * 0.0625f, sum.z * 0.0625f, sum.w * 0.0625f);
}

// The source around (cu, cv) as Result samples it.
EB_KERNEL_BODY float4 sampleSource(const EdgeBleedPass& p, float cu, float cv) {
  return p.sourcePremultiplied ? sampleBlurredUnpremultiplied(p, cu, cv) : sampleBlurred(p.source, cu, cv, p.du, p.dv);
}

EB_KERNEL_BODY float4 edgeBleedResult(const EdgeBleedPass& p, float u, float v, float4 f, float4 sourcePixel) {
  // A NaN seed coordinate counts as no seed; a NaN distance as outside and within the limit.
  const bool hasSeed = f.x >= 0.0f;
  const bool inside = f.z < 0.0f;
  if (p.preserveInside && inside) {
    return sourcePixel;
  }
  if (!inside && fabsf(f.z) > p.limit) {
    return hasSeed ? sampleSource(p, f.x, f.y) : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  }
  if (!hasSeed) {
    return sourcePixel;
  }
  if (p.mode == EXTEND_MODE_STRETCH) {
    return sampleSource(p, f.x, f.y);
  }
  // Mirror: the pixel reflected through the seed point, clamped into the frame.
  return sampleSource(p, gpu::clamp01(2.0f * f.x - u), gpu::clamp01(2.0f * f.y - v));
}

// Edge Mask: 1 where Result fills the pixel, 0 where it keeps the source, as a ramp of
// maskSoftness pixels centred on the boundary of the smoothed distance. Pixels without a seed
// and outside pixels beyond the maximum distance are not filled by an extension.
EB_KERNEL_BODY float edgeMask(const EdgeBleedPass& p, float4 f) {
  const bool hasSeed = f.x >= 0.0f;
  const bool inside = f.z < 0.0f;
  if (!hasSeed || (!inside && fabsf(f.z) > p.limit)) {
    return 0.0f;
  }
  if (!p.preserveInside) {
    return 1.0f;
  }
  return gpu::clamp01(f.z / p.maskSoftness + 0.5f);
}

// Result with the alpha controls applied.
EB_KERNEL_BODY float4 controlledResult(const EdgeBleedPass& p, int x, int y, float u, float v, float4 f,
                                       float4 sourcePixel) {
  float4 result = edgeBleedResult(p, u, v, f, p.sourcePremultiplied ? unpremultiplied(sourcePixel) : sourcePixel);
  if (p.outputAlpha == OUTPUT_ALPHA_MATTE) {
    result.w = matteValue(p.matteChannel, gpu::readCentre(p.matte, x, y, u, v));
  } else if (p.outputAlpha == OUTPUT_ALPHA_OPAQUE) {
    result.w = 1.0f;
  }
  if (p.premultiplyOutput) {
    result.x *= result.w;
    result.y *= result.w;
    result.z *= result.w;
  }
  return result;
}

// One thread of edge_bleedKernel; threads outside the frame do nothing.
EB_KERNEL_BODY void edge_bleedPixel(const EdgeBleedPass& p, int x, int y) {
  if (x >= p.width || y >= p.height) {
    return;
  }
  const float u = gpu::pixelCentre(x, p.width);
  const float v = gpu::pixelCentre(y, p.height);
  const float4 f = readFieldCentre(p.field, x, y, u, v);
  const float4 sourcePixel = gpu::readCentre(p.source, x, y, u, v);

  float4 result;
  if (p.outputMode == OUTPUT_MODE_DISTANCE_FIELD) {
    const float g = gpu::clamp01(fmaf(f.z / p.greyScale, 0.5f, 0.5f));
    result = make_float4(g, g, g, f.w);
  } else if (p.outputMode == OUTPUT_MODE_SEED_UV) {
    result = f.x >= 0.0f ? make_float4(f.x, f.y, 0.0f, f.w) : make_float4(0.0f, 0.0f, 0.0f, f.w);
  } else if (p.outputMode == OUTPUT_MODE_EDGE_MASK) {
    const float m = edgeMask(p, f);
    result = make_float4(m, m, m, m);
  } else if (p.extendedControls) {
    result = controlledResult(p, x, y, u, v, f, sourcePixel);
  } else {
    result = edgeBleedResult(p, u, v, f, sourcePixel);
  }
  gpu::surfaceWrite(result, p.output, x * 16, y);
}

// edge_bleedKernel as the launchers of both backends run it (gpu/KernelLaunchers.h).
struct EdgeBleedKernel {
  using Pass = EdgeBleedPass;
  static const char* name() { return "edge_bleed"; }
  static constexpr int kNumInputs = EDGE_BLEED_NUM_INPUTS;
  EB_KERNEL_BODY static Pass makePass(const SystemParameters& sp, gpu::TextureObject input, const SourceConnections& sc,
                                      gpu::SurfaceObject output, const AnimatedParameters& ap) {
    (void)input;
    return makeEdgeBleedPass(sp, sc, output, ap);
  }
  EB_KERNEL_BODY static void pixel(const Pass& pass, int x, int y) { edge_bleedPixel(pass, x, y); }
};

}  // namespace edge_bleed
