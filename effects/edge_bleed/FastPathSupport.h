#pragma once
// What the fast CPU paths of the three kernels (*_fast.cpp) share.
//
// A fast path computes exactly what its single-source body computes, pixel for pixel and bit
// for bit, but row by row over the texels in memory instead of thread by thread through the
// emulated texture unit, so that the compiler can work on many pixels at once. It runs only
// where it can prove that equality (every read a texel centre that the texel views may serve,
// an output surface that covers the frame); otherwise the launcher runs the body as before.
//
// EDGE_BLEED_HOST_PATH=body in the environment selects the bodies for every launch (read at
// each launch, so a benchmark can compare both paths in one process).

#include <cstddef>

#include "effects/edge_bleed/KernelBody.h"
#include "effects/edge_bleed/LaunchSupport.h"
#include "gpu/KernelParameters.h"
#include "gpu/runtime/HostRuntime.h"

namespace edge_bleed {

// False when the environment asks for the single-source bodies.
bool hostFastPathEnabled();

// Launches the fast paths have run since the process started (tests check that a case they
// compare really took the fast path).
unsigned long long hostFastLaunchCount();
void countHostFastLaunch();

// Rows of float4 texels: row y starts at base + y * pitch.
struct TexelRows {
  const unsigned char* base;
  size_t pitch;
  const float* row(int y) const { return reinterpret_cast<const float*>(base + static_cast<size_t>(y) * pitch); }
};

struct OutputRows {
  unsigned char* base;
  size_t pitch;
  float* row(int y) const { return reinterpret_cast<float*>(base + static_cast<size_t>(y) * pitch); }
};

// The memory of a host surface when it holds at least width x height texels; else false (the
// body then reports the faulting writes as the GPU would).
bool surfaceRows(gpu::SurfaceObject surface, int width, int height, OutputRows* rows);

// True when `height` rows of `width` texels read through `view` do not share a byte with the
// output rows: a pass never reads what it writes.
bool disjointRows(const TexelView& view, const OutputRows& output, int width, int height);

// Runs rowBody(y) for every row y < sp.height as one kernel launch of the frame's grid on the
// host runtime (same errors and fault injection as the body's launch).
template <class RowBody>
void launchFrameRows(const SystemParameters& sp, void* stream, RowBody&& rowBody) {
  const int height = sp.height;
  countHostFastLaunch();
  // A refused configuration is recorded as the runtime's last error, which the caller reads.
  (void)gpu::hostRuntime().launchRows(launchGrid(sp), launchBlock(), static_cast<gpu::Stream>(stream),
                                      [&rowBody, height](int y, int) {
                                        if (y < height) rowBody(y);
                                      });
}

}  // namespace edge_bleed
