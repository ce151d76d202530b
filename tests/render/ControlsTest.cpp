// The compositor's controls of Edge Bleed (matte source, premultiplied source, erode, output
// alpha and premultiply) checked by what must hold between two renders through the host, and
// the frame failures and parameter fall-backs around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tests/render/support/RenderHarness.h"
#include "tests/render/support/TestPictures.h"
#include "tests/support/CaseNames.h"

namespace render_test {
namespace {

const OfxRectI kBounds{0, 0, 48, 40};

// A rectangle matte with linear edges three pixels wide, inset by `inset` pixels from
// (10, 8)-(38, 32): the threshold 0.5 crosses exactly on the rectangle's sides.
ofxhost::Image softRectangle(double inset) {
  ofxhost::Image image(kBounds);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      const double depth =
          std::min(std::min(cx - 10.0, 38.0 - cx), std::min(cy - 8.0, 32.0 - cy)) - inset;  // < 0 outside
      float* p = image.pixel(x, y);
      p[0] = p[1] = p[2] = 1.0f;
      p[3] = static_cast<float>(std::min(1.0, std::max(0.0, 0.5 + depth / 3.0)));
    }
  }
  return image;
}

ofxhost::Image invertedAlpha(const ofxhost::Image& picture) {
  ofxhost::Image out = picture;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.pixel(x, y)[3] = 1.0f - picture.pixel(x, y)[3];
  return out;
}

ofxhost::Image withAlpha(const ofxhost::Image& picture, const ofxhost::Image& alpha) {
  ofxhost::Image out = picture;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.pixel(x, y)[3] = alpha.pixel(x, y)[3];
  return out;
}

// One render of the Edge Bleed bundle: the pictures on its clips (null: not connected) and the
// parameters set before rendering.
struct Render {
  const ofxhost::Image* source;
  const ofxhost::Image* matte;
  std::function<void(ofxhost::EffectInstance&)> settings;
};

ofxhost::Image renderFrame(const Render& r) {
  Session session("edge_bleed");
  if (r.source != nullptr) session.setInput("Source", *r.source);
  if (r.matte != nullptr) session.setInput("Matte", *r.matte);
  if (r.settings) r.settings(session.instance());
  EXPECT_EQ(session.render(kBounds), kOfxStatOK);
  return *session.output();
}

// Pictures shared by the cases.
const ofxhost::Image& ramp() {
  static const ofxhost::Image picture = rampPicture(kBounds);
  return picture;
}
const ofxhost::Image& opaqueRamp() {
  static const ofxhost::Image picture = withAlpha(rampPicture(kBounds), flatPicture(kBounds, 1, 1, 1, 1));
  return picture;
}
const ofxhost::Image& disc() {
  static const ofxhost::Image picture = discMatte(kBounds, 23.4, 19.7, 11.2);
  return picture;
}
const ofxhost::Image& invertedDisc() {
  static const ofxhost::Image picture = invertedAlpha(disc());
  return picture;
}
const ofxhost::Image& rampWithDiscAlpha() {
  static const ofxhost::Image picture = withAlpha(rampPicture(kBounds), disc());
  return picture;
}
// Opaque grey ramps along one axis: where the flood may take either of two neighbouring seed
// points on a straight side (its approximation), a ramp across that side gives both the same
// colour.
ofxhost::Image axisRamp(bool vertical) {
  ofxhost::Image image(kBounds);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const float g = vertical ? (y + 0.5f) / image.height() : (x + 0.5f) / image.width();
      float* p = image.pixel(x, y);
      p[0] = g;
      p[1] = 0.5f * g;
      p[2] = 1.0f - g;
      p[3] = 1.0f;
    }
  }
  return image;
}
const ofxhost::Image& rampUp() {
  static const ofxhost::Image picture = axisRamp(true);
  return picture;
}
const ofxhost::Image& rampAcross() {
  static const ofxhost::Image picture = axisRamp(false);
  return picture;
}
const ofxhost::Image& rectangle() {
  static const ofxhost::Image picture = softRectangle(0.0);
  return picture;
}
const ofxhost::Image& rectangleInsetBy3() {
  static const ofxhost::Image picture = softRectangle(3.0);
  return picture;
}
const ofxhost::Image& rectangleInsetBy5() {
  static const ofxhost::Image picture = softRectangle(5.0);
  return picture;
}

// Pixels whose nearest point on the rectangle eroded by 3 (13, 11)-(35, 29) is on its top or bottom
// side, or on its left or right side, with room for the field blur and the 3x3 sampling: away
// from the corners.
bool besideTopAndBottom(int x, int) {
  const double cx = x + 0.5;
  return cx > 16.0 && cx < 32.0;
}
bool besideLeftAndRight(int, int y) {
  const double cy = y + 0.5;
  return cy > 14.0 && cy < 26.0;
}
// Rows where the rectangle eroded by 5, (15, 13)-(33, 27), is nearest on its left or right side
// also for the pixels inside it (which are replaced when Preserve Inside is off).
bool nearestOnLeftOrRightSide(int x, int y) {
  const double cx = x + 0.5, cy = y + 0.5;
  return cy > 17.0 && cy < 23.0 && (cx < 18.5 || cx > 29.5);
}
bool everywhere(int, int) { return true; }

struct PropertyCase {
  const char* name;
  Render left;
  Render right;
  double tolerance;  // 0: the same bits
  bool (*compared)(int x, int y);
};

class ControlProperties : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(ControlProperties, BothRendersGiveTheSamePicture) {
  const PropertyCase& c = GetParam();
  const ofxhost::Image left = renderFrame(c.left);
  const ofxhost::Image right = renderFrame(c.right);
  int compared = 0, mismatches = 0;
  for (int y = 0; y < kBounds.y2; ++y) {
    for (int x = 0; x < kBounds.x2; ++x) {
      if (!c.compared(x, y)) continue;
      ++compared;
      for (int ch = 0; ch < 4; ++ch) {
        const float a = left.pixel(x, y)[ch], b = right.pixel(x, y)[ch];
        const bool same = c.tolerance == 0.0 ? a == b : std::fabs(a - b) <= c.tolerance;
        if (!same && ++mismatches <= 5) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << ch << ": " << a << " against " << b;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(compared, 100);
}

void setChoice(ofxhost::EffectInstance& instance, const char* name, int value) {
  ASSERT_EQ(instance.setInt(name, value), kOfxStatOK);
}

const PropertyCase kPropertyCases[] = {
    {"MatteInvertedAlphaIsMatteAlphaOfOneMinusM",
     {&ramp(), &disc(), [](ofxhost::EffectInstance& i) { setChoice(i, "matte_source", 4); }},
     {&ramp(), &invertedDisc(), [](ofxhost::EffectInstance& i) { setChoice(i, "matte_source", 3); }},
     0.0,
     everywhere},
    {"SourceAlphaIsMatteAlphaWithTheSourceOnBothClips",
     {&rampWithDiscAlpha(), &disc(), [](ofxhost::EffectInstance& i) { setChoice(i, "matte_source", 1); }},
     {&rampWithDiscAlpha(), &rampWithDiscAlpha(), [](ofxhost::EffectInstance& i) { setChoice(i, "matte_source", 3); }},
     0.0,
     everywhere},
    {"AutoWithoutMatteIsSourceAlpha",
     {&rampWithDiscAlpha(), nullptr, nullptr},
     {&rampWithDiscAlpha(), &invertedDisc(), [](ofxhost::EffectInstance& i) { setChoice(i, "matte_source", 1); }},
     0.0,
     everywhere},
    {"PremultipliedSourceOfAlphaOneChangesNothing",
     {&opaqueRamp(), &disc(), nullptr},
     {&opaqueRamp(), &disc(),
      [](ofxhost::EffectInstance& i) { ASSERT_EQ(i.setBool("source_premultiplied", true), kOfxStatOK); }},
     0.0,
     everywhere},
    {"PremultipliedSourceOfAlphaOneMirrorChangesNothing",
     {&opaqueRamp(), &disc(), [](ofxhost::EffectInstance& i) { setChoice(i, "mode", 1); }},
     {&opaqueRamp(), &disc(),
      [](ofxhost::EffectInstance& i) {
        setChoice(i, "mode", 1);
        ASSERT_EQ(i.setBool("source_premultiplied", true), kOfxStatOK);
      }},
     0.0,
     everywhere},
    // The eroded boundary is found between pixel centres from the flood's distances to seed
    // points, a few hundredths of a pixel from the exact line: 2e-3 covers that on the ramps.
    {"Erode3IsTheMatteEroded3PixelsAboveAndBelow",
     {&rampUp(), &rectangle(), [](ofxhost::EffectInstance& i) { ASSERT_EQ(i.setDouble("erode", 3.0), kOfxStatOK); }},
     {&rampUp(), &rectangleInsetBy3(), nullptr},
     2e-3,
     besideTopAndBottom},
    {"Erode3IsTheMatteEroded3PixelsLeftAndRight",
     {&rampAcross(), &rectangle(),
      [](ofxhost::EffectInstance& i) { ASSERT_EQ(i.setDouble("erode", 3.0), kOfxStatOK); }},
     {&rampAcross(), &rectangleInsetBy3(), nullptr},
     2e-3,
     besideLeftAndRight},
    {"Erode3MirrorIsTheMatteEroded3Pixels",
     {&rampUp(), &rectangle(),
      [](ofxhost::EffectInstance& i) {
        setChoice(i, "mode", 1);
        ASSERT_EQ(i.setDouble("erode", 3.0), kOfxStatOK);
      }},
     {&rampUp(), &rectangleInsetBy3(), [](ofxhost::EffectInstance& i) { setChoice(i, "mode", 1); }},
     5e-3,  // Mirror reflects through the seed, doubling its offset
     besideTopAndBottom},
    {"Erode5ReplacingInsideIsTheMatteEroded5Pixels",
     {&rampAcross(), &rectangle(),
      [](ofxhost::EffectInstance& i) {
        ASSERT_EQ(i.setBool("preserve_inside", false), kOfxStatOK);
        ASSERT_EQ(i.setDouble("erode", 5.0), kOfxStatOK);
      }},
     {&rampAcross(), &rectangleInsetBy5(),
      [](ofxhost::EffectInstance& i) { ASSERT_EQ(i.setBool("preserve_inside", false), kOfxStatOK); }},
     2e-3,
     nearestOnLeftOrRightSide},
};

INSTANTIATE_TEST_SUITE_P(Renders, ControlProperties, ::testing::ValuesIn(kPropertyCases), testsupport::NameField());

std::string edgeBleedLog(Session& session) {
  session.hooks().flushLog();
  return readFile(logPathForEffect("Edge Bleed"));
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct MatteChoiceCase {
  const char* name;
  int option;
};

class MatteChoiceWithoutMatte : public ::testing::TestWithParam<MatteChoiceCase> {};

// A choice that reads the Matte clip fails the frame when no Matte is connected, with one
// error line naming the clip; it is not rendered as if the matte were white or empty.
TEST_P(MatteChoiceWithoutMatte, FailsTheFrameNamingTheClip) {
  Session session("edge_bleed");
  session.setInput("Source", rampWithDiscAlpha());
  setChoice(session.instance(), "matte_source", GetParam().option);
  EXPECT_EQ(session.render(kBounds), kOfxStatFailed);
  const std::string log = edgeBleedLog(session);
  const std::string line =
      std::string("[ERROR] ERROR in setupAndProcess: the Matte clip is not connected, but Matte \"") + GetParam().name +
      "\" reads it\n";
  EXPECT_EQ(occurrences(log, line), 1u) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
  EXPECT_EQ(occurrences(log, "clip is not connected"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Options, MatteChoiceWithoutMatte,
                         ::testing::Values(MatteChoiceCase{"Matte Alpha", 3},
                                           MatteChoiceCase{"Matte Inverted Alpha", 4},
                                           MatteChoiceCase{"Matte Luminance", 5},
                                           MatteChoiceCase{"Matte Inverted Luminance", 6}),
                         testsupport::NameField());

struct NanCase {
  const char* name;     // the parameter
  const char* printed;  // its default, as the log line prints it
};

class NotANumberParameter : public ::testing::TestWithParam<NanCase> {};

// NaN from the host reads as the parameter's default: the picture is the default one, and one
// log line per frame says which parameter and what it used.
TEST_P(NotANumberParameter, ReadsAsTheDefaultWithOneLogLine) {
  const NanCase& c = GetParam();
  const ofxhost::Image expected = renderFrame({&ramp(), &disc(), nullptr});
  Session session("edge_bleed");
  session.setInput("Source", ramp());
  session.setInput("Matte", disc());
  ASSERT_EQ(session.instance().setDouble(c.name, std::numeric_limits<double>::quiet_NaN()), kOfxStatOK);
  ASSERT_EQ(session.render(kBounds), kOfxStatOK);
  const ofxhost::Image& got = *session.output();
  for (int y = 0; y < kBounds.y2; ++y)
    for (int x = 0; x < kBounds.x2; ++x)
      for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(got.pixel(x, y)[ch], expected.pixel(x, y)[ch]) << x << ", " << y;
  const std::string log = edgeBleedLog(session);
  EXPECT_EQ(
      occurrences(log, std::string("Parameter ") + c.name + " is not a number; using its default " + c.printed + "\n"),
      1u);
}

INSTANTIATE_TEST_SUITE_P(Parameters, NotANumberParameter,
                         ::testing::Values(NanCase{"threshold", "0.5"}, NanCase{"erode", "0"},
                                           NanCase{"blur_radius", "1"}),
                         testsupport::NameField());

// The host keeps values within the declared ranges: Erode beyond 100 pixels renders as 100.
TEST(ControlRanges, ErodeBeyondItsRangeRendersAsItsLimit) {
  const auto erode = [](double value) {
    return [value](ofxhost::EffectInstance& i) { ASSERT_EQ(i.setDouble("erode", value), kOfxStatOK); };
  };
  const ofxhost::Image limit = renderFrame({&ramp(), &disc(), erode(-100.0)});
  const ofxhost::Image beyond = renderFrame({&ramp(), &disc(), erode(-250.0)});
  for (int y = 0; y < kBounds.y2; ++y)
    for (int x = 0; x < kBounds.x2; ++x)
      for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(beyond.pixel(x, y)[ch], limit.pixel(x, y)[ch]) << x << ", " << y;
}

}  // namespace
}  // namespace render_test
