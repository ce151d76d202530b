#pragma once
// Fast CPU path of jfa_coreKernel's flood passes: the arithmetic of jfaFloodPixel
// (jfa_core_body.h), run row by row over the field's texels (see FastPathSupport.h).

#include "effects/edge_bleed/jfa_core_body.h"

namespace edge_bleed {

// Runs one pass of jfa_coreKernel as jfa_corePixel would and returns true, or returns false
// without running anything where the fast path cannot prove the same result (the seed pass,
// a missing texel view, an output surface smaller than the frame, jumps whose texture
// coordinates leave the frame differently from their texel indices).
bool runJfaCoreFast(const JfaCorePass& pass, const SystemParameters& sp, void* stream);

}  // namespace edge_bleed
