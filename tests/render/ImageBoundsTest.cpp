// Images with bounds of their own, delivered the way node-graph hosts deliver them: a matte
// whose box holds its shape, a Source with a tight box or with overscan, bounds with a
// negative origin. Two equivalences carry the checks, bit for bit: a bounded input renders as
// the same input padded to the output with transparent black, and moving every bound by
// (dx, dy) moves the output by (dx, dy) with the same pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "gpu/runtime/CpuInstructionSets.h"
#include "tests/render/support/RenderHarness.h"
#include "tests/render/support/TestPictures.h"
#include "tests/support/CaseNames.h"

namespace render_test {
namespace {

using Settings = std::function<void(ofxhost::EffectInstance&)>;

OfxRectI shifted(const OfxRectI& r, int dx, int dy) { return OfxRectI{r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy}; }

// `picture` on a transparent black picture of `frame`'s bounds (cut to them).
ofxhost::Image padded(const ofxhost::Image& picture, const OfxRectI& frame) {
  ofxhost::Image out(frame);
  for (int y = frame.y1; y < frame.y2; ++y) {
    for (int x = frame.x1; x < frame.x2; ++x) {
      if (const float* p = picture.pixel(x, y)) std::memcpy(out.pixel(x, y), p, 16);
    }
  }
  return out;
}

// The same pixels at bounds moved by (dx, dy).
ofxhost::Image moved(const ofxhost::Image& picture, int dx, int dy) {
  ofxhost::Image out(shifted(picture.bounds(), dx, dy));
  for (int y = picture.bounds().y1; y < picture.bounds().y2; ++y) {
    for (int x = picture.bounds().x1; x < picture.bounds().x2; ++x) {
      std::memcpy(out.pixel(x + dx, y + dy), picture.pixel(x, y), 16);
    }
  }
  return out;
}

// A disc matte centred in its bounds, with a soft edge, and a ramp whose alpha is 1 inside the
// disc drawn at `disc`'s place and 0.25 to 1 elsewhere.
ofxhost::Image centredDisc(const OfxRectI& bounds) {
  const double w = bounds.x2 - bounds.x1, h = bounds.y2 - bounds.y1;
  return discMatte(bounds, 0.5 * w, 0.5 * h, 0.35 * std::min(w, h));
}

struct Frame {
  ofxhost::Image output;
  unsigned long long fastLaunches = 0;
};

// Renders into a fresh output picture of `bounds`; the Matte is not connected when null.
Frame render(const ofxhost::Image& source, const ofxhost::Image* matte, const OfxRectI& bounds,
             const Settings& settings) {
  Session session("edge_bleed");
  session.setInput("Source", source);
  if (matte != nullptr) session.setInput("Matte", *matte);
  if (settings) settings(session.instance());
  const unsigned long long before = session.hooks().cpuFastLaunches();
  EXPECT_EQ(session.render(bounds), kOfxStatOK);
  return Frame{*session.output(), session.hooks().cpuFastLaunches() - before};
}

// Every float of two pictures of the same size, bit for bit (positions relative to their
// bounds); the first difference is reported.
void expectSamePixels(const ofxhost::Image& a, const ofxhost::Image& b, const std::string& label) {
  ASSERT_EQ(a.width(), b.width()) << label;
  ASSERT_EQ(a.height(), b.height()) << label;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const float* pa = a.pixel(a.bounds().x1 + x, a.bounds().y1 + y);
      const float* pb = b.pixel(b.bounds().x1 + x, b.bounds().y1 + y);
      ASSERT_EQ(std::memcmp(pa, pb, 16), 0)
          << label << ": pixel (" << x << ", " << y << ") is " << pa[0] << ", " << pa[1] << ", " << pa[2] << ", "
          << pa[3] << " against " << pb[0] << ", " << pb[1] << ", " << pb[2] << ", " << pb[3];
    }
  }
}

const OfxRectI kFrame{0, 0, 48, 40};

struct BoundsCase {
  std::string name;
  OfxRectI output;
  OfxRectI source;
  std::optional<OfxRectI> matte;  // none: the Matte is not connected (Auto reads the Source's alpha)
  Settings settings;
};

// Failure messages name the case.
void PrintTo(const BoundsCase& c, std::ostream* out) { *out << c.name; }

void mirrorHalfBlend(ofxhost::EffectInstance& instance) {
  ASSERT_EQ(instance.setInt("mode", 1), kOfxStatOK);
  ASSERT_EQ(instance.setDouble("Blend", 0.5), kOfxStatOK);
}

void edgeMaskWithReach(ofxhost::EffectInstance& instance) {
  ASSERT_EQ(instance.setInt("output_mode", 3), kOfxStatOK);
  ASSERT_EQ(instance.setDouble("max_distance", 0.2), kOfxStatOK);
  ASSERT_EQ(instance.setDouble("erode", 2.0), kOfxStatOK);
}

const BoundsCase kCases[] = {
    {"MatteInside", kFrame, kFrame, OfxRectI{10, 8, 38, 32}, nullptr},
    // A 128 x 96 frame whose Matte comes in the box (30, 14)-(100, 84) around its shape.
    {"MatteBoxIn128x96", OfxRectI{0, 0, 128, 96}, OfxRectI{0, 0, 128, 96}, OfxRectI{30, 14, 100, 84}, nullptr},
    {"MatteInsideMirrorHalfBlend", kFrame, kFrame, OfxRectI{10, 8, 38, 32}, mirrorHalfBlend},
    {"MatteOverlapping", kFrame, kFrame, OfxRectI{-6, 20, 30, 52}, nullptr},
    {"MatteOverlappingEdgeMask", kFrame, kFrame, OfxRectI{30, -10, 70, 26}, edgeMaskWithReach},
    {"MatteOutside", kFrame, kFrame, OfxRectI{60, 0, 90, 30}, nullptr},
    {"MatteEmpty", kFrame, kFrame, OfxRectI{20, 20, 20, 20}, nullptr},
    {"NegativeOrigin", OfxRectI{-30, -20, 18, 20}, OfxRectI{-30, -20, 18, 20}, OfxRectI{-20, -12, 4, 8}, nullptr},
    {"SourceTightBox", kFrame, OfxRectI{8, 6, 40, 34}, kFrame, nullptr},
    {"SourceTightBoxHalfBlend", kFrame, OfxRectI{8, 6, 40, 34}, OfxRectI{4, 4, 30, 30}, mirrorHalfBlend},
    {"SourceTightBoxOwnAlpha", kFrame, OfxRectI{8, 6, 40, 34}, std::nullopt, nullptr},
    {"SourceOverscan", kFrame, OfxRectI{-8, -6, 56, 46}, OfxRectI{10, 8, 38, 32}, mirrorHalfBlend},
    {"SourceOverscanOneSide", kFrame, OfxRectI{-8, 0, 48, 40}, OfxRectI{10, 8, 38, 32}, nullptr},
};

class ImageBounds : public ::testing::TestWithParam<BoundsCase> {};

using Change = std::function<ofxhost::Image(const ofxhost::Image&)>;

// Renders the case's Source and Matte, each passed through `change` first, into an output
// picture of `output`'s bounds.
Frame renderCase(const BoundsCase& c, const Change& change, const OfxRectI& output) {
  const ofxhost::Image source = change(rampPicture(c.source));
  std::optional<ofxhost::Image> matte;
  if (c.matte) matte = change(centredDisc(*c.matte));
  return render(source, matte ? &*matte : nullptr, output, c.settings);
}

const Change kAsTheyAre = [](const ofxhost::Image& picture) { return picture; };

TEST_P(ImageBounds, BoundedInputsRenderAsPaddedFullFrameInputs) {
  const BoundsCase& c = GetParam();
  const Frame bounded = renderCase(c, kAsTheyAre, c.output);
  const Frame full = renderCase(
      c, [&c](const ofxhost::Image& picture) { return padded(picture, c.output); }, c.output);
  expectSamePixels(bounded.output, full.output, c.name);
  // The fast CPU paths take the bounded frame as they take the full-frame one.
  EXPECT_EQ(bounded.fastLaunches, full.fastLaunches);
  if (gpu::cpu::runsAvx2Target()) {
    EXPECT_GT(bounded.fastLaunches, 0u);
  }
}

TEST_P(ImageBounds, MovingEveryBoundMovesTheOutput) {
  const BoundsCase& c = GetParam();
  const int dx = 37, dy = -23;
  const Frame here = renderCase(c, kAsTheyAre, c.output);
  const Frame there = renderCase(
      c, [](const ofxhost::Image& picture) { return moved(picture, dx, dy); }, shifted(c.output, dx, dy));
  EXPECT_EQ(there.output.bounds().x1, c.output.x1 + dx);
  EXPECT_EQ(there.output.bounds().y1, c.output.y1 + dy);
  expectSamePixels(here.output, there.output, c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageBounds, ::testing::ValuesIn(kCases), testsupport::NameField());

}  // namespace
}  // namespace render_test
