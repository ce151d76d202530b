// The CUDA kernels against the CPU backend's, over the same fixtures: every kernel, every
// output and extend mode. Skips where no CUDA device exists. Prints the largest difference
// per kernel and mode; both backends compute the same arithmetic (no contraction, explicit
// fused multiply-adds, correctly rounded division and square root), so differences come only
// from the texture unit's filtering.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/edge_bleed/support/Fixtures.h"
#include "tests/edge_bleed/support/KernelRig.h"
#include "tests/support/CaseNames.h"

namespace {

using namespace kernel_rig;

// Returns the largest absolute difference over all four channels, walking both flat pixel arrays
// in step, so `b` must hold at least as many pixels as `a`. A difference that is NaN counts as
// infinite. Without that, std::max(worst, NaN) would keep `worst`, and a NaN on one backend would
// pass unnoticed.
float largestDifference(const Image& a, const Image& b) {
  float worst = 0.0f;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const float4 p = a.pixels[i], q = b.pixels[i];
    const float d[4] = {p.x - q.x, p.y - q.y, p.z - q.z, p.w - q.w};
    for (float v : d) {
      // Infinities of the same sign also count as infinite here: inf − inf is NaN.
      worst = std::max(worst, std::isnan(v) ? INFINITY : std::fabs(v));
    }
  }
  return worst;
}

// The name both labels the printed line and, through NameField, names the test.
struct CompareCase {
  const char* name;
  int width, height;
  EffectSettings settings;
};

// Only these five fields are set; every other field keeps its EffectSettings default. In the cases
// below, mode 0, 1 and 2 are named stretch, mirror and smooth, and output modes 1, 2 and 3 are
// named distance field, seed uv and edge mask.
EffectSettings make(int mode, int outputMode, bool preserve, float maxDistance, float blur) {
  EffectSettings s;
  s.mode = mode;
  s.outputMode = outputMode;
  s.preserveInside = preserve;
  s.maxDistance = maxDistance;
  s.blurRadius = blur;
  return s;
}

// Takes the settings by value and returns the changed copy, so it can wrap a make(...) call inside
// the case list.
EffectSettings withDetail(EffectSettings s, float detail, float size) {
  s.detail = detail;
  s.detailSize = size;
  return s;
}

// The arguments follow the field order below, so withControls(..., 4, false, 0.0f, false, 0) sets
// matteSource 4 and leaves the other four controls off.
EffectSettings withControls(EffectSettings s, int matteSource, bool sourcePremultiplied, float erode,
                            bool premultiplyOutput, int outputAlpha) {
  s.matteSource = matteSource;
  s.sourcePremultiplied = sourcePremultiplied;
  s.erode = erode;
  s.premultiplyOutput = premultiplyOutput;
  s.outputAlpha = outputAlpha;
  return s;
}

class CudaCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CudaCompare, SameFieldsAndImageOnBothBackends) {
  if (gpu::cudaRuntime() == nullptr) GTEST_SKIP() << "no CUDA device: " << gpu::cudaUnavailableReason();
  const CompareCase& c = GetParam();
  // A horizontal ramp from 0.2 to 0.8, plus a step of 0, 0.1 or 0.2 that repeats every three rows.
  const Image source =
      makeImage(c.width, c.height, [&](int x, int y) { return 0.2f + 0.6f * x / c.width + 0.1f * (y % 3); });
  const Image matte = makeImage(c.width, c.height, [&](int x, int y) {
    // The disc's centre sits at 45% of the width and half the height. The radius unit is 0.3 of
    // the height: 27 px at a height of 90, so coverage is 1 out to 13.5 px and reaches 0 at 40.5
    // px.
    const float dx = x + 0.5f - c.width * 0.45f, dy = y + 0.5f - c.height * 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy) / (0.3f * c.height);
    return std::min(std::max(1.5f - r, 0.0f), 1.0f);  // a soft-edged disc
  });
  // Both rigs get the same inputs and settings. Only the backend differs.
  KernelRig host(gpu::Backend::Cpu, c.width, c.height);
  KernelRig cuda(gpu::Backend::Cuda, c.width, c.height);
  const KernelRig::Frame h = host.runFrame(source, matte, c.settings);
  const KernelRig::Frame d = cuda.runFrame(source, matte, c.settings);
  const float field = largestDifference(h.field, d.field);
  const float blurred = largestDifference(h.blurred, d.blurred);
  const float output = largestDifference(h.output, d.output);
  // The blurred field is printed but not checked against a bound.
  std::printf("[compare] edge bleed %-22s %dx%d: jfa_core %.3g, jfa_blur %.3g, edge_bleed %.3g\n", c.name, c.width,
              c.height, field, blurred, output);
  // Seeds are normalised coordinates and distances pixels; one filtering step of 1/256 texel
  // bounds what the texture unit may change.
  EXPECT_LE(field, 1e-3f * std::max(c.width, c.height));
  EXPECT_LE(output, 0.02f);
}

// The odd sizes (97 × 61) exercise frames whose sides are not multiples of a block or vector
// width.
INSTANTIATE_TEST_SUITE_P(
    Modes, CudaCompare,
    ::testing::Values(
        CompareCase{"stretch", 160, 90, make(0, 0, true, 0.0f, 1.0f)},
        CompareCase{"mirror", 160, 90, make(1, 0, true, 0.0f, 1.0f)},
        CompareCase{"stretch no preserve", 160, 90, make(0, 0, false, 0.0f, 3.0f)},
        CompareCase{"mirror capped", 160, 90, make(1, 0, true, 0.05f, 3.0f)},
        CompareCase{"distance field", 160, 90, make(0, 1, true, 0.0f, 1.0f)},
        CompareCase{"seed uv", 160, 90, make(0, 2, true, 0.0f, 0.4f)},
        CompareCase{"stretch odd size", 97, 61, make(0, 0, true, 0.0f, 2.2f)},
        CompareCase{"matte inverted alpha", 160, 90,
                    withControls(make(0, 0, true, 0.0f, 1.0f), 4, false, 0.0f, false, 0)},
        CompareCase{"matte luminance", 160, 90, withControls(make(1, 0, true, 0.0f, 1.0f), 5, false, 0.0f, false, 0)},
        CompareCase{"source alpha", 160, 90, withControls(make(0, 0, true, 0.0f, 1.0f), 1, false, 0.0f, false, 0)},
        CompareCase{"erode", 160, 90, withControls(make(0, 0, true, 0.0f, 1.0f), 0, false, 3.0f, false, 0)},
        CompareCase{"dilate mirror", 97, 61, withControls(make(1, 0, false, 0.0f, 2.0f), 0, false, -4.5f, false, 0)},
        CompareCase{"premultiplied in and out", 160, 90,
                    withControls(make(0, 0, true, 0.0f, 1.0f), 0, true, 0.0f, true, 0)},
        CompareCase{"output alpha matte", 160, 90,
                    withControls(make(0, 0, true, 0.0f, 1.0f), 0, false, 0.0f, false, 1)},
        CompareCase{"output alpha opaque", 160, 90,
                    withControls(make(1, 0, true, 0.05f, 1.0f), 0, false, 0.0f, true, 2)},
        CompareCase{"edge mask", 160, 90, make(0, 3, true, 0.0f, 2.0f)},
        CompareCase{"detail", 160, 90, withDetail(make(0, 0, true, 0.0f, 1.0f), 1.0f, 2.0f)},
        CompareCase{"detail mirror wide", 97, 61, withDetail(make(1, 0, false, 0.05f, 2.0f), 2.0f, 7.5f)},
        CompareCase{"smooth", 160, 90, make(2, 0, true, 0.0f, 1.0f)},
        CompareCase{"smooth odd size capped", 97, 61, make(2, 0, false, 0.05f, 2.0f)},
        CompareCase{"smooth detail premultiplied", 160, 90,
                    withDetail(withControls(make(2, 0, true, 0.0f, 1.0f), 0, true, 2.0f, true, 1), 1.0f, 2.0f)}),
    testsupport::NameField());

}  // namespace
