// What the host enforces of the OpenFX standard: the table of properties the standard defines
// per object, the record of every other name a plug-in uses, and the refusal of parameter
// writes inside render, identity and region actions (also from the render's worker threads).
#include <ostream>
#include <string>
#include <vector>

#include "ProbeFixture.h"
#include "host/StandardProperties.h"
#include "ofxGPURender.h"

namespace {

using ofxhost::ForbiddenWrite;
using ofxhost::ParamKind;
using ofxhost::PropertyHolder;

// One row of the property table: the object that holds the property, the parameter kind (Unknown
// where the holder is not a parameter), the property name, and whether standardDefines should
// report it as defined there.
struct TableCase {
  const char *label;
  PropertyHolder holder;
  ParamKind kind;
  const char *property;
  bool defined;
};

// Lets GoogleTest print a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const TableCase &c, std::ostream *out) { *out << c.label; }

class StandardPropertyTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(StandardPropertyTable, DefinesExactlyTheStandardNames) {
  const TableCase &c = GetParam();
  EXPECT_EQ(ofxhost::standardDefines(c.holder, c.property, c.kind), c.defined)
      << c.property << " on a " << ofxhost::propertyHolderName(c.holder);
}

// Rows mostly come in pairs where one name is defined on one holder or parameter kind and not on
// another. For example, kOfxImageEffectPropContext is false on the effect descriptor but true on
// the effect instance.
const TableCase kTableCases[] = {
    {"CpuRenderOnEffectDescriptor", PropertyHolder::EffectDescriptor, ParamKind::Unknown,
     kOfxImageEffectPropCPURenderSupported, true},
    {"ClipDepthsOnEffectDescriptor", PropertyHolder::EffectDescriptor, ParamKind::Unknown,
     "OfxImageEffectPropMultipleClipDepths", true},
    {"MisnamedClipDepthsNowhere", PropertyHolder::Host, ParamKind::Unknown,
     "OfxImageEffectPropSupportsMultipleClipDepths", false},
    {"ContextNotOnEffectDescriptor", PropertyHolder::EffectDescriptor, ParamKind::Unknown, kOfxImageEffectPropContext,
     false},
    {"ContextOnEffectInstance", PropertyHolder::EffectInstance, ParamKind::Unknown, kOfxImageEffectPropContext, true},
    {"OverlaysOnHostOnly", PropertyHolder::EffectDescriptor, ParamKind::Unknown, kOfxImageEffectPropSupportsOverlays,
     false},
    {"MaskOnClipDescriptor", PropertyHolder::ClipDescriptor, ParamKind::Unknown, kOfxImageClipPropIsMask, true},
    {"ConnectedOnClipInstanceOnly", PropertyHolder::ClipDescriptor, ParamKind::Unknown, kOfxImageClipPropConnected,
     false},
    {"ConnectedOnClipInstance", PropertyHolder::ClipInstance, ParamKind::Unknown, kOfxImageClipPropConnected, true},
    {"RowBytesOnImage", PropertyHolder::Image, ParamKind::Unknown, kOfxImagePropRowBytes, true},
    {"OptionsOnChoice", PropertyHolder::ParamDescriptor, ParamKind::Choice, kOfxParamPropChoiceOption, true},
    {"OptionsNotOnDouble", PropertyHolder::ParamDescriptor, ParamKind::Double, kOfxParamPropChoiceOption, false},
    {"IncrementOnDouble2D", PropertyHolder::ParamDescriptor, ParamKind::Double2D, kOfxParamPropIncrement, true},
    {"IncrementNotOnInt", PropertyHolder::ParamDescriptor, ParamKind::Int, kOfxParamPropIncrement, false},
    {"DefaultNotOnPushButton", PropertyHolder::ParamDescriptor, ParamKind::PushButton, kOfxParamPropDefault, false},
    {"InteractOnPushButton", PropertyHolder::ParamDescriptor, ParamKind::PushButton, kOfxParamPropInteractV1, true},
    {"InteractNotOnGroup", PropertyHolder::ParamDescriptor, ParamKind::Group, kOfxParamPropInteractV1, false},
    {"GroupOpenOnGroup", PropertyHolder::ParamDescriptor, ParamKind::Group, kOfxParamPropGroupOpen, true},
    {"FilePathExistsOnString", PropertyHolder::ParamDescriptor, ParamKind::String, kOfxParamPropStringFilePathExists,
     true},
    {"HostOverlayHandleWithItsK", PropertyHolder::ParamDescriptor, ParamKind::Double2D,
     "kOfxParamPropUseHostOverlayHandle", true},
    {"HostOverlayHandleWithoutK", PropertyHolder::ParamDescriptor, ParamKind::Double2D,
     "OfxParamPropUseHostOverlayHandle", false},
    {"LayoutHintIsAnExtension", PropertyHolder::ParamDescriptor, ParamKind::PushButton, "OfxParamPropLayoutHint",
     false},
    {"IsAnimatingOnInstanceOnly", PropertyHolder::ParamDescriptor, ParamKind::Double, kOfxParamPropIsAnimating, false},
    {"IsAnimatingOnInstance", PropertyHolder::ParamInstance, ParamKind::Double, kOfxParamPropIsAnimating, true},
    {"NeedsSyncingOnParamSet", PropertyHolder::ParamSet, ParamKind::Unknown, kOfxPropParamSetNeedsSyncing, true},
};

// Labels become the test names, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Names, StandardPropertyTable, ::testing::ValuesIn(kTableCases),
                         [](const ::testing::TestParamInfo<TableCase> &info) { return std::string(info.param.label); });

// "access name" per recorded use, in the order first used.
std::vector<std::string> uses(const ofxhost::PropertySet &props) {
  // Each line reads like "set OfxParamPropLayoutHint"; an empty vector means the set recorded no
  // name outside the standard.
  std::vector<std::string> lines;
  for (const ofxhost::PropertyUse &use : props.nonStandardUses()) lines.push_back(use.access + " " + use.property);
  return lines;
}

class StandardConformance : public probe::ProbeTest {
 protected:
  // Describes the plug-in in the Filter context and returns that descriptor; a non-OK status is
  // reported without stopping the test.
  ofxhost::ImageEffectObject &filterDescriptor() {
    EXPECT_EQ(plugin->describeInContext(kOfxImageEffectContextFilter), kOfxStatOK);
    return *plugin->contextDescriptor(kOfxImageEffectContextFilter);
  }
};

TEST_F(StandardConformance, RecordsTheNamesThePluginUsesBeyondTheStandard) {
  ofxhost::ImageEffectObject &descriptor = filterDescriptor();
  // The probe asks the host for a misnamed property and sets a host extension on "gain".
  EXPECT_EQ(uses(bundle->hostProperties()),
            std::vector<std::string>{"get OfxImageEffectPropSupportsMultipleClipDepths"});
  // The probe sets OfxParamPropLayoutHint on gain in describeInContext, so gain's set records
  // exactly that one write.
  EXPECT_EQ(uses(descriptor.params().find("gain")->props()), std::vector<std::string>{"set OfxParamPropLayoutHint"});
  // Everything else it describes uses standard names only.
  EXPECT_EQ(uses(plugin->descriptor()->props()), std::vector<std::string>{});
  EXPECT_EQ(uses(descriptor.props()), std::vector<std::string>{});
  for (const auto &clip : descriptor.clips()) {
    EXPECT_EQ(uses(clip->props()), std::vector<std::string>{}) << clip->name();
  }
  for (const auto &param : descriptor.params().params()) {
    // gain was checked above, so it is skipped; every other parameter must record nothing.
    if (param->name() == "gain") continue;
    EXPECT_EQ(uses(param->props()), std::vector<std::string>{}) << param->name();
  }
}

// "nowhere" is looked up twice yet appears once in unknownLookups, and the successful lookup of
// gain is not recorded, so the list holds each failed name once.
TEST_F(StandardConformance, RecordsLookupsOfParametersThatDoNotExist) {
  ofxhost::EffectInstance &fx = makeInstance();
  const OfxParameterSuiteV1 *params = ofxhost::parameterSuite();
  OfxParamHandle handle = nullptr;
  EXPECT_EQ(params->paramGetHandle(fx.object().params().handle(), "nowhere", &handle, nullptr), kOfxStatErrUnknown);
  EXPECT_EQ(params->paramGetHandle(fx.object().params().handle(), "nowhere", &handle, nullptr), kOfxStatErrUnknown);
  EXPECT_EQ(params->paramGetHandle(fx.object().params().handle(), "gain", &handle, nullptr), kOfxStatOK);
  EXPECT_EQ(fx.object().params().unknownLookups(), std::vector<std::string>{"nowhere"});
}

// Formats each refused write as "action: param what", where what is "value" for a value write or
// the property name for a property write, matching the expectations below.
std::vector<std::string> describe(const std::vector<ForbiddenWrite> &writes) {
  std::vector<std::string> lines;
  for (const ForbiddenWrite &w : writes) lines.push_back(w.action + ": " + w.param + " " + w.what);
  return lines;
}

TEST_F(StandardConformance, RefusesParameterWritesInsideRenderIdentityAndRegionActions) {
  ofxhost::EffectInstance &fx = makeInstance();
  fx.setDouble("gain", 2.0);  // not an identity; the probe sets "mirror" to 4 in response
  // With misbehave on, isIdentity resets mode's options, the region action sets one, render sets
  // count to 7 and one worker sets mirror to 9.
  fx.setBool("misbehave", true);
  fx.setClipImage("Source", std::make_shared<ofxhost::Image>(ofxhost::Image::filled({0, 0, 4, 4}, 1, 1, 1, 1)));
  // gain is 2, not 1, so the probe answers default rather than naming Source as the identity.
  ASSERT_EQ(fx.isIdentity().status, kOfxStatReplyDefault);
  OfxRectD rod{};
  ASSERT_EQ(fx.getRegionOfDefinition(1.0, &rod), kOfxStatReplyDefault);
  // Render still succeeds: the probe only stores the statuses of its refused writes and does not
  // act on them.
  ASSERT_EQ(fx.render(), kOfxStatOK);

  // Records follow the order of the actions called above; both render entries come from the one
  // render, count from the action's own thread and mirror from the worker with index 0.
  EXPECT_EQ(describe(fx.forbiddenWrites()),
            (std::vector<std::string>{"OfxImageEffectActionIsIdentity: mode OfxParamPropChoiceOption",
                                      "OfxImageEffectActionGetRegionOfDefinition: mode OfxParamPropChoiceOption",
                                      "OfxImageEffectActionRender: count value",
                                      "OfxImageEffectActionRender: mirror value"}));
  // Each write failed, and nothing changed.
  const OfxStatus *status = probe::exported<const OfxStatus *(*)()>(*bundle, "hostprobe_forbidden_status")();
  // The probe's array is indexed render, worker, identity, region of definition; all four must be
  // kOfxStatFailed.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(status[i], kOfxStatFailed) << "write " << i;
  // count keeps its default of 3 rather than the 7 render tried to write.
  EXPECT_EQ(fx.getInt("count"), 3);
  // mirror holds the 4 written by gain's instance-changed handler, not the worker's 9.
  EXPECT_EQ(fx.getDouble("mirror"), 4.0);
  // Neither the reset in the identity action nor the "Q" from the region action reached mode's
  // options.
  EXPECT_EQ(fx.choiceOptions("mode"), (std::vector<std::string>{"A", "B"}));
}

// misbehave is left unset, so render writes nothing; the writes here come from instance-changed
// handlers.
TEST_F(StandardConformance, AllowsTheSameWritesOutsideThoseActions) {
  ofxhost::EffectInstance &fx = makeInstance();
  fx.setClipImage("Source", std::make_shared<ofxhost::Image>(ofxhost::Image::filled({0, 0, 4, 4}, 1, 1, 1, 1)));
  ASSERT_EQ(fx.render(), kOfxStatOK);
  // Instance-changed handlers may write: new options and a value, then a value from "gain".
  ASSERT_EQ(fx.pressButton("fill"), kOfxStatOK);
  // The fill handler resets mode's options to X, Y, Z and then sets mode to 2.
  EXPECT_EQ(fx.choiceOptions("mode"), (std::vector<std::string>{"X", "Y", "Z"}));
  EXPECT_EQ(fx.getInt("mode"), 2);
  ASSERT_EQ(fx.setDouble("gain", 1.5), kOfxStatOK);
  // gain's handler writes gain * 2, so 1.5 gives 3.0.
  EXPECT_EQ(fx.getDouble("mirror"), 3.0);
  EXPECT_EQ(describe(fx.forbiddenWrites()), std::vector<std::string>{});
}

}  // namespace
