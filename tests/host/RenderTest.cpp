// Render and identity through the probe: pictures with padded rows and offset
// bounds, render arguments, GPU flags, formats, leaks, and the identity answer.
#include <cstring>

#include "host/HostError.h"
#include "host/MultiThreadSuite.h"
#include "ProbeFixture.h"
#include "tests/support/CaseNames.h"

namespace {

using ofxhost::Image;
using ofxhost::RenderOptions;

// Uses the probe fixture's makeInstance and the instance, bundle and plugin it fills in.
class RenderTest : public probe::ProbeTest {};

struct PictureCase {
  const char *what;
  OfxRectI bounds;
  int sourcePadding;
  int outputPadding;
  // Render window; when empty the whole source bounds are rendered and checked.
  std::optional<OfxRectI> window;
};

// Source pixel (x, y) holds (x, y, x + y, 1) so every pixel's origin is checkable.
std::shared_ptr<Image> gradient(OfxRectI bounds, int padding) {
  // 16 bytes per pixel is four floats, and padding adds that many bytes to each row.
  auto image = std::make_shared<Image>(bounds, 16, padding);
  for (int y = bounds.y1; y < bounds.y2; ++y)
    for (int x = bounds.x1; x < bounds.x2; ++x) {
      float *p = image->pixel(x, y);
      p[0] = float(x), p[1] = float(y), p[2] = float(x + y), p[3] = 1.0f;
    }
  return image;
}

TEST_F(RenderTest, OutputIsSourceTimesGainForEveryLayout) {
  const PictureCase cases[] = {
      {"packed at the origin", {0, 0, 7, 5}, 0, 0, std::nullopt},
      {"padded rows", {0, 0, 9, 4}, 32, 12, std::nullopt},
      {"negative origin", {-3, -2, 4, 3}, 0, 4, std::nullopt},
      {"window inside the picture", {0, 0, 8, 8}, 16, 0, OfxRectI{2, 3, 6, 5}},
  };
  for (const PictureCase &c : cases) {
    // A fresh instance for each case, so the probe's recorded values and the fetch counts start
    // over.
    makeInstance();
    instance->setDouble("gain", 2.0);
    instance->setClipImage("Source", gradient(c.bounds, c.sourcePadding));
    instance->setOutputRowPadding(c.outputPadding);
    RenderOptions options;
    options.window = c.window;
    options.time = 3.0;
    ASSERT_EQ(instance->render(options), kOfxStatOK) << c.what;
    std::shared_ptr<Image> out = instance->clipImage("Output");
    ASSERT_TRUE(out) << c.what;
    EXPECT_EQ(out->bounds().x1, c.bounds.x1) << c.what;
    // The output takes the source's bounds, so its edges match those of the picture handed in.
    EXPECT_EQ(out->bounds().y2, c.bounds.y2) << c.what;
    // For the padded case this is 9 * 16 + 12 = 156 bytes per row.
    EXPECT_EQ(out->rowBytes(), out->width() * 16 + c.outputPadding) << c.what;
    const OfxRectI w = c.window.value_or(c.bounds);
    for (int y = c.bounds.y1; y < c.bounds.y2; ++y)
      for (int x = c.bounds.x1; x < c.bounds.x2; ++x) {
        const float *p = out->pixel(x, y);
        const bool inside = x >= w.x1 && x < w.x2 && y >= w.y1 && y < w.y2;
        // Gain 2 doubles each channel inside the window, so (3, 4) gives red 6 and blue 14. Pixels
        // outside the window stay at the zero of a new picture.
        EXPECT_EQ(p[0], inside ? 2.0f * x : 0.0f) << c.what << " at " << x << "," << y;
        EXPECT_EQ(p[2], inside ? 2.0f * (x + y) : 0.0f) << c.what << " at " << x << "," << y;
        EXPECT_EQ(p[3], inside ? 1.0f : 0.0f) << c.what;
      }
    // Only x1 and y2 of the window the probe recorded are compared.
    const int *window = probe::exported<const int *(*)()>(*bundle, "hostprobe_render_window")();
    EXPECT_EQ(window[0], w.x1) << c.what;
    EXPECT_EQ(window[3], w.y2) << c.what;
    EXPECT_EQ(instance->outstandingImages(), 0) << c.what;
    // Two images are fetched per render: the source and the output.
    EXPECT_EQ(instance->fetchedImageCount(), 2) << c.what;
  }
}

TEST_F(RenderTest, RenderArgumentsReachThePlugin) {
  makeInstance();
  instance->setClipImage("Source", gradient({0, 0, 4, 4}, 0));
  int stream = 0;
  RenderOptions options;
  // Render scale, field, CUDA flag and stream are each read back from the probe to show they
  // arrived unchanged.
  options.renderScale = {0.5, 0.25};
  options.field = kOfxImageFieldLower;
  options.cudaEnabled = true;
  options.cudaStream = &stream;
  options.deviceImages = false;  // host memory with the CUDA flag, as a host-emulated device would give
  ASSERT_EQ(instance->render(options), kOfxStatOK);
  EXPECT_EQ(probe::exported<int (*)()>(*bundle, "hostprobe_cuda_enabled")(), 1);
  EXPECT_EQ(probe::exported<void *(*)()>(*bundle, "hostprobe_cuda_stream")(), &stream);
  const double *scale = probe::exported<const double *(*)()>(*bundle, "hostprobe_render_scale")();
  EXPECT_EQ(scale[0], 0.5);
  EXPECT_EQ(scale[1], 0.25);
  EXPECT_STREQ(probe::exported<const char *(*)()>(*bundle, "hostprobe_field")(), kOfxImageFieldLower);
  // The output pointer the plug-in saw is the host picture's own memory, so no device copy took
  // place.
  EXPECT_EQ(probe::exported<void *(*)()>(*bundle, "hostprobe_output_data")(), instance->clipImage("Output")->data());
  EXPECT_FALSE(instance->lastRenderUsedDeviceMemory());

  std::vector<std::string> actions;
  for (const auto &a : plugin->actionLog()) actions.push_back(a.action);
  // Takes the last three logged actions, which needs at least three in the log.
  const std::vector<std::string> tail(actions.end() - 3, actions.end());
  EXPECT_EQ(tail, (std::vector<std::string>{kOfxImageEffectActionBeginSequenceRender, kOfxImageEffectActionRender,
                                            kOfxImageEffectActionEndSequenceRender}));
}

TEST_F(RenderTest, DeviceImagesNeedADevice) {
  makeInstance();
  instance->setClipImage("Source", gradient({0, 0, 4, 4}, 0));
  RenderOptions options;
  options.cudaEnabled = true;
  options.deviceImages = true;
  // With a device present the plug-in receives device memory, not the host picture's data. Without
  // one, the render is refused with a missing host feature.
  if (ofxhost::DeviceBuffer::available()) {
    ASSERT_EQ(instance->render(options), kOfxStatOK);
    EXPECT_TRUE(instance->lastRenderUsedDeviceMemory());
    EXPECT_NE(probe::exported<void *(*)()>(*bundle, "hostprobe_output_data")(), instance->clipImage("Output")->data());
  } else {
    EXPECT_EQ(instance->render(options), kOfxStatErrMissingHostFeature);
  }
}

TEST_F(RenderTest, MultiThreadSuiteSpreadsTheWork) {
  // The reported CPU count of 3 must be the thread count the probe sees; it is set back to 0 at
  // the end.
  ofxhost::setReportedCpuCount(3);
  makeInstance();
  instance->setClipImage("Source", gradient({0, 0, 16, 16}, 0));
  ASSERT_EQ(instance->render(), kOfxStatOK);
  EXPECT_EQ(probe::exported<unsigned int (*)()>(*bundle, "hostprobe_threads_used")(), 3u);
  EXPECT_EQ(probe::exported<int (*)()>(*bundle, "hostprobe_spawned_seen")(), 1);
  ofxhost::setReportedCpuCount(0);
}

TEST_F(RenderTest, UnsupportedOutputFormatIsThePluginsAnswer) {
  // Byte, half, float RGB and float alpha output formats, each of which the probe refuses.
  const char *formats[][2] = {{kOfxBitDepthByte, kOfxImageComponentRGBA},
                              {kOfxBitDepthHalf, kOfxImageComponentRGBA},
                              {kOfxBitDepthFloat, kOfxImageComponentRGB},
                              {kOfxBitDepthFloat, kOfxImageComponentAlpha}};
  for (const auto &f : formats) {
    makeInstance();
    instance->setClipImage("Source", gradient({0, 0, 4, 4}, 0));
    instance->setClipFormat("Output", f[0], f[1]);
    EXPECT_EQ(instance->render(), kOfxStatErrUnsupported) << f[0] << " " << f[1];
    EXPECT_EQ(instance->outstandingImages(), 0);
    // The output is still allocated in the requested format; for example byte RGBA is 1 * 4 = 4
    // bytes per pixel.
    EXPECT_EQ(instance->clipImage("Output")->bytesPerPixel(),
              ofxhost::bytesPerComponent(f[0]) * ofxhost::componentCount(f[1]));
  }
}

TEST_F(RenderTest, UnconnectedSourceFailsTheRender) {
  makeInstance();
  // Only an output is given and Source stays unconnected, so the probe fails, and no fetched image
  // may stay outstanding.
  instance->setClipImage("Output", std::make_shared<Image>(OfxRectI{0, 0, 2, 2}));
  EXPECT_EQ(instance->render(), kOfxStatFailed);
  EXPECT_EQ(instance->outstandingImages(), 0);
}

TEST_F(RenderTest, UnreleasedPicturesAreCounted) {
  makeInstance();
  // With "leak" set, the probe keeps one fetched image, and the host counts it after the render.
  instance->setBool("leak", true);
  instance->setClipImage("Source", gradient({0, 0, 4, 4}, 0));
  ASSERT_EQ(instance->render(), kOfxStatOK);
  EXPECT_EQ(instance->outstandingImages(), 1);
  // Releasing an image twice, or one the host never gave, is refused.
  EXPECT_EQ(ofxhost::imageEffectSuite()->clipReleaseImage(nullptr), kOfxStatErrBadHandle);
}

TEST_F(RenderTest, IdentityWhenGainIsOne) {
  makeInstance();
  RenderOptions options;
  options.time = 12.0;
  // The default gain is 1, so the probe answers identity on Source at the render time, 12.
  ofxhost::IdentityResult identity = instance->isIdentity(options);
  EXPECT_EQ(identity.status, kOfxStatOK);
  EXPECT_TRUE(identity.identity);
  EXPECT_EQ(identity.clip, "Source");
  EXPECT_EQ(identity.time, 12.0);
  instance->setDouble("gain", 0.5);
  identity = instance->isIdentity(options);
  // At gain 0.5 the probe replies default, and the result is not an identity.
  EXPECT_EQ(identity.status, kOfxStatReplyDefault);
  EXPECT_FALSE(identity.identity);
}

TEST_F(RenderTest, RegionOfDefinitionDefaultsToTheInputs) {
  makeInstance();
  instance->setClipImage("Source", gradient({-2, 0, 5, 3}, 0));
  OfxRectD rod{0, 0, 0, 0};
  // The probe replies default, and the host fills in the Source bounds (-2, 0, 5, 3) as doubles.
  EXPECT_EQ(instance->getRegionOfDefinition(0.0, &rod), kOfxStatReplyDefault);
  EXPECT_EQ(rod.x1, -2.0);
  EXPECT_EQ(rod.y2, 3.0);
  OfxRectD clipRod{0, 0, 0, 0};
  // The same region comes through the image effect suite for the Source clip's handle.
  EXPECT_EQ(ofxhost::imageEffectSuite()->clipGetRegionOfDefinition(instance->object().findClip("Source")->handle(), 0.0,
                                                                   &clipRod),
            kOfxStatOK);
  EXPECT_EQ(clipRod.x2, 5.0);
}

TEST(Image, RejectsBadShapesAndReportsPixels) {
  // A negative width, a row padding of 3 and zero bytes per pixel each throw.
  EXPECT_THROW(Image({0, 0, -1, 1}), ofxhost::HostError);
  EXPECT_THROW(Image({0, 0, 1, 1}, 16, 3), ofxhost::HostError);
  EXPECT_THROW(Image({0, 0, 1, 1}, 0), ofxhost::HostError);
  // Width 2 at 16 bytes per pixel plus 8 bytes of padding gives 2 * 16 + 8 = 40 bytes per row.
  Image image = Image::filled({1, 1, 3, 2}, 0.5f, 0.25f, 0.125f, 1.0f, 8);
  EXPECT_EQ(image.rowBytes(), 40);
  // Bounds exclude x2, so both x = 0, left of x1, and x = 3, at x2, give null.
  EXPECT_EQ(image.pixel(0, 1), nullptr);
  EXPECT_EQ(image.pixel(3, 1), nullptr);
  ASSERT_NE(image.pixel(2, 1), nullptr);
  EXPECT_EQ(image.pixel(2, 1)[1], 0.25f);
  // 3 bytes per pixel over width 3 is 9 bytes, which rounds up to 12.
  Image bytes({0, 0, 3, 1}, 3);
  EXPECT_EQ(bytes.rowBytes(), 12);  // rows stay 4-byte aligned
  // pixel gives null for this 3-byte picture even inside its bounds.
  EXPECT_EQ(bytes.pixel(0, 0), nullptr);
}

// A new picture reads zero in every byte, padding included, whether its memory comes from the
// allocator's pool (small pictures) or is mapped for it (large ones); a copy holds the same
// bytes in memory of its own, and assigning a copy or a moved picture replaces the contents.
struct BlankCase {
  const char *name;
  OfxRectI bounds;
  int bytesPerPixel;
  int rowPadding;
};

class BlankImage : public ::testing::TestWithParam<BlankCase> {};

bool allZero(const Image &image) {
  // Scans all byteSize bytes, row padding included, not just the pixels inside the bounds.
  const auto *bytes = static_cast<const unsigned char *>(image.data());
  for (size_t i = 0; i < image.byteSize(); ++i)
    if (bytes[i] != 0) return false;
  return true;
}

TEST_P(BlankImage, ReadsZeroAndCopiesItsBytes) {
  const BlankCase &c = GetParam();
  // A picture allocated and freed first leaves written memory the next one may be given.
  { Image::filled(c.bounds, 1.0f, 2.0f, 3.0f, 4.0f, c.rowPadding); }
  Image image(c.bounds, c.bytesPerPixel, c.rowPadding);
  ASSERT_TRUE(allZero(image));
  auto *bytes = static_cast<unsigned char *>(image.data());
  // The pattern i * 7 + 1 wraps modulo 256, so the comparisons below catch bytes that are shifted
  // or lost.
  for (size_t i = 0; i < image.byteSize(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);

  const Image copy(image);
  ASSERT_EQ(copy.byteSize(), image.byteSize());
  // The copy has memory of its own, not a pointer shared with the original.
  EXPECT_NE(copy.data(), image.data());
  EXPECT_EQ(std::memcmp(copy.data(), image.data(), image.byteSize()), 0);
  EXPECT_EQ(copy.rowBytes(), image.rowBytes());
  EXPECT_EQ(copy.bytesPerPixel(), image.bytesPerPixel());

  // Starts as 1 x 1, so the assignment must take the copy's size as well as its bytes.
  Image assigned({0, 0, 1, 1});
  assigned = copy;
  EXPECT_EQ(assigned.width(), image.width());
  EXPECT_EQ(std::memcmp(assigned.data(), image.data(), image.byteSize()), 0);
  Image moved({0, 0, 1, 1});
  moved = std::move(assigned);
  EXPECT_EQ(moved.height(), image.height());
  EXPECT_EQ(std::memcmp(moved.data(), image.data(), image.byteSize()), 0);
}

// The 1920 x 1080 frame is about 33 MB and the strip is 40000 rows of 17 * 16 + 64 = 336 bytes,
// covering both large and small pictures.
INSTANTIATE_TEST_SUITE_P(Sizes, BlankImage,
                         ::testing::Values(BlankCase{"one pixel", {0, 0, 1, 1}, 16, 0},
                                           BlankCase{"padded rows at an offset", {-3, 5, 14, 16}, 16, 12},
                                           BlankCase{"bytes of an odd width", {0, 0, 7, 3}, 3, 0},
                                           BlankCase{"a 1920 x 1080 frame", {0, 0, 1920, 1080}, 16, 0},
                                           BlankCase{"a tall strip with padded rows", {0, 0, 17, 40000}, 16, 64}),
                         testsupport::NameField());

}  // namespace
