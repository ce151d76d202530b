#pragma once
// Per-pixel body of smooth_fillKernel: one level of Smooth mode's pull-push pyramid
// (SmoothLevels.h) per pass, in the atlas of the image the passes hand on to each other. The
// extend pass reads the last one and computes the frame's own level (edge_bleed_body.h).
//
// A pull of level k averages, for each of its texels, its children in level k - 1: at level 1
// the frame's pixels, each a seed (smoothSeed: weight 1 and Stretch's colour, unpremultiplied
// and always finite) or nothing; above it the texels of the pull before, read from this pass's
// input. Plane 0 takes the colour, plane 1 the weight; a pull also copies level k - 1 from its
// input, so that the next pass finds both levels it needs there. A push of level j blends
// level j's pull with level j + 1's push read bilinearly. Every other pixel is left as it is:
// no pass reads it.

#include "effects/edge_bleed/EdgeBleedTables.h"
#include "effects/edge_bleed/FieldReads.h"
#include "effects/edge_bleed/SmoothLevels.h"
#include "effects/edge_bleed/edge_bleed_body.h"
#include "gpu/KernelBody.h"
#include "gpu/KernelParameters.h"

namespace edge_bleed {

struct SmoothFillPass {
  int width;
  int height;
  gpu::FrameTexture input;  // the pass before: the atlas
  gpu::SurfaceObject output;
  SmoothAtlas atlas;
  SmoothStep step;
  SmoothLevel target;   // the level this pass computes
  SmoothLevel finer;    // the level below it (the frame for level 1)
  SmoothLevel coarser;  // a push: the level above it
  EdgeBleedPass fill;   // the seeds: the extension's controls and Stretch's colour
};

EB_KERNEL_BODY SmoothFillPass makeSmoothFillPass(const SystemParameters& sp, gpu::TextureObject input,
                                                 const SourceConnections& sc, gpu::SurfaceObject output,
                                                 const AnimatedParameters& ap) {
  SmoothFillPass p;
  p.width = sp.width;
  p.height = sp.height;
  p.input = gpu::frameTexture(input, sp.width, sp.height);
  p.output = output;
  p.atlas = smoothAtlas(sp.width, sp.height);
  p.step = smoothStep(p.atlas.levels, sp.currentExecution);
  p.target = smoothLevel(sp.width, sp.height, p.step.level);
  p.finer = smoothLevel(sp.width, sp.height, p.step.level - 1);
  p.coarser = smoothLevel(sp.width, sp.height, p.step.level + 1);
  p.fill = makeEdgeBleedPass(sp, sc, output, ap);
  return p;
}

// A seed pixel of the frame (level 1's children): Stretch's colour with weight 1, or nothing.
EB_KERNEL_BODY void addSeed(const SmoothFillPass& p, int x, int y, bool colour, SmoothMean* m, float* weight) {
  const float u = gpu::pixelCentre(x, p.width);
  const float v = gpu::pixelCentre(y, p.height);
  const float4 f = readFieldCentre(p.fill.field, x, y, u, v);
  if (!smoothSeed(p.fill, f)) {
    return;
  }
  *weight += 1.0f;
  if (colour) {
    smoothAdd(m, stretchColour(p.fill, x, y, u, v, f), 1.0f);
  }
}

// The weight of child c of texel i in the pull's tent 1 3 3 1 over children 2i - 1 .. 2i + 2.
EB_KERNEL_BODY float smoothTentWeight(int c, int i) {
  const int k = c - 2 * i;
  return k == 0 || k == 1 ? 3.0f : 1.0f;
}

// Texel (i, j) of a pull: the running mean of its children's colours weighted by their
// weights, and the mean of those weights. Level 1 takes its 2 x 2 children (the frame's seeds:
// weight 1 and Stretch's colour, always finite) alike; the levels above weigh theirs by a tent
// 1 3 3 1 across and down over the 4 x 4 children around it (those inside the level), which
// keeps the coarse levels free of the blocks a plain 2 x 2 mean leaves. Plane 1 (`colour`
// false) needs the weights alone.
EB_KERNEL_BODY SmoothTexel pullTexel(const SmoothFillPass& p, int i, int j, bool colour) {
  SmoothMean m = smoothMean();
  float weight = 0.0f;
  float total = 0.0f;
  if (p.step.level == 1) {
    const int x1 = smoothChildEnd(i, p.target.width, p.finer.width);
    const int y1 = smoothChildEnd(j, p.target.height, p.finer.height);
    for (int cy = smoothChildFirst(j, p.finer.height); cy < y1; ++cy) {
      for (int cx = smoothChildFirst(i, p.finer.width); cx < x1; ++cx) {
        addSeed(p, cx, cy, colour, &m, &weight);
        total += 1.0f;
      }
    }
  } else {
    const bool halvesX = p.finer.width > 1;
    const bool halvesY = p.finer.height > 1;
    const int x0 = halvesX ? 2 * i - 1 : 0;
    const int x1 = halvesX ? 2 * i + 3 : 1;
    const int y0 = halvesY ? 2 * j - 1 : 0;
    const int y1 = halvesY ? 2 * j + 3 : 1;
    for (int cy = y0; cy < y1; ++cy) {
      if (cy < 0 || cy >= p.finer.height) {
        continue;
      }
      const float ty = halvesY ? smoothTentWeight(cy, j) : 1.0f;
      for (int cx = x0; cx < x1; ++cx) {
        if (cx < 0 || cx >= p.finer.width) {
          continue;
        }
        const float t = ty * (halvesX ? smoothTentWeight(cx, i) : 1.0f);
        const int ax = p.finer.x + cx;
        const int ay = p.finer.y + cy;
        const float w = readTexel(p.input, ax, ay + p.atlas.planeRows, p.width, p.height).x;
        weight += t * w;
        total += t;
        if (colour) {
          smoothAdd(&m, readTexel(p.input, ax, ay, p.width, p.height), t * w);
        }
      }
    }
  }
  SmoothTexel t;
  t.colour = smoothColour(m);
  t.weight = weight / total;
  return t;
}

// Texel (i, j) of a push: the pull's colour and weight over the coarser level's, read
// bilinearly. Plane 1 (`colour` false) needs the weights alone.
EB_KERNEL_BODY SmoothTexel pushTexel(const SmoothFillPass& p, int i, int j, bool colour) {
  const int ax = p.target.x + i;
  const int ay = p.target.y + j;
  const float4 c = colour ? readTexel(p.input, ax, ay, p.width, p.height) : make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  const float w = readTexel(p.input, ax, ay + p.atlas.planeRows, p.width, p.height).x;
  return smoothPush(
      c, w,
      smoothUpsample(p.input, p.width, p.height, p.atlas, p.coarser, p.target.width, p.target.height, i, j, colour),
      colour);
}

// What a level's texel holds in plane 0 and plane 1.
EB_KERNEL_BODY float4 smoothPlane(const SmoothTexel& t, bool colour) {
  return colour ? t.colour : make_float4(t.weight, 0.0f, 0.0f, 0.0f);
}

// One thread of smooth_fillKernel; threads outside the frame or the pass's levels do nothing.
EB_KERNEL_BODY void smooth_fillPixel(const SmoothFillPass& p, int x, int y) {
  if (x >= p.width || y >= p.height || p.step.level < 1) {
    return;
  }
  int i = 0;
  int j = 0;
  const bool plane0 = inSmoothLevel(p.target, 0, x, y, &i, &j);
  if (plane0 || inSmoothLevel(p.target, p.atlas.planeRows, x, y, &i, &j)) {
    const SmoothTexel t = p.step.pull ? pullTexel(p, i, j, plane0) : pushTexel(p, i, j, plane0);
    gpu::surfaceWrite(smoothPlane(t, plane0), p.output, x * 16, y);
  } else if (p.step.pull && p.step.level > 1 &&
             (inSmoothLevel(p.finer, 0, x, y, &i, &j) || inSmoothLevel(p.finer, p.atlas.planeRows, x, y, &i, &j))) {
    gpu::surfaceWrite(readTexel(p.input, x, y, p.width, p.height), p.output, x * 16, y);
  }
}

// smooth_fillKernel as the launchers of both backends run it (gpu/KernelLaunchers.h).
struct SmoothFillKernel {
  using Pass = SmoothFillPass;
  static const char* name() { return "smooth_fill"; }
  static constexpr int kNumInputs = EDGE_BLEED_NUM_INPUTS;
  EB_KERNEL_BODY static Pass makePass(const SystemParameters& sp, gpu::TextureObject input, const SourceConnections& sc,
                                      gpu::SurfaceObject output, const AnimatedParameters& ap) {
    return makeSmoothFillPass(sp, input, sc, output, ap);
  }
  EB_KERNEL_BODY static void pixel(const Pass& pass, int x, int y) { smooth_fillPixel(pass, x, y); }
};

}  // namespace edge_bleed
