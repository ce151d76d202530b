#pragma once
// The tap weights of Edge Blur's and Detail's blurs as the CPU fast paths read them: the table
// the bodies read (blurTapWeight for 0..halfWidth) and the weight sum of a pixel all of whose
// taps count, the weights added in the bodies' tap order.

#include <cstddef>
#include <vector>

#include "effects/edge_bleed/jfa_blur_body.h"

namespace edge_bleed {

struct BlurWeights {
  std::vector<float> weights;  // blurTapWeight(i, sigma) for i = 0..halfWidth
  float sum = 0.0f;            // weights[|i|] added for i = -halfWidth..halfWidth
  int halfWidth = 0;
};

inline BlurWeights blurWeights(int halfWidth, float sigma) {
  BlurWeights w;
  w.halfWidth = halfWidth;
  w.weights.resize(static_cast<size_t>(halfWidth) + 1u);
  for (int i = 0; i <= halfWidth; ++i) {
    w.weights[static_cast<size_t>(i)] = blurTapWeight(i, sigma);
  }
  for (int i = -halfWidth; i <= halfWidth; ++i) {
    w.sum += w.weights[static_cast<size_t>(i < 0 ? -i : i)];
  }
  return w;
}

}  // namespace edge_bleed
