// Regions, frames, the project and the choice of plug-in and context, through the host library
// and the single-behaviour probes, the way a host drives them before and during a render.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/Bundle.h"
#include "host/EffectInstance.h"
#include "host/FrameActions.h"
#include "host/HostError.h"
#include "host/PluginChoice.h"
#include "host/Regions.h"
#include "ProbeFixture.h"
#include "tests/support/CaseNames.h"
#include "tests/support/Text.h"

namespace {

using ofxhost::EffectInstance;
using ofxhost::Image;

// Builds the bundle path from a probe's short name; for example "dot" gives PROBE_BUNDLE_DIR +
// "/dot_probe.ofx.bundle".
std::string probeBundle(const std::string &name) {
  return std::string(PROBE_BUNDLE_DIR) + "/" + name + "_probe.ofx.bundle";
}

// A probe's bundle and one instance of its only (or named) plug-in, created as a host does:
// described in the context, given the project, then sent the create action.
class ProbeSession {
 public:
  // The steps run in this order: open, choose, describe, build from the context's descriptor, set
  // the project, then create. The project must be in place before create, because create turns
  // normalised defaults into canonical ones against it.
  explicit ProbeSession(const std::string &probe, const std::string &context, OfxPointD project = {0.0, 0.0},
                        const std::string &plugin = "")
      : bundle_(ofxhost::Bundle::open(probeBundle(probe))) {
    // An empty name takes the bundle's first image effect, and an unknown identifier throws
    // HostError before any instance exists.
    ofxhost::PluginHandle &chosen = ofxhost::choosePlugin(*bundle_, plugin);
    EXPECT_EQ(chosen.describeInContext(context), kOfxStatOK);
    instance_ = std::make_unique<EffectInstance>(chosen, *chosen.contextDescriptor(context), context);
    // Only the width is checked, so the default {0, 0} leaves the instance's own project
    // untouched.
    if (project.x > 0) instance_->setProject(project);
    EXPECT_EQ(instance_->create(), kOfxStatOK);
  }
  EffectInstance &instance() { return *instance_; }
  ofxhost::Bundle &bundle() { return *bundle_; }

 private:
  // Declared before instance_, so it is destroyed after it; the instance works through a plug-in
  // handle owned by this bundle.
  std::unique_ptr<ofxhost::Bundle> bundle_;
  std::unique_ptr<EffectInstance> instance_;
};

// A solid picture over the bounds, with the given red, zero green and blue, and alpha one.
std::shared_ptr<Image> flat(OfxRectI bounds, float red) {
  return std::make_shared<Image>(Image::filled(bounds, red, 0.0f, 0.0f, 1.0f));
}

// Exact equality is used because every expected edge is a whole number, which a double holds
// exactly.
void expectRect(const OfxRectD &got, double x1, double y1, double x2, double y2, const std::string &what) {
  EXPECT_EQ(got.x1, x1) << what;
  EXPECT_EQ(got.y1, y1) << what;
  EXPECT_EQ(got.x2, x2) << what;
  EXPECT_EQ(got.y2, y2) << what;
}

// ---- normalised defaults

struct DefaultCase {
  const char *name;
  const char *param;
  std::vector<double> described;
  // Worked values: "centre" x = 10 + 0.5 * 100 = 60 and y = 20 + 0.5 * 50 = 45; sizes take no
  // offset, so "spread" is 0.25 * 100 = 25 and 0.5 * 50 = 25; "baseline" is 20 + 0.1 * 50 = 25.
  std::vector<double> canonical;  // for a project of 100 x 50 at offset (10, 20)
};

class NormalisedDefaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(NormalisedDefaults, BecomeCanonicalWhenTheInstanceIsCreated) {
  const DefaultCase &c = GetParam();
  auto bundle = ofxhost::Bundle::open(probeBundle("dot"));
  ofxhost::PluginHandle &plugin = bundle->plugin(0);
  ASSERT_EQ(plugin.describeInContext(kOfxImageEffectContextGenerator), kOfxStatOK);
  EffectInstance instance(plugin, *plugin.contextDescriptor(kOfxImageEffectContextGenerator),
                          kOfxImageEffectContextGenerator);
  // Size 100 x 50 at offset (10, 20), set before create so that create normalises against it.
  instance.setProject(OfxPointD{100.0, 50.0}, OfxPointD{10.0, 20.0});
  ASSERT_EQ(instance.create(), kOfxStatOK);
  // Both the instance's current value and its own default property must hold the canonical
  // numbers.
  EXPECT_EQ(instance.values(c.param), c.canonical);
  EXPECT_EQ(instance.param(c.param)->props().getDoubles(kOfxParamPropDefault), c.canonical);
  // The descriptor keeps what the plug-in described, for the next instance and its project.
  const ofxhost::Param *described = plugin.contextDescriptor(kOfxImageEffectContextGenerator)->params().find(c.param);
  EXPECT_EQ(described->props().getDoubles(kOfxParamPropDefault), c.described);
}

// The last two cases are a plain double and a default already canonical; their numbers must pass
// through unchanged.
INSTANTIATE_TEST_SUITE_P(Params, NormalisedDefaults,
                         ::testing::Values(DefaultCase{"position xy", "centre", {0.5, 0.5}, {60.0, 45.0}},
                                           DefaultCase{"size xy", "spread", {0.25, 0.5}, {25.0, 25.0}},
                                           DefaultCase{"size x", "width", {0.25}, {25.0}},
                                           DefaultCase{"position y", "baseline", {0.1}, {25.0}},
                                           DefaultCase{"plain double stays", "amount", {0.5}, {0.5}},
                                           DefaultCase{"canonical default stays", "anchor", {3.0, 4.0}, {3.0, 4.0}}),
                         testsupport::NameField());

// ---- regions of definition

TEST(RegionOfDefinition, DefaultIsTheSourceOrTheProjectNeverAnOptionalInput) {
  auto bundle = ofxhost::Bundle::open(probe::bundlePath());
  OfxStatus status = kOfxStatFailed;
  auto instance = bundle->findPlugin("com.test.hostprobe")->createInstance(kOfxImageEffectContextGeneral, &status);
  ASSERT_EQ(status, kOfxStatOK);
  instance->setProject(OfxPointD{30.0, 20.0});
  // The optional Matte alone: the project's extent.
  instance->setClipImage("Matte", flat({0, 0, 10, 10}, 1.0f));
  expectRect(ofxhost::defaultRegionOfDefinition(*instance, 1.0), 0, 0, 30, 20, "matte only");
  // Once Source is connected its bounds give the region, even with the Matte still set.
  instance->setClipImage("Source", flat({-2, 0, 5, 3}, 1.0f));
  expectRect(ofxhost::defaultRegionOfDefinition(*instance, 1.0), -2, 0, 5, 3, "source and matte");
}

struct GeneratorRegionCase {
  const char *name;
  // Passed to the generator probe: 0 leaves the default, 2 grows the region, and -1 gives the
  // infinite answer.
  int border;
  OfxStatus status;
  OfxRectI output;
};

class GeneratorRegion : public ::testing::TestWithParam<GeneratorRegionCase> {};

TEST_P(GeneratorRegion, OutputCoversTheAnsweredRegionWithinTheProjectWhenInfinite) {
  const GeneratorRegionCase &c = GetParam();
  ProbeSession session("generator", kOfxImageEffectContextGenerator, OfxPointD{8.0, 6.0});
  session.instance().setInt("border", c.border);
  ASSERT_EQ(session.instance().getInt("border"), c.border);
  OfxRectD rod{};
  // A border of 0 makes the probe reply default; the other borders make it answer OK with its own
  // region.
  EXPECT_EQ(session.instance().getRegionOfDefinition(1.0, &rod), c.status);
  // Pixel region of the output at scale 1. With a border of 2 the 8 x 6 project grows to (-2, -2,
  // 10, 8); an infinite answer is cut back to the project (0, 0, 8, 6).
  const OfxRectI output = ofxhost::outputRegion(session.instance(), 1.0);
  EXPECT_EQ(output.x1, c.output.x1);
  EXPECT_EQ(output.y1, c.output.y1);
  EXPECT_EQ(output.x2, c.output.x2);
  EXPECT_EQ(output.y2, c.output.y2);
}

INSTANTIATE_TEST_SUITE_P(
    Borders, GeneratorRegion,
    ::testing::Values(GeneratorRegionCase{"default is the project", 0, kOfxStatReplyDefault, {0, 0, 8, 6}},
                      GeneratorRegionCase{"grown by two", 2, kOfxStatOK, {-2, -2, 10, 8}},
                      GeneratorRegionCase{"infinite is the project", -1, kOfxStatOK, {0, 0, 8, 6}}),
    testsupport::NameField());

// ---- regions of interest, frames needed, time domain

TEST(RegionsOfInterest, ThePluginsAnswerPerInputWithTheWindowAsked) {
  ProbeSession session("frames", kOfxImageEffectContextFilter, OfxPointD{8.0, 8.0});
  session.instance().setClipImage("Source", flat({0, 0, 8, 8}, 1.0f));
  OfxStatus status = kOfxStatFailed;
  // Asked at time 3 for the window (1, 2, 5, 6). The probe grows the window by 2 on each side,
  // which gives (-1, 0, 7, 8) for Source.
  const auto regions = ofxhost::regionsOfInterest(session.instance(), 3.0, OfxRectD{1, 2, 5, 6}, &status);
  EXPECT_EQ(status, kOfxStatOK);
  ASSERT_EQ(regions.count("Source"), 1u);
  expectRect(regions.at("Source"), -1, 0, 7, 8, "Source");
  // Reads back, through a function the probe exports, the window it was actually given, so the
  // host is shown to pass the window unchanged.
  const double *asked = probe::exported<const double *(*)()>(session.bundle(), "framesprobe_roi_asked")();
  expectRect(OfxRectD{asked[0], asked[1], asked[2], asked[3]}, 1, 2, 5, 6, "asked");
}

TEST(FramesNeeded, AskedOnlyOfEffectsWithTemporalAccess) {
  ProbeSession frames("frames", kOfxImageEffectContextFilter, OfxPointD{4.0, 4.0});
  ASSERT_TRUE(ofxhost::hasTemporalClipAccess(frames.instance()));
  // At time 5 the probe asks for one range, 4 to 6, which is the frame on each side.
  const auto needed = ofxhost::framesNeeded(frames.instance(), 5.0);
  ASSERT_EQ(needed.at("Source").size(), 1u);
  EXPECT_EQ(needed.at("Source")[0].first, 4.0);
  EXPECT_EQ(needed.at("Source")[0].last, 6.0);

  ProbeSession generator("generator", kOfxImageEffectContextGenerator, OfxPointD{4.0, 4.0});
  // The generator claims no temporal access, so a host does not ask it for frames needed.
  EXPECT_FALSE(ofxhost::hasTemporalClipAccess(generator.instance()));
}

TEST(TimeDomain, ThePluginsRangeOrNothingForTheHostsDefault) {
  ProbeSession generator("generator", kOfxImageEffectContextGenerator, OfxPointD{4.0, 4.0});
  // The generator answers the range 2 to 4; the frames probe gives no answer, so the result is
  // empty and the host's default applies.
  const auto domain = ofxhost::timeDomain(generator.instance());
  ASSERT_TRUE(domain.has_value());
  EXPECT_EQ(domain->first, 2.0);
  EXPECT_EQ(domain->last, 4.0);
  ProbeSession frames("frames", kOfxImageEffectContextFilter, OfxPointD{4.0, 4.0});
  EXPECT_FALSE(ofxhost::timeDomain(frames.instance()).has_value());
}

// Frames 1..3 of a sequence, each of red = its number; the probe writes (red at t-1, red at t,
// red at t+1) clamped to the clip's range, -1 where the fetch failed.
struct OtherFramesCase {
  const char *name;
  double time;
  std::vector<int> frames;  // the frames handed to the clip
  float expected[3];
};

class OtherFrames : public ::testing::TestWithParam<OtherFramesCase> {};

TEST_P(OtherFrames, FetchedAtTheirTimes) {
  const OtherFramesCase &c = GetParam();
  ProbeSession session("frames", kOfxImageEffectContextFilter, OfxPointD{3.0, 2.0});
  EffectInstance &instance = session.instance();
  // Setting the range 1 to 3 on the clip lets the probe clamp t - 1 and t + 1 to the sequence.
  instance.object().findClip("Source")->props().setDoubles(kOfxImageEffectPropFrameRange, {1.0, 3.0});
  // The clip's own image has red equal to the render time; it is what a clip with no frames serves
  // at every time.
  instance.setClipImage("Source", flat({0, 0, 3, 2}, float(c.time)));
  // Each frame's red is its frame number, so the red read back shows which time was fetched.
  for (int frame : c.frames) instance.setClipFrame("Source", frame, flat({0, 0, 3, 2}, float(frame)));
  instance.allocateOutput({0, 0, 3, 2});
  ofxhost::RenderOptions options;
  options.time = c.time;
  ASSERT_EQ(instance.render(options), kOfxStatOK);
  // All pixels are alike, so the last one, (2, 1), stands for the whole 3 x 2 output.
  const float *p = instance.clipImage("Output")->pixel(2, 1);
  EXPECT_EQ(p[0], c.expected[0]);
  EXPECT_EQ(p[1], c.expected[1]);
  EXPECT_EQ(p[2], c.expected[2]);
  // Every frame fetched during the render, the neighbours included, must have been released.
  EXPECT_EQ(instance.outstandingImages(), 0);
}

// Worked case: at time 1, t - 1 = 0 clamps to 1, so the result is (1, 1, 2). When frame 3 is
// missing, the fetch at t + 1 fails and gives -1.
INSTANTIATE_TEST_SUITE_P(Sequence, OtherFrames,
                         ::testing::Values(OtherFramesCase{"middle", 2.0, {1, 2, 3}, {1.0f, 2.0f, 3.0f}},
                                           OtherFramesCase{"first clamps", 1.0, {1, 2, 3}, {1.0f, 1.0f, 2.0f}},
                                           OtherFramesCase{"last clamps", 3.0, {1, 2, 3}, {2.0f, 3.0f, 3.0f}},
                                           OtherFramesCase{"missing frame fails", 2.0, {1, 2}, {1.0f, 2.0f, -1.0f}},
                                           // A clip without frames of its own is a still: one picture at every time.
                                           OtherFramesCase{"still serves every time", 2.0, {}, {2.0f, 2.0f, 2.0f}}),
                         testsupport::NameField());

// ---- choosing the plug-in and the context

TEST(PluginChoice, ByIdentifierOrTheFirstImageEffect) {
  auto bundle = ofxhost::Bundle::open(probeBundle("pair"));
  // With no identifier, the first image effect in the bundle is chosen.
  EXPECT_EQ(ofxhost::choosePlugin(*bundle, "").identifier(), "com.test.pair.first");
  EXPECT_EQ(ofxhost::choosePlugin(*bundle, "com.test.pair.second").identifier(), "com.test.pair.second");
  // An unknown identifier throws; the message names the option, the bundle path and every image
  // effect it holds.
  try {
    ofxhost::choosePlugin(*bundle, "com.test.pair.third");
    ADD_FAILURE() << "an unknown identifier was accepted";
  } catch (const ofxhost::HostError &e) {
    EXPECT_TRUE(testsupport::contains(
        e.what(), "--plugin com.test.pair.third: bundle " + probeBundle("pair") +
                      " has no image effect of that identifier (its image effects: com.test.pair.first, "
                      "com.test.pair.second)"))
        << e.what();
  }
}

struct ContextCase {
  const char *name;
  const char *requested;
  // When chosen is null, message is the text the HostError must contain; accepted cases leave it
  // empty.
  const char *chosen;  // null when refused
  const char *message;
};

class ContextChoice : public ::testing::TestWithParam<ContextCase> {};

TEST_P(ContextChoice, RequestedOrPreferred) {
  const ContextCase &c = GetParam();
  auto bundle = ofxhost::Bundle::open(probeBundle("pair"));
  ofxhost::PluginHandle &second = ofxhost::choosePlugin(*bundle, "com.test.pair.second");
  // Accepted cases stop here; a short name such as "generator" comes back as the full context
  // string.
  if (c.chosen) {
    EXPECT_EQ(ofxhost::chooseContext(second, c.requested), c.chosen);
    return;
  }
  try {
    ofxhost::chooseContext(second, c.requested);
    ADD_FAILURE() << c.requested << " was accepted";
  } catch (const ofxhost::HostError &e) {
    EXPECT_TRUE(testsupport::contains(e.what(), c.message)) << e.what();
  }
}

// With no request the plug-in's preferred context is taken, filter over generator. A context the
// plug-in lacks and a name that is no context at all fail with different messages.
INSTANTIATE_TEST_SUITE_P(
    Contexts, ContextChoice,
    ::testing::Values(ContextCase{"filter preferred to generator", "", kOfxImageEffectContextFilter, ""},
                      ContextCase{"short name", "generator", kOfxImageEffectContextGenerator, ""},
                      ContextCase{"full name", kOfxImageEffectContextGenerator, kOfxImageEffectContextGenerator, ""},
                      ContextCase{"unsupported", "paint", nullptr,
                                  "--context paint: plug-in com.test.pair.second does not support it (it supports: "
                                  "generator, filter)"},
                      ContextCase{"unknown", "sideways", nullptr,
                                  "--context sideways: no such context (the contexts: general, filter, generator, "
                                  "transition, paint, retimer)"}),
    testsupport::NameField());

}  // namespace
