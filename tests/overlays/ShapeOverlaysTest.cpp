// Radius, scale and slider overlays: geometry, handle hit tests, clamped drags in one edit block.
#include "overlays/RadiusOverlay.h"
#include "overlays/Scale2DOverlay.h"
#include "overlays/VSliderOverlay.h"

#include "support/DrawChecks.h"
#include "support/InProcessHost.h"
#include "support/OverlayArgs.h"

#include <gtest/gtest.h>

namespace {

using namespace overlaytest;

// A drag must make exactly one begin event, named after the drag, and one end event. Every
// parameter write must fall between them.
void expectOneBlock(const InProcessHost& host, const std::string& name) {
  const auto events = host.editEvents();
  // ASSERT stops here before events[1] is read from a shorter list.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].begin);
  EXPECT_EQ(events[0].name, name);
  EXPECT_FALSE(events[1].begin);
  for (const ParamWrite& w : host.writes()) {
    EXPECT_TRUE(w.insideEditBlock) << w.name;
  }
}

// ---- radius

TEST(RadiusOverlay, CircleHandleAndLabelGeometry) {
  InProcessHost host;
  host.addDouble("radius", 0.25);
  // The empty centre name leaves the circle at the image centre, (960, 540).
  OFX::RadiusOverlay overlay(host.effect(), "radius", "");
  overlay.setLabel("Size");
  ofxhost::DrawContext context;
  // The two numbers are the x and y pixel scales, as the checks below use them: screen-sized
  // details are multiplied by 2 or by 3.
  overlay.draw(context.handle(), drawArgs(context, 2.0, 3.0));
  const auto drawn = shapes(context.commands);
  ASSERT_EQ(drawn.size(), 3u);
  // 270 = 0.25 × 1080, the radius as a fraction of the smaller image dimension.
  expectEllipse(drawn[0], {960, 540}, 270, 270);  // image pixels, not screen pixels
  // The handle sits at (960 + 270, 540). Its half-size is 4 × 2 on both axes.
  expectRectangle(drawn[1], {1230, 540}, 8, 8);   // the x pixel scale serves both axes
  // The label sits 20 screen units × the y scale 3 = 60 above the top of the circle.
  expectText(drawn[2], "Size", {960, 540 + 270 + 20 * 3.0});
  EXPECT_EQ(lineWidths(context.commands), (std::vector<float>{2.0f}));
}

// A pen position in image pixels, paired with whether penDown should accept it.
struct PenCase {
  const char* name;
  OfxPointD pen;
  bool accepted;
};

class RadiusHit : public ::testing::TestWithParam<PenCase> {};

// With the circle at radius 270, the cases trace a band around the circumference. x = 1235 (5 out)
// is accepted and 1245 (15 out) is refused. 1220 (10 in) is accepted, so the boundary is
// inclusive, while 1219 (11 in) is refused. (960, 812) is 272 from the centre and is accepted. The
// centre itself is refused.
TEST_P(RadiusHit, WithinTenUnitsOfTheCircumference) {
  InProcessHost host;
  host.addDouble("radius", 0.25);
  OFX::RadiusOverlay overlay(host.effect(), "radius", "");
  EXPECT_EQ(overlay.penDown(penAt(GetParam().pen.x, GetParam().pen.y)), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RadiusHit,
    ::testing::Values(PenCase{"five_outside", {1235, 540}, true}, PenCase{"fifteen_outside", {1245, 540}, false},
                      PenCase{"ten_inside", {1220, 540}, true}, PenCase{"eleven_inside", {1219, 540}, false},
                      PenCase{"top_of_circle", {960, 812}, true}, PenCase{"centre", {960, 540}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The pen target for the motion, paired with the expected radius parameter afterwards.
struct RadiusDragCase {
  const char* name;
  OfxPointD to;
  double radius;
};

class RadiusDrag : public ::testing::TestWithParam<RadiusDragCase> {};

// The radius becomes the centre-to-pen distance over 1080, clamped. Outward to x = 1500 gives 540
// / 1080 = 0.5. The diagonal (324, 432) is also 540 long, so it gives 0.5 too. The centre gives 0,
// which is clamped up to 0.001. (9000, 9000) is clamped down to 1.0.
TEST_P(RadiusDrag, ClampedFractionOfTheSmallerDimension) {
  InProcessHost host;
  host.addDouble("radius", 0.25);
  OFX::RadiusOverlay overlay(host.effect(), "radius", "");
  // (1230, 540) is the handle at the current radius of 270.
  ASSERT_TRUE(overlay.penDown(penAt(1230, 540)));
  EXPECT_TRUE(overlay.penMotion(penAt(GetParam().to.x, GetParam().to.y)));
  EXPECT_NEAR(host.values("radius")[0], GetParam().radius, 1e-12);
  EXPECT_TRUE(overlay.penUp(penAt(GetParam().to.x, GetParam().to.y)));
  // Only the single motion writes; penUp closes the edit block without another write.
  EXPECT_EQ(host.writes().size(), 1u) << "the pen-up writes nothing";
  expectOneBlock(host, "Drag radius");
}

INSTANTIATE_TEST_SUITE_P(Table, RadiusDrag,
                         ::testing::Values(RadiusDragCase{"outward", {960 + 540, 540}, 0.5},
                                           RadiusDragCase{"onto_centre", {960, 540}, 0.001},
                                           RadiusDragCase{"far_outside", {9000, 9000}, 1.0},
                                           RadiusDragCase{"diagonal", {960 + 324, 540 + 432}, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RadiusOverlay, CentredCoordinatesPutCentreZeroAtTheImageCentre) {
  InProcessHost host;
  host.addDouble("radius", 0.1);
  host.addDouble2D("c", 0.0, 0.0);
  // Here "c" names the centre parameter. In the Centered system, (0, 0) maps to the image centre,
  // and the radius 0.1 still scales by 1080 to give 108.
  OFX::RadiusOverlay overlay(host.effect(), "radius", "c");
  overlay.setCoordSystem(XMLEffectDefinition::Centered);
  ofxhost::DrawContext context;
  overlay.draw(context.handle(), drawArgs(context));
  expectEllipse(shapes(context.commands)[0], {960, 540}, 108, 108);
}

TEST(RadiusOverlay, WithoutTheRadiusParameterItDrawsTheDefaultAndRefusesThePen) {
  InProcessHost host;
  // With no radius parameter, a circle of 0.1 × 1080 = 108 is drawn. A pen on that circle at x =
  // 1068 is still refused.
  OFX::RadiusOverlay overlay(host.effect(), "missing", "");
  ofxhost::DrawContext context;
  overlay.draw(context.handle(), drawArgs(context));
  expectEllipse(shapes(context.commands)[0], {960, 540}, 108, 108);
  EXPECT_FALSE(overlay.penDown(penAt(1068, 540)));
}

// Hiding the overlay through its visibility parameter during a drag ends the drag. No edit block
// stays open, and the radius keeps its original 0.25.
TEST(RadiusOverlay, HiddenMidDragDropsIt) {
  InProcessHost host;
  host.addDouble("radius", 0.25);
  host.addBoolean("show", true);
  OFX::RadiusOverlay overlay(host.effect(), "radius", "");
  overlay.setVisibleWhen("show");
  ASSERT_TRUE(overlay.penDown(penAt(1230, 540)));
  // Writing 0 to "show" turns the visibility condition false between penDown and penMotion.
  host.setValues("show", {0});
  EXPECT_FALSE(overlay.penMotion(penAt(1300, 540)));
  EXPECT_FALSE(overlay.isDragging());
  EXPECT_FALSE(host.editOpen());
  EXPECT_FALSE(overlay.penUp(penAt(1300, 540)));
  EXPECT_DOUBLE_EQ(host.values("radius")[0], 0.25);
}

// ---- scale

TEST(Scale2DOverlay, BoxHandlesCrossAndLabelGeometry) {
  InProcessHost host;
  // Each scale component is a half-extent over its own dimension: 0.2 × 1920 = 384 and 0.2 × 1080
  // = 216. This differs from the radius overlay, which uses 1080 for both.
  host.addDouble2D("scale", 0.2, 0.2);
  // In the default UV system, (0.5, 0.5) is the image centre, (960, 540).
  host.addDouble2D("c", 0.5, 0.5);
  OFX::Scale2DOverlay overlay(host.effect(), "scale", "c");
  overlay.setLabel("Box");
  ofxhost::DrawContext context;
  overlay.draw(context.handle(), drawArgs(context, 2.0, 3.0));
  const auto drawn = shapes(context.commands);
  // The six shapes are the outline, the right-edge, top-edge and top-right corner handles, the
  // centre cross and the label.
  ASSERT_EQ(drawn.size(), 6u);
  const double l = 960 - 384, r = 960 + 384, b = 540 - 216, t = 540 + 216;
  // Each pair of points is one segment of the outline, going round from the lower-left corner.
  expectLines(drawn[0], {{l, b}, {r, b}, {r, b}, {r, t}, {r, t}, {l, t}, {l, t}, {l, b}});
  // Handle half-size is 8 × the x scale 2 = 16 on both axes. The centre cross is ±5 × 2 = ±10, and
  // the label is 15 × 3 = 45 above the top edge.
  expectRectangle(drawn[1], {r, 540}, 16, 16);
  expectRectangle(drawn[2], {960, t}, 16, 16);
  expectRectangle(drawn[3], {r, t}, 16, 16);
  expectLines(drawn[4], {{950, 540}, {970, 540}, {960, 530}, {960, 550}});
  expectText(drawn[5], "Box", {960, t + 15 * 3.0});
  EXPECT_EQ(lineWidths(context.commands), (std::vector<float>{1.5f}));
}

// The pen-down point picks a handle, paired with the expected edit block name, the motion target
// and the expected scale components.
struct ScaleDragCase {
  const char* name;
  OfxPointD down;
  const char* block;
  OfxPointD to;
  double sx, sy;
};

class ScaleDrag : public ::testing::TestWithParam<ScaleDragCase> {};

// Only the components the handle owns change. Right edge to x = 1536 gives 576 / 1920 = 0.3 while
// y stays 0.2, although the pen also moved up. Top edge to y = 864 gives 324 / 1080 = 0.3. Corner
// to (1152, 648) gives 192 / 1920 and 108 / 1080, both 0.1. Crossing the centre uses the distance,
// so x = 768 also gives 0.1. The clamps are 0.01 at the centre and 1.0 far away.
TEST_P(ScaleDrag, HandleChoosesTheComponents) {
  const ScaleDragCase& c = GetParam();
  InProcessHost host;
  host.addDouble2D("scale", 0.2, 0.2);
  OFX::Scale2DOverlay overlay(host.effect(), "scale", "");
  ASSERT_TRUE(overlay.penDown(penAt(c.down.x, c.down.y)));
  EXPECT_TRUE(overlay.penMotion(penAt(c.to.x, c.to.y)));
  EXPECT_NEAR(host.values("scale")[0], c.sx, 1e-12);
  EXPECT_NEAR(host.values("scale")[1], c.sy, 1e-12);
  EXPECT_TRUE(overlay.penUp(penAt(c.to.x, c.to.y)));
  // penUp returns the drag mode to None.
  EXPECT_EQ(overlay.getDragMode(), OFX::Scale2DOverlay::None);
  expectOneBlock(host, c.block);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScaleDrag,
    ::testing::Values(ScaleDragCase{"right_edge_only_x", {1344, 540}, "Drag scale X", {960 + 576, 900}, 0.3, 0.2},
                      ScaleDragCase{"top_edge_only_y", {960, 756}, "Drag scale Y", {100, 540 + 324}, 0.2, 0.3},
                      ScaleDragCase{"corner_both", {1344, 756}, "Drag scale corner", {960 + 192, 540 + 108}, 0.1, 0.1},
                      ScaleDragCase{"past_centre_mirrors", {1344, 540}, "Drag scale X", {960 - 192, 540}, 0.1, 0.2},
                      ScaleDragCase{"onto_centre_clamps_low", {1344, 756}, "Drag scale corner", {960, 540}, 0.01, 0.01},
                      ScaleDragCase{"far_clamps_high", {1344, 756}, "Drag scale corner", {-5000, 9000}, 1.0, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scale2DOverlay, CornerWinsWhereHandlesOverlapOnAFlatBox) {
  InProcessHost host;
  host.addDouble2D("scale", 0.2, 0.01);  // 21.6 units high
  OFX::Scale2DOverlay overlay(host.effect(), "scale", "");
  // Both the right-edge handle and the corner handle accept this pen, and the corner is the one
  // chosen.
  ASSERT_TRUE(overlay.penDown(penAt(1344, 545)));  // within 12 of (1344, 550.8) and (1344, 540)
  EXPECT_EQ(overlay.getDragMode(), OFX::Scale2DOverlay::ScaleCorner);
  EXPECT_EQ(host.editEvents()[0].name, "Drag scale corner");
}

TEST(Scale2DOverlay, PenAwayFromHandlesAndMissingParameterAreRefused) {
  InProcessHost host;
  host.addDouble2D("scale", 0.2, 0.2);
  OFX::Scale2DOverlay overlay(host.effect(), "scale", "");
  // 13 from the right-edge handle is outside the tolerance of 12 that the previous test accepts.
  // The centre is not a handle either.
  EXPECT_FALSE(overlay.penDown(penAt(1344 + 13, 540)));
  EXPECT_FALSE(overlay.penDown(penAt(960, 540)));
  EXPECT_FALSE(overlay.penMotion(penAt(1000, 540))) << "no drag, no motion";
  EXPECT_FALSE(overlay.penUp(penAt(1000, 540)));
  // An overlay bound to a missing parameter refuses even the corner handle at (1344, 756).
  OFX::Scale2DOverlay unbound(host.effect(), "missing", "");
  EXPECT_FALSE(unbound.penDown(penAt(1344, 756)));
}

TEST(Scale2DOverlay, CentreIgnoresTheCoordinateSystem) {
  InProcessHost host;
  host.addDouble2D("scale", 0.1, 0.1);
  host.addDouble2D("c", 0.0, 0.0);
  OFX::Scale2DOverlay overlay(host.effect(), "scale", "c");
  // Unlike the radius overlay, whose centre (0, 0) in Centered mode lands at (960, 540), this
  // overlay draws its cross at (0, 0). At the default scale the cross is ±5.
  overlay.setCoordSystem(XMLEffectDefinition::Centered);
  ofxhost::DrawContext context;
  overlay.draw(context.handle(), drawArgs(context));
  // The box is centred on the lower-left corner of the image.
  expectLines(shapes(context.commands)[4], {{-5, 0}, {5, 0}, {0, -5}, {0, 5}});
}

// ---- slider

TEST(VSliderOverlay, TrackTicksHandleAndLabel) {
  InProcessHost host;
  // A 1000×1000 source sets the slider geometry. The track runs from y = 100 to y = 900, and the
  // 0.5f argument puts it at x = 500.
  host.connectSource(1000, 1000);
  host.addDouble("level", 0.25);
  OFX::VSliderOverlay overlay(host.effect(), "level", 0.5f);
  overlay.setLabel("Level");
  ofxhost::DrawContext context;
  overlay.draw(context.handle(), drawArgs(context, 2.0, 3.0));
  const auto drawn = shapes(context.commands);
  ASSERT_EQ(drawn.size(), 3u);
  // The lines are the track, end ticks of ±8 × 2 at each end, and a shorter tick at mid-height, y
  // = 500.
  expectLines(
      drawn[0],
      {{500, 100}, {500, 900}, {484, 100}, {516, 100}, {484, 900}, {516, 900}, {500 - 11.2, 500}, {500 + 11.2, 500}});
  // The value 0.25 puts the handle at 100 + 0.25 × 800 = 300. Its half-size is 12 × x scale 2 by 6
  // × y scale 3.
  expectRectangle(drawn[1], {500, 300}, 24, 18);
  // The label sits 15 × the y scale 3 above the top of the track.
  expectText(drawn[2], "Level", {500, 900 + 45});
}

TEST(VSliderOverlay, HandleClampsValuesOutsideZeroToOne) {
  InProcessHost host;
  host.connectSource(1000, 1000);
  host.addDouble("level", 1.7);
  // The 0.25f argument moves the track to x = 250. The value 1.7 is drawn clamped at the top of
  // the track, y = 900, with the unscaled 12 by 6 handle.
  OFX::VSliderOverlay overlay(host.effect(), "level", 0.25f);
  ofxhost::DrawContext context;
  overlay.draw(context.handle(), drawArgs(context));
  expectRectangle(shapes(context.commands)[1], {250, 900}, 12, 6);
}

class SliderHit : public ::testing::TestWithParam<PenCase> {};

// The accepted region reaches 15 on each side of the track at x = 500, and 15 past its ends at y =
// 100 and y = 900. The limits are inclusive: (515, 85) is accepted, while 516, 916 and 84 are
// refused.
TEST_P(SliderHit, AlongTheTrackAndFifteenBeyond) {
  InProcessHost host;
  host.connectSource(1000, 1000);
  host.addDouble("level", 0.5);
  OFX::VSliderOverlay overlay(host.effect(), "level", 0.5f);
  EXPECT_EQ(overlay.penDown(penAt(GetParam().pen.x, GetParam().pen.y)), GetParam().accepted);
  EXPECT_TRUE(host.writes().empty()) << "the pen-down itself changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SliderHit,
    ::testing::Values(PenCase{"on_handle", {500, 500}, true}, PenCase{"corner_below", {515, 85}, true},
                      PenCase{"corner_above", {485, 915}, true}, PenCase{"too_far_right", {516, 500}, false},
                      PenCase{"too_far_above", {500, 916}, false}, PenCase{"too_far_below", {500, 84}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SliderDragCase {
  const char* name;
  double y;
  double value;
};

class SliderDrag : public ::testing::TestWithParam<SliderDragCase> {};

// The value is (y − 100) / 800, clamped to [0, 1], and the pen's x is ignored. y = 300 gives 0.25,
// y = 500 gives 0.5, y = 50 gives −0.0625 → 0, and y = 2000 gives 2.375 → 1.
TEST_P(SliderDrag, PenHeightAlongTheTrackClamped) {
  InProcessHost host;
  host.connectSource(1000, 1000);
  host.addDouble("level", 0.25);
  OFX::VSliderOverlay overlay(host.effect(), "level", 0.5f);
  // (500, 300) is on the handle for the starting value 0.25.
  ASSERT_TRUE(overlay.penDown(penAt(500, 300)));
  EXPECT_TRUE(overlay.penMotion(penAt(505, GetParam().y)));
  EXPECT_NEAR(host.values("level")[0], GetParam().value, 1e-12);
  EXPECT_TRUE(overlay.penUp(penAt(505, GetParam().y)));
  expectOneBlock(host, "Drag slider");
}

INSTANTIATE_TEST_SUITE_P(Table, SliderDrag,
                         ::testing::Values(SliderDragCase{"middle", 500, 0.5}, SliderDragCase{"below", 50, 0.0},
                                           SliderDragCase{"top", 900, 1.0}, SliderDragCase{"above", 2000, 1.0},
                                           SliderDragCase{"quarter", 300, 0.25}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
