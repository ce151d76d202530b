/*
 * Draws an arrow from a centre in the direction held by a degree parameter, with a small circle at
 * the centre and a label beside the tip. The length is a magnitude parameter, or a fixed fraction
 * when none is found, times the smaller image dimension. geometryAt computes centre, length, angle
 * and tip, and both draw and penDown use it. penDown grabs the tip or the outer half of the shaft.
 * penMotion turns the pen offset from the centre into a wrapped angle and, if a magnitude
 * parameter exists, a clamped length. penUp ends the drag.
 */
#include "overlays/VectorOverlay.h"

#include "overlays/OverlayDrawing.h"
#include "overlays/ParamAccess.h"

#include <algorithm>
#include <cmath>

namespace OFX {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHitTolerance = 15.0;       // canonical units
constexpr double kArrowHeadSize = 12.0;      // screen pixels
constexpr double kArrowHeadSpread = 25.0;    // degrees either side of the reversed shaft
constexpr double kCentreCircleRadius = 4.0;  // screen pixels
constexpr double kLabelOffset = 10.0;        // screen pixels right of the tip
constexpr double kMinLength = 0.01;
constexpr double kMaxLength = 1.0;

// Degrees in [0, 360).
double wrapDegrees(double degrees) {
  // atan2 in degrees lies within -180 to 180, so one addition of 360 is enough: -90 becomes 270.
  if (degrees < 0.0) {
    degrees += 360.0;
  }
  // A tiny negative angle plus 360 rounds to exactly 360.
  if (degrees >= 360.0) {
    degrees -= 360.0;
  }
  return degrees;
}

}  // namespace

VectorOverlay::VectorOverlay(ImageEffect* effectInstance, const std::string& direction, const std::string& center,
                             const std::string& magnitude, float fixedLength)
    : OverlayBase(effectInstance),
      directionName(direction),
      centerName(center),
      magnitudeName(magnitude),
      fixedMagnitude(fixedLength) {}

void VectorOverlay::ensureParams() {
  fetchIfMissing(effect, directionName, directionParam);
  fetchIfMissing(effect, centerName, centerParam);
  fetchIfMissing(effect, magnitudeName, magnitudeParam);
}

void VectorOverlay::getCenterPosition(double time, double& u, double& v) const { getParam2D(centerParam, time, u, v); }

double VectorOverlay::getDirection(double time) const { return readValue(directionParam, time, 0.0); }

double VectorOverlay::getMagnitude(double time) const {
  // The fixed length is only a fallback here. penMotion never writes it.
  return readValue(magnitudeParam, time, static_cast<double>(fixedMagnitude));
}

VectorOverlay::Geometry VectorOverlay::geometryAt(double time) const {
  double u = 0.5;
  double v = 0.5;
  getCenterPosition(time, u, v);
  Geometry g;
  g.center = normalizedToPixel(u, v);
  // A magnitude of 0.2 with a smaller dimension of 1080 gives a shaft of 216 units.
  g.length = smallerDimension(*this) * getMagnitude(time);
  // Degrees measured counter-clockwise from the +x axis. In OFX canonical coordinates y increases
  // upward, so 90 points up.
  g.angle = getDirection(time) * kPi / 180.0;
  g.tip = OfxPointD{g.center.x + g.length * std::cos(g.angle), g.center.y + g.length * std::sin(g.angle)};
  return g;
}

void VectorOverlay::drawArrowHead(OfxDrawContext* context, const OfxPointD& tip, double angleRadians, double size,
                                  const OfxPointD& pixelScale) const {
  // The barb length uses the x pixel scale only.
  const double s = size * pixelScale.x;
  const double spread = kArrowHeadSpread * kPi / 180.0;
  // The barbs point back along the shaft, at 180 degrees plus or minus 25 from the arrow's angle.
  const double a1 = angleRadians + kPi - spread;
  const double a2 = angleRadians + kPi + spread;
  OverlayDrawing::drawLines(context, {tip, OfxPointD{tip.x + s * std::cos(a1), tip.y + s * std::sin(a1)}, tip,
                                      OfxPointD{tip.x + s * std::cos(a2), tip.y + s * std::sin(a2)}});
}

void VectorOverlay::draw(OfxDrawContext* context, const DrawArgs& args) {
  if (!OverlayDrawing::canDraw(context) || !isVisible(args.time)) {
    return;
  }
  updateImageDimensions(args.time);
  ensureParams();
  const Geometry g = geometryAt(args.time);

  setDrawColor(context);
  setDrawLineWidth(context, 2.0f);
  OverlayDrawing::drawLines(context, {g.center, g.tip});
  drawArrowHead(context, g.tip, g.angle, kArrowHeadSize, args.pixelScale);
  drawCircle(context, g.center.x, g.center.y, kCentreCircleRadius, args.pixelScale);
  drawLabel(context, g.tip.x + kLabelOffset * args.pixelScale.x, g.tip.y, args.pixelScale);
}

bool VectorOverlay::penDown(const PenArgs& args) {
  if (!isVisible(args.time)) {
    return false;
  }
  updateImageDimensions(args.time);
  ensureParams();
  if (directionParam == nullptr) {
    return false;
  }
  const Geometry g = geometryAt(args.time);
  const OfxPointD& pen = args.penPosition;

  // The tip is tested first with a square of 15 canonical units each way.
  bool hit = isNear(pen, g.tip, kHitTolerance);
  // A zero length would divide by zero in the projection, so only the tip is tested then.
  if (!hit && g.length > 0.0) {
    // Only the outer half of the shaft grabs the arrow, so a control at the same centre
    // (a point overlay) can still be picked up there.
    const double dx = g.tip.x - g.center.x;
    const double dy = g.tip.y - g.center.y;
    // t is the pen's projection onto the shaft, 0 at the centre and 1 at the tip. With centre (0,
    // 0), tip (100, 0) and pen (70, 5): t = 0.7, the nearest shaft point is (70, 0), and the pen
    // hits. A pen at (30, 5) gives 0.3 and misses.
    double t = ((pen.x - g.center.x) * dx + (pen.y - g.center.y) * dy) / (g.length * g.length);
    t = std::clamp(t, 0.0, 1.0);
    hit = t > 0.5 && isNear(pen, OfxPointD{g.center.x + t * dx, g.center.y + t * dy}, kHitTolerance);
  }
  if (!hit) {
    return false;
  }
  beginDrag("Drag vector");
  return true;
}

bool VectorOverlay::penMotion(const PenArgs& args) {
  if (!continueDrag(args.time)) {
    return false;
  }
  ensureParams();
  if (directionParam == nullptr) {
    return false;
  }
  // Only the centre is needed here, so geometryAt is not called.
  double u = 0.5;
  double v = 0.5;
  getCenterPosition(args.time, u, v);
  const OfxPointD center = normalizedToPixel(u, v);
  const double dx = args.penPosition.x - center.x;
  const double dy = args.penPosition.y - center.y;

  // The angle points from the centre to the pen: an offset of (0, -50) gives atan2 -90, written as
  // 270.
  writeValue(directionParam, wrapDegrees(std::atan2(dy, dx) * 180.0 / kPi));
  // With no magnitude parameter, only the direction follows the pen and the length stays fixed.
  if (magnitudeParam != nullptr) {
    const double length = std::hypot(dx, dy) / smallerDimension(*this);
    // Example: a pen 108 units away with a smaller dimension of 1080 writes 0.1. The result is
    // kept within 0.01 to 1.
    writeValue(magnitudeParam, std::clamp(length, kMinLength, kMaxLength));
  }
  return true;
}

bool VectorOverlay::penUp(const PenArgs& /*args*/) { return finishDrag(); }

}  // namespace OFX
