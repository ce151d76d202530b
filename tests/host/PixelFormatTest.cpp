// Pixel depths and components: the host negotiates each clip's format with the clip-preferences
// action, converts the float RGBA pictures files give into it, and converts the output back.
// The probes are inverts that accept exactly one format, so right pixels prove the conversion.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FormatProbe.h"
#include "host/ClipPreferences.h"
#include "host/HostError.h"
#include "host/ImageFile.h"
#include "host/PixelConversion.h"
#include "tests/support/CaseNames.h"
#include "tests/support/Command.h"
#include "tests/support/Files.h"

namespace {

using ofxhost::Image;

// Values inside and outside [0, 1], and ones between integer steps.
std::shared_ptr<Image> testPicture() {
  const OfxRectI bounds{-1, 0, 5, 3};
  auto picture = std::make_shared<Image>(bounds);
  for (int y = bounds.y1; y < bounds.y2; ++y)
    for (int x = bounds.x1; x < bounds.x2; ++x) {
      float *p = picture->pixel(x, y);
      p[0] = 0.3f * x - 0.2f;
      p[1] = 0.45f * y + 0.001f;
      p[2] = 1.0f / 3.0f + 0.1f * x;
      p[3] = (x + y + 1) / 6.0f;
    }
  return picture;
}

// The value a component of `depth` holds for v, read back as float.
double quantised(double v, const std::string &depth) {
  const double steps = depth == kOfxBitDepthByte ? 255.0 : depth == kOfxBitDepthShort ? 65535.0 : 0.0;
  if (steps == 0.0) return static_cast<float>(v);
  return std::round(std::min(1.0, std::max(0.0, v)) * steps) / steps;
}

struct FormatCase {
  std::string name;  // the probe
  std::string sourceDepth;
  std::string outputDepth;
  std::string components;
  std::string proposedDepth;  // what the host proposes before the plug-in answers
};

const FormatCase kFormats[] = {
    {"byte_probe", kOfxBitDepthByte, kOfxBitDepthByte, kOfxImageComponentRGBA, kOfxBitDepthByte},
    {"short_probe", kOfxBitDepthShort, kOfxBitDepthShort, kOfxImageComponentRGBA, kOfxBitDepthShort},
    {"float_probe", kOfxBitDepthFloat, kOfxBitDepthFloat, kOfxImageComponentRGBA, kOfxBitDepthFloat},
    {"alpha_probe", kOfxBitDepthShort, kOfxBitDepthShort, kOfxImageComponentAlpha, kOfxBitDepthShort},
    // Multiple clip depths: the host proposes the deepest, the plug-in asks for one per clip.
    {"mixed_probe", kOfxBitDepthShort, kOfxBitDepthByte, kOfxImageComponentRGBA, kOfxBitDepthShort},
    // The same request without multiple clip depths: the source takes the output's depth.
    {"shared_probe", kOfxBitDepthByte, kOfxBitDepthByte, kOfxImageComponentRGBA, kOfxBitDepthShort},
};

// The probe's answer for the source pixel, as float RGBA the file gets.
std::vector<double> expectedPixel(const FormatCase &c, const float *in) {
  if (c.components == kOfxImageComponentAlpha) {
    const double a = quantised(1.0 - quantised(in[3], c.sourceDepth), c.outputDepth);
    return {a, a, a, a};  // an alpha written as RGBA is premultiplied white
  }
  std::vector<double> out(4);
  for (int i = 0; i < 3; ++i) out[i] = quantised(1.0 - quantised(in[i], c.sourceDepth), c.outputDepth);
  out[3] = quantised(quantised(in[3], c.sourceDepth), c.outputDepth);
  return out;
}

void expectInverted(const FormatCase &c, const Image &source, const Image &result) {
  ASSERT_EQ(result.bounds().x1, source.bounds().x1);
  ASSERT_EQ(result.bounds().y2, source.bounds().y2);
  ASSERT_EQ(result.bytesPerPixel(), 16);
  for (int y = source.bounds().y1; y < source.bounds().y2; ++y)
    for (int x = source.bounds().x1; x < source.bounds().x2; ++x) {
      const std::vector<double> want = expectedPixel(c, source.pixel(x, y));
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(result.pixel(x, y)[i], want[i], 1e-6) << c.name << " at " << x << "," << y << " channel " << i;
    }
}

class ClipFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ClipFormats, PreferencesGiveTheDeclaredFormatAndPixelsConvertBothWays) {
  const FormatCase &c = GetParam();
  formatprobe::Loaded probe = formatprobe::load(c.name);
  ASSERT_TRUE(probe.instance);
  ofxhost::EffectInstance &instance = *probe.instance;
  const std::shared_ptr<Image> source = testPicture();
  instance.setClipSourcePicture(kOfxImageEffectSimpleSourceClipName, source);

  const ofxhost::ClipPreferences preferences = ofxhost::applyClipPreferences(instance);
  EXPECT_EQ(formatprobe::exported<const char *(*)()>(*probe.bundle, "depthprobe_proposed_depth")(), c.proposedDepth);
  EXPECT_EQ(formatprobe::exported<const char *(*)()>(*probe.bundle, "depthprobe_proposed_components")(), c.components);
  EXPECT_EQ(preferences.clips.at("Source"), (ofxhost::ClipFormat{c.sourceDepth, c.components}));
  EXPECT_EQ(preferences.clips.at("Output"), (ofxhost::ClipFormat{c.outputDepth, c.components}));
  // The clips report the agreed format to the plug-in.
  EXPECT_EQ(instance.object().findClip("Source")->props().getString(kOfxImageEffectPropPixelDepth), c.sourceDepth);
  EXPECT_EQ(instance.object().findClip("Output")->props().getString(kOfxImageEffectPropComponents), c.components);

  // Two frames: the second reuses the converted still picture and the output picture.
  for (double time : {1.0, 2.0}) {
    ofxhost::RenderOptions options;
    options.time = time;
    ASSERT_EQ(instance.render(options), kOfxStatOK) << c.name;
    EXPECT_EQ(instance.clipImage("Output")->bytesPerPixel(),
              ofxhost::bytesPerComponent(c.outputDepth) * ofxhost::componentCount(c.components));
    expectInverted(c, *source, *instance.floatPicture("Output"));
  }
  EXPECT_EQ(instance.outstandingImages(), 0);
  EXPECT_EQ(formatprobe::exported<int (*)()>(*probe.bundle, "depthprobe_renders")(), 2);
}

// The same probes through the renderer: a file in, the inverted file out.
TEST_P(ClipFormats, RendererWritesTheConvertedResult) {
  const FormatCase &c = GetParam();
  const testsupport::TempFolder folder("eb_formats");
  const std::shared_ptr<Image> source = testPicture();
  // Files hold pictures from (0, 0); the renderer reads them so.
  Image file(OfxRectI{0, 0, source->width(), source->height()});
  for (int y = 0; y < file.height(); ++y)
    for (int x = 0; x < file.width(); ++x)
      std::copy(source->pixel(x + source->bounds().x1, y), source->pixel(x + source->bounds().x1, y) + 4,
                file.pixel(x, y));
  ofxhost::writeImageFile(folder.file("in.exr"), file);
  const testsupport::CommandResult run =
      testsupport::runCommand(std::string("'") + RENDER_TOOL + "' '" + formatprobe::bundlePath(c.name) +
                              "' --input Source=" + folder.file("in.exr") + " --output " + folder.file("out.exr"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::unique_ptr<Image> result = ofxhost::readImageFile(folder.file("out.exr"));
  expectInverted(c, file, *result);
}

INSTANTIATE_TEST_SUITE_P(Probes, ClipFormats, ::testing::ValuesIn(kFormats), testsupport::NameField());

struct RefusedCase {
  std::string name;
  std::string mentions;  // what the error names
};

class RefusedFormats : public ::testing::TestWithParam<RefusedCase> {};

// A plug-in that takes nothing the host gives fails before any render, never with wrong pixels.
TEST_P(RefusedFormats, FailWithAClearErrorAndNoOutput) {
  const RefusedCase &c = GetParam();
  {
    formatprobe::Loaded probe = formatprobe::load(c.name);
    ASSERT_TRUE(probe.instance);
    probe.instance->setClipSourcePicture("Source", testPicture());
    try {
      ofxhost::applyClipPreferences(*probe.instance);
      ADD_FAILURE() << c.name << " was given a format";
    } catch (const ofxhost::HostError &e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
    EXPECT_EQ(formatprobe::exported<int (*)()>(*probe.bundle, "depthprobe_renders")(), 0);
  }
  const testsupport::TempFolder folder("eb_formats");
  ofxhost::writeImageFile(folder.file("in.exr"), Image::filled({0, 0, 4, 4}, 0.5f, 0.5f, 0.5f, 1.0f));
  const testsupport::CommandResult run =
      testsupport::runCommand(std::string("'") + RENDER_TOOL + "' '" + formatprobe::bundlePath(c.name) +
                              "' --input Source=" + folder.file("in.exr") + " --output " + folder.file("out.exr"));
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("error: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(c.mentions), std::string::npos) << run.output;
  EXPECT_FALSE(testsupport::pathExists(folder.file("out.exr")));
}

INSTANTIATE_TEST_SUITE_P(Probes, RefusedFormats,
                         ::testing::Values(RefusedCase{"half_probe", kOfxBitDepthHalf},
                                           RefusedCase{"rgb_probe", kOfxImageComponentRGB}),
                         testsupport::NameField());

TEST(HostFormats, HostDeclaresWhatItGives) {
  const std::unique_ptr<ofxhost::Bundle> bundle = ofxhost::Bundle::open(formatprobe::bundlePath("byte_probe"));
  ofxhost::PropertySet &host = bundle->hostProperties();
  EXPECT_EQ(host.getStrings(kOfxImageEffectPropSupportedPixelDepths),
            (std::vector<std::string>{kOfxBitDepthFloat, kOfxBitDepthShort, kOfxBitDepthByte}));
  EXPECT_EQ(host.getStrings(kOfxImageEffectPropSupportedComponents),
            (std::vector<std::string>{kOfxImageComponentRGBA, kOfxImageComponentAlpha}));
  EXPECT_EQ(host.getInt(kOfxImageEffectPropSupportsMultipleClipDepths), 1);
  EXPECT_EQ(host.getInt(kOfxImageEffectInstancePropSequentialRender), 1);
  EXPECT_EQ(host.getInt(kOfxParamHostPropSupportsStrChoice), 1);
  EXPECT_EQ(host.getInt(kOfxParamHostPropSupportsStrChoiceAnimation), 0);
}

// Conversions on their own: clamping, rounding to the nearest step, and the alpha-only forms.
TEST(PixelConversion, RoundTripsThroughEveryFormat) {
  const Image source = Image::filled({0, 0, 2, 1}, 1.5f, -0.25f, 0.5f, 0.2f);
  const std::string depths[] = {kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat};
  for (const std::string &depth : depths) {
    const auto packed = ofxhost::convertFromFloatRGBA(source, depth, kOfxImageComponentRGBA);
    EXPECT_EQ(packed->bytesPerPixel(), 4 * ofxhost::bytesPerComponent(depth));
    const auto back = ofxhost::convertToFloatRGBA(*packed, depth, kOfxImageComponentRGBA);
    const float *p = back->pixel(1, 0);
    const bool clamped = depth != kOfxBitDepthFloat;
    // Half a step, and float rounding.
    const double step = (depth == kOfxBitDepthByte ? 0.5 / 255 : 0.5 / 65535) + 1e-6;
    EXPECT_FLOAT_EQ(p[0], clamped ? 1.0f : 1.5f) << depth;
    EXPECT_FLOAT_EQ(p[1], clamped ? 0.0f : -0.25f) << depth;
    EXPECT_NEAR(p[2], 0.5, step) << depth;
    EXPECT_NEAR(p[3], 0.2, step) << depth;

    const auto alpha = ofxhost::convertFromFloatRGBA(source, depth, kOfxImageComponentAlpha);
    EXPECT_EQ(alpha->bytesPerPixel(), ofxhost::bytesPerComponent(depth));
    const auto alphaBack = ofxhost::convertToFloatRGBA(*alpha, depth, kOfxImageComponentAlpha);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(alphaBack->pixel(0, 0)[i], 0.2, step) << depth;
  }
  EXPECT_THROW(ofxhost::convertFromFloatRGBA(source, kOfxBitDepthHalf, kOfxImageComponentRGBA), ofxhost::HostError);
  EXPECT_THROW(ofxhost::convertFromFloatRGBA(source, kOfxBitDepthByte, kOfxImageComponentRGB), ofxhost::HostError);
  const Image bytes({0, 0, 2, 1}, 4);
  // A picture whose pixel size does not fit the format is refused, never misread.
  EXPECT_THROW(ofxhost::convertToFloatRGBA(bytes, kOfxBitDepthShort, kOfxImageComponentRGBA), ofxhost::HostError);
}

}  // namespace

namespace {

TEST(RendererHelp, DocumentsFormatsAndProgress) {
  const testsupport::CommandResult help = testsupport::runCommand(std::string("'") + RENDER_TOOL + "' --help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char *text : {"pixel depth (float, 16-bit or 8-bit)", "components (RGBA or Alpha)",
                           "\"frame N: MESSAGE P%\"", "nor the plug-in's progress"})
    EXPECT_NE(help.output.find(text), std::string::npos) << text;
}

}  // namespace
