// The point overlay: style parsing, the marker shape of every style, label placement, dragging
// inside one edit block, the vector child taking the pen first, and a drag dropped when hidden.
#include "overlays/PointOverlay.h"
#include "overlays/VectorOverlay.h"

#include "support/DrawChecks.h"
#include "support/InProcessHost.h"
#include "support/OverlayArgs.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace overlaytest;
using Style = OFX::PointOverlay::Style;

// Each case holds the test-case name, the style text passed to parseStyle, and the style expected
// back.
struct StyleText {
  const char* name;
  const char* text;
  Style style;
};

class StyleParsing : public ::testing::TestWithParam<StyleText> {};

TEST_P(StyleParsing, TextGivesStyle) { EXPECT_EQ(OFX::PointOverlay::parseStyle(GetParam().text), GetParam().style); }

// Matching ignores case but covers the whole text. Unknown words, the empty string and trailing
// spaces all fall back to Crosshair.
INSTANTIATE_TEST_SUITE_P(Table, StyleParsing,
                         ::testing::Values(StyleText{"crosshair", "crosshair", Style::Crosshair},
                                           StyleText{"upper_case_target", "TARGET", Style::Target},
                                           StyleText{"capitalised_cross", "Cross", Style::Cross},
                                           StyleText{"diamond", "diamond", Style::Diamond},
                                           StyleText{"axis", "axis", Style::Axis}, StyleText{"dot", "dot", Style::Dot},
                                           StyleText{"mixed_case_sun", "sUn", Style::Sun},
                                           StyleText{"unknown_star_is_crosshair", "star", Style::Crosshair},
                                           StyleText{"empty_is_crosshair", "", Style::Crosshair},
                                           StyleText{"unknown_circle_is_crosshair", "circle", Style::Crosshair},
                                           StyleText{"trailing_space_is_crosshair", "dot ", Style::Crosshair}),
                         testsupport::NameField());

// Expected shapes around P with pixel scale (sx, sy): lines (flattened pairs) and circle radii.
struct ShapeCase {
  // The lines callback builds the expected line endpoints from P and the pixel scale, and null
  // means the style draws no lines. Circle radii are in unscaled units and are multiplied by the
  // pixel scale when checked.
  const char* name;
  Style style;
  std::function<std::vector<OfxPointD>(OfxPointD, double, double)> lines;
  std::vector<double> circles;
};

// The result is a horizontal segment and then a vertical segment, as flattened endpoint pairs.
// Each arm of length r is scaled by its own axis's pixel scale.
std::vector<OfxPointD> cross(OfxPointD p, double r, double sx, double sy) {
  return {{p.x - r * sx, p.y}, {p.x + r * sx, p.y}, {p.x, p.y - r * sy}, {p.x, p.y + r * sy}};
}

// Eight rays at 45-degree steps each run from radius 11.25 out to 21, scaled per axis. That gives
// 16 endpoints.
std::vector<OfxPointD> sunRays(OfxPointD p, double sx, double sy) {
  std::vector<OfxPointD> out;
  for (int k = 0; k < 8; ++k) {
    const double a = k * M_PI / 4.0;
    out.push_back({p.x + 11.25 * std::cos(a) * sx, p.y + 11.25 * std::sin(a) * sy});
    out.push_back({p.x + 21.0 * std::cos(a) * sx, p.y + 21.0 * std::sin(a) * sy});
  }
  return out;
}

class StyleShapes : public ::testing::TestWithParam<ShapeCase> {};

// UV (0.25, 0.5) on 1920 x 1080 gives P = (480, 540). The shapes are at most one lines shape, then
// one ellipse per circle, then the label. The label sits 22.5 units times sy lower in y, here 540
// - 67.5. Every style uses width 2 and white when no colour is set.
TEST_P(StyleShapes, DrawnAroundThePointAtPixelScale) {
  const ShapeCase& c = GetParam();
  InProcessHost host;  // no source connected: 1920 x 1080
  host.addDouble2D("pos", 0.25, 0.5);
  OFX::PointOverlay overlay(host.effect(), "pos", c.style);
  overlay.setLabel("Here");
  ofxhost::DrawContext context;
  const double sx = 2.0, sy = 3.0;
  overlay.draw(context.handle(), drawArgs(context, sx, sy));

  const OfxPointD p{480, 540};
  const auto drawn = shapes(context.commands);
  size_t at = 0;
  const std::vector<OfxPointD> lines = c.lines ? c.lines(p, sx, sy) : std::vector<OfxPointD>{};
  ASSERT_EQ(drawn.size(), (lines.empty() ? 0u : 1u) + c.circles.size() + 1u);
  if (!lines.empty()) {
    expectLines(drawn[at++], lines, 1e-9);
  }
  for (double r : c.circles) {
    expectEllipse(drawn[at++], p, r * sx, r * sy);
  }
  expectText(drawn[at], "Here", {480, 540 - 22.5 * sy});
  EXPECT_EQ(lineWidths(context.commands), (std::vector<float>{2.0f}));
  expectColour(context.commands, 1, 1, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StyleShapes,
    ::testing::Values(
        ShapeCase{"crosshair",
                  Style::Crosshair,
                  [](OfxPointD p, double sx, double sy) { return cross(p, 15, sx, sy); },
                  {10.5}},
        ShapeCase{"target",
                  Style::Target,
                  [](OfxPointD p, double sx, double sy) { return cross(p, 4.5, sx, sy); },
                  {7.5, 15}},
        ShapeCase{"cross", Style::Cross, [](OfxPointD p, double sx, double sy) { return cross(p, 15, sx, sy); }, {}},
        ShapeCase{"diamond",
                  Style::Diamond,
                  [](OfxPointD p, double sx, double sy) {
                    // The four diamond corners sit 15 units out, and the diamond is drawn as four
                    // edges: up-right, right-down, down-left and left-up.
                    const OfxPointD up{p.x, p.y + 15 * sy}, right{p.x + 15 * sx, p.y}, down{p.x, p.y - 15 * sy},
                        left{p.x - 15 * sx, p.y};
                    return std::vector<OfxPointD>{up, right, right, down, down, left, left, up};
                  },
                  {}},
        ShapeCase{"axis",
                  Style::Axis,
                  [](OfxPointD p, double, double) {
                    // Axis lines span the whole 1920 x 1080 image through P and ignore the pixel
                    // scale. Only the 3.75 circle is scaled.
                    return std::vector<OfxPointD>{{0, p.y}, {1920, p.y}, {p.x, 0}, {p.x, 1080}};
                  },
                  {3.75}},
        ShapeCase{"dot", Style::Dot, nullptr, {6}},
        ShapeCase{"sun", Style::Sun, [](OfxPointD p, double sx, double sy) { return sunRays(p, sx, sy); }, {3.75, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

class PointDrag : public ::testing::Test {
 protected:
  // "pos" (0.5, 0.5) maps to the image centre. "show" and "angle" are there for the visibility
  // test and the vector-child tests.
  PointDrag() {
    host.addDouble2D("pos", 0.5, 0.5);  // P = (960, 540)
    host.addBoolean("show", true);
    host.addDouble("angle", 0.0);
  }
  InProcessHost host;
};

struct PenCase {
  const char* name;
  OfxPointD pen;
  bool accepted;
};

class PointHit : public PointDrag, public ::testing::WithParamInterface<PenCase> {};

TEST_P(PointHit, CanonicalToleranceOf15) {
  OFX::PointOverlay overlay(host.effect(), "pos", Style::Crosshair);
  for (double zoom : {0.5, 1.0, 2.0}) {
    OFX::PenArgs pen = penAt(GetParam().pen.x, GetParam().pen.y);
    pen.pixelScale = OfxPointD{zoom, zoom};
    EXPECT_EQ(overlay.penDown(pen), GetParam().accepted) << "pixel scale " << zoom;
    EXPECT_EQ(overlay.isDragging(), GetParam().accepted);
    overlay.penUp(pen);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PointHit,
                         ::testing::Values(PenCase{"on_marker", {960, 540}, true},
                                           PenCase{"right15_up15", {975, 555}, true},
                                           PenCase{"left15_down15", {945, 525}, true},
                                           PenCase{"right16", {976, 540}, false},
                                           PenCase{"down15_01", {960, 524.99}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pen-down writes nothing. Both motions and the pen-up each write once, for three writes, all
// inside one edit block named "Drag pos". The first write is (1000 / 1920, 600 / 1080). The last
// is 1152 / 1920 = 0.6 and 810 / 1080 = 0.75. When the overlay is Idle, a further pen-up returns
// false.
TEST_F(PointDrag, WholeDragIsOneEditBlockAndEndsWithTheFinalPosition) {
  OFX::PointOverlay overlay(host.effect(), "pos", Style::Crosshair);
  ASSERT_TRUE(overlay.penDown(penAt(970, 550)));
  EXPECT_TRUE(host.writes().empty()) << "pen-down itself writes nothing";
  EXPECT_TRUE(overlay.penMotion(penAt(1000, 600)));
  EXPECT_TRUE(overlay.penMotion(penAt(1152, 810)));
  EXPECT_TRUE(overlay.penUp(penAt(1152, 810)));
  EXPECT_EQ(overlay.getState(), OFX::OverlayBase::Idle);

  const auto events = host.editEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].begin);
  EXPECT_EQ(events[0].name, "Drag pos");
  EXPECT_FALSE(events[1].begin);
  ASSERT_EQ(host.writes().size(), 3u);
  for (const ParamWrite& w : host.writes()) {
    EXPECT_EQ(w.name, "pos");
    EXPECT_TRUE(w.insideEditBlock);
  }
  EXPECT_NEAR(host.writes()[0].values[0], 1000.0 / 1920.0, 1e-12);
  EXPECT_NEAR(host.writes()[0].values[1], 600.0 / 1080.0, 1e-12);
  EXPECT_NEAR(host.values("pos")[0], 0.6, 1e-12);
  EXPECT_NEAR(host.values("pos")[1], 0.75, 1e-12);
  EXPECT_FALSE(overlay.penUp(penAt(0, 0))) << "a second pen-up is refused";
}

// 2112 / 1920 = 1.1 and -54 / 1080 = -0.05 are stored as they are, and the marker is drawn at the
// off-image pixel too.
TEST_F(PointDrag, DraggingOffTheImageIsNotClamped) {
  OFX::PointOverlay overlay(host.effect(), "pos", Style::Crosshair);
  ASSERT_TRUE(overlay.penDown(penAt(960, 540)));
  ASSERT_TRUE(overlay.penMotion(penAt(2112, -54)));
  EXPECT_NEAR(host.values("pos")[0], 1.1, 1e-12);
  EXPECT_NEAR(host.values("pos")[1], -0.05, 1e-12);
  ofxhost::DrawContext context;
  overlay.draw(context.handle(), drawArgs(context));
  expectLines(shapes(context.commands)[0], cross({2112, -54}, 15, 1, 1));
}

TEST_F(PointDrag, CenteredDragToTheImageCentreSetsZero) {
  // In Centered mode a value maps to the pixel centre plus the value times the image size: 960 +
  // 0.25 * 1920 = 1440 and 540 + 0.25 * 1080 = 810. Dragging to the centre therefore stores (0,
  // 0).
  host.setValues("pos", {0.25, 0.25});  // centred: P = (1440, 810)
  OFX::PointOverlay overlay(host.effect(), "pos", Style::Crosshair);
  overlay.setCoordSystem(XMLEffectDefinition::Centered);
  ASSERT_TRUE(overlay.penDown(penAt(1440, 810)));
  ASSERT_TRUE(overlay.penMotion(penAt(960, 540)));
  EXPECT_NEAR(host.values("pos")[0], 0.0, 1e-12);
  EXPECT_NEAR(host.values("pos")[1], 0.0, 1e-12);
}

// While dragging, draw uses the pen's last position, not the host's value, which is set back to
// the old value here. The marker is drawn in (1, 0.4, 0.2) even though red was set.
TEST_F(PointDrag, MarkerFollowsTheDragBeforeTheHostReportsTheValue) {
  OFX::PointOverlay overlay(host.effect(), "pos", Style::Cross);
  overlay.setColor(OFX::OverlayColor(1, 0, 0));
  ASSERT_TRUE(overlay.penDown(penAt(960, 540)));
  ASSERT_TRUE(overlay.penMotion(penAt(192, 108)));
  host.setValues("pos", {0.5, 0.5});  // the host still shows the old value
  ofxhost::DrawContext context;
  overlay.draw(context.handle(), drawArgs(context));
  expectLines(shapes(context.commands)[0], cross({192, 108}, 15, 1, 1));
  expectColour(context.commands, 1.0f, 0.4f, 0.2f);
}

// With "show" false, draw emits nothing and the pen-down is refused.
TEST_F(PointDrag, HiddenOverlayDrawsNothingAndRefusesThePen) {
  host.setValues("show", {0.0});
  OFX::PointOverlay overlay(host.effect(), "pos", Style::Crosshair);
  overlay.setVisibleWhen("show");
  ofxhost::DrawContext context;
  overlay.draw(context.handle(), drawArgs(context));
  EXPECT_TRUE(context.commands.empty());
  EXPECT_FALSE(overlay.penDown(penAt(960, 540)));
}

// Hiding after the pen-down makes the next motion return false. The overlay goes Idle and closes
// the edit block it opened, giving two events and no writes, and the later pen-up is refused.
TEST_F(PointDrag, HiddenMidDragDropsTheDragAndEndsTheEditBlock) {
  OFX::PointOverlay overlay(host.effect(), "pos", Style::Crosshair);
  overlay.setVisibleWhen("show");
  ASSERT_TRUE(overlay.penDown(penAt(960, 540)));
  host.setValues("show", {0.0});
  EXPECT_FALSE(overlay.penMotion(penAt(1000, 600)));
  EXPECT_EQ(overlay.getState(), OFX::OverlayBase::Idle);
  EXPECT_FALSE(host.editOpen());
  EXPECT_TRUE(host.writes().empty());
  EXPECT_FALSE(overlay.penUp(penAt(1000, 600)));
  EXPECT_EQ(host.editEvents().size(), 2u);
}

// An unknown parameter name puts the dot at the image centre with no value to drag.
TEST_F(PointDrag, WithoutItsParameterTheMarkerSitsAtTheCentreAndRefusesDrags) {
  OFX::PointOverlay overlay(host.effect(), "missing", Style::Dot);
  ofxhost::DrawContext context;
  overlay.draw(context.handle(), drawArgs(context));
  expectEllipse(shapes(context.commands)[0], {960, 540}, 6, 6);
  EXPECT_FALSE(overlay.penDown(penAt(960, 540)));
  EXPECT_FALSE(overlay.penMotion(penAt(960, 540)));
}

// Parameters are looked up again on each event, so one added after construction becomes usable.
TEST_F(PointDrag, ParameterAddedLaterIsFoundAtTheNextEvent) {
  OFX::PointOverlay overlay(host.effect(), "late", Style::Crosshair);
  EXPECT_FALSE(overlay.penDown(penAt(480, 270)));
  host.addDouble2D("late", 0.25, 0.25);
  EXPECT_TRUE(overlay.penDown(penAt(480, 270)));
}

TEST_F(PointDrag, VectorChildTakesThePenFirst) {
  OFX::PointOverlay overlay(host.effect(), "pos", Style::Crosshair);
  // A short arrow pointing right: its tip (970.8, 540) is within 15 units of the point too.
  overlay.setVectorChild(std::make_unique<OFX::VectorOverlay>(host.effect(), "angle", "pos", "", 0.01f));
  // (966, 540) is within 15 units of both the point and the tip. The child is tried first, so it
  // takes the drag, and the point stays Idle while isHandlingDrag reports the child's drag. The
  // motion to (960, 640) points straight along +y, giving 90 degrees, and "pos" is not changed.
  ASSERT_TRUE(overlay.penDown(penAt(966, 540)));
  EXPECT_EQ(overlay.getState(), OFX::OverlayBase::Idle);
  EXPECT_TRUE(overlay.getVectorChild()->isDragging());
  EXPECT_TRUE(overlay.isHandlingDrag());
  ASSERT_EQ(host.editEvents().size(), 1u);
  EXPECT_EQ(host.editEvents()[0].name, "Drag vector");

  EXPECT_TRUE(overlay.penMotion(penAt(960, 640)));
  EXPECT_NEAR(host.values("angle")[0], 90.0, 1e-9);
  EXPECT_EQ(host.values("pos"), (std::vector<double>{0.5, 0.5}));
  EXPECT_TRUE(overlay.penUp(penAt(960, 640)));
  EXPECT_FALSE(overlay.isHandlingDrag());
  EXPECT_FALSE(host.editOpen());
}

// The point's dot is drawn first, then the child's shapes. A length of 0.1 gives a 108-pixel
// shaft.
TEST_F(PointDrag, VectorChildIsDrawnAfterThePoint) {
  OFX::PointOverlay overlay(host.effect(), "pos", Style::Dot);
  overlay.setVectorChild(std::make_unique<OFX::VectorOverlay>(host.effect(), "angle", "pos", "", 0.1f));
  ofxhost::DrawContext context;
  overlay.draw(context.handle(), drawArgs(context));
  const auto drawn = shapes(context.commands);
  ASSERT_EQ(drawn.size(), 4u);  // dot, then shaft, head, centre circle
  expectEllipse(drawn[0], {960, 540}, 6, 6);
  expectLines(drawn[1], {{960, 540}, {960 + 108, 540}}, 1e-4);  // the fixed length is a float
}

}  // namespace
