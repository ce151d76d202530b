// The support library inside a real plug-in binary, driven by the project's
// host: entry points, description, parameters, render dispatch and statuses,
// identity, instance changes and the overlay interact.
#include "host/Bundle.h"
#include "host/EffectInstance.h"
#include "host/OverlayInteract.h"

#include "openfx/include/ofxGPURender.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ofxhost::Bundle;
using ofxhost::EffectInstance;

// Fixture that opens the probe bundle and keeps a pointer to its single plug-in. A fatal assertion
// here skips the test body, so every test may assume exactly one plug-in exists.
class SupportHost : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = Bundle::open(SUPPORT_PROBE_BUNDLE);
    ASSERT_EQ(bundle->pluginCount(), 1);
    // The plug-in handle is borrowed from the bundle, so it stays valid only while the bundle
    // member lives.
    plugin = &bundle->plugin(0);
  }

  // Creates a general-context instance and fills its Source clip with a 6x4 image of one constant
  // colour. It returns null if creation fails, so callers assert on the result before using it.
  std::unique_ptr<EffectInstance> instanceWithSource(float r, float g, float b, float a) {
    OfxStatus status = kOfxStatOK;
    auto instance = plugin->createInstance(kOfxImageEffectContextGeneral, &status);
    EXPECT_EQ(status, kOfxStatOK);
    // EXPECT_EQ does not stop the helper when creation fails, so this guard keeps setClipImage
    // from being called through a null instance.
    if (instance)
      instance->setClipImage(
          "Source", std::make_shared<ofxhost::Image>(ofxhost::Image::filled(OfxRectI{0, 0, 6, 4}, r, g, b, a)));
    return instance;
  }

  std::unique_ptr<Bundle> bundle;
  ofxhost::PluginHandle* plugin = nullptr;
};

TEST_F(SupportHost, EntryPointsDescribeOnePlugin) {
  EXPECT_EQ(plugin->identifier(), "com.test.support_probe");
  EXPECT_EQ(plugin->api(), "OfxImageEffectPluginAPI");
  EXPECT_EQ(plugin->apiVersion(), 1);
  EXPECT_EQ(plugin->versionMajor(), 1u);
  EXPECT_EQ(plugin->versionMinor(), 3u);
  // The descriptor's properties are read only after describe has returned OK.
  ASSERT_EQ(plugin->describe(), kOfxStatOK);
  const auto& props = plugin->descriptor()->props();
  EXPECT_EQ(props.getString(kOfxPropLabel), "Support Probe");
  EXPECT_EQ(props.getStrings(kOfxImageEffectPropSupportedContexts),
            (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
  // Float is the only supported depth, which is why the byte output in the status test is refused.
  EXPECT_EQ(props.getStrings(kOfxImageEffectPropSupportedPixelDepths), std::vector<std::string>{kOfxBitDepthFloat});
  EXPECT_EQ(props.getString(kOfxImageEffectPropCudaRenderSupported), "true");
  EXPECT_NE(props.getPointer(kOfxImageEffectPluginPropOverlayInteractV1), nullptr);
}

TEST_F(SupportHost, ParametersCarryTheirDescription) {
  auto instance = instanceWithSource(0, 0, 0, 1);
  ASSERT_TRUE(instance);
  // The hint is the base text followed by one "label: option" line per choice. Here the option
  // Mirror shows the label Reflect.
  EXPECT_EQ(instance->hint("mode"), "How the edge is extended\n\nStretch: Stretch\nMirror: Reflect");
  EXPECT_EQ(instance->choiceOptions("mode"), (std::vector<std::string>{"Stretch", "Mirror"}));
  // Index 1 selects the second option, Mirror.
  EXPECT_EQ(instance->getInt("mode"), 1);
  EXPECT_DOUBLE_EQ(instance->getDouble("Blend"), 1.0);
  EXPECT_EQ(instance->getString("name"), "probe");
  EXPECT_EQ(instance->values("tint"), (std::vector<double>{1, 0.5, 0.25}));
  // Blend sits in the Edge group, and Edge is the only child listed on the Main page.
  EXPECT_EQ(instance->param("Blend")->props().getString(kOfxParamPropParent), "Edge");
  EXPECT_EQ(instance->param("Main")->props().getStrings(kOfxParamPropPageChild), std::vector<std::string>{"Edge"});
  ASSERT_EQ(instance->curves("falloff").size(), 1u);
}

TEST_F(SupportHost, RenderRunsTheEntryOfTheEnabledMode) {
  auto instance = instanceWithSource(0.25f, 0.5f, 0.75f, 1.0f);
  ASSERT_TRUE(instance);
  struct Case {
    const char* name;
    bool cuda, opencl, metal;
    float expected[4];
  };
  // On the CPU path the output equals the source colour. Each GPU entry instead writes its own
  // solid colour, so a pixel shows which entry ran.
  const Case cases[] = {
      {"cpu", false, false, false, {0.25f, 0.5f, 0.75f, 1.0f}},
      {"cuda", true, false, false, {0, 1, 0, 1}},
      {"opencl", false, true, false, {0, 0, 1, 1}},
      {"metal", false, false, true, {1, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    ofxhost::RenderOptions options;
    options.cudaEnabled = c.cuda;
    options.openCLEnabled = c.opencl;
    options.metalEnabled = c.metal;
    // With deviceImages off, each mode's output is read back the same way through clipImage and
    // pixel.
    options.deviceImages = false;
    ASSERT_EQ(instance->render(options), kOfxStatOK) << c.name;
    auto output = instance->clipImage(kOfxImageEffectOutputClipName);
    ASSERT_TRUE(output) << c.name;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        for (int k = 0; k < 4; ++k) ASSERT_EQ(output->pixel(x, y)[k], c.expected[k]) << c.name << " " << x << "," << y;
    // The image count is checked after every mode, so a leak in one entry is reported against that
    // case.
    EXPECT_EQ(instance->outstandingImages(), 0) << "every fetched image is released";
  }
}

TEST_F(SupportHost, RenderFailuresReachTheHostAsStatuses) {
  auto instance = instanceWithSource(0, 0, 0, 1);
  ASSERT_TRUE(instance);
  // Options 1 and 3 both surface as kOfxStatFailed. Option 0 runs last and restores a normal
  // render, so the later unsupported status comes only from the byte output format.
  const std::pair<int, OfxStatus> cases[] = {
      {1, kOfxStatFailed}, {2, kOfxStatErrMemory}, {3, kOfxStatFailed}, {4, kOfxStatErrValue}, {0, kOfxStatOK}};
  for (const auto& c : cases) {
    ASSERT_EQ(instance->setInt("failure", c.first), kOfxStatOK);
    EXPECT_EQ(instance->render(), c.second) << "failure option " << c.first;
    EXPECT_EQ(instance->outstandingImages(), 0);
  }
  instance->setClipFormat(kOfxImageEffectOutputClipName, kOfxBitDepthByte, kOfxImageComponentRGBA);
  EXPECT_EQ(instance->render(), kOfxStatErrUnsupported);
}

TEST_F(SupportHost, IdentityPassesTheSourceThrough) {
  auto instance = instanceWithSource(0, 0, 0, 1);
  ASSERT_TRUE(instance);
  // With the default Blend of 1.0 the effect does real work, so it is not an identity.
  EXPECT_FALSE(instance->isIdentity().identity);
  ASSERT_EQ(instance->setDouble("Blend", 0.0), kOfxStatOK);
  ofxhost::RenderOptions options;
  // The non-default time of 3.0 shows that the identity result repeats the requested render time.
  options.time = 3.0;
  const ofxhost::IdentityResult result = instance->isIdentity(options);
  EXPECT_TRUE(result.identity);
  EXPECT_EQ(result.clip, "Source");
  EXPECT_EQ(result.time, 3.0);
}

TEST_F(SupportHost, ButtonReplacesChoiceOptionsInsideAnEditBlock) {
  auto instance = instanceWithSource(0, 0, 0, 1);
  ASSERT_TRUE(instance);
  EXPECT_FALSE(instance->isSecret("path"));
  // Pressing refill replaces the mode options, moves the selection to index 2 (Three) and hides
  // path. The recorded edit events show these changes reached the host.
  ASSERT_EQ(instance->pressButton("refill"), kOfxStatOK);
  EXPECT_EQ(instance->choiceOptions("mode"), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(instance->getInt("mode"), 2);
  EXPECT_TRUE(instance->isSecret("path"));
  EXPECT_FALSE(instance->editEvents().empty());
}

TEST_F(SupportHost, OverlayDrawsAndEditsThroughTheDrawSuite) {
  auto instance = instanceWithSource(0, 0, 0, 1);
  ASSERT_TRUE(instance);
  OfxStatus status = kOfxStatFailed;
  auto overlay = instance->createOverlay(&status);
  ASSERT_EQ(status, kOfxStatOK);
  ASSERT_TRUE(overlay);
  ofxhost::InteractView view;
  // The 40-unit x span checked below is measured with this pixel scale of 2.
  view.pixelScale = OfxPointD{2.0, 2.0};
  ASSERT_EQ(overlay->draw(view), kOfxStatOK);
  ASSERT_EQ(overlay->lastDraw().size(), 1u);
  EXPECT_EQ(overlay->lastDraw()[0].points.size(), 2u);
  EXPECT_DOUBLE_EQ(overlay->lastDraw()[0].points[1].x - overlay->lastDraw()[0].points[0].x, 40.0);
  ofxhost::PenEvent pen;
  pen.position = OfxPointD{100.0, 200.0};
  // A pen press at (100, 200) writes that point into center and asks for at least one redraw.
  EXPECT_EQ(overlay->penDown(pen, view), kOfxStatOK);
  EXPECT_EQ(instance->values("center"), (std::vector<double>{100.0, 200.0}));
  EXPECT_GE(overlay->redrawRequests(), 1);
  // kOfxStatReplyDefault means the overlay leaves pen release to the host.
  EXPECT_EQ(overlay->penUp(pen, view), kOfxStatReplyDefault);
}

}  // namespace
