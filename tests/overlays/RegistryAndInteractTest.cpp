// The overlay definition registry and the generic overlay interact that builds its manager from
// the registry's active effect on the first draw.
#include "overlays/GenericOverlayInteract.h"
#include "overlays/OverlayDefinitionRegistry.h"

#include "support/DrawChecks.h"
#include "support/InProcessHost.h"
#include "support/OverlayArgs.h"
#include "support/OverlayDefs.h"
#include "support/OverlayLog.h"

#include <gtest/gtest.h>

namespace {

using namespace overlaytest;
using XD = XMLEffectDefinition;
using Registry = OFX::OverlayDefinitionRegistry;

// Registry::getInstance returns the same object on every call, so registrations stay in place for
// the rest of the test run. That is why this test uses names that no other test registers. An
// unknown name yields an empty optional and falls back to the UV coordinate system.
TEST(OverlayDefinitionRegistry, RegistersCopiesAndReplacesByName) {
  OverlayLog log;
  Registry& registry = Registry::getInstance();
  EXPECT_EQ(&registry, &Registry::getInstance());
  EXPECT_FALSE(registry.getOverlays("registry never registered").has_value());
  EXPECT_EQ(registry.getCoordSystem("registry never registered"), XD::UV);

  std::vector<OverlayDef> defs{overlayDef(XD::Point, "a"), overlayDef(XD::Radius, "r")};
  registry.registerOverlays("registry effect", defs, XD::Centered);
  // Clearing the caller's vector after the call still leaves two definitions in the registry,
  // which shows the registry keeps its own list.
  defs.clear();  // the registry keeps its own copy
  // The log prints Centered as coordSystem=1 here, and the next registration prints CenteredAspect
  // as 2.
  EXPECT_TRUE(log.contains("Registered 2 overlays for effect 'registry effect' (coordSystem=1)"));
  ASSERT_TRUE(registry.getOverlays("registry effect").has_value());
  EXPECT_EQ(registry.getOverlays("registry effect")->size(), 2u);
  EXPECT_EQ(registry.getOverlays("registry effect")->at(1).param, "r");
  EXPECT_EQ(registry.getCoordSystem("registry effect"), XD::Centered);

  // A second registration under the same name replaces the list and the coordinate system rather
  // than appending: the size drops from 2 to 1.
  registry.registerOverlays("registry effect", {overlayDef(XD::VSlider, "s")}, XD::CenteredAspect);
  EXPECT_TRUE(log.contains("Registered 1 overlays for effect 'registry effect' (coordSystem=2)"));
  EXPECT_EQ(registry.getOverlays("registry effect")->size(), 1u);
  EXPECT_EQ(registry.getCoordSystem("registry effect"), XD::CenteredAspect);

  registry.setActiveEffect("registry effect");
  EXPECT_EQ(registry.getActiveEffect(), "registry effect");
}

// Every test rebuilds the host, but the registrations land in the shared registry. "interact other
// effect" is never registered and serves as the missing case.
class GenericInteract : public ::testing::Test {
 protected:
  GenericInteract() {
    // In the Centered system, (0.5, 0.5) is the upper-right image corner, (1920, 1080), where the
    // point overlay's cross is checked after the first draw.
    host.addDouble2D("pos", 0.5, 0.5);
    host.addDouble("level", 0.5);
    Registry::getInstance().registerOverlays(
        "interact effect", {overlayDef(XD::Point, "pos"), overlayDef(XD::VSlider, "level")}, XD::Centered);
    // An empty list is registered so that it can be told apart from a name that was never
    // registered.
    Registry::getInstance().registerOverlays("interact empty effect", {}, XD::UV);
  }
  // The log is declared before the host and the handle, so it is built before them and destroyed
  // after them.
  OverlayLog log;
  InProcessHost host;
  InteractHandle handle;
};

// The manager is built lazily by draw, so pen events that come earlier must be refused even when
// they land on a handle.
TEST_F(GenericInteract, LogsItsLifeAndBuildsTheManagerOnTheFirstDraw) {
  Registry::getInstance().setActiveEffect("interact effect");
  {
    OFX::GenericOverlayInteract interact(handle.handle(), host.effect());
    EXPECT_TRUE(log.contains("GenericOverlayInteract constructor"));
    EXPECT_EQ(interact.getManager(), nullptr);
    // (1920, 1080) is exactly on the point handle, and it is still refused because no manager
    // exists yet.
    EXPECT_FALSE(interact.penDown(penAt(1920, 1080))) << "pen events before the first draw";
    EXPECT_FALSE(interact.penMotion(penAt(960, 540)));
    EXPECT_FALSE(interact.penUp(penAt(960, 540)));

    ofxhost::DrawContext context;
    EXPECT_TRUE(interact.draw(drawArgs(context)));
    ASSERT_NE(interact.getManager(), nullptr);
    EXPECT_TRUE(log.contains("Created OverlayManager with 2 overlay definitions (coordSystem=1)"));
    EXPECT_EQ(log.count("OverlayManager created with 2 overlays"), 1u);
    // Centred coordinates: (0.5, 0.5) is the upper-right corner.
    expectLines(shapes(context.commands)[0], {{1905, 1080}, {1935, 1080}, {1920, 1065}, {1920, 1095}});

    ofxhost::DrawContext again;
    // A second draw reuses the manager: the creation message still appears once.
    EXPECT_TRUE(interact.draw(drawArgs(again)));
    EXPECT_EQ(log.count("OverlayManager created with"), 1u) << "built once";

    // The pen grabs the handle and moves it to the image centre, which is (0, 0) in Centered
    // coordinates. So both components of "pos" end at 0.
    ASSERT_TRUE(interact.penDown(penAt(1920, 1080)));
    EXPECT_TRUE(interact.penMotion(penAt(960, 540)));
    EXPECT_TRUE(interact.penUp(penAt(960, 540)));
    EXPECT_NEAR(host.values("pos")[0], 0.0, 1e-12);
    EXPECT_NEAR(host.values("pos")[1], 0.0, 1e-12);
  }
  EXPECT_TRUE(log.contains("GenericOverlayInteract destructor"));
}

// The lookup is repeated on every draw rather than remembered as a failure. Three draws give three
// "No overlay definitions" messages, return false and record no draw commands.
TEST_F(GenericInteract, ActiveEffectWithoutDefinitionsNeverBuildsAManager) {
  Registry::getInstance().setActiveEffect("interact other effect");
  OFX::GenericOverlayInteract interact(handle.handle(), host.effect());
  for (int i = 0; i < 3; ++i) {
    ofxhost::DrawContext context;
    EXPECT_FALSE(interact.draw(drawArgs(context)));
    EXPECT_TRUE(context.commands.empty());
  }
  EXPECT_EQ(interact.getManager(), nullptr);
  EXPECT_EQ(log.count("No overlay definitions found for effect 'interact other effect'"), 3u);
  EXPECT_FALSE(interact.penDown(penAt(960, 540)));
  EXPECT_FALSE(interact.penMotion(penAt(960, 540)));
  EXPECT_FALSE(interact.penUp(penAt(960, 540)));
  // With no manager there are no parameter writes, even after all three pen events.
  EXPECT_TRUE(host.writes().empty());

  // Registered later under the active name: the next draw finds it.
  Registry::getInstance().setActiveEffect("interact effect");
  // Once the active name points at a registered effect, the same interact builds its manager on
  // the next draw.
  ofxhost::DrawContext context;
  EXPECT_TRUE(interact.draw(drawArgs(context)));
  EXPECT_NE(interact.getManager(), nullptr);
}

// A registered but empty list is handled like an unregistered name: draw returns false, and the
// same message is logged.
TEST_F(GenericInteract, EmptyRegisteredListBuildsNoManager) {
  Registry::getInstance().setActiveEffect("interact empty effect");
  OFX::GenericOverlayInteract interact(handle.handle(), host.effect());
  ofxhost::DrawContext context;
  EXPECT_FALSE(interact.draw(drawArgs(context)));
  EXPECT_EQ(interact.getManager(), nullptr);
  EXPECT_TRUE(log.contains("No overlay definitions found for effect 'interact empty effect'"));
}

// With a null effect, no manager is built even though the active effect has two definitions. The
// "No overlay definitions" message is not logged either.
TEST_F(GenericInteract, WithoutAnEffectNothingIsBuilt) {
  Registry::getInstance().setActiveEffect("interact effect");
  OFX::GenericOverlayInteract interact(handle.handle(), nullptr);
  ofxhost::DrawContext context;
  EXPECT_FALSE(interact.draw(drawArgs(context)));
  EXPECT_EQ(interact.getManager(), nullptr);
  EXPECT_FALSE(log.contains("No overlay definitions found"));
}

}  // namespace
