// The jump flood's propagation passes: mattes without a boundary, the first (empty) jump, the
// distance cap, and the properties every pass keeps.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/edge_bleed/support/Fixtures.h"
#include "tests/edge_bleed/support/KernelRig.h"

namespace {

using namespace kernel_rig;

// Kernel run by `flood`; in each run the first pass writes the seed field and the later ones
// propagate it.
const char* const kJfa = "jfa_core.cu";

struct FloodRun {
  // Index 0 holds the seed pass's field and index k the field after the k-th propagation pass, so
  // neighbouring entries can be compared.
  std::vector<Image> passes;  // the field after every execution
};

// Uploads a generated source with the given matte, runs the kernel `executions` times and copies
// each pass's field, in order, through the callback.
FloodRun flood(KernelRig& rig, const Image& matte, const EffectSettings& settings, int executions) {
  rig.uploadInputs(makeSource(rig.width(), rig.height()), matte);
  FloodRun run;
  rig.runKernel(kJfa, executions, 0, frameSources(rig.sourceTexture(), rig.matteTexture()),
                makeAnimatedParameters(settings), [&](int, const Image& image) { run.passes.push_back(image); });
  return run;
}

// Hard-edged matte with no anti-aliasing: 1 where the pixel centre (x + 0.5, y + 0.5) lies within
// `radius` of (cx, cy), 0 elsewhere.
Image disc(int width, int height, float cx, float cy, float radius) {
  return makeImage(width, height, [=](int x, int y) {
    const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
    return dx * dx + dy * dy <= radius * radius ? 1.0f : 0.0f;
  });
}

// A uniform matte has no boundary, so no seed exists: x and y stay -2, and z keeps the sign of the
// side (negative inside) at 1e10, or at the cap when Max Distance is set.
TEST(FloodPass, UniformMattesEndWithoutSeeds) {
  struct Case {
    float alpha;
    float maxDistance;
    float expectedDistance;
  };
  // The frame's diagonal in pixels, about 28.84; a 0.25 cap is then about 7.21 pixels.
  const float diag = std::sqrt(24.0f * 24.0f + 16.0f * 16.0f);
  const Case cases[] = {
      {1.0f, 0.0f, -1.0e10f}, {0.0f, 0.0f, 1.0e10f}, {1.0f, 0.25f, -0.25f * diag}, {0.0f, 0.25f, 0.25f * diag}};
  for (const Case& c : cases) {
    KernelRig rig(gpu::Backend::Cpu, 24, 16);
    EffectSettings settings;
    settings.maxDistance = c.maxDistance;
    // Thirteen executions: the seed pass and twelve propagation passes.
    const FloodRun run = flood(rig, makeImage(24, 16, [&](int, int) { return c.alpha; }), settings, 13);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 24; ++x) {
        const float4 t = run.passes.back().at(x, y);
        EXPECT_EQ(-2.0f, t.x);
        EXPECT_EQ(-2.0f, t.y);
        EXPECT_FLOAT_EQ(c.expectedDistance, t.z) << "alpha " << c.alpha << " cap " << c.maxDistance;
        EXPECT_EQ(sourceAlphaAt(x, y), t.w);
      }
    }
  }
}

TEST(FloodPass, FirstJumpFindsNoCandidateAndOnlyReappliesSignAndCap) {
  for (float maxDistance : {0.0f, 0.05f}) {
    KernelRig rig(gpu::Backend::Cpu, 40, 30);
    EffectSettings settings;
    settings.maxDistance = maxDistance;
    const FloodRun run = flood(rig, disc(40, 30, 20.0f, 15.0f, 8.0f), settings, 2);
    const float cap = maxDistance * std::sqrt(40.0f * 40.0f + 30.0f * 30.0f);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const float4 seed = run.passes[0].at(x, y);
        const float4 first = run.passes[1].at(x, y);
        EXPECT_EQ(seed.x, first.x);
        EXPECT_EQ(seed.y, first.y);
        EXPECT_EQ(seed.w, first.w);
        float expected = seed.z;
        // The clamp keeps the sign, so inside pixels go to -cap.
        if (cap > 0.0f && std::fabs(expected) > cap) expected = expected < 0.0f ? -cap : cap;
        EXPECT_EQ(expected, first.z) << x << "," << y;
      }
    }
  }
}

TEST(FloodPass, MaxDistanceCapsEveryStoredDistance) {
  KernelRig rig(gpu::Backend::Cpu, 100, 100);
  EffectSettings settings;
  settings.maxDistance = 0.1f;
  const FloodRun run = flood(rig, disc(100, 100, 30.0f, 40.0f, 12.0f), settings, 13);
  // sqrt(100² + 100²) = 141.42, times 0.1.
  const float cap = 0.1f * std::sqrt(20000.0f);  // about 14.14 pixels
  int capped = 0;
  for (const float4& t : run.passes.back().pixels) {
    EXPECT_LE(std::fabs(t.z), cap);
    // Exact equality works because a clamped value is stored as the cap itself.
    if (std::fabs(t.z) == cap) ++capped;
  }
  EXPECT_GT(capped, 0);  // the disc is small enough for far pixels to hit the cap
}

// Between consecutive passes |z| never increases, a pixel that holds a seed keeps one, and the
// alpha in w is unchanged.
TEST(FloodPass, DistancesNeverGrowAndSeedsAreNeverLost) {
  KernelRig rig(gpu::Backend::Cpu, 64, 40);
  EffectSettings settings;
  // Pixels where (7x + 13y) mod 23 < 4 are inside, giving many small scattered regions and
  // boundaries.
  const Image matte = makeImage(64, 40, [](int x, int y) { return ((x * 7 + y * 13) % 23) < 4 ? 1.0f : 0.0f; });
  const FloodRun run = flood(rig, matte, settings, 13);
  for (size_t pass = 1; pass < run.passes.size(); ++pass) {
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 64; ++x) {
        const float4 before = run.passes[pass - 1].at(x, y);
        const float4 after = run.passes[pass].at(x, y);
        EXPECT_LE(std::fabs(after.z), std::fabs(before.z)) << "pass " << pass << " at " << x << "," << y;
        if (before.x >= 0.0f) {
          EXPECT_GE(after.x, 0.0f) << "pass " << pass << " at " << x << "," << y;
        }
        EXPECT_EQ(before.w, after.w);
      }
    }
  }
}

// With threshold 0.3 a pixel is inside when its matte alpha is at least 0.3, and only then is z
// negative.
TEST(FloodPass, SignFollowsTheMatteAndDistanceIsMeasuredToTheStoredSeed) {
  KernelRig rig(gpu::Backend::Cpu, 48, 32);
  EffectSettings settings;
  settings.threshold = 0.3f;
  const Image matte = disc(48, 32, 17.0f, 20.0f, 9.5f);
  const FloodRun run = flood(rig, matte, settings, 13);
  const Image& field = run.passes.back();
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x) {
      const float4 t = field.at(x, y);
      const bool inside = matte.at(x, y).w >= settings.threshold;
      EXPECT_EQ(inside, t.z < 0.0f) << x << "," << y;
      if (t.x < 0.0f) continue;                // not reached by any seed: nothing to measure
      if (std::fabs(t.z) == 0.001f) continue;  // a seed pixel keeps its seed-pass distance
      // Seeds are stored in normalised coordinates: the pixel centre is normalised, the seed
      // subtracted and the difference scaled back to pixels, e.g. (20.5 / 48 - t.x) * 48.
      const float ex = ((x + 0.5f) / 48.0f - t.x) * 48.0f;
      const float ey = ((y + 0.5f) / 32.0f - t.y) * 32.0f;
      EXPECT_FLOAT_EQ(std::sqrt(ex * ex + ey * ey), std::fabs(t.z)) << x << "," << y;
    }
  }
}

}  // namespace
