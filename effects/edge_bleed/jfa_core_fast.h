#pragma once
// Fast CPU path of jfa_coreKernel: the arithmetic of jfaSeedPixel and jfaFloodPixel
// (jfa_core_body.h), run row by row over the field's texels (see FastPathSupport.h).

#include "effects/edge_bleed/jfa_core_body.h"

namespace edge_bleed {

// Runs one pass of jfa_coreKernel as jfa_corePixel would and returns true, or returns false
// without running anything where the fast path cannot prove the same result (a missing texel
// view, an output surface smaller than the frame, jumps whose texture coordinates leave the
// frame differently from their texel indices, a seed pass on a CPU without fused
// multiply-add vectors). bodyPixel(pass, x, y) is the launcher's own compilation of the body;
// it computes the pixels the vectors leave.
using JfaCorePassPixel = void (*)(const JfaCorePass& pass, int x, int y);
bool runJfaCoreFast(const JfaCorePass& pass, const SystemParameters& sp, void* stream, JfaCorePassPixel bodyPixel);

}  // namespace edge_bleed
