// Fast CPU path of jfa_coreKernel. Per row of the frame, each of the eight neighbours (seed
// pass) or candidates (flood passes) of a pixel lies in one of three rows at a fixed column
// offset, so those of a run of pixels are contiguous texels and the loop over the pixels of a
// row vectorises. Every pixel performs the body's operations in its order, with its
// roundings:
//   - the frame test of a neighbour or jump (u + su * dx in [0, 1], likewise v; one fused
//     multiply-add in the seed pass) is evaluated once per pass for every column and row with
//     the body's expressions, and splits each row into runs where every neighbour is either
//     inside or outside; in the flood passes a run leaves out the candidates outside, as the
//     body's jump test skips them;
//   - the flood's square-root skip (squared >= squaredBound(best)) is left out: it never
//     changes what the body chooses, and the scan becomes a tree (see floodRunVectors);
//   - the seed pass's "first neighbour across the threshold" is a mask of pixels already
//     seeded, in the body's neighbour order.
//   - the matte value of every matte channel is computed per texel as matteValue does; in the
//     erode phase the flood takes inside from the sign bit of the pixel's own distance
//     (negativeSign) and reads no matte. The erode phase's seed pass runs on the body.
// The variant is written with Highway and compiled, like the kernel's CPU unit, once per
// instruction set of the units, and also for AVX-512 (gpu/runtime/CpuFastTargets.h; this
// file includes itself once per target); the CPU launcher runs the build for the CPU's
// instruction set (gpu/CpuLauncher.h). The seed pass runs only
// where the vector multiply-add is fused, as its fmaf; elsewhere the variant declines it. The
// file is built without contraction into fused multiply-adds, like the bodies. A run's last
// vector ends with the run, overlapping the one before; runs shorter than a vector are
// computed by the body itself.
// In frames with a side over 4096 no proof says that the body's coordinates land on texel
// centres (gpu::cpu::frameTexels): each coordinate a pass reads at, the same for every row
// of a column and every column of a row, is checked once per pass against the texture unit's
// fixed point (gpu::cpu::onTexelCentre), and a pixel with any read off its centre is computed
// by the body (the whole row for a row with such a read).

#include "gpu/runtime/CpuFastTargets.h"  // IWYU pragma: keep
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/edge_bleed/jfa_core_fast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/edge_bleed/jfa_core_fast.h"
#include "gpu/runtime/CpuTexelRows.h"

#ifndef EB_JFA_CORE_FAST_SHARED
#define EB_JFA_CORE_FAST_SHARED
namespace edge_bleed {
namespace {

// One run of `count` pixels of a row, every pointer at the run's first pixel: candidate k of
// the run's pixel n is texel n of candidates[k], or none for the whole run (null: the jump
// leaves the frame, and the body skips the candidate).
struct FloodRun {
  const float* centresU;  // u of each pixel
  const float* own;       // the field texels of the pixels
  const float* matte;     // their matte texels (null in the erode phase, which does not read them)
  const float* candidates[8];
  float* out;
  int count;
  float v;
};

// One run of `count` pixels of a row in the seed pass, every pointer at the run's first pixel:
// neighbour k of the run's pixel n is texel n of neighbours[k] (null: beyond the frame).
struct SeedRun {
  const float* centresU;
  const float* matte;
  const float* source;
  const float* neighbours[8];
  float neighbourV[8];  // fmaf(dy, dv, v) of neighbour k
  float* out;
  int count;
  float v;
  float du;
  float threshold;
  int matteChannel;  // MATTE_CHANNEL_...
};

struct FloodConstants {
  float squareWidth, fheight;  // the body's squareWidth and fheight: a distance's scales
  float threshold;
  float maxDistance;
  int matteChannel;  // MATTE_CHANNEL_...
  bool erodePhase;   // inside is the sign of the field's own distance, not the matte
};

// The pixels [first, last) of a row or column whose jump by step * offset passes the body's
// test; every other pixel fails it.
struct JumpRange {
  int first;
  int last;
  bool covers(int a, int b) const { return first <= a && b <= last; }
  bool misses(int a, int b) const { return b <= first || last <= a; }
};

// The range of the jump test over `centres` (the pixel centres of a row or column, as the
// body computes them). False when the pixels that pass are not one run, or when a pixel that
// passes would jump outside the frame by its index (the body would then read outside the
// texel view): the fast path does not reproduce those cases.
// The seed pass computes the neighbour's coordinate with one fused multiply-add (`fused`).
bool jumpRange(const std::vector<float>& centres, float jump, int offset, int step, bool fused, JumpRange* range) {
  const int size = static_cast<int>(centres.size());
  int first = -1;
  int last = -1;
  for (int i = 0; i < size; ++i) {
    const float c = fused ? std::fmaf(static_cast<float>(offset), jump, centres[i])
                          : centres[i] + jump * static_cast<float>(offset);
    const bool passes = !(c < 0.0f || c > 1.0f);
    if (passes && first < 0) {
      first = i;
    } else if (passes && last >= 0) {
      return false;
    } else if (!passes && first >= 0 && last < 0) {
      last = i;
    }
  }
  if (first < 0) {
    *range = JumpRange{0, 0};
    return true;
  }
  if (last < 0) {
    last = size;
  }
  const long long lowest = static_cast<long long>(first) + static_cast<long long>(step) * offset;
  const long long highest = static_cast<long long>(last - 1) + static_cast<long long>(step) * offset;
  if (lowest < 0 || highest >= size) {
    return false;
  }
  *range = JumpRange{first, last};
  return true;
}

// The runs of a row: between consecutive column-range ends, every candidate column is
// either entirely passing or entirely failing.
std::vector<int> runCuts(const JumpRange (&columns)[3], int width) {
  std::vector<int> cuts = {0, width};
  for (const JumpRange& r : columns) {
    for (int edge : {r.first, r.last}) {
      if (edge > 0 && edge < width) {
        cuts.push_back(edge);
      }
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

// Which pixels of an axis read only texel centres. In a frame beyond the proven size
// (gpu::cpu::FrameTexels), a pixel i reads along the axis at coordinate(d) for each offset d
// in -1..1 whose jump passes (i in ranges[d + 1]) the texel i + shift * d; exact[i] stays
// true only where every one of those reads lands on its centre (gpu::cpu::onTexelCentre).
// A proven frame is exact everywhere without checking.
template <class Coordinate>
std::vector<unsigned char> centredPixels(int size, const JumpRange (&ranges)[3], int shift, bool proven,
                                         float fixedScale, Coordinate coordinate) {
  std::vector<unsigned char> exact(static_cast<size_t>(size), 1);
  if (proven) {
    return exact;
  }
  for (int d = -1; d <= 1; ++d) {
    for (int i = ranges[d + 1].first; i < ranges[d + 1].last; ++i) {
      if (!gpu::cpu::onTexelCentre(coordinate(i, d), fixedScale, i + shift * d)) {
        exact[static_cast<size_t>(i)] = 0;
      }
    }
  }
  return exact;
}

}  // namespace
}  // namespace edge_bleed
#endif

HWY_BEFORE_NAMESPACE();
namespace edge_bleed {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// matteValue of a vector of texels, with its operations in its order (the luminance is summed
// left to right, each product rounded on its own as in the body, which is built without
// contraction too).
template <class D, class V>
HWY_INLINE V matteValues(D d, int channel, V r, V g, V b, V a) {
  switch (channel) {
    case MATTE_CHANNEL_INVERTED_ALPHA:
      return hn::Sub(hn::Set(d, 1.0f), a);
    case MATTE_CHANNEL_LUMINANCE:
      return hn::Add(hn::Add(hn::Mul(hn::Set(d, 0.2126f), r), hn::Mul(hn::Set(d, 0.7152f), g)),
                     hn::Mul(hn::Set(d, 0.0722f), b));
    case MATTE_CHANNEL_INVERTED_LUMINANCE:
      return hn::Sub(hn::Set(d, 1.0f),
                     hn::Add(hn::Add(hn::Mul(hn::Set(d, 0.2126f), r), hn::Mul(hn::Set(d, 0.7152f), g)),
                             hn::Mul(hn::Set(d, 0.0722f), b)));
    default:
      return a;
  }
}

// negativeSign of every lane: the sign bit itself, so -0 and NaNs with the sign set count as
// negative, as copysignf(1, v) < 0 does.
template <class D, class V>
HWY_INLINE hn::Mask<D> negativeSigns(D d, V v) {
  const hn::RebindToSigned<D> di;
  return hn::RebindMask(d, hn::Lt(hn::BitCast(di, v), hn::Zero(di)));
}

// One candidate of a pixel's selection: its distance and seed.
template <class V>
struct Candidate {
  V dist, u, v;
};

// The nearer of two candidates, `earlier` first in the body's order: `later` only where it is
// strictly nearer, so ties keep the earlier one.
template <class D, class V>
HWY_INLINE Candidate<V> nearer(D d, const Candidate<V>& earlier, const Candidate<V>& later) {
  (void)d;
  const auto take = hn::Lt(later.dist, earlier.dist);
  return Candidate<V>{hn::IfThenElse(take, later.dist, earlier.dist), hn::IfThenElse(take, later.u, earlier.u),
                      hn::IfThenElse(take, later.v, earlier.v)};
}

// The vectors of a run; returns the pixels done (all, or none in a run shorter than a vector).
//
// The body scans the candidates in order and takes one where it is strictly nearer than the
// best so far (NaN distances never are), skipping those without a seed and, to save square
// roots, those whose squared distance reaches squaredBound(best). That skip never changes
// the result: squaredBound(best) exceeds best * best despite its two roundings (see its
// comment), so a skipped candidate's square root rounds to no less than best and would not
// have been taken. What the scan finds is therefore the first candidate, in order, of least
// distance among the measured ones, provided that is strictly below the pixel's own: a
// minimum with ties to the earlier, which is associative, so the eight candidates are
// reduced as a tree (a shorter chain of dependent operations than the scan) and the winner
// then compared with the pixel's own. A candidate without a seed enters with an infinite
// distance, which is never strictly below another candidate's nor the own distance (the
// scan would not take an infinite distance either), and a NaN distance enters as infinity
// too, since the scan never takes it.
int floodRunVectors(const FloodRun& run, const FloodConstants& c) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const V squareWidth = hn::Set(d, c.squareWidth);
  const V fheight = hn::Set(d, c.fheight);
  const V threshold = hn::Set(d, c.threshold);
  const V maxDistance = hn::Set(d, c.maxDistance);
  const V negMaxDistance = hn::Set(d, -c.maxDistance);
  const bool capped = c.maxDistance > 0.0f;
  const V infinity = hn::Set(d, INFINITY);
  const V zero = hn::Zero(d);
  const V v = hn::Set(d, run.v);
  if (run.count < lanes) {
    return 0;
  }
  // The last vector of a run that vectors do not fill ends with the run, overlapping the one
  // before: it writes those pixels again with the same values (a pixel's result depends on
  // the inputs only, which the output does not overlap).
  for (int start = 0; start < run.count; start += lanes) {
    const int n = std::min(start, run.count - lanes);
    const size_t i = static_cast<size_t>(n) * 4u;
    const V u = hn::LoadU(d, run.centresU + n);
    Candidate<V> candidates[8];
    for (int k = 0; k < 8; ++k) {
      if (run.candidates[k] == nullptr) {
        candidates[k] = Candidate<V>{infinity, zero, zero};  // never nearer than another
        continue;
      }
      V cu, cv, cz, cw;
      hn::LoadInterleaved4(d, run.candidates[k] + i, cu, cv, cz, cw);
      const V ex = hn::Mul(hn::Sub(u, cu), squareWidth);
      const V ey = hn::Mul(hn::Sub(v, cv), fheight);
      const V squared = hn::Add(hn::Mul(ex, ex), hn::Mul(ey, ey));
      const V dist = hn::Sqrt(squared);
      // Measured where seeded (not below 0) and a number.
      const auto measured = hn::AndNot(hn::Lt(cu, zero), hn::Not(hn::IsNaN(dist)));
      candidates[k] = Candidate<V>{hn::IfThenElse(measured, dist, infinity), cu, cv};
    }
    const Candidate<V> pairs[4] = {nearer(d, candidates[0], candidates[1]), nearer(d, candidates[2], candidates[3]),
                                   nearer(d, candidates[4], candidates[5]), nearer(d, candidates[6], candidates[7])};
    const Candidate<V> nearest = nearer(d, nearer(d, pairs[0], pairs[1]), nearer(d, pairs[2], pairs[3]));

    V ownU, ownV, ownDistance, ownAlpha;
    hn::LoadInterleaved4(d, run.own + i, ownU, ownV, ownDistance, ownAlpha);
    const Candidate<V> chosen = nearer(d, Candidate<V>{hn::Abs(ownDistance), ownU, ownV}, nearest);
    hn::Mask<decltype(d)> inside;
    if (c.erodePhase) {
      inside = negativeSigns(d, ownDistance);
    } else {
      V matteR, matteG, matteB, matteAlpha;
      hn::LoadInterleaved4(d, run.matte + i, matteR, matteG, matteB, matteAlpha);
      inside = hn::Ge(matteValues(d, c.matteChannel, matteR, matteG, matteB, matteAlpha), threshold);
    }
    const V best = chosen.dist;
    V distance = hn::IfThenElse(inside, hn::Neg(best), best);
    if (capped) {
      distance =
          hn::IfThenElse(hn::Gt(best, maxDistance), hn::IfThenElse(inside, negMaxDistance, maxDistance), distance);
    }
    hn::StoreInterleaved4(chosen.u, chosen.v, distance, ownAlpha, d, run.out + i);
  }
  return run.count;
}

// The vectors of a seed-pass run; returns the pixels done (as floodRunVectors). For every pixel, the first
// neighbour (in jfa_offsets order) across the threshold places the seed, as jfaSeedPixel's
// loop does. (The baseline target's version is compiled but never chosen: its MulAdd is not
// fused.)
HWY_MAYBE_UNUSED int seedRunVectors(const SeedRun& run) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const V threshold = hn::Set(d, run.threshold);
  const V du = hn::Set(d, run.du);
  const V v = hn::Set(d, run.v);
  const V zero = hn::Zero(d);
  const V one = hn::Set(d, 1.0f);
  const V minStep = hn::Set(d, JFA_MIN_ALPHA_STEP);
  const V noSeed = hn::Set(d, JFA_NO_SEED);
  if (run.count < lanes) {
    return 0;
  }
  // The last vector of a run that vectors do not fill ends with the run, overlapping the one
  // before: it writes those pixels again with the same values (a pixel's result depends on
  // the inputs only, which the output does not overlap).
  for (int start = 0; start < run.count; start += lanes) {
    const int n = std::min(start, run.count - lanes);
    const size_t i = static_cast<size_t>(n) * 4u;
    V mr, mg, mb, ma;
    hn::LoadInterleaved4(d, run.matte + i, mr, mg, mb, ma);
    const V centreAlpha = matteValues(d, run.matteChannel, mr, mg, mb, ma);
    V sr, sg, sb, sourceAlpha;
    hn::LoadInterleaved4(d, run.source + i, sr, sg, sb, sourceAlpha);
    const V u = hn::LoadU(d, run.centresU + n);
    const auto inside = hn::Ge(centreAlpha, threshold);
    auto found = hn::Lt(zero, zero);
    V seedU = noSeed;
    V seedV = noSeed;
    for (int k = 0; k < 8; ++k) {
      if (run.neighbours[k] == nullptr) {
        continue;
      }
      V nr, ng, nb, na;
      hn::LoadInterleaved4(d, run.neighbours[k] + i, nr, ng, nb, na);
      const V neighbourAlpha = matteValues(d, run.matteChannel, nr, ng, nb, na);
      const auto across = hn::Xor(hn::Ge(neighbourAlpha, threshold), inside);
      const V nu = hn::MulAdd(hn::Set(d, static_cast<float>(jfa_offsets[k][0])), du, u);
      const V nv = hn::Set(d, run.neighbourV[k]);
      const V delta = hn::Sub(neighbourAlpha, centreAlpha);
      const V s = hn::Min(hn::Max(hn::Div(hn::Sub(threshold, centreAlpha), delta), zero), one);
      const auto ramp = hn::Gt(hn::Abs(delta), minStep);
      const auto take = hn::AndNot(found, across);
      seedU = hn::IfThenElse(take, hn::IfThenElse(ramp, hn::MulAdd(hn::Sub(nu, u), s, u), u), seedU);
      seedV = hn::IfThenElse(take, hn::IfThenElse(ramp, hn::MulAdd(hn::Sub(nv, v), s, v), v), seedV);
      found = hn::Or(found, across);
    }
    const V distance =
        hn::IfThenElse(found, hn::IfThenElse(inside, hn::Set(d, -JFA_SEED_DISTANCE), hn::Set(d, JFA_SEED_DISTANCE)),
                       hn::IfThenElse(inside, hn::Set(d, -JFA_FAR), hn::Set(d, JFA_FAR)));
    hn::StoreInterleaved4(seedU, seedV, distance, sourceAlpha, d, run.out + i);
  }
  return run.count;
}

using Body = gpu::CpuRowFunction<JfaCoreKernel>;

// The seed pass. The clamp of the ramp fraction (fminf, fmaxf) becomes vector min/max, which agree
// with them here: a NaN quotient gives 0 (it is the first operand), and a quotient of -0
// instead of +0 leaves the seed at the pixel centre either way (u + (nu - u) * 0 = u).
bool runSeedFast(const JfaCorePass& pass, const gpu::CpuFrameRows& frame, Body body) {
#if !HWY_NATIVE_FMA
  (void)pass;
  (void)frame;
  (void)body;
  return false;
#else
  const int width = pass.width;
  const int height = pass.height;
  const gpu::cpu::FrameTexels matteTexels = gpu::cpu::frameTexels(pass.matte, width, height);
  const gpu::cpu::FrameTexels sourceTexels = gpu::cpu::frameTexels(pass.source, width, height);
  const gpu::cpu::TexelRows matte = matteTexels.rows;
  const gpu::cpu::TexelRows source = sourceTexels.rows;
  if (width <= 0 || height <= 0 || matte.empty() || source.empty()) {
    return false;
  }
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(pass.output, width, height);
  if (output.empty() || !gpu::cpu::disjoint(matte, output, width, height) ||
      !gpu::cpu::disjoint(source, output, width, height)) {
    return false;
  }
  const std::vector<float> centresU = gpu::pixelCentres(width);
  const std::vector<float> centresV = gpu::pixelCentres(height);
  JumpRange columns[3];
  JumpRange rows[3];
  for (int d = -1; d <= 1; ++d) {
    if (!jumpRange(centresU, pass.du, d, 1, true, &columns[d + 1]) ||
        !jumpRange(centresV, pass.dv, d, 1, true, &rows[d + 1])) {
      return false;
    }
  }
  const std::vector<int> cuts = runCuts(columns, width);
  // Beyond the proven size, the pixels whose reads (the neighbours', and their own at d = 0)
  // are not all texel centres are computed again by the body, which reads through the
  // texture unit: the whole row for such a row, the pixel for such a column.
  const bool proven = matteTexels.proven && sourceTexels.proven;
  const std::vector<unsigned char> exactRows = centredPixels(
      height, rows, 1, proven, matteTexels.fixedScaleY,
      [&](int i, int d) { return std::fmaf(static_cast<float>(d), pass.dv, centresV[static_cast<size_t>(i)]); });
  const std::vector<int> offCentreColumns =
      gpu::offCentrePixels(centredPixels(width, columns, 1, proven, matteTexels.fixedScaleX, [&](int i, int d) {
        return std::fmaf(static_cast<float>(d), pass.du, centresU[static_cast<size_t>(i)]);
      }));
  frame.run([&](int y) {
    if (exactRows[static_cast<size_t>(y)] == 0) {
      body(pass, y, 0, width);
      return;
    }
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
      const int x0 = cuts[c];
      const int x1 = cuts[c + 1];
      const size_t first = static_cast<size_t>(x0) * 4u;
      SeedRun run;
      run.centresU = centresU.data() + x0;
      run.matte = matte.row(y) + first;
      run.source = source.row(y) + first;
      run.out = output.row(y) + first;
      run.count = x1 - x0;
      run.v = centresV[static_cast<size_t>(y)];
      run.du = pass.du;
      run.threshold = pass.threshold;
      run.matteChannel = pass.matteChannel;
      for (int k = 0; k < 8; ++k) {
        const int dx = jfa_offsets[k][0];
        const int dy = jfa_offsets[k][1];
        const bool inFrame = columns[dx + 1].covers(x0, x1) && rows[dy + 1].covers(y, y + 1);
        run.neighbours[k] = inFrame ? matte.row(y + dy) + static_cast<size_t>(x0 + dx) * 4u : nullptr;
        run.neighbourV[k] = std::fmaf(static_cast<float>(dy), pass.dv, run.v);
      }
      body(pass, y, x0 + seedRunVectors(run), x1);
    }
    for (const int x : offCentreColumns) {
      body(pass, y, x, x + 1);
    }
  });
  return true;
#endif
}

// The variant (gpu::CpuFastPass): both kinds of pass.
bool runJfaCoreFast(const JfaCorePass& pass, const gpu::CpuFrameRows& frame, Body body) {
  // The erode phase's seed pass reads distances from the field instead of the matte: it runs
  // on the body. Its flood passes take inside from the sign of the field's own distance and do
  // not read the matte.
  if (pass.seedPass) {
    return !pass.erodePhase && runSeedFast(pass, frame, body);
  }
  const bool readsMatte = !pass.erodePhase;
  const int width = pass.width;
  const int height = pass.height;
  const gpu::cpu::FrameTexels fieldTexels = gpu::cpu::frameTexels(pass.field, width, height);
  const gpu::cpu::FrameTexels matteTexels = gpu::cpu::frameTexels(pass.matte, width, height);
  const gpu::cpu::TexelRows field = fieldTexels.rows;
  const gpu::cpu::TexelRows matte = matteTexels.rows;
  if (width <= 0 || height <= 0 || field.empty() || (readsMatte && matte.empty()) || pass.step <= 0) {
    return false;
  }
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(pass.output, width, height);
  if (output.empty() || !gpu::cpu::disjoint(field, output, width, height) ||
      (readsMatte && !gpu::cpu::disjoint(matte, output, width, height))) {
    return false;
  }
  const std::vector<float> centresU = gpu::pixelCentres(width);
  const std::vector<float> centresV = gpu::pixelCentres(height);
  JumpRange columns[3];
  JumpRange rows[3];
  for (int d = -1; d <= 1; ++d) {
    if (!jumpRange(centresU, pass.su, d, pass.step, false, &columns[d + 1]) ||
        !jumpRange(centresV, pass.sv, d, pass.step, false, &rows[d + 1])) {
      return false;
    }
  }
  const std::vector<int> cuts = runCuts(columns, width);

  const FloodConstants constants{pass.squareWidth, pass.fheight,      pass.threshold,
                                 pass.maxDistance, pass.matteChannel, pass.erodePhase};
  const int step = pass.step;
  // Beyond the proven size, the pixels whose reads (the candidates', and their own and the
  // matte's at d = 0) are not all texel centres are computed again by the body, which reads
  // through the texture unit: the whole row for such a row, the pixel for such a column.
  const bool proven = fieldTexels.proven && (!readsMatte || matteTexels.proven);
  const std::vector<unsigned char> exactRows =
      centredPixels(height, rows, step, proven, fieldTexels.fixedScaleY,
                    [&](int i, int d) { return centresV[static_cast<size_t>(i)] + pass.sv * static_cast<float>(d); });
  const std::vector<int> offCentreColumns =
      gpu::offCentrePixels(centredPixels(width, columns, step, proven, fieldTexels.fixedScaleX, [&](int i, int d) {
        return centresU[static_cast<size_t>(i)] + pass.su * static_cast<float>(d);
      }));
  frame.runInChains(step, [&](int y) {
    if (exactRows[static_cast<size_t>(y)] == 0) {
      body(pass, y, 0, width);
      return;
    }
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
      const int x0 = cuts[c];
      const int x1 = cuts[c + 1];
      const size_t first = static_cast<size_t>(x0) * 4u;
      FloodRun run;
      run.centresU = centresU.data() + x0;
      run.own = field.row(y) + first;
      run.matte = readsMatte ? matte.row(y) + first : nullptr;
      run.out = output.row(y) + first;
      run.count = x1 - x0;
      run.v = centresV[static_cast<size_t>(y)];
      for (int k = 0; k < 8; ++k) {
        const int dx = jfa_offsets[k][0];
        const int dy = jfa_offsets[k][1];
        const bool jumps = columns[dx + 1].covers(x0, x1) && rows[dy + 1].covers(y, y + 1);
        run.candidates[k] = jumps ? field.row(y + step * dy) + static_cast<size_t>(x0 + step * dx) * 4u : nullptr;
      }
      body(pass, y, x0 + floodRunVectors(run, constants), x1);
    }
    for (const int x : offCentreColumns) {
      body(pass, y, x, x + 1);
    }
  });
  return true;
}

}  // namespace HWY_NAMESPACE
}  // namespace edge_bleed
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace edge_bleed {

gpu::CpuFastPass<JfaCoreKernel> jfaCoreFastPass() {
  return gpu::cpu::chooseInstructionSet<gpu::CpuFastPass<JfaCoreKernel>>(
      EB_CPU_AVX3_BUILD(edge_bleed, runJfaCoreFast), EB_CPU_AVX2_BUILD(edge_bleed, runJfaCoreFast),
      &edge_bleed::HWY_STATIC_DISPATCH(runJfaCoreFast));
}

}  // namespace edge_bleed
#endif  // HWY_ONCE
