// The Edge Bleed bundle as a host built on the published OpenFX standard sees it: it describes
// itself and reads the host with the standard's property names only (host extensions aside),
// and its render, identity and region actions never write a parameter or change a list's
// options, which the host refuses and records (render threads must only read parameters).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "openfx/support/HostExtensions.h"
#include "tests/render/support/RenderHarness.h"
#include "tests/render/support/TestPictures.h"

namespace render_test {
namespace {

const OfxRectI kBounds{0, 0, 24, 16};

// "access name" for every name used that the standard does not define there, host extensions
// left out.
std::vector<std::string> nonStandard(const ofxhost::PropertySet& props) {
  const std::set<std::string> extensions = {kOfxParamPropLayoutHint, kOfxParamPropLayoutPadWidth};
  std::vector<std::string> lines;
  for (const ofxhost::PropertyUse& use : props.nonStandardUses()) {
    if (extensions.count(use.property) == 0) lines.push_back(use.access + " " + use.property);
  }
  return lines;
}

const std::vector<std::string> kNone;

TEST(EdgeBleedStandardUse, DescribesWithStandardPropertyNamesOnly) {
  Session session("edge_bleed");
  ofxhost::PluginHandle& plugin = session.instance().plugin();
  ASSERT_EQ(plugin.describe(), kOfxStatOK);
  // What it asks of the host, too: a misnamed host property reads as "unknown" in real hosts.
  EXPECT_EQ(nonStandard(plugin.bundle().hostProperties()), kNone) << "host";
  EXPECT_EQ(nonStandard(plugin.descriptor()->props()), kNone) << "effect descriptor";
  for (const char* context : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}) {
    ASSERT_EQ(plugin.describeInContext(context), kOfxStatOK) << context;
    ofxhost::ImageEffectObject& described = *plugin.contextDescriptor(context);
    EXPECT_EQ(nonStandard(described.props()), kNone) << context;
    ASSERT_FALSE(described.clips().empty());
    for (const auto& clip : described.clips()) EXPECT_EQ(nonStandard(clip->props()), kNone) << clip->name();
    ASSERT_FALSE(described.params().params().empty());
    for (const auto& param : described.params().params()) {
      EXPECT_EQ(nonStandard(param->props()), kNone) << context << " " << param->name();
    }
  }
}

TEST(EdgeBleedStandardUse, RendersAndAnswersIdentityWithoutWritingParameters) {
  Session session("edge_bleed");
  ofxhost::EffectInstance& instance = session.instance();
  session.setInput("Source", rampPicture(kBounds));
  session.setInput("Matte", discMatte(kBounds, 12.0, 8.0, 5.0));
  // A new instance's first actions: identity, region of definition, then its first frames.
  ofxhost::RenderOptions options;
  options.time = 1.0;
  options.window = kBounds;
  EXPECT_EQ(instance.isIdentity(options).status, kOfxStatReplyDefault);
  OfxRectD rod{};
  instance.getRegionOfDefinition(1.0, &rod);
  ASSERT_EQ(session.render(kBounds), kOfxStatOK);
  ASSERT_EQ(session.renderAgain(2.0), kOfxStatOK);

  for (const ofxhost::ForbiddenWrite& write : instance.forbiddenWrites()) {
    ADD_FAILURE() << write.action << " wrote " << write.what << " of " << write.param;
  }
  // The plug-in asked for no change notification either: renders set nothing.
  EXPECT_TRUE(instance.changes().empty());
  // Every parameter the instance asked the host for exists.
  EXPECT_EQ(instance.object().params().unknownLookups(), kNone);
  EXPECT_EQ(nonStandard(instance.props()), kNone) << "effect instance";
  for (const auto& clip : instance.object().clips()) EXPECT_EQ(nonStandard(clip->props()), kNone) << clip->name();
  for (const auto& param : instance.object().params().params()) {
    EXPECT_EQ(nonStandard(param->props()), kNone) << param->name();
  }
}

}  // namespace
}  // namespace render_test
