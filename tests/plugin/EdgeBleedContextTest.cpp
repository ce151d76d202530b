// The Edge Bleed effect described in each of its contexts: the exact clip set and the exact
// parameter list, in order, with what the host reads of each.
#include "PluginHostTestSupport.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

namespace {

using plugin_test::param;

// One row per declared parameter. label is also expected as the short and long label, and parent
// is empty for a top-level entry.
struct ExpectedParam {
  const char* name;
  const char* type;
  const char* label;
  const char* hint;
  const char* parent;
};

// Each hint is the description, a blank line, then one "Label: Label" line per choice option, in
// the same order as the options in kExpectedChoices.
const char kModeHint[] = "How to extend beyond the boundary\n\nStretch: Stretch\nMirror: Mirror\nSmooth: Smooth";
const char kOutputHint[] =
    "What to output\n\nResult: Result\nDistance Field: Distance Field\nSeed UV: Seed UV\nEdge Mask: Edge Mask";
const char kMatteSourceHint[] =
    "Where the matte is read. Auto: the Matte clip's alpha when one is connected, else the Source's alpha\n\n"
    "Auto: Auto\nSource Alpha: Source Alpha\nSource Inverted Alpha: Source Inverted Alpha\nMatte Alpha: Matte Alpha\n"
    "Matte Inverted Alpha: Matte Inverted Alpha\nMatte Luminance: Matte Luminance\n"
    "Matte Inverted Luminance: Matte Inverted Luminance";
const char kOutputAlphaHint[] = "What the result's alpha channel holds\n\nSource: Source\nMatte: Matte\nOpaque: Opaque";
const char kOutputRegionHint[] =
    "The region the result covers. Source: the Source's. Project: the whole format, so an element with a tight box is "
    "filled out to it. Source and Matte: both\n\nSource: Source\nProject: Project\nSource and Matte: Source and Matte";

// The exact declaration order. The presets group and its children come first, then the page, then
// the definition's parameters, then their groups, with Global Blend and Blend last. A child
// therefore names a group that is declared after it, e.g. mode under "Edge Bleeding".
const ExpectedParam kExpectedParams[] = {
    {"presetsHelp", kOfxParamTypeGroup, "Presets & Help", "Save and load effect presets, access documentation", ""},
    {"factory_preset_list", kOfxParamTypeChoice, "Factory Presets", "Select a factory preset to apply it immediately",
     "presetsHelp"},
    {"preset_list", kOfxParamTypeChoice, "My Presets", "Select a user preset to apply it immediately", "presetsHelp"},
    {"delete_preset", kOfxParamTypePushButton, "Delete", "Delete the selected preset", "presetsHelp"},
    {"preset_name", kOfxParamTypeString, "Save As", "Enter name for new preset (e.g., misty_pane)", "presetsHelp"},
    {"save_preset", kOfxParamTypePushButton, "Save", "Save current parameters with the given name", "presetsHelp"},
    {"tutorialsButton", kOfxParamTypePushButton, "Tutorials & Documentation",
     "View tutorials, guides, and documentation for this effect", "presetsHelp"},
    {"Main", kOfxParamTypePage, "Main", "", ""},
    {"mode", kOfxParamTypeChoice, "Mode", kModeHint, "Edge Bleeding"},
    {"threshold", kOfxParamTypeDouble, "Alpha Threshold",
     "Alpha value threshold for boundary detection (pixels above = inside)", "Edge Bleeding"},
    {"max_distance", kOfxParamTypeDouble, "Max Distance",
     "Maximum extension distance as fraction of frame diagonal. 0 = unlimited", "Edge Bleeding"},
    {"preserve_inside", kOfxParamTypeBoolean, "Preserve Inside",
     "Keep original pixels inside the boundary (only extend outside)", "Edge Bleeding"},
    {"blur_radius", kOfxParamTypeDouble, "Edge Blur",
     "Blur the JFA distance field to smooth edge artifacts (in pixels)", "Edge Bleeding"},
    {"output_mode", kOfxParamTypeChoice, "Output", kOutputHint, "Debug"},
    {"matte_source", kOfxParamTypeChoice, "Matte", kMatteSourceHint, "Edge Bleeding"},
    {"source_premultiplied", kOfxParamTypeBoolean, "Source Is Premultiplied",
     "The Source's colour is divided by its alpha before it is sampled, so half-transparent edge pixels do not darken "
     "the extension",
     "Alpha"},
    {"erode", kOfxParamTypeDouble, "Erode",
     "Moves the boundary inward (positive) or outward (negative) by this distance in pixels, skipping a soft key's "
     "contaminated edge",
     "Edge Bleeding"},
    {"premultiply_output", kOfxParamTypeBoolean, "Premultiply", "Multiply the result's colour by the output alpha",
     "Alpha"},
    {"output_alpha", kOfxParamTypeChoice, "Output Alpha", kOutputAlphaHint, "Alpha"},
    {"output_region", kOfxParamTypeChoice, "Output Region", kOutputRegionHint, "Region"},
    {"overscan", kOfxParamTypeInteger, "Overscan",
     "Full-size pixels added to the output region on every side, for a lens distortion or a reformat downstream",
     "Region"},
    {"detail", kOfxParamTypeDouble, "Detail",
     "Adds the Source's own grain and texture back over the filled area: this much of the Source minus its blur by "
     "Detail Size. 0 adds nothing",
     "Detail"},
    {"detail_size", kOfxParamTypeDouble, "Detail Size",
     "The radius in full-size pixels of the blur Detail subtracts from the Source: larger brings back coarser texture",
     "Detail"},
    {"mask_invert", kOfxParamTypeBoolean, "Invert Mask",
     "Apply the effect where the Mask's alpha is 0 instead of where it is 1", "Mask"},
    {"Edge Bleeding", kOfxParamTypeGroup, "Edge Bleeding", "", ""},
    {"Alpha", kOfxParamTypeGroup, "Alpha", "", ""},
    {"Detail", kOfxParamTypeGroup, "Detail", "", ""},
    {"Mask", kOfxParamTypeGroup, "Mask", "", ""},
    {"Region", kOfxParamTypeGroup, "Region", "", ""},
    {"Debug", kOfxParamTypeGroup, "Debug", "", ""},
    {"Global Blend", kOfxParamTypeGroup, "Global Blend", "Blend the effect with the original image", ""},
    {"Blend", kOfxParamTypeDouble, "Blend", "Amount of effect to apply (0.0 = original image, 1.0 = full effect)",
     "Global Blend"},
};

struct ExpectedDouble {
  const char* name;
  double defaultValue, min, max, displayMin, displayMax, increment;
};

// The hard and display ranges can differ: blur_radius accepts up to 30 but its slider stops at 10,
// and erode allows -100 to 100 with a -20 to 20 slider.
const ExpectedDouble kExpectedDoubles[] = {
    {"threshold", 0.5, 0.0, 1.0, 0.0, 1.0, 0.1},     {"max_distance", 0.0, 0.0, 1.0, 0.0, 1.0, 0.1},
    {"blur_radius", 1.0, 0.0, 30.0, 0.0, 10.0, 0.1}, {"erode", 0.0, -100.0, 100.0, -20.0, 20.0, 0.1},
    {"detail", 0.0, 0.0, 2.0, 0.0, 2.0, 0.1},        {"detail_size", 2.0, 0.5, 50.0, 0.5, 10.0, 0.1},
    {"Blend", 1.0, 0.0, 1.0, 0.0, 1.0, 0.01},
};

struct ExpectedChoice {
  const char* name;
  std::vector<std::string> options;
  int defaultIndex;
};

// Each choice defaults to its first option. The two preset lists hold a single placeholder option.
const ExpectedChoice kExpectedChoices[] = {
    {"factory_preset_list", {"(no factory presets)"}, 0},
    {"preset_list", {"(no presets found)"}, 0},
    {"mode", {"Stretch", "Mirror", "Smooth"}, 0},
    {"output_mode", {"Result", "Distance Field", "Seed UV", "Edge Mask"}, 0},
    {"matte_source",
     {"Auto", "Source Alpha", "Source Inverted Alpha", "Matte Alpha", "Matte Inverted Alpha", "Matte Luminance",
      "Matte Inverted Luminance"},
     0},
    {"output_alpha", {"Source", "Matte", "Opaque"}, 0},
    {"output_region", {"Source", "Project", "Source and Matte"}, 0},
};

// Runs each test once per context string; SetUp describes the plug-in in that context.
class EdgeBleedContext : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    bundle = ofxhost::Bundle::open(plugin_test::edgeBleedBundlePath());
    described = plugin_test::describedContext(plugin_test::onlyPlugin(*bundle), GetParam());
    // A null result means description in this context failed; ASSERT stops the test before it is
    // used.
    ASSERT_NE(described, nullptr);
  }
  std::unique_ptr<ofxhost::Bundle> bundle;
  ofxhost::ImageEffectObject* described = nullptr;
};

TEST_P(EdgeBleedContext, DeclaresSourceMatteMaskAndOutput) {
  // The four clips are checked in declaration order, so a reordering fails even if the set is the
  // same.
  EXPECT_EQ(plugin_test::clipNames(*described), (std::vector<std::string>{"Source", "Matte", "Mask", "Output"}));
  struct ExpectedClip {
    const char* name;
    int optional, mask, tiles, temporal;
  };
  // Matte and Mask are optional mask clips, Source and Output are required. All four support tiles
  // and none asks for temporal access.
  for (const ExpectedClip& expected : {ExpectedClip{"Source", 0, 0, 1, 0}, ExpectedClip{"Matte", 1, 1, 1, 0},
                                       ExpectedClip{"Mask", 1, 1, 1, 0}, ExpectedClip{"Output", 0, 0, 1, 0}}) {
    const ofxhost::Clip* clip = described->findClip(expected.name);
    ASSERT_NE(clip, nullptr) << expected.name;
    EXPECT_EQ(clip->props().getStrings(kOfxImageEffectPropSupportedComponents),
              (std::vector<std::string>{kOfxImageComponentRGBA}))
        << expected.name;
    EXPECT_EQ(clip->props().getInt(kOfxImageClipPropOptional), expected.optional) << expected.name;
    EXPECT_EQ(clip->props().getInt(kOfxImageClipPropIsMask), expected.mask) << expected.name;
    EXPECT_EQ(clip->props().getInt(kOfxImageEffectPropSupportsTiles), expected.tiles) << expected.name;
    EXPECT_EQ(clip->props().getInt(kOfxImageEffectPropTemporalClipAccess), expected.temporal) << expected.name;
    // The label is left to the host, which shows the clip name.
    EXPECT_EQ(clip->props().getString(kOfxPropLabel), expected.name);
  }
}

TEST_P(EdgeBleedContext, DeclaresTheParametersInOrderWithLabelsHintsAndParents) {
  std::vector<std::string> expectedNames;
  for (const ExpectedParam& expected : kExpectedParams) expectedNames.push_back(expected.name);
  // ASSERT, so the per-parameter lookups below run only once the name list matches exactly.
  ASSERT_EQ(plugin_test::paramNames(*described), expectedNames);

  for (const ExpectedParam& expected : kExpectedParams) {
    const ofxhost::Param& p = param(*described, expected.name);
    EXPECT_EQ(p.ofxType(), expected.type) << expected.name;
    EXPECT_EQ(p.props().getString(kOfxPropLabel), expected.label) << expected.name;
    // The short and long labels are expected to be the same text as the label.
    EXPECT_EQ(p.props().getString(kOfxPropShortLabel), expected.label) << expected.name;
    EXPECT_EQ(p.props().getString(kOfxPropLongLabel), expected.label) << expected.name;
    EXPECT_EQ(p.props().getString(kOfxParamPropHint), expected.hint) << expected.name;
    EXPECT_EQ(p.props().getString(kOfxParamPropParent), expected.parent) << expected.name;
  }
}

TEST_P(EdgeBleedContext, OnlyTheDefinitionGroupsAreOnThePageWithTheirOpenStates) {
  // Only the six definition groups are page children; presetsHelp and Global Blend are not listed.
  EXPECT_EQ(param(*described, "Main").props().getStrings(kOfxParamPropPageChild),
            (std::vector<std::string>{"Edge Bleeding", "Alpha", "Detail", "Mask", "Region", "Debug"}));
  // presetsHelp and Debug start closed. Every other group, Global Blend included, starts open.
  EXPECT_EQ(param(*described, "presetsHelp").props().getInt(kOfxParamPropGroupOpen), 0);
  EXPECT_EQ(param(*described, "Edge Bleeding").props().getInt(kOfxParamPropGroupOpen), 1);
  EXPECT_EQ(param(*described, "Alpha").props().getInt(kOfxParamPropGroupOpen), 1);
  EXPECT_EQ(param(*described, "Detail").props().getInt(kOfxParamPropGroupOpen), 1);
  EXPECT_EQ(param(*described, "Mask").props().getInt(kOfxParamPropGroupOpen), 1);
  EXPECT_EQ(param(*described, "Region").props().getInt(kOfxParamPropGroupOpen), 1);
  EXPECT_EQ(param(*described, "Debug").props().getInt(kOfxParamPropGroupOpen), 0);
  EXPECT_EQ(param(*described, "Global Blend").props().getInt(kOfxParamPropGroupOpen), 1);
}

TEST_P(EdgeBleedContext, DoublesCarryDefaultsRangesAndIncrements) {
  for (const ExpectedDouble& expected : kExpectedDoubles) {
    const ofxhost::PropertySet& props = param(*described, expected.name).props();
    EXPECT_DOUBLE_EQ(props.getDouble(kOfxParamPropDefault), expected.defaultValue) << expected.name;
    EXPECT_DOUBLE_EQ(props.getDouble(kOfxParamPropMin), expected.min) << expected.name;
    EXPECT_DOUBLE_EQ(props.getDouble(kOfxParamPropMax), expected.max) << expected.name;
    EXPECT_DOUBLE_EQ(props.getDouble(kOfxParamPropDisplayMin), expected.displayMin) << expected.name;
    EXPECT_DOUBLE_EQ(props.getDouble(kOfxParamPropDisplayMax), expected.displayMax) << expected.name;
    EXPECT_DOUBLE_EQ(props.getDouble(kOfxParamPropIncrement), expected.increment) << expected.name;
    // Nothing is declared resolution dependent: the host's plain type stays.
    EXPECT_EQ(props.getString(kOfxParamPropDoubleType), kOfxParamDoubleTypePlain) << expected.name;
  }
}

TEST_P(EdgeBleedContext, ChoicesCarryTheirOptionsAndDefaults) {
  for (const ExpectedChoice& expected : kExpectedChoices) {
    const ofxhost::PropertySet& props = param(*described, expected.name).props();
    EXPECT_EQ(props.getStrings(kOfxParamPropChoiceOption), expected.options) << expected.name;
    // A choice default is the option index read as an integer, not the option text.
    EXPECT_EQ(props.getInt(kOfxParamPropDefault), expected.defaultIndex) << expected.name;
  }
}

TEST_P(EdgeBleedContext, TheRemainingDefaults) {
  // The boolean default is read as an integer, 1 meaning on.
  EXPECT_EQ(param(*described, "preserve_inside").props().getInt(kOfxParamPropDefault), 1);
  EXPECT_EQ(param(*described, "overscan").props().getInt(kOfxParamPropDefault), 0);
  EXPECT_EQ(param(*described, "overscan").props().getInt(kOfxParamPropMin), 0);
  // overscan is an integer kept from 0 to 2048 pixels, with default 0.
  EXPECT_EQ(param(*described, "overscan").props().getInt(kOfxParamPropMax), 2048);
  EXPECT_EQ(param(*described, "preset_name").props().getString(kOfxParamPropDefault), "");
  // The name field has an empty default and is a single-line string.
  EXPECT_EQ(param(*described, "preset_name").props().getString(kOfxParamPropStringMode), kOfxParamStringIsSingleLine);
}

INSTANTIATE_TEST_SUITE_P(Contexts, EdgeBleedContext,
                         ::testing::Values(plugin_test::kFilterContext, plugin_test::kGeneralContext),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // caseName turns the context string into a valid test-name suffix.
                           return testsupport::caseName(info.param);
                         });

// Compares the two described contexts without a fixed expectation, so a divergence shows up even
// for properties no other test checks.
TEST(EdgeBleedContexts, FilterAndGeneralDescribeIdentically) {
  auto bundle = ofxhost::Bundle::open(plugin_test::edgeBleedBundlePath());
  ofxhost::PluginHandle& plugin = plugin_test::onlyPlugin(*bundle);
  ofxhost::ImageEffectObject* filter = plugin_test::describedContext(plugin, plugin_test::kFilterContext);
  ofxhost::ImageEffectObject* general = plugin_test::describedContext(plugin, plugin_test::kGeneralContext);
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(plugin_test::clipNames(*filter), plugin_test::clipNames(*general));
  // ASSERT, so the find below is reached only when both lists hold the same names in the same
  // order.
  ASSERT_EQ(plugin_test::paramNames(*filter), plugin_test::paramNames(*general));
  for (const auto& p : filter->params().params()) {
    const ofxhost::Param* other = general->params().find(p->name());
    ASSERT_NE(other, nullptr) << p->name();
    // Only properties the filter context has are compared; a property present only in the general
    // context goes unchecked.
    for (const std::string& property : p->props().names()) {
      // Values are compared through their text form, so doubles must format identically to match.
      EXPECT_EQ(p->props().valueText(property), other->props().valueText(property)) << p->name() << " " << property;
    }
  }
  for (const auto& clip : filter->clips()) {
    const ofxhost::Clip* other = general->findClip(clip->name());
    ASSERT_NE(other, nullptr) << clip->name();
    for (const std::string& property : clip->props().names()) {
      EXPECT_EQ(clip->props().valueText(property), other->props().valueText(property))
          << clip->name() << " " << property;
    }
  }
}

}  // namespace
