#pragma once
// Per-pixel body of jfa_coreKernel: the jump-flood nearest-boundary field.
//
// Execution 0 places seeds where the matte's alpha crosses the threshold between a pixel and
// its first neighbour (in jfa_offsets order) on the other side, interpolated along the alpha
// ramp. Executions 1 and later propagate the nearest seed with a jump that halves every
// execution (getJFAStepSize).
//
// Field texel written by every pass: (seed U, seed V, signed distance in pixels, source alpha).
// No seed known: U = V = -2 and distance +-1e10. Inside (matte value >= threshold) is negative.
// The matte value is what "matte_source" chooses (MatteReads.h).
//
// Erode: when it is not 0 the flood runs twice as many executions (the kernel's
// executionsForFrame hook). The first half builds the field of the matte's boundary as above.
// The second half starts with a seed pass on that field instead of the matte: a pixel is inside
// the eroded matte when its distance is below -erode, and seeds go where the distance crosses
// -erode between neighbours, interpolated linearly (the distance is exact there, so this is an
// exact-distance erosion). Its flood passes take inside and outside from the sign the field
// carries. With erode 0 nothing of this runs.
//
// The values that are the same for every pixel of a pass are gathered once in JfaCorePass:
// the CUDA kernel builds it per thread, the CPU launcher once per launch; either way the
// per-pixel code below is the same.

#include "effects/edge_bleed/EdgeBleedSlots.h"
#include "effects/edge_bleed/EdgeBleedTables.h"
#include "effects/edge_bleed/FieldReads.h"
#include "effects/edge_bleed/MatteReads.h"
#include "gpu/KernelBody.h"
#include "gpu/KernelParameters.h"

namespace edge_bleed {

constexpr int JFA_SOURCE_INDEX = 0;  // its alpha is carried in the field
constexpr int JFA_MATTE_INDEX = 1;   // decides inside and outside
constexpr float JFA_NO_SEED = -2.0f;
constexpr float JFA_FAR = 1.0e10f;
constexpr float JFA_SEED_DISTANCE = 0.001f;
constexpr float JFA_MIN_ALPHA_STEP = 0.001f;

struct JfaCorePass {
  int width;
  int height;
  bool seedPass;             // the first execution of a phase
  bool erodePhase;           // the second half of an eroding flood
  gpu::FrameTexture source;  // source 0
  gpu::FrameTexture matte;   // the picture matte_source reads
  int matteChannel;          // MATTE_CHANNEL_...
  gpu::FrameTexture field;   // the previous pass's field (flood passes)
  gpu::SurfaceObject output;
  float threshold;
  float fwidth, fheight;
  // The frame's width in square units (W times the pixel aspect ratio): distances are measured
  // in pixel heights, so they mean the same on anamorphic and square pixels.
  float squareWidth;
  float du, dv;       // one pixel in texture space
  float su, sv;       // one jump in texture space
  float maxDistance;  // 0: no cap
  int step;           // the jump in pixels
  float erodeLevel;   // erode phase: inside is a distance below this (-erode in render pixels)
};

EB_KERNEL_BODY JfaCorePass makeJfaCorePass(const SystemParameters& sp, gpu::TextureObject input,
                                           const SourceConnections& sc, gpu::SurfaceObject output,
                                           const AnimatedParameters& ap) {
  JfaCorePass p;
  p.width = sp.width;
  p.height = sp.height;
  // An eroding flood runs two phases of equal length (see the top of this file).
  int execution = sp.currentExecution;
  p.erodePhase = false;
  if (erodeActive(ap) && sp.totalExecutions >= 2 && execution >= sp.totalExecutions / 2) {
    p.erodePhase = true;
    execution -= sp.totalExecutions / 2;
  }
  p.erodeLevel = -erodeInRenderPixels(sp, ap);
  p.seedPass = execution == 0;
  const MatteRead matte = resolveMatteRead(sc, ap);
  p.source = gpu::frameTexture(sc.sources[JFA_SOURCE_INDEX].textureObject, sp.width, sp.height);
  p.matte = gpu::frameTexture(sc.sources[matte.sourceIndex].textureObject, sp.width, sp.height);
  p.matteChannel = matte.channel;
  p.field = gpu::frameTexture(input, sp.width, sp.height);
  p.output = output;
  p.threshold = slots::threshold(ap);
  p.fwidth = static_cast<float>(sp.width);
  p.fheight = static_cast<float>(sp.height);
  p.squareWidth = p.fwidth * gpu::pixelAspectOf(sp.pixelAspectRatio);
  p.du = 1.0f / p.fwidth;
  p.dv = 1.0f / p.fheight;
  p.step = getJFAStepSize(sp.width, sp.height, execution);
  p.su = p.du * static_cast<float>(p.step);
  p.sv = p.dv * static_cast<float>(p.step);
  // The cap uses the exact float diagonal, not getDiagonal's truncated one.
  const float maxFraction = slots::maxDistance(ap);
  p.maxDistance = maxFraction > 0.0f ? maxFraction * lookDiagonal(sp) : 0.0f;
  return p;
}

// The seed between the pixel centre (u, v), whose value is `centre`, and a neighbour centre
// (nu, nv) across the boundary, whose value is `neighbour`: where the ramp between the two
// crosses `level`; on a flat ramp, at the pixel itself.
EB_KERNEL_BODY float2 seedBetween(float u, float v, float nu, float nv, float centre, float neighbour, float level) {
  const float delta = neighbour - centre;
  if (fabsf(delta) > JFA_MIN_ALPHA_STEP) {
    const float s = fminf(fmaxf((level - centre) / delta, 0.0f), 1.0f);
    return make_float2(fmaf(nu - u, s, u), fmaf(nv - v, s, v));
  }
  return make_float2(u, v);
}

EB_KERNEL_BODY void jfaSeedPixel(const JfaCorePass& p, int x, int y) {
  const float u = gpu::pixelCentre(x, p.width);
  const float v = gpu::pixelCentre(y, p.height);
  const float centreAlpha = matteValue(p.matteChannel, gpu::readCentre(p.matte, x, y, u, v));
  const float sourceAlpha = gpu::readCentre(p.source, x, y, u, v).w;
  const bool inside = centreAlpha >= p.threshold;

  EB_UNROLL_ALL
  for (int k = 0; k < 8; ++k) {
    const float nu = fmaf(static_cast<float>(jfa_offsets[k][0]), p.du, u);
    const float nv = fmaf(static_cast<float>(jfa_offsets[k][1]), p.dv, v);
    if (nu < 0.0f || nu > 1.0f || nv < 0.0f || nv > 1.0f) {
      continue;
    }
    const float neighbourAlpha =
        matteValue(p.matteChannel, gpu::readCentre(p.matte, x + jfa_offsets[k][0], y + jfa_offsets[k][1], nu, nv));
    if ((neighbourAlpha >= p.threshold) == inside) {
      continue;
    }
    // The first neighbour across the boundary.
    const float2 seed = seedBetween(u, v, nu, nv, centreAlpha, neighbourAlpha, p.threshold);
    gpu::surfaceWrite(make_float4(seed.x, seed.y, inside ? -JFA_SEED_DISTANCE : JFA_SEED_DISTANCE, sourceAlpha),
                      p.output, x * 16, y);
    return;
  }
  gpu::surfaceWrite(make_float4(JFA_NO_SEED, JFA_NO_SEED, inside ? -JFA_FAR : JFA_FAR, sourceAlpha), p.output, x * 16,
                    y);
}

// The distance of a field texel at pixel centre (u, v) to its own seed, signed as the texel.
// The first flood keeps +-0.001 on seed pixels; the erode seed pass needs the true distance
// there to place the eroded boundary between them.
EB_KERNEL_BODY float measuredDistance(const JfaCorePass& p, float4 texel, float u, float v) {
  if (!(texel.x >= 0.0f)) {
    return texel.z;
  }
  const float ex = (u - texel.x) * p.squareWidth;
  const float ey = (v - texel.y) * p.fheight;
  const float d = sqrtf(ex * ex + ey * ey);
  return texel.z < 0.0f ? -d : d;
}

// The seed pass of the erode phase: the same neighbour scan as jfaSeedPixel, on the distance
// of the first flood's field instead of the matte, with -erode as the threshold.
EB_KERNEL_BODY void jfaErodeSeedPixel(const JfaCorePass& p, int x, int y) {
  const float u = gpu::pixelCentre(x, p.width);
  const float v = gpu::pixelCentre(y, p.height);
  const float4 own = readFieldCentre(p.field, x, y, u, v);
  const float centre = measuredDistance(p, own, u, v);
  const bool inside = centre < p.erodeLevel;

  EB_UNROLL_ALL
  for (int k = 0; k < 8; ++k) {
    const float nu = fmaf(static_cast<float>(jfa_offsets[k][0]), p.du, u);
    const float nv = fmaf(static_cast<float>(jfa_offsets[k][1]), p.dv, v);
    if (nu < 0.0f || nu > 1.0f || nv < 0.0f || nv > 1.0f) {
      continue;
    }
    const float neighbour =
        measuredDistance(p, readFieldCentre(p.field, x + jfa_offsets[k][0], y + jfa_offsets[k][1], nu, nv), nu, nv);
    if ((neighbour < p.erodeLevel) == inside) {
      continue;
    }
    const float2 seed = seedBetween(u, v, nu, nv, centre, neighbour, p.erodeLevel);
    gpu::surfaceWrite(make_float4(seed.x, seed.y, inside ? -JFA_SEED_DISTANCE : JFA_SEED_DISTANCE, own.w), p.output,
                      x * 16, y);
    return;
  }
  gpu::surfaceWrite(make_float4(JFA_NO_SEED, JFA_NO_SEED, inside ? -JFA_FAR : JFA_FAR, own.w), p.output, x * 16, y);
}

// True for negative numbers and -0: the erode phase's flood keeps inside and outside in the
// sign of the distance, and a seed exactly on a pixel centre leaves -0 there.
EB_KERNEL_BODY bool negativeSign(float v) { return copysignf(1.0f, v) < 0.0f; }

// 1 + 2^-20: a squared distance widened by it lies above every square whose root rounds to
// the same float (two such squares differ by a factor 1 + 2^-22 at most), despite the
// widening's own rounding.
constexpr float kSquaredRootWidening = 1.00000095f;
// Below this a distance's square could underflow.
constexpr float kSquaredBoundFloor = 1.0e-18f;

// A bound B with: squared >= B implies sqrtf(squared) >= best. best * best rounded, widened
// by 2^-20, lies above best^2 despite both roundings, so the exact root exceeds best and
// rounds to no less. Where best * best could underflow (best below 1e-18, which distances of
// seeds on a pixel grid never are) the bound is infinite and every candidate is measured.
EB_KERNEL_BODY float squaredBound(float best) {
  return best > kSquaredBoundFloor ? best * best * kSquaredRootWidening : INFINITY;
}

EB_KERNEL_BODY void jfaFloodPixel(const JfaCorePass& p, int x, int y) {
  const float u = gpu::pixelCentre(x, p.width);
  const float v = gpu::pixelCentre(y, p.height);
  const float4 own = readFieldCentre(p.field, x, y, u, v);
  const bool inside = p.erodePhase ? negativeSign(own.z)
                                   : matteValue(p.matteChannel, gpu::readCentre(p.matte, x, y, u, v)) >= p.threshold;
  float best = fabsf(own.z);
  float seedU = own.x;
  float seedV = own.y;
  float bestSquaredBound = squaredBound(best);

  EB_UNROLL_ALL
  for (int k = 0; k < 8; ++k) {
    const float cu = u + p.su * static_cast<float>(jfa_offsets[k][0]);
    const float cv = v + p.sv * static_cast<float>(jfa_offsets[k][1]);
    if (cu < 0.0f || cu > 1.0f || cv < 0.0f || cv > 1.0f) {
      continue;
    }
    const float4 candidate =
        readFieldCentre(p.field, x + p.step * jfa_offsets[k][0], y + p.step * jfa_offsets[k][1], cu, cv);
    if (candidate.x < 0.0f) {
      continue;  // no seed known there
    }
    const float ex = (u - candidate.x) * p.squareWidth;
    const float ey = (v - candidate.y) * p.fheight;
    const float squared = ex * ex + ey * ey;
    // A candidate whose squared distance reaches bestSquaredBound cannot be nearer (see
    // below): skipping its square root changes no result and saves most of them.
    if (!(squared < bestSquaredBound)) {
      continue;
    }
    const float dist = sqrtf(squared);
    // Strictly nearer only: the pixel's own seed, then the earliest offset, wins ties.
    if (dist < best) {
      best = dist;
      seedU = candidate.x;
      seedV = candidate.y;
      bestSquaredBound = squaredBound(best);
    }
  }

  float distance = inside ? -best : best;
  if (p.maxDistance > 0.0f && best > p.maxDistance) {
    distance = inside ? -p.maxDistance : p.maxDistance;
  }
  gpu::surfaceWrite(make_float4(seedU, seedV, distance, own.w), p.output, x * 16, y);
}

// One thread of jfa_coreKernel; threads outside the frame do nothing.
EB_KERNEL_BODY void jfa_corePixel(const JfaCorePass& p, int x, int y) {
  if (x >= p.width || y >= p.height) {
    return;
  }
  if (p.seedPass) {
    if (p.erodePhase) {
      jfaErodeSeedPixel(p, x, y);
    } else {
      jfaSeedPixel(p, x, y);
    }
  } else {
    jfaFloodPixel(p, x, y);
  }
}

// jfa_coreKernel as the launchers of both backends run it (gpu/KernelLaunchers.h).
struct JfaCoreKernel {
  using Pass = JfaCorePass;
  static const char* name() { return "jfa_core"; }
  static constexpr int kNumInputs = EDGE_BLEED_NUM_INPUTS;
  EB_KERNEL_BODY static Pass makePass(const SystemParameters& sp, gpu::TextureObject input, const SourceConnections& sc,
                                      gpu::SurfaceObject output, const AnimatedParameters& ap) {
    return makeJfaCorePass(sp, input, sc, output, ap);
  }
  EB_KERNEL_BODY static void pixel(const Pass& pass, int x, int y) { jfa_corePixel(pass, x, y); }
};

}  // namespace edge_bleed
