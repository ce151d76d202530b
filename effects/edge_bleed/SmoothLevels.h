#pragma once
// The pyramid of Smooth mode: where its levels lie in the frame-sized image its passes hand on
// to each other (the atlas), which level a pass computes, and the reads of a level.
//
// Level 0 is the frame itself; level k + 1 halves level k along each side longer than one
// pixel (rounding down: the last row and column of a level take the leftover child row and
// column too). Level k (k >= 1) lies in the atlas at x = the widths of levels 1 .. k - 1, y = 0,
// in two planes: plane 0 in the atlas's top half and plane 1 the same rectangle moved down by
// the height of level 1 (half the frame's). The levels stop at 1 x 1, or before a level that
// would not fit (frames a pixel or two wide or high).
//
// Every level holds normalised colours with their weights: plane 0 the colour (r, g, b, a),
// plane 1 the weight in its first channel. A level of the pull holds, per texel, the mean of its
// children's colours weighted by their weights, and the mean of those weights (level 0: weight 1
// and Stretch's colour on a seed, else 0): how much of the texel the seeds cover. A level of
// the push holds the pull's colour c (weight w) blended with the coarser push read bilinearly
// (colour U, weight V: the bilinear weights times the coarser weights), as the ratio of the
// weighted sums w c + V U / 2 over w + V / 2 (each coarser level counts half), with that
// weight. The coarsest level is its pull. Every step is a weighted mean of the seeds' colours,
// with weights that depend only on where the seeds lie: linear in the colours. The means are
// summed as differences from their first colour (SmoothMean), so a single colour stays
// exactly that colour.
//
// The passes: pulls of levels 1 .. L (each also copies the level before it, so that both of
// the two images the passes alternate between hold every level of the pull), then pushes of
// levels L - 1 .. 1, each over the place of its pull in the image it writes. A pass reads only
// the image the pass before it wrote. The extend pass computes the frame's own level.

#include "effects/edge_bleed/TexelFootprint.h"
#include "gpu/KernelBody.h"

namespace edge_bleed {

// More levels than any frame side up to 65536 pixels needs.
constexpr int SMOOTH_MAX_LEVELS = 17;

// How much a coarser level's colour counts against a finer one's in the push, per level.
constexpr float SMOOTH_COARSER_WEIGHT = 0.5f;

// A level's rectangle in the atlas (plane 0), or the frame for level 0.
struct SmoothLevel {
  int x, y, width, height;
};

// Where a pass finds and writes its levels.
struct SmoothAtlas {
  int levels;     // L: the pull's levels, 0 when the frame holds none
  int planeRows;  // plane 1 lies this many rows below plane 0
};

// One side of the next level: half, rounded down, of a side longer than one pixel.
EB_KERNEL_BODY int smoothHalf(int size) { return size > 1 ? size / 2 : 1; }

// The levels of a width x height frame and the place of plane 1.
EB_KERNEL_BODY SmoothAtlas smoothAtlas(int width, int height) {
  SmoothAtlas a;
  a.levels = 0;
  a.planeRows = height / 2;
  if (width < 1 || height < 2) {
    return a;  // no room for two planes
  }
  int w = width;
  int h = height;
  int x = 0;
  while ((w > 1 || h > 1) && a.levels < SMOOTH_MAX_LEVELS) {
    const int nw = smoothHalf(w);
    const int nh = smoothHalf(h);
    if (x + nw > width || nh > a.planeRows) {
      break;
    }
    ++a.levels;
    x += nw;
    w = nw;
    h = nh;
  }
  return a;
}

// Level k of a width x height frame (k from 0 to the atlas's levels).
EB_KERNEL_BODY SmoothLevel smoothLevel(int width, int height, int k) {
  SmoothLevel l;
  l.x = 0;
  l.y = 0;
  l.width = width;
  l.height = height;
  for (int i = 1; i <= k; ++i) {
    if (i > 1) {
      l.x += l.width;
    }
    l.width = smoothHalf(l.width);
    l.height = smoothHalf(l.height);
  }
  return l;
}

// The passes of a frame's pyramid: L pulls and L - 1 pushes.
EB_KERNEL_BODY int smoothPassCount(int width, int height) {
  const int levels = smoothAtlas(width, height).levels;
  return levels > 0 ? 2 * levels - 1 : 0;
}

// What pass `execution` of the pyramid computes: a pull of level (execution + 1), then the
// pushes from level L - 1 down to 1.
struct SmoothStep {
  bool pull;
  int level;
};

EB_KERNEL_BODY SmoothStep smoothStep(int levels, int execution) {
  SmoothStep s;
  s.pull = execution < levels;
  s.level = s.pull ? execution + 1 : 2 * levels - 1 - execution;
  return s;
}

// Whether (x, y) lies in rectangle l moved down by dy; its texel there in (*lx, *ly).
EB_KERNEL_BODY bool inSmoothLevel(const SmoothLevel& l, int dy, int x, int y, int* lx, int* ly) {
  *lx = x - l.x;
  *ly = y - l.y - dy;
  return *lx >= 0 && *lx < l.width && *ly >= 0 && *ly < l.height;
}

// The children of texel i of a level `coarse` pixels long in the level `fine` pixels long
// below it: [first, end).
EB_KERNEL_BODY int smoothChildFirst(int i, int fine) { return fine > 1 ? 2 * i : 0; }
EB_KERNEL_BODY int smoothChildEnd(int i, int coarse, int fine) {
  if (fine <= 1) {
    return 1;
  }
  return i == coarse - 1 ? fine : 2 * i + 2;
}

// A weighted mean of colours, summed as differences from the first colour added (weight
// above 0): first + sum of q (c - first) over the sum of q. Equal colours give exactly that
// colour; one division per channel at the end.
struct SmoothMean {
  float4 first;
  float4 sum;
  float weight;  // the sum of q
};

// A level's texel: its colour and weight.
struct SmoothTexel {
  float4 colour;
  float weight;
};

EB_KERNEL_BODY SmoothMean smoothMean() {
  SmoothMean m;
  m.first = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  m.sum = m.first;
  m.weight = 0.0f;
  return m;
}

// Adds colour c with weight q (nothing when q is not above 0).
EB_KERNEL_BODY void smoothAdd(SmoothMean* m, float4 c, float q) {
  if (!(q > 0.0f)) {
    return;
  }
  if (!(m->weight > 0.0f)) {
    m->first = c;
  }
  m->weight += q;
  m->sum.x += q * (c.x - m->first.x);
  m->sum.y += q * (c.y - m->first.y);
  m->sum.z += q * (c.z - m->first.z);
  m->sum.w += q * (c.w - m->first.w);
}

// The mean's colour (transparent black when nothing was added).
EB_KERNEL_BODY float4 smoothColour(const SmoothMean& m) {
  if (!(m.weight > 0.0f)) {
    return make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  }
  return make_float4(m.first.x + m.sum.x / m.weight, m.first.y + m.sum.y / m.weight, m.first.z + m.sum.z / m.weight,
                     m.first.w + m.sum.w / m.weight);
}

// The position in a level `coarse` texels long of the centre of texel i of the level `fine`
// texels long below it, clamped to the level: the first texel, the weight of the second.
struct SmoothTap {
  int first, second;
  float weight;
};

EB_KERNEL_BODY SmoothTap smoothTap(int i, int fine, int coarse) {
  const float scale = static_cast<float>(coarse) / static_cast<float>(fine);
  float c = (static_cast<float>(i) + 0.5f) * scale - 0.5f;
  const float last = static_cast<float>(coarse - 1);
  c = fminf(fmaxf(c, 0.0f), last);
  SmoothTap t;
  t.first = static_cast<int>(c);
  t.second = t.first + 1 < coarse ? t.first + 1 : t.first;
  t.weight = c - static_cast<float>(t.first);
  return t;
}

// Adds texel (i, j) of level l (both planes) with bilinear weight b to a mean; `colour` false:
// its weight alone.
EB_KERNEL_BODY void smoothAddTexel(SmoothMean* m, const gpu::FrameTexture& atlas, int width, int height,
                                   const SmoothAtlas& a, const SmoothLevel& l, int i, int j, float b, bool colour) {
  if (!(b > 0.0f)) {
    return;
  }
  const float q = b * readTexel(atlas, l.x + i, l.y + j + a.planeRows, width, height).x;
  if (colour) {
    smoothAdd(m, readTexel(atlas, l.x + i, l.y + j, width, height), q);
  } else if (q > 0.0f) {
    m->weight += q;
  }
}

// The coarser level `l` read bilinearly at taps tx (across) and ty (down): the colours weighted
// by the bilinear weights times their own weights, and the sum of those weights (`colour`
// false: the sum alone).
EB_KERNEL_BODY SmoothMean smoothUpsampleAt(const gpu::FrameTexture& atlas, int width, int height, const SmoothAtlas& a,
                                           const SmoothLevel& l, SmoothTap tx, SmoothTap ty, bool colour) {
  const float ia = 1.0f - tx.weight;
  const float ib = 1.0f - ty.weight;
  SmoothMean m = smoothMean();
  smoothAddTexel(&m, atlas, width, height, a, l, tx.first, ty.first, ia * ib, colour);
  smoothAddTexel(&m, atlas, width, height, a, l, tx.second, ty.first, tx.weight * ib, colour);
  smoothAddTexel(&m, atlas, width, height, a, l, tx.first, ty.second, ia * ty.weight, colour);
  smoothAddTexel(&m, atlas, width, height, a, l, tx.second, ty.second, tx.weight * ty.weight, colour);
  return m;
}

// The coarser level `l` under texel (i, j) of the finer level fineWidth x fineHeight, read
// bilinearly (smoothUpsampleAt).
EB_KERNEL_BODY SmoothMean smoothUpsample(const gpu::FrameTexture& atlas, int width, int height, const SmoothAtlas& a,
                                         const SmoothLevel& l, int fineWidth, int fineHeight, int i, int j,
                                         bool colour) {
  return smoothUpsampleAt(atlas, width, height, a, l, smoothTap(i, fineWidth, l.width),
                          smoothTap(j, fineHeight, l.height), colour);
}

// A pull's colour c of weight w over the coarser push `coarse` (colour U, weight V): their
// weighted mean U + w (c - U) / (w + V / 2) (coarser levels count half), with that weight.
// `colour` false: the weight alone.
EB_KERNEL_BODY SmoothTexel smoothPush(float4 c, float w, const SmoothMean& coarse, bool colour) {
  SmoothTexel t;
  t.weight = w + SMOOTH_COARSER_WEIGHT * coarse.weight;
  t.colour = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  if (colour) {
    SmoothMean m = smoothMean();
    smoothAdd(&m, smoothColour(coarse), SMOOTH_COARSER_WEIGHT * coarse.weight);
    smoothAdd(&m, c, w);
    t.colour = smoothColour(m);
  }
  return t;
}

}  // namespace edge_bleed
