// Static helpers and accessors of a definition that need no document.
#include "definition/XMLEffectDefinition.h"
#include "tests/definition/DefinitionTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

// Only the exact lowercase names "error", "black", "white" and "transparent" map to 0 to 3. Every
// other string in the table reads as 2, the same as "white": a change of case ("Black", "ERROR"),
// an empty string, an unknown name ("none") or a leading blank (" black").
TEST(NoInputModeTest, MapsModesCaseSensitively) {
  struct Case {
    const char* mode;
    int expected;
  };
  const Case cases[] = {{"error", 0}, {"black", 1}, {"white", 2}, {"transparent", 3}, {"Black", 2},
                        {"ERROR", 2}, {"", 2},      {"none", 2},  {" black", 2}};
  for (const Case& c : cases) {
    // The quotes streamed around the mode make an empty or blank-led mode visible in a failure
    // message.
    EXPECT_EQ(XMLEffectDefinition::noInputModeToInt(c.mode), c.expected) << '"' << c.mode << '"';
  }
}

// A default-constructed definition, not yet filled by any reader, holds empty strings, UV overlay
// coordinates, no pipelines or overlays and zero passes. A read minimal document instead reports
// "none" and "1" for debug level and executions.
TEST(DefinitionDefaultsTest, EmptyDefinition) {
  // The capture must exist before the definition is built, so that the constructor's INFO line
  // lands in this test's log file.
  deftest::LogCapture capture;
  const XMLEffectDefinition def;
  EXPECT_TRUE(capture.logged("[INFO] XMLEffectDefinition default constructor (for embedded XML)"));
  EXPECT_EQ(def.getName(), "");
  EXPECT_EQ(def.getDebugLevel(), "");
  EXPECT_EQ(def.getEffectExecutions(), "");
  EXPECT_EQ(def.getOverlayCoordSystem(), XMLEffectDefinition::UV);
  EXPECT_FALSE(def.hasMultiPipeline());
  EXPECT_FALSE(def.hasOverlays());
  EXPECT_FALSE(def.hasPipeline());
  EXPECT_EQ(def.getTotalPasses("cuda"), 0);
  // An unknown parameter name throws std::out_of_range instead of yielding a default record, so
  // callers may only look up names that were declared.
  EXPECT_THROW(def.getParameter("x"), std::out_of_range);
}

// These are the values the record structs give themselves when built directly, with no document
// involved.
TEST(DefinitionDefaultsTest, RecordsBuiltOutsideTheReader) {
  const XMLEffectDefinition::ParameterDef parameter;
  EXPECT_EQ(parameter.defaultValue, 0.0);
  EXPECT_EQ(parameter.maxValue, 0.0);
  EXPECT_EQ(parameter.increment, 0.0);
  // mustExist starts true while every numeric field starts at 0.0.
  EXPECT_TRUE(parameter.mustExist);
  EXPECT_FALSE(parameter.defaultBool);

  const XMLEffectDefinition::InputDef input;
  EXPECT_EQ(input.borderMode, "clamp");
  EXPECT_EQ(input.noInputMode, "error");
  EXPECT_FALSE(input.optional);

  const XMLEffectDefinition::ResourceDef resource;
  EXPECT_EQ(resource.channels, 4);
  EXPECT_EQ(resource.sampler, "linear");
  EXPECT_EQ(resource.wrap, "mirror");

  // Unlike ParameterDef, a component starts with a 0-to-1 range stepped by 0.01.
  const XMLEffectDefinition::ParameterComponentDef component;
  EXPECT_EQ(component.maxValue, 1.0);
  EXPECT_EQ(component.increment, 0.01);

  const XMLEffectDefinition::OverlayDef overlay;
  EXPECT_EQ(overlay.type, XMLEffectDefinition::Point);
  EXPECT_FLOAT_EQ(overlay.fixedX, 0.5f);
  EXPECT_FLOAT_EQ(overlay.fixedMagnitude, 0.1f);
  // The colour is unset yet red already reads 1.0, so code must test isSet rather than compare
  // channel values.
  EXPECT_FALSE(overlay.color.isSet);
  EXPECT_FLOAT_EQ(overlay.color.r, 1.0f);

  const XMLEffectDefinition::KernelDef kernel;
  // A kernel runs once unless told otherwise, and a UI group starts open.
  EXPECT_EQ(kernel.executions, 1);
  EXPECT_TRUE(XMLEffectDefinition::UIGroupDef().open);
}
