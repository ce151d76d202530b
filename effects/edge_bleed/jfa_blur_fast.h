#pragma once
// Fast CPU path of jfa_blurKernel: the arithmetic of jfa_blurPixel (jfa_blur_body.h), run
// row by row over the field's texels (see FastPathSupport.h).

#include "effects/edge_bleed/jfa_blur_body.h"

namespace edge_bleed {

// Runs one pass of jfa_blurKernel as jfa_blurPixel would and returns true, or returns false
// without running anything where the fast path cannot prove the same result (no texel view,
// an output surface smaller than the frame, an unknown direction, a CPU without fused
// multiply-add vectors).
// bodyPixel(pass, x, y) is the launcher's own compilation of the body; it computes the
// pixels the vectors leave (see the .cpp).
using JfaBlurPassPixel = void (*)(const JfaBlurPass& pass, int x, int y);
bool runJfaBlurFast(const JfaBlurPass& pass, const SystemParameters& sp, void* stream, JfaBlurPassPixel bodyPixel);

}  // namespace edge_bleed
