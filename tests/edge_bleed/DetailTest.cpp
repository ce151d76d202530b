// Detail, by what must hold between frames of the kernels: a flat Source gains nothing, a
// grainy one gets its grain back over the fill (its high-frequency energy close to the
// plate's), the Source's NaN and infinite values take the grain away around them without
// spreading, and the pixels the fill does not touch stay the extension's bit for bit at every
// Detail Size.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "tests/edge_bleed/support/Fixtures.h"
#include "tests/edge_bleed/support/KernelRig.h"
#include "tests/support/CaseNames.h"

namespace {

using namespace kernel_rig;

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr float kCentreX = 80.0f, kCentreY = 60.0f, kRadius = 35.0f;

float distanceFromCentre(int x, int y) { return std::hypot(x + 0.5f - kCentreX, y + 0.5f - kCentreY); }

Image discMatte() {
  return makeImage(kWidth, kHeight, [](int x, int y) {
    return std::min(1.0f, std::max(0.0f, kRadius - distanceFromCentre(x, y) + 0.5f));
  });
}

// A reproducible value in [-0.5, 0.5) per pixel and channel.
float grain(int x, int y, int channel) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(channel + 1) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffffu) / 16777216.0f - 0.5f;
}

// An opaque plate: a soft colour ramp with grain of the given amplitude in every channel.
Image plate(float amplitude) {
  Image image(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      image.at(x, y) = make_float4(0.3f + 0.002f * x + amplitude * grain(x, y, 0), 0.5f + amplitude * grain(x, y, 1),
                                   0.6f - 0.002f * y + amplitude * grain(x, y, 2), 1.0f);
    }
  }
  return image;
}

Image render(const Image& source, const EffectSettings& settings) {
  KernelRig rig(gpu::Backend::Cpu, kWidth, kHeight);
  return rig.runFrame(source, discMatte(), settings).output;
}

bool sameBits(const float4& a, const float4& b) { return std::memcmp(&a, &b, sizeof(float4)) == 0; }

EffectSettings withDetail(EffectSettings settings, float detail, float size) {
  settings.detail = detail;
  settings.detailSize = size;
  return settings;
}

struct FlatCase {
  const char* name;
  EffectSettings settings;
};

class DetailOnFlatSource : public ::testing::TestWithParam<FlatCase> {};

// A flat Source has no detail: every pixel is the extension's, bit for bit.
TEST_P(DetailOnFlatSource, ChangesNothing) {
  const Image flat(kWidth, kHeight, make_float4(0.25f, 0.5f, 0.75f, 1.0f));
  const Image without = render(flat, GetParam().settings);
  for (const float size : {0.5f, 2.0f, 50.0f}) {
    const Image with = render(flat, withDetail(GetParam().settings, 2.0f, size));
    for (size_t i = 0; i < with.pixels.size(); ++i) {
      ASSERT_TRUE(sameBits(with.pixels[i], without.pixels[i])) << "pixel " << i << " at Detail Size " << size;
    }
  }
}

EffectSettings stretch() { return EffectSettings(); }
EffectSettings mirrorPreserveOff() {
  EffectSettings s;
  s.mode = 1;
  s.preserveInside = false;
  return s;
}
EffectSettings premultipliedOutput() {
  EffectSettings s;
  s.premultiplyOutput = true;
  s.outputAlpha = 1;
  return s;
}

const FlatCase kFlatCases[] = {
    {"Stretch", stretch()},
    {"MirrorPreserveInsideOff", mirrorPreserveOff()},
    {"PremultipliedMatteAlpha", premultipliedOutput()},
};
INSTANTIATE_TEST_SUITE_P(Cases, DetailOnFlatSource, ::testing::ValuesIn(kFlatCases), testsupport::NameField());

// Mean squared Laplacian of the colour channels over the pixels `wanted` selects.
template <class Wanted>
double highFrequencyEnergy(const Image& image, Wanted wanted) {
  double sum = 0.0;
  int count = 0;
  for (int y = 1; y + 1 < image.height; ++y) {
    for (int x = 1; x + 1 < image.width; ++x) {
      if (!wanted(x, y)) continue;
      const float4 c = image.at(x, y);
      const float4 l = image.at(x - 1, y), r = image.at(x + 1, y), u = image.at(x, y - 1), d = image.at(x, y + 1);
      const double ex = c.x - 0.25 * (l.x + r.x + u.x + d.x);
      const double ey = c.y - 0.25 * (l.y + r.y + u.y + d.y);
      const double ez = c.z - 0.25 * (l.z + r.z + u.z + d.z);
      sum += ex * ex + ey * ey + ez * ez;
      ++count;
    }
  }
  EXPECT_GT(count, 1000);
  return sum / count;
}

// Detail 1 brings the fill's grain to within a factor of 2 of the plate's high-frequency
// energy (with the default Detail Size 2 on a white grain, about 0.9 of it is expected: the
// blur keeps a tenth of it); without Detail the fill has little.
TEST(Detail, BringsTheFillsGrainCloseToThePlates) {
  const Image source = plate(0.1f);
  const auto plateArea = [](int x, int y) { return distanceFromCentre(x, y) < kRadius - 4.0f; };
  // Well outside the edge's ramp, where the Edge Mask is 1.
  const auto fillArea = [](int x, int y) { return distanceFromCentre(x, y) > kRadius + 4.0f; };
  const double plateEnergy = highFrequencyEnergy(source, plateArea);
  const double flatFill = highFrequencyEnergy(render(source, EffectSettings()), fillArea);
  const double grainyFill = highFrequencyEnergy(render(source, withDetail(EffectSettings(), 1.0f, 2.0f)), fillArea);
  EXPECT_LT(flatFill, 0.1 * plateEnergy);
  EXPECT_GT(grainyFill, 0.5 * plateEnergy);
  EXPECT_LT(grainyFill, 2.0 * plateEnergy);
  std::printf("high-frequency energy: plate %.6g, fill without Detail %.6g (%.3f of it), with Detail 1 %.6g (%.3f)\n",
              plateEnergy, flatFill, flatFill / plateEnergy, grainyFill, grainyFill / plateEnergy);
}

// NaN and infinite values in the Source's fill area: no pixel of the result holds one that the
// extension alone does not, and the pixels whose blur window reaches them get no grain in that
// channel (they are the extension's).
TEST(Detail, NonFiniteSourceValuesTakeTheGrainAwayWithoutSpreading) {
  Image source = plate(0.1f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  source.at(20, 20) = make_float4(nan, nan, nan, 1.0f);
  source.at(140, 100) = make_float4(inf, -inf, inf, 1.0f);
  const Image without = render(source, EffectSettings());
  const Image with = render(source, withDetail(EffectSettings(), 1.0f, 2.0f));
  int checkedNear = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float4 p = with.at(x, y);
      const float4 q = without.at(x, y);
      for (const auto& [a, b] : {std::pair<float, float>{p.x, q.x}, {p.y, q.y}, {p.z, q.z}, {p.w, q.w}}) {
        ASSERT_EQ(std::isfinite(a), std::isfinite(b)) << "pixel (" << x << ", " << y << ")";
      }
      // The blur's window at Detail Size 2 reaches 4 pixels each way.
      const bool near =
          (std::abs(x - 20) <= 4 && std::abs(y - 20) <= 4) || (std::abs(x - 140) <= 4 && std::abs(y - 100) <= 4);
      if (near) {
        ASSERT_TRUE(sameBits(p, q)) << "pixel (" << x << ", " << y << ") took grain from a non-finite value";
        ++checkedNear;
      }
    }
  }
  EXPECT_EQ(checkedNear, 2 * 81);
}

struct SizeCase {
  const char* name;
  float size;
  float renderScale;
  bool fillChanges;  // false: a radius so small that the blur's neighbour taps weigh nothing
};

class DetailSize : public ::testing::TestWithParam<SizeCase> {};

// At every size, from the smallest at a proxy's scale to a window wider than the frame: the
// pixels the fill does not touch (deep inside with Preserve Inside) are the extension's bit for
// bit, the filled ones change (unless the radius is too small for any tap but the centre to
// weigh), and the result is finite.
TEST_P(DetailSize, ChangesOnlyTheFill) {
  EffectSettings settings;
  settings.renderScale = GetParam().renderScale;
  const Image source = plate(0.1f);
  const Image without = render(source, settings);
  const Image with = render(source, withDetail(settings, 1.0f, GetParam().size));
  int changedOutside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float4 p = with.at(x, y);
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w));
      if (distanceFromCentre(x, y) < kRadius - 2.0f) {
        ASSERT_TRUE(sameBits(p, without.at(x, y))) << "inside pixel (" << x << ", " << y << ")";
      } else if (distanceFromCentre(x, y) > kRadius + 2.0f && !sameBits(p, without.at(x, y))) {
        ++changedOutside;
      }
      ASSERT_EQ(p.w, without.at(x, y).w);
    }
  }
  if (GetParam().fillChanges) {
    EXPECT_GT(changedOutside, kWidth * kHeight / 2);
  } else {
    EXPECT_EQ(changedOutside, 0);
  }
}

const SizeCase kSizeCases[] = {
    {"Smallest", 0.5f, 1.0f, true},         {"SmallestAtHalfScale", 0.5f, 0.5f, false},
    {"Default", 2.0f, 1.0f, true},          {"LargestWiderThanTheFrame", 50.0f, 1.0f, true},
    {"BeyondTheRange", 1.0e9f, 1.0f, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, DetailSize, ::testing::ValuesIn(kSizeCases), testsupport::NameField());

}  // namespace
