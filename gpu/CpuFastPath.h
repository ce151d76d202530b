#pragma once
// What the CPU launcher (CpuLauncher.h) and the fast variants of kernel passes share.
//
// A kernel's CPU unit may supply a fast variant of its pass: CPU code that computes exactly
// what the per-pixel body computes, pixel for pixel and bit for bit, but row by row over the
// texels in memory (gpu/runtime/CpuTexelRows.h), so that many pixels are worked on at once.
// The variant runs only where it can prove that equality and declines otherwise; the body
// then runs the pass as before.
//
// EDGE_BLEED_CPU_PATH=body in the environment selects the bodies for every launch (read at
// each launch, so a benchmark can compare both paths in one process).

#include <vector>

#include "gpu/KernelBody.h"
#include "gpu/KernelParameters.h"
#include "gpu/LaunchSupport.h"
#include "gpu/runtime/CpuRuntime.h"

namespace gpu {

// The pixel centres (x + 0.5) / size of a row or column, as the bodies compute them.
inline std::vector<float> pixelCentres(int size) {
  std::vector<float> centres(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) {
    centres[static_cast<size_t>(i)] = pixelCentre(i, size);
  }
  return centres;
}

// The indices whose entry in `exact` is zero: the pixels a variant leaves to the body.
inline std::vector<int> offCentrePixels(const std::vector<unsigned char>& exact) {
  std::vector<int> pixels;
  for (size_t i = 0; i < exact.size(); ++i) {
    if (exact[i] == 0) {
      pixels.push_back(static_cast<int>(i));
    }
  }
  return pixels;
}

// False when the environment asks for the per-pixel bodies.
bool cpuFastPathsEnabled();

// Launches fast variants have run since the process started (tests check that a case they
// compare really took the fast variant).
unsigned long long cpuFastLaunchCount();
void noteCpuFastLaunch();

// Passes that fast run variants have run without writing their output (kept in the variant's
// own buffers for the next pass) since the process started: tests check that a run they
// compare really went through the variant's own layout.
unsigned long long cpuFusedPassCount();
void noteCpuFusedPasses(int passes);

// The rows of one pass's frame, run as one kernel launch of the frame's grid on the CPU
// runtime: the same thread pool, errors, fault injection and fault reporting as the body's
// launch.
class CpuFrameRows {
 public:
  CpuFrameRows(const SystemParameters& systemParameters, void* stream)
      : grid_(launchGrid(systemParameters)), stream_(stream), height_(systemParameters.height) {}

  // Runs rowBody(y) once for every row y of the frame.
  template <class RowBody>
  void run(RowBody&& rowBody) const {
    noteCpuFastLaunch();
    const int height = height_;
    // A refused configuration is recorded as the runtime's last error, which the caller reads.
    (void)cpuRuntime().launchRows(grid_, launchBlock(), static_cast<Stream>(stream_), [&rowBody, height](int y, int) {
      if (y < height) rowBody(y);
    });
  }

  // Runs item(i) once for every i in [0, count) as one launch, the items spread over the
  // pool's threads like rows: for work that is split otherwise than by rows (bands of columns
  // carried through several passes).
  template <class ItemBody>
  void runItems(int count, ItemBody&& item) const {
    if (count <= 0) return;
    noteCpuFastLaunch();
    const dim3 grid(1, (static_cast<unsigned>(count) + LAUNCH_BLOCK_SIZE - 1) / LAUNCH_BLOCK_SIZE, 1);
    (void)cpuRuntime().launchRows(grid, launchBlock(), static_cast<Stream>(stream_), [&item, count](int i, int) {
      if (i < count) item(i);
    });
  }

  // The threads a launch runs on.
  static int threads() { return CpuThreadPool::instance().threadCount(); }

  // Runs rowBody(y) once for every row y of the frame, handing the rows out in chains y,
  // y + stride, y + 2 * stride, ... (stride >= 1): a pass whose row y reads rows y - stride, y
  // and y + stride then finds two of its three rows read by the row before in its chain, still
  // in the caches, where in top-down order they were read `stride` rows earlier and, for long
  // strides over large frames, evicted. Each row is computed as in run(); only the order of
  // the rows changes.
  template <class RowBody>
  void runInChains(int stride, RowBody&& rowBody) const {
    if (stride <= 1 || stride >= height_) {
      run(rowBody);
      return;
    }
    std::vector<int> order;
    order.reserve(static_cast<size_t>(height_));
    for (int first = 0; first < stride; ++first) {
      for (int y = first; y < height_; y += stride) {
        order.push_back(y);
      }
    }
    run([&rowBody, &order](int index) { rowBody(order[static_cast<size_t>(index)]); });
  }

 private:
  dim3 grid_;
  void* stream_;
  int height_;
};

}  // namespace gpu
