// Fast CPU path of the pyramid's passes. A pass writes only the rectangles of its level's two
// planes (and, in a pull, of the level below it, copied), a small part of the frame: the body leaves every
// other pixel untouched after testing where it lies. This variant hands the body exactly the
// runs of pixels inside those rectangles, row by row, so every pixel written is computed by
// the body itself and every pixel left alone is never visited.

#include <algorithm>

#include "effects/edge_bleed/smooth_fill_fast.h"

namespace edge_bleed {

namespace {

// The runs [x0, x1) of rows y0 .. y1 - 1 a pass writes.
struct SmoothRun {
  int x0, x1, y0, y1;
};

int smoothRuns(const SmoothFillPass& p, SmoothRun* runs) {
  int n = 0;
  auto add = [&](const SmoothLevel& l, int dy) {
    runs[n++] = SmoothRun{l.x, l.x + l.width, l.y + dy, l.y + dy + l.height};
  };
  add(p.target, 0);
  add(p.target, p.atlas.planeRows);
  if (p.step.pull && p.step.level > 1) {
    add(p.finer, 0);
    add(p.finer, p.atlas.planeRows);
  }
  return n;
}

bool runSmoothFillFast(const SmoothFillPass& pass, const gpu::CpuFrameRows& frame,
                       gpu::CpuRowFunction<SmoothFillKernel> body) {
  if (pass.width <= 0 || pass.height <= 0 || pass.step.level < 1) {
    return false;
  }
  SmoothRun runs[4];
  const int count = smoothRuns(pass, runs);
  frame.run([&](int y) {
    for (int r = 0; r < count; ++r) {
      const SmoothRun& run = runs[r];
      if (y >= run.y0 && y < run.y1) {
        body(pass, y, std::max(run.x0, 0), std::min(run.x1, pass.width));
      }
    }
  });
  return true;
}

}  // namespace

gpu::CpuFastPass<SmoothFillKernel> smoothFillFastPass() { return &runSmoothFillFast; }

}  // namespace edge_bleed
