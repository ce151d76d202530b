// The Mask clip and Invert Mask, through the host: the output is the Source where the mask's
// alpha is 0 (outside the mask's bounds too), the effect where it is 1, a mix between, Blend
// on top; NaN and infinite mask values give a defined pixel. And Detail at 0, whatever its
// size, leaves the frame exactly as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "tests/render/support/RenderHarness.h"
#include "tests/render/support/TestPictures.h"
#include "tests/support/CaseNames.h"

namespace render_test {
namespace {

const OfxRectI kBounds{0, 0, 48, 40};

const ofxhost::Image& source() {
  static const ofxhost::Image picture = rampPicture(kBounds);
  return picture;
}
const ofxhost::Image& matte() {
  static const ofxhost::Image picture = discMatte(kBounds, 23.4, 19.7, 11.2);
  return picture;
}

// Renders the Source and Matte above with the given mask (null: not connected) and settings.
ofxhost::Image renderWith(const ofxhost::Image* mask, const std::function<void(ofxhost::EffectInstance&)>& settings) {
  Session session("edge_bleed");
  session.setInput("Source", source());
  session.setInput("Matte", matte());
  if (mask != nullptr) session.setInput("Mask", *mask);
  if (settings) settings(session.instance());
  EXPECT_EQ(session.render(kBounds), kOfxStatOK);
  return *session.output();
}

const ofxhost::Image& unmasked() {
  static const ofxhost::Image picture = renderWith(nullptr, {});
  return picture;
}

// What a pixel of the output must be, from the effect's and the Source's pixels.
using Expected = std::function<void(const float* effect, const float* source, float* out)>;

void theEffect(const float* effect, const float*, float* out) { std::memcpy(out, effect, 16); }
void theSource(const float*, const float* source, float* out) { std::memcpy(out, source, 16); }

struct MaskCase {
  const char* name;
  ofxhost::Image mask;
  bool invert;
  double blend;
  // For pixel (x, y) of the frame: what it must be, compared bit for bit.
  std::function<Expected(int x, int y)> expected;
};

ofxhost::Image flatMask(float alpha) { return flatPicture(kBounds, 0.3f, 0.6f, 0.9f, alpha); }

// Alpha 1 in a box within the frame (the picture's bounds), nothing outside it.
const OfxRectI kBox{12, 10, 36, 30};
bool inBox(int x, int y) { return x >= kBox.x1 && x < kBox.x2 && y >= kBox.y1 && y < kBox.y2; }

// Non-finite alphas in columns: NaN, +inf, -inf, then 2 and -1 (clamped).
float columnAlpha(int x) {
  switch (x % 5) {
    case 0:
      return std::numeric_limits<float>::quiet_NaN();
    case 1:
      return std::numeric_limits<float>::infinity();
    case 2:
      return -std::numeric_limits<float>::infinity();
    case 3:
      return 2.0f;
    default:
      return -1.0f;
  }
}
ofxhost::Image nonFiniteMask() {
  ofxhost::Image image = flatMask(0.0f);
  for (int y = kBounds.y1; y < kBounds.y2; ++y)
    for (int x = kBounds.x1; x < kBounds.x2; ++x) image.pixel(x, y)[3] = columnAlpha(x);
  return image;
}
bool columnKeepsEffect(int x) { return x % 5 == 1 || x % 5 == 3; }

// w * effect + (1 - w) * source on all four channels, one fused multiply-add each.
Expected mixed(float w) {
  return [w](const float* effect, const float* source, float* out) {
    for (int c = 0; c < 4; ++c) out[c] = std::fma(w, effect[c], (1.0f - w) * source[c]);
  };
}
// The mix, then Blend on the colour.
Expected mixedThenBlended(float w, float blend) {
  return [w, blend](const float* effect, const float* source, float* out) {
    mixed(w)(effect, source, out);
    for (int c = 0; c < 3; ++c) out[c] = std::fma(blend, out[c], (1.0f - blend) * source[c]);
  };
}

ofxhost::Image boxMask() {
  ofxhost::Image image(kBox);
  for (int y = kBox.y1; y < kBox.y2; ++y)
    for (int x = kBox.x1; x < kBox.x2; ++x) {
      float* p = image.pixel(x, y);
      p[0] = p[1] = p[2] = 0.5f;
      p[3] = 1.0f;
    }
  return image;
}

std::vector<MaskCase> maskCases() {
  const auto always = [](Expected e) { return [e](int, int) { return e; }; };
  return {
      {"AllWhiteIsTheEffect", flatMask(1.0f), false, 1.0, always(theEffect)},
      {"AllBlackIsTheSource", flatMask(0.0f), false, 1.0, always(theSource)},
      {"InvertedAllWhiteIsTheSource", flatMask(1.0f), true, 1.0, always(theSource)},
      {"InvertedAllBlackIsTheEffect", flatMask(0.0f), true, 1.0, always(theEffect)},
      {"AllBlackWithBlendIsTheSource", flatMask(0.0f), false, 0.3, always(theSource)},
      {"QuarterMixesEveryChannel", flatMask(0.25f), false, 1.0, always(mixed(0.25f))},
      {"InvertedQuarterMixesByThreeQuarters", flatMask(0.25f), true, 1.0, always(mixed(0.75f))},
      {"BlendOnTopOfTheMask", flatMask(0.5f), false, 0.5, always(mixedThenBlended(0.5f, 0.5f))},
      {"OutsideTheMasksBoundsIsTheSource", boxMask(), false, 1.0,
       [](int x, int y) { return inBox(x, y) ? Expected(theEffect) : Expected(theSource); }},
      {"InvertedOutsideTheMasksBoundsIsTheEffect", boxMask(), true, 1.0,
       [](int x, int y) { return inBox(x, y) ? Expected(theSource) : Expected(theEffect); }},
      // NaN: the Source, inverted or not; +inf and 2 count as 1, -inf and -1 as 0.
      {"NonFiniteAndOutOfRangeValues", nonFiniteMask(), false, 1.0,
       [](int x, int) { return columnKeepsEffect(x) ? Expected(theEffect) : Expected(theSource); }},
      {"NonFiniteAndOutOfRangeValuesInverted", nonFiniteMask(), true, 1.0,
       [](int x, int) { return x % 5 == 2 || x % 5 == 4 ? Expected(theEffect) : Expected(theSource); }},
  };
}

class MaskRender : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskRender, MixesTheEffectWithTheSource) {
  const MaskCase& c = GetParam();
  const ofxhost::Image out = renderWith(&c.mask, [&c](ofxhost::EffectInstance& i) {
    ASSERT_EQ(i.setBool("mask_invert", c.invert), kOfxStatOK);
    ASSERT_EQ(i.setDouble("Blend", c.blend), kOfxStatOK);
  });
  // The effect's own pixels: the render without a mask at Blend 1.
  const ofxhost::Image& effect = unmasked();
  int effectDiffers = 0;
  for (int y = kBounds.y1; y < kBounds.y2; ++y) {
    for (int x = kBounds.x1; x < kBounds.x2; ++x) {
      float want[4];
      c.expected(x, y)(effect.pixel(x, y), source().pixel(x, y), want);
      const float* got = out.pixel(x, y);
      ASSERT_EQ(std::memcmp(got, want, 16), 0)
          << "pixel (" << x << ", " << y << "): " << got[0] << " " << got[1] << " " << got[2] << " " << got[3]
          << " against " << want[0] << " " << want[1] << " " << want[2] << " " << want[3];
      if (std::memcmp(effect.pixel(x, y), source().pixel(x, y), 16) != 0) ++effectDiffers;
    }
  }
  // The frame tells the effect from the Source in most pixels, so the cases can tell them apart.
  EXPECT_GT(effectDiffers, 48 * 40 / 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskRender, ::testing::ValuesIn(maskCases()), testsupport::NameField());

// A mask that is not float RGBA is logged and left out: the effect applies everywhere.
TEST(MaskRender, AMaskOfAnotherDepthIsLeftOut) {
  ofxhost::Image bytes(kBounds, 4);
  const ofxhost::Image out = renderWith(&bytes, {});
  for (int y = kBounds.y1; y < kBounds.y2; ++y)
    for (int x = kBounds.x1; x < kBounds.x2; ++x)
      ASSERT_EQ(std::memcmp(out.pixel(x, y), unmasked().pixel(x, y), 16), 0) << "pixel (" << x << ", " << y << ")";
}

// Detail at 0 runs no pass of its own: Detail Size then changes nothing, and Detail above 0
// does change the frame.
TEST(DetailRender, AtZeroTheFrameIsUnchangedWhateverItsSize) {
  const ofxhost::Image sized =
      renderWith(nullptr, [](ofxhost::EffectInstance& i) { ASSERT_EQ(i.setDouble("detail_size", 37.0), kOfxStatOK); });
  const ofxhost::Image detailed =
      renderWith(nullptr, [](ofxhost::EffectInstance& i) { ASSERT_EQ(i.setDouble("detail", 1.0), kOfxStatOK); });
  int changed = 0;
  for (int y = kBounds.y1; y < kBounds.y2; ++y) {
    for (int x = kBounds.x1; x < kBounds.x2; ++x) {
      ASSERT_EQ(std::memcmp(sized.pixel(x, y), unmasked().pixel(x, y), 16), 0) << "pixel (" << x << ", " << y << ")";
      if (std::memcmp(detailed.pixel(x, y), unmasked().pixel(x, y), 16) != 0) ++changed;
    }
  }
  EXPECT_GT(changed, 0);
}

}  // namespace
}  // namespace render_test
