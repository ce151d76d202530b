// Definition-driven parameter creation through a fixture bundle whose definition uses every
// type text, and the layout of its groups.
#include "PluginHostTestSupport.h"

#include <gtest/gtest.h>

namespace {

using plugin_test::param;

// These names come first in the parameter list, before the definition's own parameters, in both
// fixtures below.
const std::vector<std::string> kPresetSection = {"presetsHelp",    "factory_preset_list", "preset_list",
                                                 "delete_preset",  "preset_name",         "save_preset",
                                                 "tutorialsButton"};

// Each test opens the all_types bundle and describes it in the filter context, with stderr
// captured during description. The effect object described is kept for the checks.
class AllTypesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing any earlier log makes closedLog return only what this load wrote.
    std::remove(plugin_test::logPathFor(identifier).c_str());
    bundle = ofxhost::Bundle::open(plugin_test::fixtureBundlePath("all_types"));
    ::testing::internal::CaptureStderr();
    described = plugin_test::describedContext(plugin_test::onlyPlugin(*bundle), plugin_test::kFilterContext);
    // The capture is ended before the ASSERT below; an ASSERT failing first would leave stderr
    // still captured.
    stderrText = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(described, nullptr);
  }

  // Unloads the bundle, which closes its log, and returns the log.
  std::string closedLog() {
    // described is cleared first, so the fixture keeps no pointer into the bundle once it is
    // unloaded.
    described = nullptr;
    bundle.reset();
    // Reading only after the reset gets the log complete, since unloading is what closes it.
    return plugin_test::readFile(plugin_test::logPathFor(identifier));
  }

  // A shortcut for a parameter's property set, looked up by name through param.
  const ofxhost::PropertySet& props(const std::string& name) { return param(*described, name).props(); }

  // The fixture identifier also names the log file that SetUp deletes and closedLog reads.
  const std::string identifier = plugin_test::fixtureIdentifier("all_types");
  std::unique_ptr<ofxhost::Bundle> bundle;
  ofxhost::ImageEffectObject* described = nullptr;
  std::string stderrText;
};

TEST_F(AllTypesFixture, CreatesEverySupportedTypeInDefinitionOrderAndSkipsTheUnsupported) {
  // Expected order: the preset section, the page "Main", the definition's parameters in definition
  // order, the groups "Basics" and "Colours", then "Global Blend" and "Blend".
  std::vector<std::string> expected = kPresetSection;
  for (const char* name :
       {"Main",       "amount", "gain",         "count",        "enabled",        "style",        "tint",
        "xyz_colour", "center", "bare_point",   "offset",       "overlay_colour", "caption",      "lut_file",
        "save_file",  "reset",  "curve_linear", "curve_in",     "curve_out",      "curve_in_out", "curve_smooth",
        "loose",      "Basics", "Colours",      "Global Blend", "Blend"}) {
    expected.push_back(name);
  }
  EXPECT_EQ(plugin_test::paramNames(*described), expected);
  // The parameter with an unsupported type is skipped; it is not created under another type.
  EXPECT_EQ(described->params().find("unsupported"), nullptr);
  // The whole stderr text must equal one warning, so unsupported types other than vec4 would make
  // this fail.
  EXPECT_EQ(stderrText, "Warning: Unsupported parameter type: vec4\n");
}

// One row per parameter: the expected OFX type, the one label text used for all three labels, the
// hint, and the parent group, which is empty for a top-level parameter.
struct KindCase {
  const char* name;
  const char* type;
  const char* label;
  const char* hint;
  const char* parent;
};

TEST_F(AllTypesFixture, EachTypeTextMakesItsKindWithLabelsHintAndParent) {
  // The Choice hint gets each option appended on its own line, shown here as "Soft: Soft". The
  // resolution-dependent kinds get their note in brackets.
  const KindCase cases[] = {
      {"amount", kOfxParamTypeDouble, "Amount", "How much (width-dependent)", "Basics"},
      {"gain", kOfxParamTypeDouble, "Gain", "Gain hint (height-dependent)", "Basics"},
      {"count", kOfxParamTypeInteger, "Count", "Truncated (dimension-dependent)", "Basics"},
      {"enabled", kOfxParamTypeBoolean, "Enabled", "Switch", "Basics"},
      {"style", kOfxParamTypeChoice, "Style", "Pick one\n\nSoft: Soft\nHard: Hard\n2: 2", "Basics"},
      {"tint", kOfxParamTypeRGB, "Tint", "Colour", "Colours"},
      {"xyz_colour", kOfxParamTypeRGB, "XYZ", "Wrong component names", "Colours"},
      {"center", kOfxParamTypeDouble2D, "Center", "Where (dimension-dependent)", ""},
      {"bare_point", kOfxParamTypeDouble2D, "Bare Point", "No components", ""},
      {"offset", kOfxParamTypeDouble3D, "Offset", "Three axes", ""},
      {"overlay_colour", kOfxParamTypeRGBA, "Overlay", "With alpha", "Colours"},
      {"caption", kOfxParamTypeString, "Caption", "Text", ""},
      {"lut_file", kOfxParamTypeString, "LUT", "A file", ""},
      {"save_file", kOfxParamTypeString, "Save To", "Maybe new", ""},
      // Referenced by both groups: the last one is its parent.
      {"reset", kOfxParamTypePushButton, "Reset", "Press me", "Colours"},
      {"curve_linear", kOfxParamTypeParametric, "Linear", "Curve", ""},
      {"curve_smooth", kOfxParamTypeParametric, "Smooth", "", ""},
      {"loose", kOfxParamTypeDouble, "Loose", "In no group", ""},
  };
  for (const KindCase& c : cases) {
    const ofxhost::Param& p = param(*described, c.name);
    EXPECT_EQ(p.ofxType(), c.type) << c.name;
    EXPECT_EQ(p.props().getString(kOfxPropLabel), c.label) << c.name;
    EXPECT_EQ(p.props().getString(kOfxPropShortLabel), c.label) << c.name;
    // The short, full and long labels all carry the same text.
    EXPECT_EQ(p.props().getString(kOfxPropLongLabel), c.label) << c.name;
    EXPECT_EQ(p.props().getString(kOfxParamPropHint), c.hint) << c.name;
    // Parameters that no group references get an empty parent.
    EXPECT_EQ(p.props().getString(kOfxParamPropParent), c.parent) << c.name;
  }
}

// A Double row: default, hard range, display range and increment.
struct DoubleCase {
  const char* name;
  double defaultValue, min, max, displayMin, displayMax, increment;
};

TEST_F(AllTypesFixture, DoublesAndFloatsTakeRangeDisplayRangeDefaultAndIncrement) {
  for (const DoubleCase& c :
       {DoubleCase{"amount", 0.25, -1.0, 2.0, 0.0, 1.0, 0.05}, DoubleCase{"gain", 1.5, 0.0, 4.0, 0.0, 4.0, 0.5}}) {
    EXPECT_DOUBLE_EQ(props(c.name).getDouble(kOfxParamPropDefault), c.defaultValue) << c.name;
    EXPECT_DOUBLE_EQ(props(c.name).getDouble(kOfxParamPropMin), c.min) << c.name;
    EXPECT_DOUBLE_EQ(props(c.name).getDouble(kOfxParamPropMax), c.max) << c.name;
    EXPECT_DOUBLE_EQ(props(c.name).getDouble(kOfxParamPropDisplayMin), c.displayMin) << c.name;
    EXPECT_DOUBLE_EQ(props(c.name).getDouble(kOfxParamPropDisplayMax), c.displayMax) << c.name;
    EXPECT_DOUBLE_EQ(props(c.name).getDouble(kOfxParamPropIncrement), c.increment) << c.name;
    // The resolution dependency changes the hint only, never the double type.
    EXPECT_EQ(props(c.name).getString(kOfxParamPropDoubleType), kOfxParamDoubleTypePlain) << c.name;
  }
}

// Truncation toward zero makes a negative value keep its integer part, so -3.x gives -3, not -4.
TEST_F(AllTypesFixture, IntegersTruncateRangesAndDefaultTowardZero) {
  EXPECT_EQ(props("count").getInt(kOfxParamPropMin), 0);
  EXPECT_EQ(props("count").getInt(kOfxParamPropMax), 10);
  EXPECT_EQ(props("count").getInt(kOfxParamPropDefault), 2);
  EXPECT_EQ(props("count").getInt(kOfxParamPropDisplayMin), -3);
  EXPECT_EQ(props("count").getInt(kOfxParamPropDisplayMax), 7);
}

TEST_F(AllTypesFixture, BooleansAndChoicesTakeTheirDefaults) {
  EXPECT_EQ(props("enabled").getInt(kOfxParamPropDefault), 1);
  // The option list keeps definition order, and the numeric option label "2" stays a string.
  EXPECT_EQ(props("style").getStrings(kOfxParamPropChoiceOption), (std::vector<std::string>{"Soft", "Hard", "2"}));
  // 1.9 is truncated to the second option.
  EXPECT_EQ(props("style").getInt(kOfxParamPropDefault), 1);
}

TEST_F(AllTypesFixture, ColoursTakeTheirDefaultsFromNamedComponents) {
  // Of two components named r, the later wins; x, y and z are not colour channels.
  EXPECT_EQ(props("tint").getDoubles(kOfxParamPropDefault), (std::vector<double>{0.9, 0.2, 0.3}));
  // None of x, y and z matches a colour channel, so all three channels keep 0.
  EXPECT_EQ(props("xyz_colour").getDoubles(kOfxParamPropDefault), (std::vector<double>{0.0, 0.0, 0.0}));
  // The fourth value is alpha, at 1.0 here, after the r, g and b defaults.
  EXPECT_EQ(props("overlay_colour").getDoubles(kOfxParamPropDefault), (std::vector<double>{0.0, 0.5, 0.0, 1.0}));
}

// A vec2 becomes an absolute XY Double2D in normalised coordinates. Its min and max come from its
// components, and the display range is the same.
TEST_F(AllTypesFixture, Vec2IsANormalisedAbsolutePointWithRangesFromItsComponents) {
  const ofxhost::PropertySet& center = props("center");
  EXPECT_EQ(center.getString(kOfxParamPropDoubleType), kOfxParamDoubleTypeXYAbsolute);
  EXPECT_EQ(center.getString(kOfxParamPropDefaultCoordinateSystem), kOfxParamCoordinatesNormalised);
  EXPECT_EQ(center.getDoubles(kOfxParamPropDefault), (std::vector<double>{0.25, 0.75}));
  EXPECT_EQ(center.getDoubles(kOfxParamPropMin), (std::vector<double>{-1.0, -3.0}));
  EXPECT_EQ(center.getDoubles(kOfxParamPropMax), (std::vector<double>{2.0, 4.0}));
  EXPECT_EQ(center.getDoubles(kOfxParamPropDisplayMin), (std::vector<double>{-1.0, -3.0}));
  EXPECT_EQ(center.getDoubles(kOfxParamPropDisplayMax), (std::vector<double>{2.0, 4.0}));
}

// With no components the point defaults to (0,0), with the range 0..1 on both axes.
TEST_F(AllTypesFixture, Vec2WithoutComponentsDefaultsToTheOriginInTheUnitSquare) {
  const ofxhost::PropertySet& bare = props("bare_point");
  EXPECT_EQ(bare.getString(kOfxParamPropDoubleType), kOfxParamDoubleTypeXYAbsolute);
  EXPECT_EQ(bare.getDoubles(kOfxParamPropDefault), (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(bare.getDoubles(kOfxParamPropMin), (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(bare.getDoubles(kOfxParamPropMax), (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(bare.getDoubles(kOfxParamPropDisplayMin), (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(bare.getDoubles(kOfxParamPropDisplayMax), (std::vector<double>{1.0, 1.0}));
}

// Only y is missing here, so it gets default 0, min 0 and max 1. Unlike vec2, the type stays plain
// and the coordinates canonical.
TEST_F(AllTypesFixture, Vec3FillsMissingComponentsWithZeroZeroOneAndKeepsThePlainType) {
  const ofxhost::PropertySet& offset = props("offset");
  EXPECT_EQ(offset.getDoubles(kOfxParamPropDefault), (std::vector<double>{1.0, 0.0, 3.0}));
  EXPECT_EQ(offset.getDoubles(kOfxParamPropMin), (std::vector<double>{-5.0, 0.0, -7.0}));
  EXPECT_EQ(offset.getDoubles(kOfxParamPropMax), (std::vector<double>{5.0, 1.0, 7.0}));
  EXPECT_EQ(offset.getDoubles(kOfxParamPropDisplayMin), (std::vector<double>{-5.0, 0.0, -7.0}));
  EXPECT_EQ(offset.getDoubles(kOfxParamPropDisplayMax), (std::vector<double>{5.0, 1.0, 7.0}));
  EXPECT_EQ(offset.getString(kOfxParamPropDoubleType), kOfxParamDoubleTypePlain);
  EXPECT_EQ(offset.getString(kOfxParamPropDefaultCoordinateSystem), kOfxParamCoordinatesCanonical);
}

TEST_F(AllTypesFixture, StringsAndFilePaths) {
  EXPECT_EQ(props("caption").getString(kOfxParamPropDefault), "hello");
  EXPECT_EQ(props("caption").getString(kOfxParamPropStringMode), kOfxParamStringIsSingleLine);
  EXPECT_EQ(props("lut_file").getString(kOfxParamPropDefault), "/tmp/a.cube");
  EXPECT_EQ(props("lut_file").getString(kOfxParamPropStringMode), kOfxParamStringIsFilePath);
  // The flag is 1 for a path that must already exist; save_file has 0 because its file may be new.
  EXPECT_EQ(props("lut_file").getInt(kOfxParamPropStringFilePathExists), 1);
  EXPECT_EQ(props("save_file").getString(kOfxParamPropDefault), "");
  EXPECT_EQ(props("save_file").getString(kOfxParamPropStringMode), kOfxParamStringIsFilePath);
  EXPECT_EQ(props("save_file").getInt(kOfxParamPropStringFilePathExists), 0);
}

struct CurveCase {
  const char* name;
  std::vector<std::pair<double, double>> points;
};

// Each curve is one-dimensional over 0..1, with one curve holding its shape's control points.
// curve_smooth ends up with the same two points as curve_linear.
TEST_F(AllTypesFixture, CurvesGetOneUnitCurveWithTheirShapesPoints) {
  const std::vector<std::pair<double, double>> linear = {{0.0, 0.0}, {1.0, 1.0}};
  const CurveCase cases[] = {
      {"curve_linear", linear},
      {"curve_in", {{0.0, 0.0}, {0.5, 0.25}, {1.0, 1.0}}},
      {"curve_out", {{0.0, 0.0}, {0.5, 0.75}, {1.0, 1.0}}},
      {"curve_in_out", {{0.0, 0.0}, {0.25, 0.1}, {0.5, 0.5}, {0.75, 0.9}, {1.0, 1.0}}},
      {"curve_smooth", linear},
  };
  for (const CurveCase& c : cases) {
    const ofxhost::Param& p = param(*described, c.name);
    EXPECT_EQ(p.props().getInt(kOfxParamPropParametricDimension), 1) << c.name;
    EXPECT_EQ(p.props().getDoubles(kOfxParamPropParametricRange), (std::vector<double>{0.0, 1.0})) << c.name;
    const std::vector<ofxhost::Curve> curves = p.curves();
    ASSERT_EQ(curves.size(), 1u) << c.name;
    EXPECT_EQ(curves[0].points, c.points) << c.name;
  }
}

TEST_F(AllTypesFixture, GroupsSitOnThePageMainWithTheirOpenStatesAndTooltips) {
  EXPECT_EQ(props("Main").getString(kOfxPropLabel), "Main");
  EXPECT_EQ(props("Main").getString(kOfxPropShortLabel), "Main");
  EXPECT_EQ(props("Main").getString(kOfxPropLongLabel), "Main");
  // Only the groups are children of the page; the parameters sit under the groups.
  EXPECT_EQ(props("Main").getStrings(kOfxParamPropPageChild), (std::vector<std::string>{"Basics", "Colours"}));
  EXPECT_EQ(props("Basics").getInt(kOfxParamPropGroupOpen), 1);
  EXPECT_EQ(props("Basics").getString(kOfxParamPropHint), "The basic controls");
  EXPECT_EQ(props("Basics").getString(kOfxPropShortLabel), "Basics");
  // An open state of 0 means Colours starts closed, and the Colours hint is empty.
  EXPECT_EQ(props("Colours").getInt(kOfxParamPropGroupOpen), 0);
  EXPECT_EQ(props("Colours").getString(kOfxParamPropHint), "");
  // A group sits on the page, not under another group, so its parent is empty.
  EXPECT_EQ(props("Basics").getString(kOfxParamPropParent), "");
}

TEST_F(AllTypesFixture, AGroupReferencingTheSkippedParameterLogsItAndKeepsTheRest) {
  const std::string log = closedLog();
  // The missing reference is logged at DEBUG only, and the group keeps its other members.
  EXPECT_NE(log.find("[DEBUG] Parameter not found: unsupported\n"), std::string::npos) << log;
  // Basics parents six, Colours four (reset counts in both).
  EXPECT_NE(log.find("[DEBUG] Created 2 UI groups with 10 total parameters\n"), std::string::npos) << log;
}

TEST_F(AllTypesFixture, DescriptionLogsEachStepInOrder) {
  const std::string log = closedLog();
  const char* steps[] = {
      "[DEBUG] GenericEffectFactory::describeInContext called\n",
      "[INFO] ✓ XML clips created successfully!\n",
      "[INFO] ✓ XML clips created successfully!\n",
      "[INFO] ✓ Presets & Help section added (hardcoded)\n",
      "[INFO] XMLParameterManager::createParameters called\n",
      "[INFO] XMLParameterManager::createParameters completed successfully\n",
      "[INFO] XMLParameterManager::organizeUI called\n",
      "[DEBUG] Parameter not found: unsupported\n",
      "[DEBUG] Created 2 UI groups with 10 total parameters\n",
      "[INFO] XMLParameterManager::organizeUI completed successfully\n",
      "[INFO] ✓ XML effect parameters (middle section) added\n",
      "[INFO] ✓ Global Blend parameter added\n",
      "[INFO] ✓ XML parameters created successfully\n",
      "[INFO] GenericEffectFactory::describeInContext completed successfully\n",
  };
  // Unlike the start-up test, at moves one past each match, so the two identical clip lines must
  // be two separate occurrences.
  std::string::size_type at = 0;
  for (const char* step : steps) {
    const auto found = log.find(step, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\nlog:\n" << log;
    at = found + 1;
  }
}

// A definition without inputs or groups: only the output clip, parameters at top level and a
// page without children.
TEST(NoInputsFixture, DeclaresOnlyTheOutputAndLeavesParametersAtTopLevel) {
  // The general context is used, yet it still declares only the output clip.
  auto bundle = ofxhost::Bundle::open(plugin_test::fixtureBundlePath("no_inputs"));
  ofxhost::ImageEffectObject* described =
      plugin_test::describedContext(plugin_test::onlyPlugin(*bundle), plugin_test::kGeneralContext);
  ASSERT_NE(described, nullptr);
  EXPECT_EQ(plugin_test::clipNames(*described), (std::vector<std::string>{"Output"}));

  std::vector<std::string> expected = kPresetSection;
  // The page and the global blend parameters are added even when the definition has no groups.
  for (const char* name : {"Main", "level", "Global Blend", "Blend"}) expected.push_back(name);
  EXPECT_EQ(plugin_test::paramNames(*described), expected);
  EXPECT_EQ(param(*described, "level").props().getString(kOfxParamPropParent), "");
  // With no groups to hold, the page has an empty child list.
  EXPECT_TRUE(param(*described, "Main").props().getStrings(kOfxParamPropPageChild).empty());
}

}  // namespace
