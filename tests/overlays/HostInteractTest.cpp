// The overlay interact of the every-kind fixture driven through the host in each coordinate
// system: what it draws, and pen events that move parameters inside edit blocks.
#include "support/DrawChecks.h"
#include "support/HostFixture.h"

#include <gtest/gtest.h>

#include "ofxImageEffect.h"

#include <cmath>

namespace {

using namespace overlaytest;

// An 800 x 400 source: aspect 2, smaller dimension 400.
constexpr int kWidth = 800;
// Canonical pixels are u × 800 and v × 400; for example (0.25, 0.5) is (200, 200), and a length of
// 0.1 in the smaller dimension is 40 px.
constexpr int kHeight = 400;

// A fixture name paired with the coordinate system number its manager logs.
struct SystemCase {
  const char* fixture;
  int coordSystem;
};

// The parameter value of a normalised position in a coordinate system.
std::vector<double> paramFor(const std::string& fixture, double u, double v) {
  // Centered moves the origin to the image centre: (0.25, 0.5) becomes (-0.25, 0).
  if (fixture == "centered") return {u - 0.5, v - 0.5};
  // Centered aspect also scales x by the aspect of 2: (0.25, 0.5) becomes ((0.25 − 0.5) × 2, 0) =
  // (-0.5, 0).
  if (fixture == "centered_aspect") return {(u - 0.5) * 2.0, v - 0.5};
  return {u, v};
}

class HostInteract : public ::testing::TestWithParam<SystemCase> {
 protected:
  // Positions are written through at(), so every overlay lands on the same canonical pixels in all
  // three systems, and the pixel assertions can be shared.
  void SetUp() override {
    session = ProbeSession::open(GetParam().fixture, kWidth, kHeight);
    ASSERT_TRUE(session.instance);
    ASSERT_TRUE(session.overlay) << session.overlayStatus;
    ofxhost::EffectInstance& fx = *session.instance;
    // Only this first write is asserted: if it fails, the fixture's parameter setup is already
    // unusable.
    ASSERT_EQ(fx.setValues("pos", at(0.25, 0.5)), kOfxStatOK);  // P = (200, 200)
    fx.setDouble("angle", 0.0);                                 // child tip (240, 200)
    fx.setDouble("len", 0.1);
    fx.setDouble("rad", 0.25);  // R = 100 around P
    fx.setValues("box", {0.2, 0.2});
    fx.setValues("box_center", {0.5, 0.5});  // read as 0-1 whatever the system: (400, 200)
    fx.setDouble("level", 0.5);              // slider x = 720, handle y = 200
    fx.setDouble("dir", 90.0);
    fx.setValues("vec_center", at(0.75, 0.75));  // (600, 300), tip (600, 360)
    fx.setValues("oval", {0.2, 0.1});
    fx.setValues("oval_center", at(0.5, 0.25));  // (400, 100), RX 80, RY 40
    // Forget the setup writes, so each test's changes() holds only what its own pen events
    // produced.
    fx.clearChanges();
    ASSERT_EQ(overlay().draw(), kOfxStatOK);  // builds the manager
  }

  // Converts a normalised position into the parameter value for the current fixture's coordinate
  // system.
  std::vector<double> at(double u, double v) const { return paramFor(GetParam().fixture, u, v); }
  ofxhost::OverlayInteract& overlay() { return *session.overlay; }
  ofxhost::EffectInstance& fx() { return *session.instance; }
  // The sizes are compared with ASSERT before indexing, so a short result cannot be read past its
  // end; values must match within 1e-9.
  void expectValues(const std::string& name, const std::vector<double>& expected) {
    const std::vector<double> actual = fx().values(name);
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(actual[i], expected[i], 1e-9) << name << "[" << i << "]";
    }
  }
  // Exactly one begin and one end event, with the begin carrying the block's name.
  void expectOneBlock(const std::string& name) {
    const auto events = fx().editEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].begin);
    EXPECT_EQ(events[0].name, name);
    EXPECT_FALSE(events[1].begin);
  }

  // Lives for the whole test, so the instance and overlay stay valid between pen events.
  ProbeSession session;
};

// Seven definitions are logged but the manager is built with six overlays; the level line accounts
// for the seventh.
TEST_P(HostInteract, LogsTheInteractAndManagerLines) {
  // The log reaches its file once the bundle is unloaded.
  session.close();
  const std::string log = readFile(instanceLogPath(GetParam().fixture));
  EXPECT_NE(log.find("Created OverlayManager with 7 overlay definitions (coordSystem=" +
                     std::to_string(GetParam().coordSystem) + ")"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("OverlayManager created with 6 overlays"), std::string::npos);
  EXPECT_NE(log.find("QualifierOverlay not yet implemented for param 'level'"), std::string::npos);
  EXPECT_NE(log.find("GenericOverlayInteract constructor"), std::string::npos);
  // The destructor line is only present because the session was closed above.
  EXPECT_NE(log.find("GenericOverlayInteract destructor"), std::string::npos);
}

TEST_P(HostInteract, DrawsEveryKindAtItsPlace) {
  const auto drawn = shapes(overlay().lastDraw());
  // The shapes at indices 4, 10, 11, 17 and 18 are counted but not checked individually.
  ASSERT_EQ(drawn.size(), 22u);
  // Point with its label and vector child.
  expectLines(drawn[0], {{185, 200}, {215, 200}, {200, 185}, {200, 215}});
  expectEllipse(drawn[1], {200, 200}, 10.5, 10.5);
  expectText(drawn[2], "Pos", {200, 177.5});
  expectLines(drawn[3], {{200, 200}, {240, 200}});
  expectEllipse(drawn[5], {200, 200}, 4, 4);
  // Radius around the point.
  expectEllipse(drawn[6], {200, 200}, 100, 100);
  expectRectangle(drawn[7], {300, 200}, 4, 4);
  expectText(drawn[8], "Reach", {200, 320});
  // Scale box around (400, 200) with three handles and the cross.
  expectLines(drawn[9],
              {{240, 120}, {560, 120}, {560, 120}, {560, 280}, {560, 280}, {240, 280}, {240, 280}, {240, 120}});
  expectRectangle(drawn[12], {560, 280}, 8, 8);
  expectLines(drawn[13], {{395, 200}, {405, 200}, {400, 195}, {400, 205}});
  // Slider at 0.9 (a float) of the width.
  expectLines(drawn[14],
              {{720, 40}, {720, 360}, {712, 40}, {728, 40}, {712, 360}, {728, 360}, {714.4, 200}, {725.6, 200}}, 1e-4);
  expectRectangle(drawn[15], {720, 200}, 12, 6, 1e-4);
  // Vector of fixed length 0.15 (a float) pointing up.
  expectLines(drawn[16], {{600, 300}, {600, 360}}, 1e-4);
  // Ellipse outline and ticks.
  ASSERT_EQ(drawn[19].points.size(), 96u);
  // The outline starts at the centre plus RX on the x axis: 400 + 80 = 480.
  EXPECT_NEAR(drawn[19].points[0].x, 480, 1e-9);
  EXPECT_NEAR(drawn[19].points[0].y, 100, 1e-9);
  expectLines(drawn[20], {{476.4, 100}, {492, 100}});
  expectLines(drawn[21], {{400, 136.4}, {400, 152}});

  // Colours: the point red, its child cyan, the others white.
  const auto colours = ofKind(overlay().lastDraw(), Kind::SetColour);
  // Seven colour settings; only the first three are checked.
  ASSERT_EQ(colours.size(), 7u);
  EXPECT_EQ(colours[0].colour.r, 1.0f);
  EXPECT_EQ(colours[0].colour.g, 0.0f);
  EXPECT_EQ(colours[1].colour.r, 0.0f);
  EXPECT_EQ(colours[1].colour.b, 1.0f);
  EXPECT_EQ(colours[2].colour.g, 1.0f);
}

// At pixel scale 2 the cross arms grow to 30, the circle to 21 and the label offset to 45. The hit
// square stays at 15 canonical pixels: x 184 is 16 away and misses, while (185, 185) is the
// inclusive corner and hits.
TEST_P(HostInteract, ScreenSizesFollowThePixelScaleButToleranceStaysCanonical) {
  ASSERT_EQ(overlay().draw(zoomed(2.0)), kOfxStatOK);
  const auto drawn = shapes(overlay().lastDraw());
  expectLines(drawn[0], {{170, 200}, {230, 200}, {200, 170}, {200, 230}});
  expectEllipse(drawn[1], {200, 200}, 21, 21);
  expectText(drawn[2], "Pos", {200, 155});
  EXPECT_EQ(overlay().penDown(pen(184, 200), zoomed(2.0)), kOfxStatReplyDefault);
  EXPECT_EQ(overlay().penDown(pen(185, 185), zoomed(2.0)), kOfxStatOK);
}

TEST_P(HostInteract, PointDragIsOneEditBlockAndShowsTheDragColour) {
  // (205, 195) lies within 15 of P, so this starts a point drag.
  ASSERT_EQ(overlay().penDown(pen(205, 195)), kOfxStatOK);
  ASSERT_EQ(overlay().draw(), kOfxStatOK);
  const auto colours = ofKind(overlay().lastDraw(), Kind::SetColour);
  // While dragged, the red point becomes (1, 0.4, 0.2), the same mapping as the red_dragging row
  // in OverlayBaseTest.
  EXPECT_NEAR(colours[0].colour.g, 0.4f, 1e-6) << "red while dragged";
  EXPECT_NEAR(colours[0].colour.b, 0.2f, 1e-6);
  EXPECT_EQ(overlay().penMotion(pen(400, 300)), kOfxStatOK);
  EXPECT_EQ(overlay().penMotion(pen(600, 100)), kOfxStatOK);
  EXPECT_EQ(overlay().penUp(pen(600, 100)), kOfxStatOK);
  // The final pen (600, 100) is u = 0.75, v = 0.25.
  expectValues("pos", at(0.75, 0.25));
  expectOneBlock("Drag pos");
  int notified = 0;
  for (const ofxhost::ChangeRecord& change : fx().changes()) {
    if (change.name == "pos") {
      ++notified;
      EXPECT_EQ(change.reason, kOfxChangePluginEdited);
    }
  }
  EXPECT_EQ(notified, 3) << "two motions and the final write";
  // Moving the point leaves its child's angle untouched.
  expectValues("angle", {0.0});
}

TEST_P(HostInteract, VectorChildTakesThePenFirst) {
  // (240, 200) is the child's tip, 40 px from P, so it lies outside the point's 15 px square.
  ASSERT_EQ(overlay().penDown(pen(240, 200)), kOfxStatOK);
  EXPECT_EQ(overlay().penMotion(pen(200, 100)), kOfxStatOK);
  EXPECT_EQ(overlay().penUp(pen(200, 100)), kOfxStatOK);
  // From P (200, 200) to (200, 100) is straight down: angle 270, and a length of 100 / 400 = 0.25.
  expectValues("angle", {270.0});
  expectValues("len", {0.25});
  expectValues("pos", at(0.25, 0.5));
  expectOneBlock("Drag vector");
}

TEST_P(HostInteract, HiddenMidDragDropsTheDragAndRefusesThePenUp) {
  // Once hidden, further motions and the pen up are refused. The edit block is still closed
  // exactly once, and pos keeps the last value written before hiding.
  ASSERT_EQ(overlay().penDown(pen(200, 200)), kOfxStatOK);
  ASSERT_EQ(overlay().penMotion(pen(210, 200)), kOfxStatOK);
  fx().setBool("show", false);
  EXPECT_EQ(overlay().penMotion(pen(220, 200)), kOfxStatReplyDefault);
  EXPECT_EQ(overlay().penMotion(pen(230, 200)), kOfxStatReplyDefault);
  EXPECT_EQ(overlay().penUp(pen(230, 200)), kOfxStatReplyDefault);
  expectOneBlock("Drag pos");
  // The only write was the motion to x 210, i.e. u = 210 / 800.
  expectValues("pos", at(210.0 / kWidth, 0.5));
  ASSERT_EQ(overlay().draw(), kOfxStatOK);
  // 22 shapes minus the six drawn by the point and its child.
  EXPECT_EQ(shapes(overlay().lastDraw()).size(), 16u) << "the hidden point and its child draw nothing";
}

TEST_P(HostInteract, TopmostOverlayTakesThePenDown) {
  // The ring now has radius 0.025 × 400 = 10, so a pen at P is inside both the point's square and
  // the ring's hit zone, and the radius overlay gets it.
  fx().setDouble("rad", 0.025);  // a circle of radius 10 around the point: both are hit at P
  ASSERT_EQ(overlay().penDown(pen(200, 200)), kOfxStatOK);
  EXPECT_EQ(overlay().penUp(pen(200, 200)), kOfxStatOK);
  expectOneBlock("Drag radius");
}

// One drag: where the pen goes down, where it is moved and released, which parameter it must hit,
// its clamped value, and the expected edit block name.
struct ClampCase {
  const char* name;
  OfxPointD down;
  OfxPointD to;
  const char* param;
  std::vector<double> value;
  const char* block;
};

// Clamping examples: the radius has a floor of 0.001 and a ceiling of 1, the slider stays within
// 0..1, and the box has a floor of 0.01. The ellipse X handle dragged 100 px past the centre gives
// 100 / 400 = 0.25.
TEST_P(HostInteract, DragsClampTheirValues) {
  const ClampCase cases[] = {
      {"radius_onto_centre", {300, 200}, {200, 200}, "rad", {0.001}, "Drag radius"},
      {"radius_far_out", {300, 200}, {5000, 200}, "rad", {1.0}, "Drag radius"},
      {"slider_below", {720, 200}, {720, 0}, "level", {0.0}, "Drag slider"},
      {"slider_above", {720, 200}, {720, 1000}, "level", {1.0}, "Drag slider"},
      {"scale_corner_onto_centre", {560, 280}, {400, 200}, "box", {0.01, 0.01}, "Drag scale corner"},
      {"vector_down", {600, 360}, {600, 240}, "dir", {270.0}, "Drag vector"},
      {"ellipse_x_across_centre", {480, 100}, {300, 130}, "oval", {0.25, 0.1}, "Drag ellipse X"},
      {"ellipse_y_clamped", {400, 140}, {400, 100}, "oval", {0.2, 0.01}, "Drag ellipse Y"},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the setup values, so one case's clamp cannot shift the next case's
    // handles.
    fx().setDouble("rad", 0.25);
    fx().setDouble("level", 0.5);
    fx().setValues("box", {0.2, 0.2});
    fx().setDouble("dir", 90.0);
    fx().setValues("oval", {0.2, 0.1});
    // The edit events pile up across cases, so each case counts from its own starting size and
    // expects two more.
    const size_t blocksBefore = fx().editEvents().size();
    ASSERT_EQ(overlay().penDown(pen(c.down.x, c.down.y)), kOfxStatOK);
    EXPECT_EQ(overlay().penMotion(pen(c.to.x, c.to.y)), kOfxStatOK);
    EXPECT_EQ(overlay().penUp(pen(c.to.x, c.to.y)), kOfxStatOK);
    expectValues(c.param, c.value);
    const auto events = fx().editEvents();
    ASSERT_EQ(events.size(), blocksBefore + 2);
    EXPECT_EQ(events[blocksBefore].name, c.block);
  }
}

TEST_P(HostInteract, StrayPenEventsAreRefused) {
  // An up or motion with no drag in progress is refused, and a down at (100, 380) hits no overlay,
  // so the motion and up after it are refused as well.
  EXPECT_EQ(overlay().penUp(pen(200, 200)), kOfxStatReplyDefault);
  EXPECT_EQ(overlay().penMotion(pen(200, 200)), kOfxStatReplyDefault);
  EXPECT_EQ(overlay().penDown(pen(100, 380)), kOfxStatReplyDefault);
  EXPECT_EQ(overlay().penMotion(pen(200, 200)), kOfxStatReplyDefault);
  EXPECT_EQ(overlay().penUp(pen(200, 200)), kOfxStatReplyDefault);
  // Refused events must open no block and change no parameter.
  EXPECT_TRUE(fx().editEvents().empty());
  EXPECT_TRUE(fx().changes().empty());
}

// The test name suffix is the fixture name, which is also what at() and paramFor switch on.
INSTANTIATE_TEST_SUITE_P(Systems, HostInteract,
                         ::testing::Values(SystemCase{"uv", 0}, SystemCase{"centered", 1},
                                           SystemCase{"centered_aspect", 2}),
                         [](const auto& info) { return std::string(info.param.fixture); });

TEST(HostInteractHost, NoOverlayInteractOnAHostWithoutOverlays) {
  // The trailing false opens the host without overlay support, so the session has no overlay to
  // drive.
  ProbeSession session = ProbeSession::open("uv", kWidth, kHeight, false);
  ASSERT_TRUE(session.instance);
  EXPECT_FALSE(session.overlay);
}

}  // namespace
