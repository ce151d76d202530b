#pragma once
// Per-pixel body of edge_bleedKernel: the effect's image from the smoothed nearest-boundary
// field F (source 4) and the source image S (source 0).
//
// Result mode keeps the source inside the matte (when preserving), and elsewhere samples S
// around the nearest boundary point (Stretch) or around the pixel's reflection through it
// (Mirror), with a 3x3 binomial filter, or (Smooth) takes the colour the pyramid of the
// smooth_fill passes (its input image; SmoothLevels.h) spreads from the pixels along the edge. The debug modes show the
// signed distance as grey or the seed coordinates as red and green; Edge Mask shows where Result fills.
//
// Outside the matte the fill samples only points inside it or on its edge (FillPoints.h): a
// blurred edge point that lands between two parts of the boundary, or a mirrored point beyond
// the element's far side, is moved back to the edge or folded back into the element.
//
// The fill samples only finite colours: where the filter around a sample point meets a texel
// that is NaN or infinite in any channel (after the division by alpha for a premultiplied
// Source), that texel is left out and the weights of the others are scaled up to make up for
// it; with no finite texel in its reach the fill is transparent black. The debug views show
// the pixel's own source alpha where the field's carried alpha is not finite. So a non-finite
// source texel stays in its own pixel; finite pictures render exactly as before.
//
// The alpha controls act on Result only: a premultiplied Source is divided by its alpha texel
// by texel before it is filtered (sampleUnpremultiplied); the output alpha is the source's
// (as before the controls existed), the matte's or 1; the colour is then multiplied by it on
// request. With every control at its default the pass reads and computes exactly what it did
// before they existed.

#include "effects/edge_bleed/EdgeBleedSlots.h"
#include "effects/edge_bleed/EdgeBleedTables.h"
#include "effects/edge_bleed/FieldReads.h"
#include "effects/edge_bleed/FillPoints.h"
#include "effects/edge_bleed/MatteReads.h"
#include "effects/edge_bleed/SmoothLevels.h"
#include "effects/edge_bleed/TexelFootprint.h"
#include "gpu/KernelBody.h"
#include "gpu/KernelParameters.h"

namespace edge_bleed {

constexpr int EXTEND_SOURCE_INDEX = 0;
constexpr int EXTEND_EDGE_FIELD_INDEX = 3;  // pipeline output 0: the flood's field, unblurred
constexpr int EXTEND_FIELD_INDEX = 4;       // pipeline output 1: the blurred field
constexpr int OUTPUT_MODE_DISTANCE_FIELD = 1;
constexpr int OUTPUT_MODE_SEED_UV = 2;
constexpr int OUTPUT_MODE_EDGE_MASK = 3;
constexpr int OUTPUT_ALPHA_MATTE = 1;
constexpr int OUTPUT_ALPHA_OPAQUE = 2;
constexpr int EXTEND_MODE_STRETCH = 0;
constexpr int EXTEND_MODE_SMOOTH = 2;
// Smooth mode's seeds: the pixels within this distance (in pixels, either side) of the edge.
// They take Stretch's colour, and the fill spreads theirs, so a pixel next to the edge takes
// the edge's colour; a band two pixels wide leaves no gap between diagonal neighbours.
constexpr float SMOOTH_SEED_BAND = 1.0f;
constexpr float EXTEND_NO_LIMIT = 1.0e10f;

struct EdgeBleedPass {
  int width;
  int height;
  gpu::FrameTexture source;
  gpu::FrameTexture field;
  gpu::SurfaceObject output;
  int mode;        // 0 Stretch, 2 Smooth, anything else Mirror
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
  EdgeField edge;  // the unblurred field: where the fill's sample points lie
  // Smooth: the pyramid's last pass (level 1 of its push) and the frame's levels.
  gpu::FrameTexture smooth;
  SmoothAtlas atlas;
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
  p.edge.texture = gpu::frameTexture(sc.sources[EXTEND_EDGE_FIELD_INDEX].textureObject, sp.width, sp.height);
  p.edge.width = sp.width;
  p.edge.height = sp.height;
  p.edge.fwidth = p.fwidth;
  p.edge.fheight = p.fheight;
  p.edge.squareWidth = p.fwidth * gpu::pixelAspectOf(sp.pixelAspectRatio);
  p.edge.matte = p.matte;
  p.edge.matteChannel = p.matteChannel;
  p.edge.threshold = slots::threshold(ap);
  p.edge.sideFromMatte = !erodeActive(ap);
  p.smooth = gpu::frameTexture(0, sp.width, sp.height);
  p.atlas.levels = 0;
  p.atlas.planeRows = 0;
  return p;
}

// Whether the smooth_fill passes run before the extend pass: Smooth in the Result view.
EB_KERNEL_BODY bool smoothFillRuns(const AnimatedParameters& ap) {
  const int view = slots::outputMode(ap);
  return slots::mode(ap) == EXTEND_MODE_SMOOTH && view != OUTPUT_MODE_DISTANCE_FIELD && view != OUTPUT_MODE_SEED_UV &&
         view != OUTPUT_MODE_EDGE_MASK;
}

// The extend pass of a frame whose pyramid the pass before it (`input`) left, in Smooth mode.
EB_KERNEL_BODY EdgeBleedPass makeExtendPass(const SystemParameters& sp, gpu::TextureObject input,
                                            const SourceConnections& sc, gpu::SurfaceObject output,
                                            const AnimatedParameters& ap) {
  EdgeBleedPass p = makeEdgeBleedPass(sp, sc, output, ap);
  if (smoothFillRuns(ap)) {
    p.smooth = gpu::frameTexture(input, sp.width, sp.height);
    p.atlas = smoothAtlas(sp.width, sp.height);
  }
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

// A bilinear read at (u, v) as the texture unit filters (CUDA's rule: the grid shifted by half
// a texel, fractions held with 8 bits, clamp to edge), of texels unpremultiplied before they
// are weighted. The four texels are read at their centres, where the texture returns them
// exactly; on texels of alpha 1 the result is what sample() returns on the CPU backend.
EB_KERNEL_BODY float4 sampleUnpremultiplied(const EdgeBleedPass& p, float u, float v) {
  const TexelFootprint f = texelFootprint(u, v, p.width, p.height, p.fwidth, p.fheight);
  return blendFootprint(f, unpremultiplied(readTexel(p.source, f.x0, f.y0, p.width, p.height)),
                        unpremultiplied(readTexel(p.source, f.x1, f.y0, p.width, p.height)),
                        unpremultiplied(readTexel(p.source, f.x0, f.y1, p.width, p.height)),
                        unpremultiplied(readTexel(p.source, f.x1, f.y1, p.width, p.height)));
}

// Calls visit(tu, tv, w) for the taps of sampleBlurred's filter around (cu, cv), in its order:
// one pixel apart, coordinates clamped into [0, 1], weights 1 2 1 / 2 4 2 / 1 2 1.
template <class Visit>
EB_KERNEL_BODY void visitBinomialTaps(const EdgeBleedPass& p, float cu, float cv, Visit visit) {
  for (int j = -1; j <= 1; ++j) {
    const float tv = gpu::clamp01(cv + static_cast<float>(j) * p.dv);
    const float rowWeight = j == 0 ? 2.0f : 1.0f;
    for (int i = -1; i <= 1; ++i) {
      const float tu = gpu::clamp01(cu + static_cast<float>(i) * p.du);
      visit(tu, tv, rowWeight * (i == 0 ? 2.0f : 1.0f));
    }
  }
}

// sampleBlurred of the unpremultiplied source: the same taps, weights and order of sums.
EB_KERNEL_BODY float4 sampleBlurredUnpremultiplied(const EdgeBleedPass& p, float cu, float cv) {
  float4 sum = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  visitBinomialTaps(p, cu, cv, [&](float tu, float tv, float w) {
    const float4 tap = sampleUnpremultiplied(p, tu, tv);
    sum.x += w * tap.x;
    sum.y += w * tap.y;
    sum.z += w * tap.z;
    sum.w += w * tap.w;
  });
  return make_float4(sum.x * 0.0625f, sum.y * 0.0625f, sum.z * 0.0625f, sum.w * 0.0625f);
}

// Adds the source texel (x, y), unpremultiplied for a premultiplied Source, with weight w to
// the sums when it is finite.
EB_KERNEL_BODY void addFiniteTexel(const EdgeBleedPass& p, int x, int y, float w, float4* sum, float* weightSum) {
  float4 t = readTexel(p.source, x, y, p.width, p.height);
  if (p.sourcePremultiplied) {
    t = unpremultiplied(t);
  }
  if (!(w > 0.0f) || !finiteTexel(t)) {
    return;
  }
  sum->x += w * t.x;
  sum->y += w * t.y;
  sum->z += w * t.z;
  sum->w += w * t.w;
  *weightSum += w;
}

// sampleSource's filter over the finite texels only: the same taps and bilinear footprints,
// each texel weighted by its tap's weight times its bilinear weight and left out when it is
// not finite, the sum divided by the weights of the texels kept; transparent black when none
// is kept.
EB_KERNEL_BODY float4 sampleBlurredFinite(const EdgeBleedPass& p, float cu, float cv) {
  float4 sum = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  float weightSum = 0.0f;
  visitBinomialTaps(p, cu, cv, [&](float tu, float tv, float w) {
    const TexelFootprint f = texelFootprint(tu, tv, p.width, p.height, p.fwidth, p.fheight);
    const float ia = 1.0f - f.a;
    const float ib = 1.0f - f.b;
    addFiniteTexel(p, f.x0, f.y0, w * (ia * ib), &sum, &weightSum);
    addFiniteTexel(p, f.x1, f.y0, w * (f.a * ib), &sum, &weightSum);
    addFiniteTexel(p, f.x0, f.y1, w * (ia * f.b), &sum, &weightSum);
    addFiniteTexel(p, f.x1, f.y1, w * (f.a * f.b), &sum, &weightSum);
  });
  if (!(weightSum > 0.0f)) {
    return make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  }
  return make_float4(sum.x / weightSum, sum.y / weightSum, sum.z / weightSum, sum.w / weightSum);
}

// The source around (cu, cv) as Result samples it: the filter of finite texels only where the
// plain filter meets a texel that is not finite.
EB_KERNEL_BODY float4 sampleSource(const EdgeBleedPass& p, float cu, float cv) {
  const float4 s =
      p.sourcePremultiplied ? sampleBlurredUnpremultiplied(p, cu, cv) : sampleBlurred(p.source, cu, cv, p.du, p.dv);
  return finiteTexel(s) ? s : sampleBlurredFinite(p, cu, cv);
}

// The point an outside pixel's fill samples: at its nearest edge point (Stretch, and beyond
// Max Distance) or through it (Mirror), as FillPoints.h moves them inside the matte.
// (x, y) is the pixel, centred at (u, v), and f its texel of the blurred field.
EB_KERNEL_BODY float2 outsideFillPoint(const EdgeBleedPass& p, int x, int y, float u, float v, float4 f, bool atEdge) {
  const float4 own = readFieldTexel(p.edge.texture, x, y, p.width, p.height);
  return atEdge ? edgeFillPoint(p.edge, f.x, f.y, own) : mirrorFillPoint(p.edge, u, v, f.x, f.y, own);
}

// Whether the pixel whose blurred field texel is f lies outside the matte (a NaN distance
// counts as outside) and farther from the edge than Max Distance.
EB_KERNEL_BODY bool beyondLimit(const EdgeBleedPass& p, float4 f) { return !(f.z < 0.0f) && fabsf(f.z) > p.limit; }

// Whether the pixel whose blurred field texel is f is a seed of Smooth mode: it knows an edge
// point, lies within SMOOTH_SEED_BAND of the edge and not beyond Max Distance.
EB_KERNEL_BODY bool smoothSeed(const EdgeBleedPass& p, float4 f) {
  return f.x >= 0.0f && !beyondLimit(p, f) && fabsf(f.z) <= SMOOTH_SEED_BAND;
}

// Stretch's colour for pixel (x, y) (centred at (u, v), blurred field texel f, with a seed): the
// source around its edge point (inside, at the seed point itself). Always finite
// (sampleSource).
EB_KERNEL_BODY float4 stretchColour(const EdgeBleedPass& p, int x, int y, float u, float v, float4 f) {
  if (f.z < 0.0f) {
    return sampleSource(p, f.x, f.y);
  }
  const float2 c = outsideFillPoint(p, x, y, u, v, f, true);
  return sampleSource(p, c.x, c.y);
}

// The pyramid's colour for a pixel whose taps into level 1 (`first`) are tx across and ty
// down; false where no texel around it holds a colour (frames whose levels stop before 1 x 1)
// or the colour is not a finite number (sums of huge values).
EB_KERNEL_BODY bool smoothPyramidColour(const EdgeBleedPass& p, const SmoothLevel& first, SmoothTap tx, SmoothTap ty,
                                        float4* colour) {
  const SmoothMean m = smoothUpsampleAt(p.smooth, p.width, p.height, p.atlas, first, tx, ty, true);
  *colour = smoothColour(m);
  return m.weight > 0.0f && finiteTexel(*colour);
}

// Smooth mode's colour for a pixel the fill replaces, within Max Distance: a seed's own
// Stretch colour, elsewhere the pyramid's level 1 read bilinearly (SmoothLevels.h); Stretch's
// colour where the frame holds no pyramid or smoothPyramidColour finds none.
EB_KERNEL_BODY float4 smoothResult(const EdgeBleedPass& p, int x, int y, float u, float v, float4 f) {
  if (fabsf(f.z) <= SMOOTH_SEED_BAND || p.atlas.levels < 1) {
    return stretchColour(p, x, y, u, v, f);
  }
  const SmoothLevel first = smoothLevel(p.width, p.height, 1);
  float4 c;
  return smoothPyramidColour(p, first, smoothTap(x, p.width, first.width), smoothTap(y, p.height, first.height), &c)
             ? c
             : stretchColour(p, x, y, u, v, f);
}

EB_KERNEL_BODY float4 edgeBleedResult(const EdgeBleedPass& p, int x, int y, float u, float v, float4 f,
                                      float4 sourcePixel) {
  // A NaN seed coordinate counts as no seed; a NaN distance as outside and within the limit.
  const bool hasSeed = f.x >= 0.0f;
  const bool inside = f.z < 0.0f;
  if (p.preserveInside && inside) {
    return sourcePixel;
  }
  const bool beyond = beyondLimit(p, f);
  if (beyond && !hasSeed) {
    return make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  }
  if (!hasSeed) {
    return sourcePixel;
  }
  if (p.mode == EXTEND_MODE_SMOOTH && !beyond) {
    return smoothResult(p, x, y, u, v, f);
  }
  if (beyond || p.mode == EXTEND_MODE_STRETCH) {
    return stretchColour(p, x, y, u, v, f);
  }
  // Mirror: outside, around the pixel's reflection; inside without Preserve Inside, the pixel
  // reflected through its seed point, clamped into the frame.
  if (!inside) {
    const float2 c = outsideFillPoint(p, x, y, u, v, f, false);
    return sampleSource(p, c.x, c.y);
  }
  return sampleSource(p, gpu::clamp01(2.0f * f.x - u), gpu::clamp01(2.0f * f.y - v));
}

// Edge Mask: 1 where Result fills the pixel, 0 where it keeps the source, as a ramp of
// maskSoftness pixels centred on the boundary of the smoothed distance. Pixels without a seed
// and outside pixels beyond the maximum distance are not filled by an extension.
EB_KERNEL_BODY float edgeMask(const EdgeBleedPass& p, float4 f) {
  const bool hasSeed = f.x >= 0.0f;
  if (!hasSeed || beyondLimit(p, f)) {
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
  float4 result = edgeBleedResult(p, x, y, u, v, f, p.sourcePremultiplied ? unpremultiplied(sourcePixel) : sourcePixel);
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

// The debug views' alpha: the source alpha the field carries (blurred with the field), or the
// pixel's own where that is not finite, so a non-finite alpha stays in its own pixel.
EB_KERNEL_BODY float viewAlpha(float4 f, float4 sourcePixel) { return finiteValue(f.w) ? f.w : sourcePixel.w; }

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
    result = make_float4(g, g, g, viewAlpha(f, sourcePixel));
  } else if (p.outputMode == OUTPUT_MODE_SEED_UV) {
    const float a = viewAlpha(f, sourcePixel);
    result = f.x >= 0.0f ? make_float4(f.x, f.y, 0.0f, a) : make_float4(0.0f, 0.0f, 0.0f, a);
  } else if (p.outputMode == OUTPUT_MODE_EDGE_MASK) {
    const float m = edgeMask(p, f);
    result = make_float4(m, m, m, m);
  } else if (p.extendedControls) {
    result = controlledResult(p, x, y, u, v, f, sourcePixel);
  } else {
    result = edgeBleedResult(p, x, y, u, v, f, sourcePixel);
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
    return makeExtendPass(sp, input, sc, output, ap);
  }
  EB_KERNEL_BODY static void pixel(const Pass& pass, int x, int y) { edge_bleedPixel(pass, x, y); }
};

}  // namespace edge_bleed
