// Smooth mode, by what must hold of its frames: a single-colour edge fills with exactly that
// colour, the fill is continuous across the edge, it varies less around a colour wheel than
// Stretch's rays, it keeps reaching the frame's far corners, a NaN at the edge stays out of it,
// and the pass count follows the frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "effects/edge_bleed/SmoothLevels.h"
#include "gpu/KernelRegistry.h"
#include "tests/edge_bleed/support/Fixtures.h"
#include "tests/edge_bleed/support/KernelRig.h"
#include "tests/support/CaseNames.h"

namespace {

using namespace kernel_rig;

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr float kCentreX = 70.0f, kCentreY = 64.0f, kRadius = 30.0f;
constexpr float kPi = 3.14159265f;

float distanceFromCentre(float x, float y) { return std::hypot(x + 0.5f - kCentreX, y + 0.5f - kCentreY); }

Image discMatte() {
  return makeImage(kWidth, kHeight, [](int x, int y) {
    return std::min(1.0f, std::max(0.0f, kRadius - distanceFromCentre(x, y) + 0.5f));
  });
}

// An opaque colour wheel: the hue turns once around the disc's centre.
float4 wheelColour(float x, float y) {
  const float angle = std::atan2(y + 0.5f - kCentreY, x + 0.5f - kCentreX);
  return make_float4(0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::cos(angle - 2.0f * kPi / 3.0f),
                     0.5f + 0.5f * std::cos(angle + 2.0f * kPi / 3.0f), 1.0f);
}

Image wheel() {
  Image image(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      image.at(x, y) = wheelColour(static_cast<float>(x), static_cast<float>(y));
    }
  }
  return image;
}

Image render(const Image& source, const EffectSettings& settings) {
  KernelRig rig(gpu::Backend::Cpu, kWidth, kHeight);
  return rig.runFrame(source, discMatte(), settings).output;
}

EffectSettings smooth() {
  EffectSettings s;
  s.mode = 2;
  return s;
}

float difference(const float4& a, const float4& b) {
  return std::max(std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)),
                  std::max(std::fabs(a.z - b.z), std::fabs(a.w - b.w)));
}

struct FlatCase {
  const char* name;
  EffectSettings settings;
};

class SmoothOnSingleColour : public ::testing::TestWithParam<FlatCase> {};

// A Source of one colour (with few significant bits, so that Stretch's own filter returns it
// exactly): every pixel outside the disc is exactly that colour, however far from the edge.
TEST_P(SmoothOnSingleColour, FillsWithExactlyThatColour) {
  const float4 colour = make_float4(0.25f, 0.5f, 0.75f, 1.0f);
  const Image result = render(Image(kWidth, kHeight, colour), GetParam().settings);
  int checked = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (distanceFromCentre(static_cast<float>(x), static_cast<float>(y)) < kRadius + 1.0f) continue;
      const float4 p = result.at(x, y);
      ASSERT_TRUE(p.x == colour.x && p.y == colour.y && p.z == colour.z && p.w == colour.w)
          << "pixel (" << x << ", " << y << ") is (" << p.x << ", " << p.y << ", " << p.z << ", " << p.w << ")";
      ++checked;
    }
  }
  EXPECT_GT(checked, kWidth * kHeight / 2);
}

EffectSettings smoothWith(void (*change)(EffectSettings&)) {
  EffectSettings s = smooth();
  change(s);
  return s;
}

const FlatCase kFlatCases[] = {
    {"Defaults", smooth()},
    {"EdgeBlurZero", smoothWith([](EffectSettings& s) { s.blurRadius = 0.0f; })},
    {"EdgeBlurLargeErode", smoothWith([](EffectSettings& s) {
       s.blurRadius = 12.0f;
       s.erode = 3.0f;
     })},
    {"PremultipliedSourceAnamorphic", smoothWith([](EffectSettings& s) {
       s.sourcePremultiplied = true;
       s.pixelAspect = 2.0f;
     })},
};
INSTANTIATE_TEST_SUITE_P(Cases, SmoothOnSingleColour, ::testing::ValuesIn(kFlatCases), testsupport::NameField());

// Across the edge the colour does not jump: neighbouring pixels from a few pixels inside the
// disc to well outside it differ no more than twice what neighbours of the wheel itself differ
// by inside the disc; and the pixels next to the edge take its colour.
TEST(Smooth, IsContinuousAcrossTheEdge) {
  const Image source = wheel();
  const Image result = render(source, smooth());
  float sourceStep = 0.0f;
  float resultStep = 0.0f;
  float edgeError = 0.0f;
  for (int y = 1; y < kHeight; ++y) {
    for (int x = 1; x < kWidth; ++x) {
      const float d = distanceFromCentre(static_cast<float>(x), static_cast<float>(y));
      const float4 p = result.at(x, y);
      const float step = std::max(difference(p, result.at(x - 1, y)), difference(p, result.at(x, y - 1)));
      if (d > kRadius - 8.0f && d < kRadius - 2.0f) {
        sourceStep = std::max(sourceStep, std::max(difference(source.at(x, y), source.at(x - 1, y)),
                                                   difference(source.at(x, y), source.at(x, y - 1))));
      }
      if (d > kRadius - 3.0f && d < kRadius + 12.0f) {
        resultStep = std::max(resultStep, step);
      }
      if (d > kRadius + 0.5f && d < kRadius + 1.5f) {
        // The edge's colour: the wheel at the nearest edge point.
        const float s = kRadius / d;
        const float ex = kCentreX - 0.5f + (x + 0.5f - kCentreX) * s;
        const float ey = kCentreY - 0.5f + (y + 0.5f - kCentreY) * s;
        edgeError = std::max(edgeError, difference(p, wheelColour(ex, ey)));
      }
    }
  }
  EXPECT_GT(sourceStep, 0.0f);
  EXPECT_LE(resultStep, 2.0f * sourceStep);
  EXPECT_LT(edgeError, 0.03f);
  std::printf(
      "largest step between neighbours: wheel %.4f, Smooth across the edge %.4f; next to the edge %.4f "
      "from the edge's colour\n",
      sourceStep, resultStep, edgeError);
}

// The image between pixel centres (x, y in pixels from the first centre), clamped to the frame.
float4 bilinear(const Image& image, float x, float y) {
  x = std::min(std::max(x, 0.0f), static_cast<float>(image.width - 1));
  y = std::min(std::max(y, 0.0f), static_cast<float>(image.height - 1));
  const int x0 = std::min(static_cast<int>(x), image.width - 2);
  const int y0 = std::min(static_cast<int>(y), image.height - 2);
  const float a = x - static_cast<float>(x0);
  const float b = y - static_cast<float>(y0);
  const auto mix = [](const float4& p, const float4& q, float t) {
    return make_float4(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z), p.w + t * (q.w - p.w));
  };
  return mix(mix(image.at(x0, y0), image.at(x0 + 1, y0), a), mix(image.at(x0, y0 + 1), image.at(x0 + 1, y0 + 1), a), b);
}

// The colour's total variation around a circle of pixels at the given distance from the centre.
float variationAround(const Image& image, float radius) {
  constexpr int kSamples = 1440;
  float total = 0.0f;
  float4 previous = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
  for (int i = 0; i <= kSamples; ++i) {
    const float angle = 2.0f * kPi * static_cast<float>(i) / kSamples;
    const float4 p =
        bilinear(image, kCentreX - 0.5f + radius * std::cos(angle), kCentreY - 0.5f + radius * std::sin(angle));
    if (i > 0) {
      total += std::fabs(p.x - previous.x) + std::fabs(p.y - previous.y) + std::fabs(p.z - previous.z);
    }
    previous = p;
  }
  return total;
}

// Stretch carries the whole wheel out along its rays; Smooth blends the colours of the edge as it
// spreads, so around a circle outside the disc they vary less, and less the farther out (with
// the defaults about 0.97, 0.87 and 0.64 of Stretch's at 4, 10 and 25 pixels out).
TEST(Smooth, VariesLessAroundAColourWheelThanStretch) {
  const Image stretch = render(wheel(), EffectSettings());
  const Image smoothed = render(wheel(), smooth());
  float previous = std::numeric_limits<float>::infinity();
  const struct {
    float out;
    float most;  // of Stretch's variation
  } circles[] = {{4.0f, 1.0f}, {10.0f, 0.95f}, {25.0f, 0.75f}};
  for (const auto& circle : circles) {
    const float radius = kRadius + circle.out;
    const float rays = variationAround(stretch, radius);
    const float spread = variationAround(smoothed, radius);
    std::printf("variation around radius %.0f: Stretch %.3f, Smooth %.3f\n", radius, rays, spread);
    EXPECT_LT(spread, circle.most * rays) << "at radius " << radius;
    EXPECT_LT(spread, previous) << "at radius " << radius;
    previous = spread;
  }
}

// A NaN Source colour at the edge does not spread: Stretch's filter leaves non-finite texels out
// of the seeds' colours, so every filled pixel is finite.
TEST(Smooth, ANonFiniteEdgeColourStaysOutOfTheFill) {
  Image source = wheel();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  source.at(static_cast<int>(kCentreX + kRadius) - 1, static_cast<int>(kCentreY)) = make_float4(nan, nan, nan, nan);
  source.at(static_cast<int>(kCentreX), static_cast<int>(kCentreY - kRadius)) = make_float4(inf, -inf, nan, 1.0f);
  const Image result = render(source, smooth());
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (distanceFromCentre(static_cast<float>(x), static_cast<float>(y)) < kRadius + 0.5f) continue;
      const float4 p = result.at(x, y);
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w))
          << "pixel (" << x << ", " << y << ")";
    }
  }
}

// The pyramid's passes: none outside Smooth's Result view, two per level less one in it, with
// levels down to 1 x 1 that fit beside each other in the frame; frames too small for a level
// run none (their fill is Stretch's).
TEST(Smooth, PassesFollowTheFrame) {
  const auto passes = [](int width, int height, const EffectSettings& settings) {
    return kernelExecutionsForFrame("smooth_fill.cu", 1, width, height, makeAnimatedParameters(settings));
  };
  EXPECT_EQ(0, passes(1920, 1080, EffectSettings()));
  EffectSettings mirror;
  mirror.mode = 1;
  EXPECT_EQ(0, passes(1920, 1080, mirror));
  EffectSettings edgeMask = smooth();
  edgeMask.outputMode = 3;
  EXPECT_EQ(0, passes(1920, 1080, edgeMask));
  EXPECT_EQ(19, passes(1920, 1080, smooth()));  // 960 x 540 down to 1 x 1: 10 levels
  EXPECT_EQ(21, passes(3840, 2160, smooth()));
  EXPECT_EQ(0, passes(1, 1, smooth()));
  EXPECT_EQ(0, passes(29, 1, smooth()));
  for (const auto& size : {std::pair<int, int>{1920, 1080}, {1, 23}, {4100, 3}, {17, 16384}, {3, 3}}) {
    const edge_bleed::SmoothAtlas atlas = edge_bleed::smoothAtlas(size.first, size.second);
    const edge_bleed::SmoothLevel last = edge_bleed::smoothLevel(size.first, size.second, atlas.levels);
    EXPECT_LE(last.x + last.width, size.first) << size.first << "x" << size.second;
    EXPECT_LE(2 * atlas.planeRows, size.second) << size.first << "x" << size.second;
    EXPECT_LE(last.height, atlas.planeRows) << size.first << "x" << size.second;
  }
}

}  // namespace
