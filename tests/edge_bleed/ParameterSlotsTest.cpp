// The named slots the kernel bodies read their parameters through, held against the Edge
// Bleed definition: the generated accessors name the slots the definition assigns, and every
// pass takes each parameter from its own slot.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "definition/EmbeddedDefinition.h"
#include "definition/XMLEffectDefinition.h"
#include "effects/edge_bleed/EdgeBleedSlots.h"
#include "effects/edge_bleed/edge_bleed_body.h"
#include "effects/edge_bleed/jfa_blur_body.h"
#include "effects/edge_bleed/jfa_core_body.h"
#include "gpu/slots/ParameterSlotRule.h"
#include "tests/edge_bleed/support/KernelRig.h"

namespace {

using namespace kernel_rig;

// The slot rule's assignment for the parsed embedded definition must match the generated table
// entry for entry, in the same order, on parameter name, slot kind and slot index; reordering
// either list fails here even if every slot still exists.
TEST(ParameterSlots, TheGeneratedSlotsAreTheDefinitionsSlots) {
  XMLEffectDefinition definition;
  ASSERT_TRUE(definition.parseFromEmbeddedXML(kEmbeddedEffectDefinition));
  const std::vector<gpu::AssignedSlot> assigned = gpu::assignParameterSlots(definition);
  // A fatal assertion, so the loop below never indexes past the end of the generated table when
  // the counts differ.
  ASSERT_EQ(assigned.size(), std::size(edge_bleed::slots::all));
  for (size_t i = 0; i < assigned.size(); ++i) {
    const gpu::NamedSlot& generated = edge_bleed::slots::all[i];
    EXPECT_EQ(assigned[i].parameter, generated.parameter);
    EXPECT_EQ(assigned[i].kind, generated.kind) << generated.parameter;
    EXPECT_EQ(assigned[i].index, generated.index) << generated.parameter;
  }
}

// Settings whose values all differ, so that a pass reading a neighbouring slot shows.
struct SlotCase {
  // Printed as the instantiated test's name by the name generator in the suite instantiation.
  const char* name;
  EffectSettings settings;
};

class PassParameters : public ::testing::TestWithParam<SlotCase> {};

// Each pass's parameter struct is built from the same animated parameters, and each field is
// checked against the setting it should come from; a pass reading a neighbouring slot would pick
// up another case's distinct value.
TEST_P(PassParameters, EveryPassReadsEachParameterFromItsDefinitionSlot) {
  const EffectSettings& s = GetParam().settings;
  // Placed by the definition's slot rule, not by the generated accessors.
  const AnimatedParameters animated = makeAnimatedParameters(s);
  const int width = 40, height = 30;
  SystemParameters system = makeSystemParameters(width, height, 0, 1, 13);
  SourceConnections sources{};
  // For 40 x 30 the diagonal is exactly 50, so a maxDistance of 0.7 is expected as 35 pixels in
  // both the flood and the extend pass.
  const float diagonal = std::sqrt(static_cast<float>(width * width + height * height));

  const edge_bleed::JfaCorePass core = edge_bleed::makeJfaCorePass(system, 0, sources, 0, animated);
  EXPECT_EQ(s.threshold, core.threshold);
  EXPECT_FLOAT_EQ(s.maxDistance * diagonal, core.maxDistance);

  const edge_bleed::JfaBlurPass blur = edge_bleed::makeJfaBlurPass(system, 0, 0, animated);
  // The blur derives sigma as radius / 3 and a half width of ceil(2 * radius): 4.5 gives sigma 1.5
  // and half width 9, and 2.25 gives 0.75 and 5.
  EXPECT_EQ(s.blurRadius / 3.0f, blur.sigma);
  EXPECT_EQ(static_cast<int>(std::ceil(2.0f * s.blurRadius)), blur.halfWidth);

  const edge_bleed::EdgeBleedPass extend = edge_bleed::makeEdgeBleedPass(system, sources, 0, animated);
  EXPECT_EQ(s.mode, extend.mode);
  EXPECT_EQ(s.outputMode, extend.outputMode);
  EXPECT_EQ(s.preserveInside, extend.preserveInside);
  EXPECT_FLOAT_EQ(s.maxDistance * diagonal, extend.limit);
}

// Builds settings with every field the passes read set explicitly, so no case falls back to a
// default value.
EffectSettings settings(int mode, float threshold, float maxDistance, bool preserve, float radius, int outputMode) {
  EffectSettings s;
  s.mode = mode;
  s.threshold = threshold;
  s.maxDistance = maxDistance;
  s.preserveInside = preserve;
  s.blurRadius = radius;
  s.outputMode = outputMode;
  return s;
}

// The two cases differ in every field, including the booleans and both modes, so swapping any two
// slots changes at least one expectation.
INSTANTIATE_TEST_SUITE_P(DistinctValues, PassParameters,
                         ::testing::Values(SlotCase{"MirrorSeedUvNotPreserving",
                                                    settings(1, 0.3f, 0.7f, false, 4.5f, 2)},
                                           SlotCase{"StretchFieldPreserving", settings(0, 0.8f, 0.2f, true, 2.25f, 1)}),
                         [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

}  // namespace
