// Fast CPU path of the pyramid's passes. A pass writes only the rectangles of its level's two
// planes (and, in a pull, of the level below it, copied), a small part of the frame: the body
// leaves every other pixel untouched after testing where it lies. This variant visits only
// those rectangles, row by row:
//  - the copy of the level below is a copy of the input's texels (the body reads each at its
//    centre, where the texture returns it exactly, and writes it unchanged);
//  - level 1's pull reads the field's texels directly, with the body's own smoothSeed and
//    stretchColour (the pixel centre computed only for a seed, whose colour needs it), summing
//    in the body's order;
//  - every other texel is the body's.
// Where the field's or the input's texels cannot be read directly (no proven texel view), or
// the output overlaps them, the rectangles all go to the body.

#include <algorithm>
#include <cstring>

#include "effects/edge_bleed/smooth_fill_fast.h"
#include "gpu/runtime/CpuTexelRows.h"

namespace edge_bleed {

namespace {

// The rectangles [x0, x1) x [y0, y1) a pass writes, and whether each is a copy of the input.
struct SmoothRun {
  int x0, x1, y0, y1;
  bool copy;
};

int smoothRuns(const SmoothFillPass& p, SmoothRun* runs) {
  int n = 0;
  auto add = [&](const SmoothLevel& l, int dy, bool copy) {
    runs[n++] = SmoothRun{l.x, l.x + l.width, l.y + dy, l.y + dy + l.height, copy};
  };
  add(p.target, 0, false);
  add(p.target, p.atlas.planeRows, false);
  if (p.step.pull && p.step.level > 1) {
    add(p.finer, 0, true);
    add(p.finer, p.atlas.planeRows, true);
  }
  return n;
}

// Level 1's pull at texel (i, j) of plane 0 (`colour`) or plane 1, as pullTexel computes it, from
// the field's texel rows.
float4 pullLevelOne(const SmoothFillPass& p, const gpu::cpu::TexelRows& field, int i, int j, bool colour) {
  const int x0 = smoothChildFirst(i, p.finer.width);
  const int x1 = smoothChildEnd(i, p.target.width, p.finer.width);
  const int y0 = smoothChildFirst(j, p.finer.height);
  const int y1 = smoothChildEnd(j, p.target.height, p.finer.height);
  SmoothMean m = smoothMean();
  float weight = 0.0f;
  float total = 0.0f;
  for (int cy = y0; cy < y1; ++cy) {
    const float* row = field.row(cy);
    for (int cx = x0; cx < x1; ++cx) {
      const float* t = row + static_cast<size_t>(cx) * 4u;
      const float4 f = make_float4(t[0], t[1], t[2], t[3]);
      if (smoothSeed(p.fill, f)) {
        weight += 1.0f;
        if (colour) {
          smoothAdd(&m, stretchColour(p.fill, cx, cy, gpu::pixelCentre(cx, p.width), gpu::pixelCentre(cy, p.height), f),
                    1.0f);
        }
      }
      total += 1.0f;
    }
  }
  SmoothTexel texel;
  texel.colour = smoothColour(m);
  texel.weight = weight / total;
  return smoothPlane(texel, colour);
}

bool runSmoothFillFast(const SmoothFillPass& pass, const gpu::CpuFrameRows& frame,
                       gpu::CpuRowFunction<SmoothFillKernel> body) {
  const int width = pass.width;
  const int height = pass.height;
  if (width <= 0 || height <= 0 || pass.step.level < 1) {
    return false;
  }
  const gpu::cpu::WritableTexelRows output = gpu::cpu::surfaceRows(pass.output, width, height);
  const gpu::cpu::FrameTexels inputTexels = gpu::cpu::frameTexels(pass.input, width, height);
  const gpu::cpu::FrameTexels fieldTexels = gpu::cpu::frameTexels(pass.fill.field, width, height);
  const bool copies = !output.empty() && !inputTexels.rows.empty() && inputTexels.proven &&
                      gpu::cpu::disjoint(inputTexels.rows, output, width, height);
  const bool seeds = pass.step.pull && pass.step.level == 1 && !output.empty() && !fieldTexels.rows.empty() &&
                     fieldTexels.proven && pass.fill.field.handle != 0 &&
                     gpu::cpu::disjoint(fieldTexels.rows, output, width, height);
  SmoothRun runs[4];
  const int count = smoothRuns(pass, runs);
  frame.run([&](int y) {
    for (int r = 0; r < count; ++r) {
      const SmoothRun& run = runs[r];
      if (y < run.y0 || y >= run.y1) {
        continue;
      }
      const int x0 = std::max(run.x0, 0);
      const int x1 = std::min(run.x1, width);
      if (run.copy && copies) {
        std::memcpy(output.row(y) + static_cast<size_t>(x0) * 4u,
                    inputTexels.rows.row(y) + static_cast<size_t>(x0) * 4u, static_cast<size_t>(x1 - x0) * 16u);
      } else if (!run.copy && seeds) {
        const bool colour = r == 0;
        float* out = output.row(y);
        for (int x = x0; x < x1; ++x) {
          const float4 t = pullLevelOne(pass, fieldTexels.rows, x - run.x0, y - run.y0, colour);
          std::memcpy(out + static_cast<size_t>(x) * 4u, &t, 16u);
        }
      } else {
        body(pass, y, x0, x1);
      }
    }
  });
  return true;
}

}  // namespace

gpu::CpuFastPass<SmoothFillKernel> smoothFillFastPass() { return &runSmoothFillFast; }

}  // namespace edge_bleed
