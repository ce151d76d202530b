// The definition compiled into the plug-in reads into the model the Edge Bleed effect needs.
#include "definition/EmbeddedDefinition.h"
#include "tests/definition/DefinitionTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>

using deftest::readEmbedded;
using Def = XMLEffectDefinition;

namespace {

// Reads the definition compiled into the plug-in once per suite and shares the ReadResult among
// that suite's tests, so tests only read it. EdgeBleedParameterTest inherits these hooks and the
// same static pointer, so each suite sets up and tears down its own read in turn.
class EdgeBleedDefinitionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { result = new deftest::ReadResult(readEmbedded(kEmbeddedEffectDefinition)); }
  static void TearDownTestSuite() {
    delete result;
    result = nullptr;
  }
  // Dereferences without checking ok. readEmbedded always creates a definition, so a failed read
  // still leaves partial data for the other tests to inspect.
  const XMLEffectDefinition& def() const { return *result->definition; }

  // Held by pointer so the read happens in SetUpTestSuite, while the test framework is running,
  // rather than during static initialization.
  static deftest::ReadResult* result;
};

deftest::ReadResult* EdgeBleedDefinitionTest::result = nullptr;

}  // namespace

TEST_F(EdgeBleedDefinitionTest, ReadsSuccessfully) {
  // When the read fails, the last logged error is printed as the reason.
  ASSERT_TRUE(result->ok) << result->lastError();
  EXPECT_TRUE(result->logged("[INFO] Embedded XML parsed successfully: effect 'Edge Bleed'"));
  EXPECT_TRUE(result->logged("[INFO] Debug level from embedded XML: info"));
  // The four processes are the jfa, blur, extend and detail pipelines checked in
  // ProcessesWithTheirKernels.
  EXPECT_TRUE(result->logged("[INFO] Parsed 4 processes from <pipeline> section"));
}

TEST_F(EdgeBleedDefinitionTest, Metadata) {
  EXPECT_EQ(def().getName(), "Edge Bleed");
  EXPECT_EQ(def().getCategory(), "Brightmoor");
  EXPECT_EQ(def().getVersion(), "1.0");
  EXPECT_EQ(def().getDebugLevel(), "info");
  EXPECT_EQ(def().getDescription(),
            "Extends image beyond its alpha boundary using JFA distance field. Stretch mode repeats boundary "
            "colors, Mirror mode reflects across the boundary, Smooth mode spreads the edge's colours smoothly "
            "outward.");
  EXPECT_EQ(def().getAuthor(), "");
  EXPECT_EQ(def().getCopyright(), "");
  EXPECT_FALSE(def().supportsTimeline());
  EXPECT_FALSE(def().supportsMatte());
}

// Source is required; Matte is optional (hosts of the filter context connect only Source) and
// reads as transparent when it is missing; Mask is optional and the final pass's alone.
TEST_F(EdgeBleedDefinitionTest, SourceRequiredMatteAndMaskOptional) {
  // Inputs keep document order, and each input's label equals its name.
  const auto& inputs = def().getInputs();
  ASSERT_EQ(inputs.size(), 3u);
  struct Expected {
    const char* name;
    bool optional;
    const char* noInputMode;
    bool mask;
  };
  // Matte and Mask differ in noInputMode: a missing Matte reads as transparent, a missing Mask as
  // white.
  const Expected expected[] = {
      {"Source", false, "error", false}, {"Matte", true, "transparent", false}, {"Mask", true, "white", true}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(inputs[i].name, expected[i].name);
    EXPECT_EQ(inputs[i].label, expected[i].name);
    EXPECT_EQ(inputs[i].optional, expected[i].optional);
    EXPECT_EQ(inputs[i].borderMode, "clamp");
    EXPECT_EQ(inputs[i].noInputMode, expected[i].noInputMode);
    EXPECT_EQ(inputs[i].mask, expected[i].mask);
  }
}

namespace {

// One row per parameter. Choices and booleans expect all-zero numbers, since their ranges are
// unused.
struct ExpectedParameter {
  const char* name;
  const char* type;
  const char* label;
  const char* hint;
  // The display range can be narrower than the accepted range. For example, blur_radius accepts 0
  // to 30 but displays 0 to 10, and erode accepts -100 to 100 but displays -20 to 20.
  double defaultValue, minValue, maxValue, displayMin, displayMax;
  // Only preserve_inside defaults to true.
  bool defaultBool;
};

// In slot order: the order fixes each parameter's place in the kernels' parameter block.
const ExpectedParameter kParameters[] = {
    {"mode", "choice", "Mode", "How to extend beyond the boundary", 0, 0, 0, 0, 0, false},
    {"threshold", "float", "Alpha Threshold", "Alpha value threshold for boundary detection (pixels above = inside)",
     0.5, 0, 1, 0, 1, false},
    {"max_distance", "float", "Max Distance", "Maximum extension distance as fraction of frame diagonal. 0 = unlimited",
     0, 0, 1, 0, 1, false},
    {"preserve_inside", "bool", "Preserve Inside", "Keep original pixels inside the boundary (only extend outside)", 0,
     0, 0, 0, 0, true},
    {"blur_radius", "float", "Edge Blur", "Blur the JFA distance field to smooth edge artifacts (in pixels)", 1.0, 0,
     30, 0, 10, false},
    {"output_mode", "choice", "Output", "What to output", 0, 0, 0, 0, 0, false},
    {"matte_source", "choice", "Matte",
     "Where the matte is read. Auto: the Matte clip's alpha when one is connected, else the Source's alpha", 0, 0, 0, 0,
     0, false},
    {"source_premultiplied", "bool", "Source Is Premultiplied",
     "The Source's colour is divided by its alpha before it is sampled, so half-transparent edge pixels do not darken "
     "the extension",
     0, 0, 0, 0, 0, false},
    {"erode", "float", "Erode",
     "Moves the boundary inward (positive) or outward (negative) by this distance in pixels, skipping a soft key's "
     "contaminated edge",
     0, -100, 100, -20, 20, false},
    {"premultiply_output", "bool", "Premultiply", "Multiply the result's colour by the output alpha", 0, 0, 0, 0, 0,
     false},
    {"output_alpha", "choice", "Output Alpha", "What the result's alpha channel holds", 0, 0, 0, 0, 0, false},
    {"output_region", "choice", "Output Region",
     "The region the result covers. Source: the Source's. Project: the whole format, so an element with a tight box "
     "is filled out to it. Source and Matte: both",
     0, 0, 0, 0, 0, false},
    {"overscan", "int", "Overscan",
     "Full-size pixels added to the output region on every side, for a lens distortion or a reformat downstream", 0, 0,
     2048, 0, 256, false},
    {"detail", "float", "Detail",
     "Adds the Source's own grain and texture back over the filled area: this much of the Source minus its blur by "
     "Detail Size. 0 adds nothing",
     0, 0, 2, 0, 2, false},
    {"detail_size", "float", "Detail Size",
     "The radius in full-size pixels of the blur Detail subtracts from the Source: larger brings back coarser texture",
     2, 0.5, 50, 0.5, 10, false},
    {"mask_invert", "bool", "Invert Mask", "Apply the effect where the Mask's alpha is 0 instead of where it is 1", 0,
     0, 0, 0, 0, false},
};

// Parameterized on an index into kParameters so each parameter runs as its own test, named after
// the parameter by the generator passed to INSTANTIATE_TEST_SUITE_P.
class EdgeBleedParameterTest : public EdgeBleedDefinitionTest, public ::testing::WithParamInterface<size_t> {};

}  // namespace

// Order is checked here on its own because ParameterFields looks parameters up by name and would
// pass in any order.
TEST_F(EdgeBleedDefinitionTest, ParametersInSlotOrder) {
  const auto& parameters = def().getParameters();
  // std::size ties the count to the table, so a row added on only one side fails here.
  ASSERT_EQ(parameters.size(), std::size(kParameters));
  for (size_t i = 0; i < parameters.size(); ++i) {
    EXPECT_EQ(parameters[i].name, kParameters[i].name) << "slot " << i;
  }
}

TEST_P(EdgeBleedParameterTest, ParameterFields) {
  const ExpectedParameter& e = kParameters[GetParam()];
  // A name missing from the definition throws std::out_of_range, and the test framework reports
  // that as a failure of this test.
  const Def::ParameterDef& p = def().getParameter(e.name);
  EXPECT_EQ(p.type, e.type);
  EXPECT_EQ(p.label, e.label);
  EXPECT_EQ(p.hint, e.hint);
  EXPECT_EQ(p.resDependent, "none");
  EXPECT_DOUBLE_EQ(p.defaultValue, e.defaultValue);
  EXPECT_DOUBLE_EQ(p.minValue, e.minValue);
  EXPECT_DOUBLE_EQ(p.maxValue, e.maxValue);
  EXPECT_DOUBLE_EQ(p.displayMin, e.displayMin);
  EXPECT_DOUBLE_EQ(p.displayMax, e.displayMax);
  // Numbers (float and int) step by 0.1 unless the definition says otherwise; choices and
  // booleans have no step.
  const std::string type = e.type;
  // For example, threshold (float) and overscan (int) expect 0.1, while mode (choice) and
  // mask_invert (bool) expect 0.0.
  EXPECT_DOUBLE_EQ(p.increment, type == "float" || type == "int" ? 0.1 : 0.0);
  EXPECT_EQ(p.defaultBool, e.defaultBool);
  // No parameter here is a vector type, so none has components.
  EXPECT_TRUE(p.components.empty());
}

// Test names may hold only letters, digits and underscores, and every parameter name here uses
// only letters and underscores.
INSTANTIATE_TEST_SUITE_P(EachParameter, EdgeBleedParameterTest, ::testing::Range<size_t>(0, std::size(kParameters)),
                         [](const auto& info) { return std::string(kParameters[info.param].name); });

// requiredInput names the clip an option depends on. Only matte_source options 3 to 6, which read
// the Matte clip, carry "Matte".
TEST_F(EdgeBleedDefinitionTest, ChoiceOptions) {
  struct Option {
    std::string value, label, requiredInput;
  };
  struct Case {
    const char* parameter;
    std::vector<Option> options;
  };
  const Case cases[] = {
      {"mode", {{"0", "Stretch", ""}, {"1", "Mirror", ""}, {"2", "Smooth", ""}}},
      {"output_mode", {{"0", "Result", ""}, {"1", "Distance Field", ""}, {"2", "Seed UV", ""}, {"3", "Edge Mask", ""}}},
      {"matte_source",
       {{"0", "Auto", ""},
        {"1", "Source Alpha", ""},
        {"2", "Source Inverted Alpha", ""},
        {"3", "Matte Alpha", "Matte"},
        {"4", "Matte Inverted Alpha", "Matte"},
        {"5", "Matte Luminance", "Matte"},
        {"6", "Matte Inverted Luminance", "Matte"}}},
      {"output_alpha", {{"0", "Source", ""}, {"1", "Matte", ""}, {"2", "Opaque", ""}}},
      {"output_region", {{"0", "Source", ""}, {"1", "Project", ""}, {"2", "Source and Matte", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    const auto& options = def().getParameter(c.parameter).options;
    // An ASSERT inside the loop ends the whole test, so a size mismatch on one parameter skips the
    // parameters after it.
    ASSERT_EQ(options.size(), c.options.size());
    for (size_t i = 0; i < options.size(); ++i) {
      EXPECT_EQ(options[i].value, c.options[i].value);
      EXPECT_EQ(options[i].label, c.options[i].label);
      EXPECT_EQ(options[i].requiredInput, c.options[i].requiredInput);
    }
  }
}

TEST_F(EdgeBleedDefinitionTest, Groups) {
  const auto& groups = def().getUIGroups();
  ASSERT_EQ(groups.size(), 6u);
  const char* const names[] = {"Edge Bleeding", "Alpha", "Detail", "Mask", "Region", "Debug"};
  for (size_t g = 0; g < groups.size(); ++g) {
    EXPECT_EQ(groups[g].name, names[g]);
    // Every group but the last starts open: g + 1 < 6 holds for g = 0 to 4 and fails only for
    // Debug at g = 5.
    EXPECT_EQ(groups[g].open, g + 1 < groups.size()) << names[g];
  }

  // Group order is independent of slot order. For example, matte_source is slot 6 yet comes first
  // in the first group.
  const std::vector<std::vector<std::string>> expected = {
      {"matte_source", "mode", "threshold", "max_distance", "preserve_inside", "blur_radius", "erode"},
      {"source_premultiplied", "premultiply_output", "output_alpha"},
      {"detail", "detail_size"},
      {"mask_invert"},
      {"output_region", "overscan"},
      {"output_mode"}};
  for (size_t g = 0; g < groups.size(); ++g) {
    // No group here uses columns; every parameter is referenced directly.
    EXPECT_TRUE(groups[g].columns.empty());
    ASSERT_EQ(groups[g].parameters.size(), expected[g].size());
    for (size_t i = 0; i < expected[g].size(); ++i) {
      EXPECT_EQ(groups[g].parameters[i].name, expected[g][i]);
    }
  }
}

TEST_F(EdgeBleedDefinitionTest, ProcessesWithTheirKernels) {
  struct ExpectedProcess {
    const char* name;
    const char* cudaFile;
    const char* metalFile;
    int executions;
  };
  // Only the first two processes share this shape, one CUDA and one Metal kernel with the same
  // pass count. extend and detail are checked separately below.
  const ExpectedProcess expected[] = {
      {"jfa", "jfa_core.cu", "jfa_core.metal", 13},
      {"blur", "jfa_blur.cu", "jfa_blur.metal", 2},
  };
  // The effect-level executions read "1" while each process's own executions string is empty. Pass
  // counts sit on the kernels: 13 for jfa and 2 for blur.
  EXPECT_EQ(def().getEffectExecutions(), "1");
  EXPECT_TRUE(def().hasMultiPipeline());
  EXPECT_FALSE(def().hasPipeline());
  const auto& processes = def().getPipelines();
  // The two extra processes are extend and detail, checked after the loop.
  ASSERT_EQ(processes.size(), std::size(expected) + 2);
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ExpectedProcess& e = expected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(processes[i].name, e.name);
    EXPECT_EQ(processes[i].executions, "");
    EXPECT_EQ(processes[i].initialization, "");
    // CUDA comes before Metal within each process.
    ASSERT_EQ(processes[i].kernels.size(), 2u);
    EXPECT_EQ(processes[i].kernels[0].platform, "cuda");
    EXPECT_EQ(processes[i].kernels[0].file, e.cudaFile);
    EXPECT_EQ(processes[i].kernels[0].executions, e.executions);
    EXPECT_EQ(processes[i].kernels[1].platform, "metal");
    EXPECT_EQ(processes[i].kernels[1].file, e.metalFile);
    EXPECT_EQ(processes[i].kernels[1].executions, e.executions);
    EXPECT_EQ(processes[i].when, "");
  }
  // The extension, after Smooth's pyramid (whose pass count the kernel gives per frame; none
  // outside Smooth).
  const Def::PipelineDef& extend = processes[std::size(expected)];
  EXPECT_EQ(extend.name, "extend");
  EXPECT_EQ(extend.when, "");
  // extend has two CUDA kernels and one Metal kernel, each run once.
  ASSERT_EQ(extend.kernels.size(), 3u);
  const struct {
    const char* platform;
    const char* file;
  } extendKernels[] = {{"cuda", "smooth_fill.cu"}, {"cuda", "edge_bleed.cu"}, {"metal", "edge_bleed.metal"}};
  for (size_t k = 0; k < std::size(extendKernels); ++k) {
    EXPECT_EQ(extend.kernels[k].platform, extendKernels[k].platform);
    EXPECT_EQ(extend.kernels[k].file, extendKernels[k].file);
    EXPECT_EQ(extend.kernels[k].executions, 1);
  }
  // Then Detail's process, in frames with Detail only: the Source blurred across, then down and
  // added (CUDA kernels only).
  const Def::PipelineDef& detail = processes.back();
  EXPECT_EQ(detail.name, "detail");
  // when holds a parameter name, here "detail".
  EXPECT_EQ(detail.when, "detail");
  ASSERT_EQ(detail.kernels.size(), 2u);
  EXPECT_EQ(detail.kernels[0].file, "detail_blur.cu");
  EXPECT_EQ(detail.kernels[1].file, "detail.cu");
  for (const Def::KernelDef& kernel : detail.kernels) {
    EXPECT_EQ(kernel.platform, "cuda");
    EXPECT_EQ(kernel.executions, 1);
  }
}

// All kernels here belong to processes. With no flat kernels, both totals are zero even though the
// processes hold kernels.
TEST_F(EdgeBleedDefinitionTest, ProcessesAreNeverCountedAsFlatKernels) {
  EXPECT_TRUE(def().getKernels().empty());
  EXPECT_EQ(def().getTotalPasses("cuda"), 0);
  EXPECT_EQ(def().getTotalKernels("cuda"), 0);
}

TEST_F(EdgeBleedDefinitionTest, NoResourcesConditionsOrOverlays) {
  EXPECT_TRUE(def().getBundledResources().empty());
  EXPECT_TRUE(def().getIdentityConditions().empty());
  EXPECT_TRUE(def().getOverlays().empty());
  EXPECT_FALSE(def().hasOverlays());
  EXPECT_EQ(def().getOverlayCoordSystem(), Def::UV);
  // Pipeline steps are empty as well: the processes are reached only through getPipelines.
  EXPECT_TRUE(def().getPipelineSteps().empty());
}
