#pragma once
// Fast CPU path of edge_bleedKernel: the arithmetic of edge_bleedPixel (edge_bleed_body.h),
// run row by row over the field's and the source's texels (see FastPathSupport.h).

#include "effects/edge_bleed/edge_bleed_body.h"

namespace edge_bleed {

// Runs the extend pass as edge_bleedPixel would and returns true, or returns false without
// running anything where the fast path cannot prove the same result (no texel views, a
// source texture that does not clamp, an output surface smaller than the frame, a CPU
// without fused multiply-add vectors).
// bodyPixel(pass, x, y) is the launcher's own compilation of the body; it computes the
// pixels the vectors leave (see the .cpp).
using EdgeBleedPassPixel = void (*)(const EdgeBleedPass& pass, int x, int y);
bool runEdgeBleedFast(const EdgeBleedPass& pass, const SystemParameters& sp, void* stream,
                      EdgeBleedPassPixel bodyPixel);

}  // namespace edge_bleed
