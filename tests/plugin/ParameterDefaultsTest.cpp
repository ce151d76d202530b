// The value rules of parameter creation: integer truncation, component lookup, curve shapes,
// resolution-dependency hints and the framework's reserved names.
#include "plugin/FrameworkParameters.h"
#include "plugin/ParameterDefaults.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// name labels the case; value is the input and expected is the int that truncateToInt must return
// for it.
struct TruncationCase {
  const char* name;
  double value;
  int expected;
};

class TruncateToInt : public ::testing::TestWithParam<TruncationCase> {};

// Truncation goes toward zero, so -0.7 gives 0 and -2.5 gives -2 where flooring would give -3.
// Values beyond the int range, infinities included, clamp to INT_MAX or INT_MIN, and NaN gives 0.
TEST_P(TruncateToInt, TruncatesTowardZeroAndSaturates) {
  EXPECT_EQ(truncateToInt(GetParam().value), GetParam().expected);
}

// ±1e12 lies far outside the 32-bit range, so these cases check saturation rather than
// wrap-around. 2.5 and -2.5 check that halves are not rounded.
INSTANTIATE_TEST_SUITE_P(
    Values, TruncateToInt,
    ::testing::Values(TruncationCase{"small_negative", -0.7, 0}, TruncationCase{"below_eleven", 10.9, 10},
                      TruncationCase{"half", 2.5, 2}, TruncationCase{"below_two", 1.9, 1},
                      TruncationCase{"negative_half", -2.5, -2}, TruncationCase{"zero", 0.0, 0},
                      TruncationCase{"negative_zero", -0.0, 0}, TruncationCase{"whole", 7.0, 7},
                      TruncationCase{"too_large", 1e12, INT_MAX}, TruncationCase{"too_small", -1e12, INT_MIN},
                      TruncationCase{"infinity", std::numeric_limits<double>::infinity(), INT_MAX},
                      TruncationCase{"negative_infinity", -std::numeric_limits<double>::infinity(), INT_MIN},
                      TruncationCase{"not_a_number", std::nan(""), 0}),
    testsupport::NameField());

// Sets only the name and the default; every other field keeps its default-initialised value.
XMLEffectDefinition::ParameterComponentDef component(const char* name, double defaultValue) {
  XMLEffectDefinition::ParameterComponentDef c;
  c.name = name;
  c.defaultValue = defaultValue;
  return c;
}

TEST(FindComponent, TheLaterOfTwoSameNamedComponentsWins) {
  XMLEffectDefinition::ParameterDef param;
  // "r" appears twice, so the lookup must return the later entry (0.9) and not the first (0.1).
  param.components = {component("r", 0.1), component("g", 0.2), component("r", 0.9)};
  ASSERT_NE(findComponent(param, "r"), nullptr);
  EXPECT_DOUBLE_EQ(findComponent(param, "r")->defaultValue, 0.9);
  // componentDefault returns the fallback (5.0) only when no component has that name. "g" exists,
  // so its own 0.2 comes back.
  EXPECT_DOUBLE_EQ(componentDefault(param, "g", 5.0), 0.2);
  EXPECT_EQ(findComponent(param, "b"), nullptr);
  EXPECT_DOUBLE_EQ(componentDefault(param, "b", 5.0), 5.0);
  EXPECT_EQ(findComponent(param, "R"), nullptr);  // names compare exactly
}

// Expected control points as (x, y) pairs. They are compared with the returned vector as a whole,
// so their order counts.
struct ShapeCase {
  const char* name;
  const char* shape;
  std::vector<std::pair<double, double>> points;
};

class CurveShapes : public ::testing::TestWithParam<ShapeCase> {};

// EXPECT_EQ compares the doubles exactly, so every point must equal its literal, such as (0.25,
// 0.1), and not merely come close to it.
TEST_P(CurveShapes, GiveTheControlPointsInOrder) { EXPECT_EQ(curveShapePoints(GetParam().shape), GetParam().points); }

// The fallback shape is a straight line from (0,0) to (1,1). Three cases below share it.
const std::vector<std::pair<double, double>> kLinear = {{0.0, 0.0}, {1.0, 1.0}};

// ease_in bows below the diagonal (0.5 maps to 0.25) and ease_out above it (0.5 maps to 0.75).
// Shape names match case-sensitively: "EASE_IN", "" and unknown names all give the linear pair.
INSTANTIATE_TEST_SUITE_P(Shapes, CurveShapes,
                         ::testing::Values(ShapeCase{"linear", "linear", kLinear},
                                           ShapeCase{"ease_in", "ease_in", {{0.0, 0.0}, {0.5, 0.25}, {1.0, 1.0}}},
                                           ShapeCase{"ease_out", "ease_out", {{0.0, 0.0}, {0.5, 0.75}, {1.0, 1.0}}},
                                           ShapeCase{"ease_in_out",
                                                     "ease_in_out",
                                                     {{0.0, 0.0}, {0.25, 0.1}, {0.5, 0.5}, {0.75, 0.9}, {1.0, 1.0}}},
                                           ShapeCase{"unknown_is_linear", "smooth", kLinear},
                                           ShapeCase{"empty_is_linear", "", kLinear},
                                           ShapeCase{"upper_case_is_linear", "EASE_IN", kLinear}),
                         testsupport::NameField());

struct SuffixCase {
  const char* name;
  const char* resDependent;
  const char* suffix;
};

class ResolutionSuffix : public ::testing::TestWithParam<SuffixCase> {};

// Expected suffixes begin with a space. They are empty for "none", for the empty string and for
// any spelling that is not an exact match, such as "Width".
TEST_P(ResolutionSuffix, NamesTheDependency) {
  EXPECT_EQ(resolutionDependencySuffix(GetParam().resDependent), GetParam().suffix);
}

INSTANTIATE_TEST_SUITE_P(Dependencies, ResolutionSuffix,
                         ::testing::Values(SuffixCase{"width", "width", " (width-dependent)"},
                                           SuffixCase{"height", "height", " (height-dependent)"},
                                           SuffixCase{"xy", "xy", " (dimension-dependent)"},
                                           SuffixCase{"none", "none", ""}, SuffixCase{"empty", "", ""},
                                           SuffixCase{"upper_case_is_none", "Width", ""}),
                         testsupport::NameField());

// The nine names must be reserved. The near misses must not be: lower-case "blend", "Blend " with
// a trailing space and "" show that matching is exact and case-sensitive.
TEST(FrameworkParameterNames, AreTheNineFrameworkParametersExactly) {
  for (const char* name : {"presetsHelp", "factory_preset_list", "preset_list", "delete_preset", "preset_name",
                           "save_preset", "tutorialsButton", "Global Blend", "Blend"}) {
    EXPECT_TRUE(isFrameworkParameterName(name)) << name;
  }
  for (const char* name : {"blend", "Main", "mode", "load_preset", "", "Blend "}) {
    EXPECT_FALSE(isFrameworkParameterName(name)) << name;
  }
}

}  // namespace
