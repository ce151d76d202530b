// What Edge Bleed declares and renders for hosts whose images have regions, through the host
// library the way a host calls: the region of definition chosen by Output Region and grown by
// Overscan (canonical coordinates, whatever the render scale and pixel aspect ratio), a proxy
// render against the full render scaled down, an anamorphic frame against the square-pixel
// frame squeezed, and the frames a host with bad bounds, scales or pixel aspect ratios gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/Regions.h"
#include "tests/render/support/RenderHarness.h"
#include "tests/render/support/TestPictures.h"
#include "tests/support/CaseNames.h"

namespace render_test {
namespace {

// ---- region of definition ------------------------------------------------------------

// Canonical rectangles of the scene: a Source with a tight box, a Matte reaching beyond it,
// the project 48 x 40 full-size pixels.
const OfxRectD kSourceRegion{8, 6, 40, 34};
const OfxRectD kMatteRegion{4, 20, 32, 44};

struct RegionCase {
  std::string name;
  int outputRegion;  // 0 Source, 1 Project, 2 Source and Matte
  int overscan;
  double aspect;
  double scale;
  OfxRectD expected;  // full-size pixels (canonical x divided by the aspect)
};

void PrintTo(const RegionCase& c, std::ostream* out) { *out << c.name; }

// Pixel bounds at the case's scale and aspect of a canonical rectangle with whole results.
OfxRectI pixelBounds(const OfxRectD& r, double scale, double aspect) {
  const OfxRectD p = ofxhost::canonicalToPixels(r, OfxPointD{scale, scale}, aspect);
  return OfxRectI{static_cast<int>(std::floor(p.x1)), static_cast<int>(std::floor(p.y1)),
                  static_cast<int>(std::ceil(p.x2)), static_cast<int>(std::ceil(p.y2))};
}

const RegionCase kRegionCases[] = {
    {"Source", 0, 0, 1.0, 1.0, {8, 6, 40, 34}},
    {"SourceOverscan10", 0, 10, 1.0, 1.0, {-2, -4, 50, 44}},
    {"SourceOverscan10HalfScale", 0, 10, 1.0, 0.5, {-2, -4, 50, 44}},
    {"Project", 1, 0, 1.0, 1.0, {0, 0, 48, 40}},
    {"ProjectOverscan16Anamorphic", 1, 16, 2.0, 0.5, {-16, -16, 64, 56}},
    {"SourceAndMatte", 2, 0, 1.0, 1.0, {4, 6, 40, 44}},
    {"SourceAndMatteOverscan4AnamorphicHalfScale", 2, 4, 2.0, 0.5, {0, 2, 44, 48}},
};

class OutputRegion : public ::testing::TestWithParam<RegionCase> {};

TEST_P(OutputRegion, IsTheChosenRegionGrownByOverscanInCanonicalCoordinates) {
  const RegionCase& c = GetParam();
  Session session("edge_bleed");
  ofxhost::EffectInstance& instance = session.instance();
  instance.setProject(OfxPointD{48.0 * c.aspect, 40.0});
  instance.setPixelAspectRatio(c.aspect);
  instance.setRenderScale(OfxPointD{c.scale, c.scale});
  // The scene's rectangles are canonical with x in full-size pixels times the aspect.
  const OfxRectD source{kSourceRegion.x1 * c.aspect, kSourceRegion.y1, kSourceRegion.x2 * c.aspect, kSourceRegion.y2};
  const OfxRectD matte{kMatteRegion.x1 * c.aspect, kMatteRegion.y1, kMatteRegion.x2 * c.aspect, kMatteRegion.y2};
  session.setInput("Source", rampPicture(pixelBounds(source, c.scale, c.aspect)));
  session.setInput("Matte", discMatte(pixelBounds(matte, c.scale, c.aspect), 6.0, 6.0, 4.0));
  ASSERT_EQ(instance.setInt("output_region", c.outputRegion), kOfxStatOK);
  ASSERT_EQ(instance.setInt("overscan", c.overscan), kOfxStatOK);

  OfxRectD rod{};
  ASSERT_EQ(instance.getRegionOfDefinition(1.0, &rod), kOfxStatOK);
  const OfxRectD expected{c.expected.x1 * c.aspect, c.expected.y1, c.expected.x2 * c.aspect, c.expected.y2};
  EXPECT_DOUBLE_EQ(rod.x1, expected.x1);
  EXPECT_DOUBLE_EQ(rod.y1, expected.y1);
  EXPECT_DOUBLE_EQ(rod.x2, expected.x2);
  EXPECT_DOUBLE_EQ(rod.y2, expected.y2);

  // The frame renders at that region, in pixels at the render scale.
  const OfxRectI bounds = ofxhost::outputRegion(instance, 1.0);
  const OfxRectI wanted = pixelBounds(expected, c.scale, c.aspect);
  EXPECT_EQ(bounds.x1, wanted.x1);
  EXPECT_EQ(bounds.y1, wanted.y1);
  EXPECT_EQ(bounds.x2, wanted.x2);
  EXPECT_EQ(bounds.y2, wanted.y2);
  session.setRenderScale(c.scale);
  EXPECT_EQ(session.render(bounds), kOfxStatOK);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputRegion, ::testing::ValuesIn(kRegionCases), testsupport::NameField());

// It asks for each connected input's whole region, whatever the window it renders.
TEST(OutputRegionInterest, EveryInputIsAskedForWhole) {
  Session session("edge_bleed");
  ofxhost::EffectInstance& instance = session.instance();
  session.setInput("Source", rampPicture(OfxRectI{8, 6, 40, 34}));
  session.setInput("Matte", discMatte(OfxRectI{-20, 20, 30, 90}, 6.0, 6.0, 4.0));
  OfxStatus status = kOfxStatFailed;
  const auto regions = ofxhost::regionsOfInterest(instance, 1.0, OfxRectD{10, 10, 12, 12}, &status);
  EXPECT_EQ(status, kOfxStatOK);
  EXPECT_EQ(regions.at("Source").x1, 8.0);
  EXPECT_EQ(regions.at("Source").y2, 34.0);
  EXPECT_EQ(regions.at("Matte").x1, -20.0);
  EXPECT_EQ(regions.at("Matte").y2, 90.0);
}

// Output Region "Project" fills an element's tight box out to the format, and the blend reads
// the Source as transparent black outside its box: Blend 0 gives transparent black there.
TEST(OutputRegionProject, FillsATightBoxOutAndBlendsWithTransparentBlackOutsideIt) {
  const OfxRectI project{0, 0, 48, 40};
  for (const double blend : {1.0, 0.0}) {
    Session session("edge_bleed");
    ofxhost::EffectInstance& instance = session.instance();
    instance.setProject(OfxPointD{48.0, 40.0});
    session.setInput("Source", rampPicture(OfxRectI{14, 10, 34, 30}));
    session.setInput("Matte", discMatte(OfxRectI{14, 10, 34, 30}, 10.0, 10.0, 7.0));
    ASSERT_EQ(instance.setInt("output_region", 1), kOfxStatOK);
    ASSERT_EQ(instance.setDouble("Blend", blend), kOfxStatOK);
    const OfxRectI bounds = ofxhost::outputRegion(instance, 1.0);
    EXPECT_EQ(bounds.x2 - bounds.x1, 48);
    EXPECT_EQ(bounds.y2 - bounds.y1, 40);
    ASSERT_EQ(session.render(project), kOfxStatOK);
    const float* corner = session.output()->pixel(1, 1);
    if (blend == 1.0) {
      EXPECT_GT(corner[3], 0.2f) << "the corner is filled from the element's edge";
      EXPECT_GT(corner[0] + corner[1] + corner[2], 0.1f);
    } else {
      // Colour from the Source, which is transparent black outside its box; the alpha stays the result's.
      EXPECT_EQ(corner[0], 0.0f);
      EXPECT_EQ(corner[1], 0.0f);
      EXPECT_EQ(corner[2], 0.0f);
    }
  }
}

// ---- proxies and anamorphic plates -------------------------------------------------------

// A scene in full-size square units: a colour field, and a soft-edged lumpy shape as the matte.
void scenePixel(double x, double y, float* p) {
  p[0] = static_cast<float>(0.5 + 0.5 * std::sin(x * 0.11));
  p[1] = static_cast<float>(0.5 + 0.5 * std::cos(y * 0.13));
  p[2] = static_cast<float>(0.5 + 0.5 * std::sin((x + y) * 0.07));
  const double dx = x - 52.0, dy = y - 38.0;
  const double edge = 22.0 + 5.0 * std::sin(3.0 * std::atan2(dy, dx));
  p[3] = static_cast<float>(std::min(1.0, std::max(0.0, (edge - std::hypot(dx, dy)) / 2.0 + 0.5)));
}

// The scene sampled by pixels of `width` x `height` that each cover `sx` x `sy` full-size square
// units (a box filter of 4 x 4 samples), as the pictures a host hands over.
ofxhost::Image scenePicture(int width, int height, double sx, double sy) {
  ofxhost::Image image(OfxRectI{0, 0, width, height});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          float p[4];
          scenePixel((x + (i + 0.5) / 4.0) * sx, (y + (j + 0.5) / 4.0) * sy, p);
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      for (int c = 0; c < 4; ++c) image.pixel(x, y)[c] = sum[c] / 16.0f;
    }
  }
  return image;
}

// The average of each fx x fy block of pixels: a picture scaled down as a box filter does.
ofxhost::Image boxDown(const ofxhost::Image& picture, int fx, int fy) {
  ofxhost::Image image(OfxRectI{0, 0, picture.width() / fx, picture.height() / fy});
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      for (int c = 0; c < 4; ++c) {
        float sum = 0.0f;
        for (int j = 0; j < fy; ++j)
          for (int i = 0; i < fx; ++i) sum += picture.pixel(x * fx + i, y * fy + j)[c];
        image.pixel(x, y)[c] = sum / static_cast<float>(fx * fy);
      }
    }
  }
  return image;
}

struct Agreement {
  double mean = 0.0;  // mean absolute difference over every channel of every pixel
  double p99 = 0.0;   // its 99th percentile
};

Agreement agreement(const ofxhost::Image& a, const ofxhost::Image& b) {
  std::vector<double> d;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      for (int c = 0; c < 4; ++c) d.push_back(std::fabs(double(a.pixel(x, y)[c]) - b.pixel(x, y)[c]));
  Agreement r;
  for (double v : d) r.mean += v;
  r.mean /= static_cast<double>(d.size());
  std::sort(d.begin(), d.end());
  r.p99 = d[static_cast<size_t>(0.99 * static_cast<double>(d.size() - 1))];
  return r;
}

// Prints both figures and holds `got` within the bounds and under half of `wrong` (the same
// pictures rendered as if the host had not said how they were made).
void expectAgreement(const char* what, const Agreement& got, const char* wrongWhat, const Agreement& wrong,
                     double meanBound, double p99Bound) {
  std::printf("%s: mean %.5f, 99th percentile %.5f (%s: mean %.5f, 99th percentile %.5f)\n", what, got.mean, got.p99,
              wrongWhat, wrong.mean, wrong.p99);
  EXPECT_LT(got.mean, meanBound) << what;
  EXPECT_LT(got.p99, p99Bound) << what;
  EXPECT_LT(got.mean, wrong.mean / 2.0) << what;
}

// Edge Blur, Erode and Max Distance are all measured in pixels or by the diagonal.
void proxySettings(ofxhost::EffectInstance& instance) {
  ASSERT_EQ(instance.setDouble("blur_radius", 3.0), kOfxStatOK);
  ASSERT_EQ(instance.setDouble("erode", 3.0), kOfxStatOK);
  ASSERT_EQ(instance.setDouble("max_distance", 0.2), kOfxStatOK);
}

// Renders Source and Matte (both `picture`) at `scale` with pixels of `aspect`.
ofxhost::Image renderScene(const ofxhost::Image& picture, double scale, double aspect, double projectWidth,
                           double projectHeight) {
  Session session("edge_bleed");
  session.instance().setProject(OfxPointD{projectWidth, projectHeight});
  session.instance().setPixelAspectRatio(aspect);
  session.setInput("Source", picture);
  session.setInput("Matte", picture);
  proxySettings(session.instance());
  session.setRenderScale(scale);
  EXPECT_EQ(session.render(picture.bounds()), kOfxStatOK);
  return *session.output();
}

// A half-resolution proxy looks like the full render scaled down. It cannot match it pixel for
// pixel: the proxy's matte is the full matte box-filtered, so its threshold crossing moves by
// a fraction of a proxy pixel, and where the nearest edge point jumps (the seams between edge
// regions) or the reach ends, whole pixels change sides. Measured on this scene: mean 0.020,
// 99th percentile 0.22 (a fraction of the pixels at seams and the reach's end take the other
// side's colour); the bounds leave half as much again for other machines' instruction sets,
// and the proxy must be well under half the difference the same pictures give when the
// plug-in is not told the scale (its blur, erosion and reach then twice as large in the
// picture: mean 0.064, 99th percentile 1.0).
TEST(ProxyRender, HalfScaleLooksLikeTheFullRenderScaledDown) {
  const ofxhost::Image full = renderScene(scenePicture(128, 96, 1.0, 1.0), 1.0, 1.0, 128, 96);
  const ofxhost::Image half = scenePicture(64, 48, 2.0, 2.0);
  const ofxhost::Image expected = boxDown(full, 2, 2);
  const Agreement proxy = agreement(renderScene(half, 0.5, 1.0, 128, 96), expected);
  const Agreement unscaled = agreement(renderScene(half, 1.0, 1.0, 64, 48), expected);
  expectAgreement("proxy 0.5 against the full render scaled down", proxy, "not told the scale", unscaled, 0.03, 0.33);
}

// An anamorphic frame (pixels twice as wide as tall) renders as the square-pixel frame of the
// same scene squeezed by 2: distances, the blur and the reach are measured in square units.
// Like a proxy it differs where the squeezed matte's crossing moves and at seams (measured:
// mean 0.011, 99th percentile 0.094); read as square pixels the extension runs at the wrong
// angles and reaches half as far across (mean 0.116, 99th percentile 1.0).
TEST(AnamorphicRender, PixelAspectTwoIsTheSquareFrameSqueezed) {
  const ofxhost::Image square = renderScene(scenePicture(128, 96, 1.0, 1.0), 1.0, 1.0, 128, 96);
  const ofxhost::Image anamorphicPicture = scenePicture(64, 96, 2.0, 1.0);
  const ofxhost::Image expected = boxDown(square, 2, 1);
  const Agreement anamorphic = agreement(renderScene(anamorphicPicture, 1.0, 2.0, 128, 96), expected);
  const Agreement asSquare = agreement(renderScene(anamorphicPicture, 1.0, 1.0, 64, 96), expected);
  expectAgreement("pixel aspect 2 against the square frame squeezed", anamorphic, "read as square pixels", asSquare,
                  0.016, 0.15);
}

// ---- bad input ---------------------------------------------------------------------------

struct BadCase {
  std::string name;
  std::function<void(Session&)> arrange;
  OfxPointD scale;
  std::string logLine;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

const OfxRectI kFrame{0, 0, 32, 24};
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::function<void(Session&)> matteBounds(OfxRectI bounds) {
  return [bounds](Session& s) { s.instance().setDeliveredBounds("Matte", bounds); };
}

std::function<void(Session&)> aspect(double ratio) {
  return [ratio](Session& s) { s.instance().setPixelAspectRatio(ratio); };
}

const BadCase kBadCases[] = {
    {"MatteInvertedX",
     matteBounds(OfxRectI{20, 0, 4, 24}),
     {1, 1},
     "Input Matte has bounds (20, 0)-(4, 24) that are inverted"},
    {"MatteInvertedY",
     matteBounds(OfxRectI{0, 30, 32, 2}),
     {1, 1},
     "Input Matte has bounds (0, 30)-(32, 2) that are inverted"},
    {"MatteBeyondLimits",
     matteBounds(OfxRectI{-2000000000, 0, 32, 24}),
     {1, 1},
     "Input Matte has bounds (-2000000000, 0)-(32, 24) that are beyond the plug-in's limits of +-2^30"},
    {"OutputInverted",
     [](Session& s) {
       s.instance().setDeliveredBounds("Output", OfxRectI{32, 0, 0, 24});
     },
     {1, 1},
     "Output image has bounds (32, 0)-(0, 24) that are inverted"},
    {"OutputEmpty",
     [](Session& s) {
       s.instance().setDeliveredBounds("Output", OfxRectI{5, 5, 5, 24});
     },
     {1, 1},
     "Output image has no pixels"},
    {"RenderScaleZero", nullptr, {0, 0}, "Render scale 0 x 0 is not a positive number"},
    {"RenderScaleNegative", nullptr, {-0.5, 0.5}, "Render scale -0.5 x 0.5 is not a positive number"},
    {"RenderScaleNaN", nullptr, {kNaN, 1}, "Render scale nan x 1 is not a positive number"},
    {"PixelAspectZero", aspect(0.0), {1, 1}, "Pixel aspect ratio 0 of the output image is not a positive number"},
    {"PixelAspectNegative", aspect(-2.0), {1, 1}, "Pixel aspect ratio -2 of the output image is not a positive number"},
    {"PixelAspectNaN", aspect(kNaN), {1, 1}, "Pixel aspect ratio nan of the output image is not a positive number"},
};

class BadRegionInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadRegionInput, FailsTheFrameWithALogLine) {
  const BadCase& c = GetParam();
  Session session("edge_bleed");
  session.setInput("Source", rampPicture(kFrame));
  session.setInput("Matte", discMatte(kFrame, 16.0, 12.0, 6.0));
  if (c.arrange) c.arrange(session);
  session.instance().setClipImage("Output", std::make_shared<ofxhost::Image>(kFrame));
  ofxhost::RenderOptions options;
  options.time = 1.0;
  options.renderScale = c.scale;
  const OfxStatus status = session.instance().render(options);
  EXPECT_EQ(status, kOfxStatFailed);
  const std::string log = readFile(logPathForEffect("Edge Bleed"));
  EXPECT_NE(log.find("[ERROR] ERROR in setupAndProcess: " + c.logLine + "\n"), std::string::npos) << c.logLine;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadRegionInput, ::testing::ValuesIn(kBadCases), testsupport::NameField());

}  // namespace
}  // namespace render_test
