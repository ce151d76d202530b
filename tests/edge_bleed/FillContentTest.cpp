// What the fill of outside pixels shows, over whole frames on the CPU backend:
//  - only colour from inside the matte: a Source whose inside colour runs 3 pixels past the
//    matte's edge and is pure blue beyond, and no outside pixel of the result with any blue,
//    for the shapes whose fill goes wrong most easily (disc, thin bar, notch, island), both
//    modes, Edge Blur 0 to 20, Erode both ways and Max Distance;
//  - where the sample points lie inside or on the edge (Stretch at Edge Blur 0 and 1, Mirror
//    within the element's thickness) exactly the filter of the source around them, as before;
//  - a continuous fill around a disc, near it, within its thickness and beyond it;
//  - a NaN or infinite Source texel only in its own pixel, whichever mode and view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effects/edge_bleed/edge_bleed_body.h"
#include "tests/edge_bleed/support/KernelRig.h"
#include "tests/edge_bleed/support/Shapes.h"
#include "tests/support/CaseNames.h"

namespace {

using namespace kernel_rig;

constexpr int W = 320;
constexpr int H = 180;
constexpr float kBand = 3.0f;  // how far the inside colour runs past the matte's edge

// A textured inside colour with no blue in it.
float4 insideColour(int x, int y) {
  return make_float4(0.5f + 0.4f * std::sin(0.31f * x + 0.07f * y), 0.5f + 0.4f * std::cos(0.23f * y - 0.11f * x), 0.0f,
                     1.0f);
}

// The inside colour up to `band` pixels past the shapes' edge, pure blue beyond.
Image bandedSource(float band) {
  Image image(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      image.at(x, y) =
          shapesDistanceAtPixel(x, y, W, H) <= band ? insideColour(x, y) : make_float4(0.0f, 0.0f, 1.0f, 1.0f);
    }
  }
  return image;
}

struct ContentCase {
  std::string name;
  EffectSettings settings;
};
void PrintTo(const ContentCase& c, std::ostream* out) { *out << c.name; }

EffectSettings look(int mode, float blur, float erode = 0.0f, float maxDistance = 0.0f) {
  EffectSettings s;
  s.mode = mode;
  s.blurRadius = blur;
  s.erode = erode;
  s.maxDistance = maxDistance;
  return s;
}

std::vector<ContentCase> contentCases() {
  std::vector<ContentCase> cases;
  for (int mode = 0; mode <= 1; ++mode) {
    const std::string m = mode == 0 ? "Stretch" : "Mirror";
    for (const float blur : {0.0f, 1.0f, 4.0f, 20.0f}) {
      cases.push_back({m + "Blur" + testsupport::numberName(blur), look(mode, blur)});
    }
    cases.push_back({m + "Blur4Erode8", look(mode, 4.0f, 8.0f)});
    cases.push_back({m + "Blur4ErodeMinus8", look(mode, 4.0f, -8.0f)});
    cases.push_back({m + "Blur20ErodeMinus8", look(mode, 20.0f, -8.0f)});
    cases.push_back({m + "Blur4MaxDistance", look(mode, 4.0f, 0.0f, 0.05f)});
  }
  return cases;
}

class FillContent : public ::testing::TestWithParam<ContentCase> {};

// No outside pixel within the colours' reach takes any of the outside content. Erode -8 moves
// the edge 8 pixels out (to within half a pixel: the flood measures it from its own seed
// points), so there the inside colour runs 3 pixels past the moved edge. Beyond Max Distance
// the source is kept, as that control promises: beyond its reach, and where the flood, which
// takes no seed point farther than the reach, found none.
TEST_P(FillContent, OutsidePixelsShowNoOutsideContent) {
  const EffectSettings& settings = GetParam().settings;
  const float band = settings.erode < 0.0f ? kBand - settings.erode + 0.5f : kBand;
  const float reach = settings.maxDistance > 0.0f ? settings.maxDistance * std::hypot(float(W), float(H)) - 1.0f
                                                  : std::numeric_limits<float>::infinity();
  KernelRig rig(gpu::Backend::Cpu, W, H);
  const KernelRig::Frame frame = rig.runFrame(bandedSource(band), shapesMatte(W, H), settings);
  const Image& output = frame.output;
  int outside = 0;
  int showing = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const float distance = shapesDistanceAtPixel(x, y, W, H);
      if (distance <= 0.0f || distance > reach) continue;
      if (settings.maxDistance > 0.0f && !(frame.blurred.at(x, y).x >= 0.0f)) continue;
      ++outside;
      if (output.at(x, y).z > 0.0f) {
        if (showing++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    }
  }
  EXPECT_EQ(showing, 0) << showing << " of " << outside << " outside pixels (" << 100.0 * showing / std::max(outside, 1)
                        << " %) show outside content, the first at (" << firstX << ", " << firstY << ")";
}

INSTANTIATE_TEST_SUITE_P(Shapes, FillContent, ::testing::ValuesIn(contentCases()), testsupport::NameField());

// The source filtered around (cu, cv) as the extend pass filters it (its 3 x 3 binomial filter
// of bilinear reads), on the rig's source texture.
float4 filteredSource(KernelRig& rig, float cu, float cv) {
  return edge_bleed::sampleBlurred(gpu::frameTexture(rig.sourceTexture(), W, H), cu, cv, 1.0f / W, 1.0f / H);
}

bool sameBits(const float4& a, const float4& b) { return std::memcmp(&a, &b, sizeof(float4)) == 0; }

// Where every sample point lies inside the matte or on its edge, the fill is the source
// filtered around the blurred field's point, as it always was: Stretch at Edge Blur 0 and 1
// (whose points are the edge's own seed points, also with Erode and Max Distance), Mirror
// wherever the blurred point and the reflection through it lie inside the element (by half a
// pixel: the matte is the anti-aliased picture of the shapes, not the shapes themselves).
struct UnchangedCase {
  std::string name;
  EffectSettings settings;
};
void PrintTo(const UnchangedCase& c, std::ostream* out) { *out << c.name; }

class FillUnchanged : public ::testing::TestWithParam<UnchangedCase> {};

TEST_P(FillUnchanged, SamplePointsInsideKeepTheirPixels) {
  const EffectSettings& settings = GetParam().settings;
  KernelRig rig(gpu::Backend::Cpu, W, H);
  const KernelRig::Frame frame = rig.runFrame(bandedSource(kBand), shapesMatte(W, H), settings);
  int compared = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const float4 f = frame.blurred.at(x, y);
      if (!(f.z > 0.0f) || !(f.x >= 0.0f)) continue;  // the fill of outside pixels with a seed
      float cu = f.x, cv = f.y;
      if (settings.mode != 0) {
        // A blurred point off the edge (the matte's anti-aliased edge lies within half a pixel
        // of its exact one).
        if (settings.blurRadius > 1.0f && shapesDistance(cu * W, cv * H, W, H) > -0.5f) continue;
        cu = std::min(std::max(2.0f * f.x - (x + 0.5f) / W, 0.0f), 1.0f);
        cv = std::min(std::max(2.0f * f.y - (y + 0.5f) / H, 0.0f), 1.0f);
        if (shapesDistance(cu * W, cv * H, W, H) > -0.5f) continue;  // beyond the element
      }
      ++compared;
      const float4 expected = filteredSource(rig, cu, cv);
      const float4 actual = frame.output.at(x, y);
      ASSERT_TRUE(sameBits(expected, actual))
          << "pixel (" << x << ", " << y << "): " << actual.x << ", " << actual.y << ", " << actual.z << " instead of "
          << expected.x << ", " << expected.y << ", " << expected.z;
    }
  }
  EXPECT_GT(compared, W * H / 10);
}

const UnchangedCase kUnchanged[] = {
    {"StretchBlur0", look(0, 0.0f)},
    {"StretchBlur1", look(0, 1.0f)},
    {"StretchBlur1Erode8", look(0, 1.0f, 8.0f)},
    {"StretchBlur0ErodeMinus8", look(0, 0.0f, -8.0f)},
    {"StretchBlur1MaxDistance", look(0, 1.0f, 0.0f, 0.05f)},
    {"MirrorBlur0", look(1, 0.0f)},
    {"MirrorBlur1", look(1, 1.0f)},
    {"MirrorBlur1MaxDistance", look(1, 1.0f, 0.0f, 0.05f)},
};

INSTANTIATE_TEST_SUITE_P(Shapes, FillUnchanged, ::testing::ValuesIn(kUnchanged), testsupport::NameField());

// Around a disc alone, along circles near it, within its thickness (Mirror reflects into it)
// and beyond it (Mirror folds back), neighbouring pixels of the fill differ by no more than the
// disc's smooth texture does between points 8 pixels apart. The fill of neighbouring pixels
// may come from points a few pixels apart (the flood's seed points lie on the pixel grid, and
// Mirror doubles their steps), but a seam or a fold that jumped across the disc would differ by
// up to the texture's whole range.
struct ContinuityCase {
  std::string name;
  EffectSettings settings;
};
void PrintTo(const ContinuityCase& c, std::ostream* out) { *out << c.name; }

class FillContinuity : public ::testing::TestWithParam<ContinuityCase> {};

constexpr float kDiscX = 0.5f * W, kDiscY = 0.5f * H, kDiscRadius = 20.0f;

float discDistance(int x, int y) { return std::hypot(x + 0.5f - kDiscX, y + 0.5f - kDiscY) - kDiscRadius; }

float largestStep(const float4& a, const float4& b) {
  return std::max(std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)), std::fabs(a.z - b.z));
}

TEST_P(FillContinuity, NoJumpAlongCirclesAroundADisc) {
  const auto smooth = [](int x, int y) {
    return make_float4(0.5f + 0.45f * std::sin(0.06f * x + 0.02f * y), 0.5f + 0.45f * std::cos(0.05f * y - 0.03f * x),
                       0.0f, 1.0f);
  };
  Image source(W, H), matte(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      source.at(x, y) = discDistance(x, y) <= kBand ? smooth(x, y) : make_float4(0.0f, 0.0f, 1.0f, 1.0f);
      matte.at(x, y) = make_float4(0, 0, 0, coverage(discDistance(x, y)));
    }
  }
  // The texture's largest step between pixels of the disc at most 8 pixels apart.
  float texture = 0.0f;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (discDistance(x, y) > 0.0f) continue;
      for (int j = 0; j <= 8; ++j) {
        for (int i = -8; i <= 8; ++i) {
          if (y + j < H && x + i >= 0 && x + i < W && discDistance(x + i, y + j) <= 0.0f) {
            texture = std::max(texture, largestStep(source.at(x, y), source.at(x + i, y + j)));
          }
        }
      }
    }
  }
  KernelRig rig(gpu::Backend::Cpu, W, H);
  const Image output = rig.runFrame(source, matte, GetParam().settings).output;
  // Near the edge, within the disc's thickness (40) and beyond it.
  for (const float distance : {4.0f, 25.0f, 55.0f}) {
    const float radius = kDiscRadius + distance;
    const int steps = static_cast<int>(2.0f * 3.14159265f * radius);
    float largest = 0.0f;
    float4 previous{};
    for (int k = 0; k <= steps; ++k) {
      const float angle = 2.0f * 3.14159265f * static_cast<float>(k) / static_cast<float>(steps);
      const int x = static_cast<int>(std::floor(kDiscX + radius * std::cos(angle)));
      const int y = static_cast<int>(std::floor(kDiscY + radius * std::sin(angle)));
      const float4 p = output.at(x, y);
      EXPECT_EQ(p.z, 0.0f) << "pixel (" << x << ", " << y << ") shows outside content";
      if (k > 0) largest = std::max(largest, largestStep(p, previous));
      previous = p;
    }
    EXPECT_LE(largest, texture) << "at " << distance << " pixels from the disc";
  }
}

const ContinuityCase kContinuity[] = {
    {"StretchBlur0", look(0, 0.0f)},  {"StretchBlur4", look(0, 4.0f)}, {"StretchBlur20", look(0, 20.0f)},
    {"MirrorBlur0", look(1, 0.0f)},   {"MirrorBlur1", look(1, 1.0f)},  {"MirrorBlur4", look(1, 4.0f)},
    {"MirrorBlur20", look(1, 20.0f)},
};

INSTANTIATE_TEST_SUITE_P(Disc, FillContinuity, ::testing::ValuesIn(kContinuity), testsupport::NameField());

// Non-finite Source texels at the disc's edge, inside the matte: the fill never carries them
// beyond their own pixels. (Outside the matte they would be filled over.)
struct NonFiniteCase {
  std::string name;
  int pixels;   // how many edge pixels are marked
  int channel;  // 0..3: the channel made non-finite
  float value;  // NaN or an infinity; 0 marks a premultiplied colour over a vanishing alpha
  EffectSettings settings;
};
void PrintTo(const NonFiniteCase& c, std::ostream* out) { *out << c.name; }

class NonFiniteSource : public ::testing::TestWithParam<NonFiniteCase> {};

TEST_P(NonFiniteSource, StaysInItsOwnPixel) {
  const NonFiniteCase& c = GetParam();
  Image source(W, H), matte(W, H);
  std::vector<bool> marked(static_cast<size_t>(W) * H, false);
  int count = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      source.at(x, y) = insideColour(x, y);
      matte.at(x, y) = make_float4(0, 0, 0, coverage(discDistance(x, y)));
      // The pixels of the disc's inner edge ring, from its right-hand side on.
      const bool ring = discDistance(x, y) <= 0.0f && discDistance(x, y) > -1.0f;
      if (ring && x >= kDiscX && count < c.pixels) {
        ++count;
        marked[static_cast<size_t>(y) * W + x] = true;
        float* channels = &source.at(x, y).x;
        if (c.value == 0.0f) {
          source.at(x, y) = make_float4(0.5f, 0.5f, 0.5f, 1.0e-40f);  // divided by its alpha: infinite
        } else {
          channels[c.channel] = c.value;
        }
      }
    }
  }
  ASSERT_EQ(count, c.pixels);
  KernelRig rig(gpu::Backend::Cpu, W, H);
  const Image output = rig.runFrame(source, matte, c.settings).output;
  int nonFinite = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const float4 p = output.at(x, y);
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w)) continue;
      ++nonFinite;
      EXPECT_TRUE(marked[static_cast<size_t>(y) * W + x]) << "pixel (" << x << ", " << y << ") is not finite";
    }
  }
  // The marked pixels keep their own colour where they stay inside; a wide Edge Blur moves the
  // smoothed edge, and may fill some of them over.
  if (c.settings.blurRadius <= 1.0f) {
    EXPECT_EQ(nonFinite, count);
  } else {
    EXPECT_LE(nonFinite, count);
  }
}

EffectSettings premultipliedSource() {
  EffectSettings s;
  s.sourcePremultiplied = true;
  return s;
}

EffectSettings view(int outputMode) {
  EffectSettings s;
  s.outputMode = outputMode;
  return s;
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

const NonFiniteCase kNonFinite[] = {
    {"InfinityStretch", 1, 0, kInf, look(0, 1.0f)},
    {"InfinityMirror", 1, 0, kInf, look(1, 1.0f)},
    {"MinusInfinityStretchBlur20", 1, 1, -kInf, look(0, 20.0f)},
    {"SixtyTwoNaNsStretch", 62, 2, kNaN, look(0, 1.0f)},
    {"SixtyTwoNaNsMirrorBlur4", 62, 0, kNaN, look(1, 4.0f)},
    {"NaNAlphaStretch", 1, 3, kNaN, look(0, 1.0f)},
    {"NaNAlphaMirror", 1, 3, kNaN, look(1, 1.0f)},
    {"NaNAlphaDistanceView", 1, 3, kNaN, view(1)},
    {"NaNAlphaSeedView", 1, 3, kNaN, view(2)},
    {"VanishingAlphaPremultiplied", 1, 0, 0.0f, premultipliedSource()},
};

INSTANTIATE_TEST_SUITE_P(DiscEdge, NonFiniteSource, ::testing::ValuesIn(kNonFinite), testsupport::NameField());

}  // namespace
