#pragma once
// Where the extend pass samples the source for a pixel outside the matte: points inside the
// matte, or on its edge, and never beyond it.
//
// Stretch samples at the pixel's nearest edge point as the blurred field gives it, and Mirror
// at the pixel reflected through that point. Both can land clearly outside the matte: the
// blurred coordinate of a pixel near a seam (where the nearest edge jumps between two parts of
// the boundary) is an average of the two parts' points, between them; and the reflection of a
// pixel farther from the edge than the element is thick passes through the element and out on
// its far side. The unblurred field (the flood's result, pipeline output 0) tells how far a
// point lies from the edge: the seeds of the four texels around the point are edge points, so
// the nearest of them bounds the point's distance from the edge, and is 0 where the point is
// itself a seed. A point is clearly outside when that bound exceeds FILL_EDGE_MARGIN and the
// point is outside: the matte read at the point (bilinear, as the texture unit filters) is
// below the threshold; with Erode, whose edge is not the matte's, the field texel nearest to
// the point is outside the eroded edge.
//
//  - Stretch and Edge Blur: a blurred edge point clearly outside is replaced by its own nearest
//    edge point, so a seam softens between the two parts' colours and never shows what lies
//    between them. Points on the edge (Edge Blur 0 and 1) are kept as they are.
//  - Mirror: a reflection clearly outside is folded back into the element along its ray, the
//    way a mirrored texture repeats: with the ray from the edge point S through the reflection
//    q, q at distance d from S and e beyond the far side, the element is T = d - e thick along
//    the ray, and the sample moves to depth d folded into [0, T] with period 2T (a triangle
//    wave: S, into the element to its far side, back to S, ...). A thin bar repeats its stripe,
//    a disc its diameter, so the far field stays continuous and textured. Where the folded
//    point is itself clearly outside (the ray leaves the element obliquely, or through a
//    concave part, before its nearest-edge estimate says), the element along the ray ends at
//    least as far before that point as its nearest edge, and the fold is tried again with that
//    thinner element, a few times at most. Where the ray crosses no thickness (it grazes a
//    corner), or no fold lands inside, the sample holds at S. Reflections inside the element
//    are kept as they are.

#include "effects/edge_bleed/FieldReads.h"
#include "effects/edge_bleed/MatteReads.h"
#include "effects/edge_bleed/TexelFootprint.h"
#include "gpu/KernelBody.h"

namespace edge_bleed {

// How far from the edge's seed points (in pixel heights) an outside sample point may lie before
// it is moved. The filter around a point reaches almost 3 pixels (its taps one pixel apart, each
// a bilinear read), so this is small: a point on the edge is kept, and so is the blurred point
// of Edge Blur 1, whose taps a pixel away weigh about 1e-4.
constexpr float FILL_EDGE_MARGIN = 0.25f;
// The least thickness (in pixel heights) along a reflected ray that Mirror folds into.
constexpr float FILL_MIN_THICKNESS = 1.0f;
// How many times Mirror tries a thinner element along a ray whose folded point lies outside.
constexpr int FILL_MAX_FOLDS = 4;

// The unblurred field and the matte, and the frame's measures in square units (distances are
// in pixel heights, so a point's distance means the same on anamorphic pixels).
struct EdgeField {
  gpu::FrameTexture texture;
  int width, height;
  float fwidth, fheight;
  float squareWidth;        // the frame's width times the pixel aspect ratio
  gpu::FrameTexture matte;  // the picture matte_source reads
  int matteChannel;
  float threshold;
  bool sideFromMatte;  // the matte's own edge (no Erode): a point's side from the matte
};

// The matte's value at (cu, cv), its texels' values blended bilinearly.
EB_KERNEL_BODY float matteAt(const EdgeField& g, const TexelFootprint& f) {
  const float m00 = matteValue(g.matteChannel, readTexel(g.matte, f.x0, f.y0, g.width, g.height));
  const float m10 = matteValue(g.matteChannel, readTexel(g.matte, f.x1, f.y0, g.width, g.height));
  const float m01 = matteValue(g.matteChannel, readTexel(g.matte, f.x0, f.y1, g.width, g.height));
  const float m11 = matteValue(g.matteChannel, readTexel(g.matte, f.x1, f.y1, g.width, g.height));
  return blendFootprint(f, make_float4(m00, 0.0f, 0.0f, 0.0f), make_float4(m10, 0.0f, 0.0f, 0.0f),
                        make_float4(m01, 0.0f, 0.0f, 0.0f), make_float4(m11, 0.0f, 0.0f, 0.0f))
      .x;
}

// A point's side of the edge as the unblurred field sees it.
struct EdgeLookup {
  bool beyond;            // clearly outside the matte
  float u, v;             // the nearest edge point the field knows (when beyond)
  float distanceSquared;  // the squared distance to it, in pixel heights (when beyond)
};

// Whether the point (cu, cv) lies clearly outside the matte, and its nearest edge point.
EB_KERNEL_BODY EdgeLookup lookUpEdge(const EdgeField& g, float cu, float cv) {
  EdgeLookup r;
  r.beyond = false;
  r.u = cu;
  r.v = cv;
  r.distanceSquared = 0.0f;
  const TexelFootprint f = texelFootprint(cu, cv, g.width, g.height, g.fwidth, g.fheight);
  const float4 t00 = readFieldTexel(g.texture, f.x0, f.y0, g.width, g.height);
  const float4 t10 = readFieldTexel(g.texture, f.x1, f.y0, g.width, g.height);
  const float4 t01 = readFieldTexel(g.texture, f.x0, f.y1, g.width, g.height);
  const float4 t11 = readFieldTexel(g.texture, f.x1, f.y1, g.width, g.height);
  float best = INFINITY;
  float nearestU = cu;
  float nearestV = cv;
  const float4 texels[4] = {t00, t10, t01, t11};
  EB_UNROLL_ALL
  for (int k = 0; k < 4; ++k) {
    const float4 t = texels[k];
    if (!(t.x >= 0.0f)) {
      continue;  // no seed known there
    }
    const float ex = (cu - t.x) * g.squareWidth;
    const float ey = (cv - t.y) * g.fheight;
    const float squared = ex * ex + ey * ey;
    if (squared < best) {
      best = squared;
      nearestU = t.x;
      nearestV = t.y;
    }
  }
  if (!(best > FILL_EDGE_MARGIN * FILL_EDGE_MARGIN) || !(best < INFINITY)) {
    return r;  // near a seed point, or no seed known around the point
  }
  if (g.sideFromMatte) {
    if (matteAt(g, f) >= g.threshold) {
      return r;
    }
  } else {
    // The texel nearest to the point (the one the blend weighs most) tells its side.
    const float4 nearest = f.b < 0.5f ? (f.a < 0.5f ? t00 : t10) : (f.a < 0.5f ? t01 : t11);
    if (!(nearest.z > 0.0f)) {
      return r;
    }
  }
  r.beyond = true;
  r.u = nearestU;
  r.v = nearestV;
  r.distanceSquared = best;
  return r;
}

// Whether (cu, cv) lies within FILL_EDGE_MARGIN of the edge point (eu, ev) (none when eu is
// below 0).
EB_KERNEL_BODY bool nearEdgePoint(const EdgeField& g, float cu, float cv, float eu, float ev) {
  if (!(eu >= 0.0f)) {
    return false;
  }
  const float ex = (cu - eu) * g.squareWidth;
  const float ey = (cv - ev) * g.fheight;
  return ex * ex + ey * ey <= FILL_EDGE_MARGIN * FILL_EDGE_MARGIN;
}

// The edge point Stretch samples for an outside pixel whose blurred nearest edge point is
// (su, sv) and whose unblurred one is `own` (the pixel's texel of the unblurred field), and the
// point Mirror reflects through. A blurred point near the pixel's own edge point (every point
// at Edge Blur 0 and 1, and most at any Edge Blur) is on the edge.
EB_KERNEL_BODY float2 edgeFillPoint(const EdgeField& g, float su, float sv, float4 own) {
  if (nearEdgePoint(g, su, sv, own.x, own.y)) {
    return make_float2(su, sv);
  }
  const EdgeLookup e = lookUpEdge(g, su, sv);
  return make_float2(e.u, e.v);
}

// The point Mirror samples for the outside pixel (u, v) whose blurred nearest edge point is
// (su, sv) and whose texel of the unblurred field is `own`.
EB_KERNEL_BODY float2 mirrorFillPoint(const EdgeField& g, float u, float v, float su, float sv, float4 own) {
  const float2 s = edgeFillPoint(g, su, sv, own);
  // The pixel reflected through the edge point, clamped into the frame.
  const float qu = gpu::clamp01(2.0f * s.x - u);
  const float qv = gpu::clamp01(2.0f * s.y - v);
  const EdgeLookup far = lookUpEdge(g, qu, qv);
  if (!far.beyond) {
    return make_float2(qu, qv);
  }
  const float ex = (qu - s.x) * g.squareWidth;
  const float ey = (qv - s.y) * g.fheight;
  const float d = sqrtf(ex * ex + ey * ey);
  float thickness = d - sqrtf(far.distanceSquared);
  for (int fold = 0; fold < FILL_MAX_FOLDS; ++fold) {
    if (!(thickness >= FILL_MIN_THICKNESS)) {
      break;
    }
    float depth = fmodf(d, 2.0f * thickness);
    if (depth > thickness) {
      depth = 2.0f * thickness - depth;
    }
    const float t = depth / d;
    const float cu = s.x + (qu - s.x) * t;
    const float cv = s.y + (qv - s.y) * t;
    const EdgeLookup folded = lookUpEdge(g, cu, cv);
    if (!folded.beyond) {
      return make_float2(cu, cv);
    }
    // The ray left the element before the folded point, at least as far before it as the
    // nearest edge is: a thinner element along this ray.
    thickness = depth - sqrtf(folded.distanceSquared);
  }
  return s;
}

}  // namespace edge_bleed
