/*
 * Draws an ellipse overlay and lets the pen resize it along each axis. Every draw and pen event
 * first refreshes the image dimensions and binds the parameters. geometryAt then turns the
 * normalized centre and the fractional radii into overlay coordinates by scaling the radii by
 * smallerDimension. A pen press on the X or Y tick sets dragMode and begins a drag. Motion
 * rewrites the radii parameter until release, or until the overlay becomes hidden, which ends the
 * drag.
 */
#include "overlays/EllipseOverlay.h"

#include "overlays/OverlayDrawing.h"
#include "overlays/ParamAccess.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace OFX {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kOutlineSegments = 48;
// Compared in overlay coordinates without applying pixelScale, so the grab distance on screen
// changes with zoom.
constexpr double kHitTolerance = 15.0;  // canonical units
constexpr double kTickSize = 12.0;      // screen pixels
constexpr double kTickInside = 0.3;     // fraction of the tick drawn inside the ellipse
constexpr double kLabelOffset = 15.0;   // screen pixels below the ellipse
constexpr double kDefaultRadius = 0.1;
// Both bounds apply to dragged radii only, in the same fraction units as the parameter.
constexpr double kMinRadius = 0.01;
constexpr double kMaxRadius = 1.0;

}  // namespace

void EllipseOverlay::getCenterPosition(double time, double& u, double& v) const { getParam2D(centerParam, time, u, v); }

void EllipseOverlay::getRadii(double time, double& rx, double& ry) const {
  const OfxPointD radii = readValue(valueParam, time, OfxPointD{kDefaultRadius, kDefaultRadius});
  rx = radii.x;
  ry = radii.y;
}

EllipseOverlay::Geometry EllipseOverlay::geometryAt(double time) const {
  // Used when no centre parameter is bound, which puts the ellipse in the middle of the image.
  double u = 0.5;
  double v = 0.5;
  getCenterPosition(time, u, v);
  double rx = kDefaultRadius;
  double ry = kDefaultRadius;
  getRadii(time, rx, ry);
  const double m = smallerDimension(*this);
  // Radii are fractions of m. With m = 1080, for example, a radius of 0.1 becomes 108 units.
  return Geometry{normalizedToPixel(u, v), rx * m, ry * m};
}

void EllipseOverlay::drawEllipse(OfxDrawContext* context, const OfxPointD& c, double radiusX, double radiusY) const {
  std::vector<OfxPointD> points;
  // Each of the 48 segments pushes both of its endpoints, giving 96 points that drawLines takes in
  // consecutive pairs. The last segment ends at angle 2π, where the first began, which closes the
  // outline.
  points.reserve(2 * kOutlineSegments);
  for (int i = 0; i < kOutlineSegments; ++i) {
    const double a0 = 2.0 * kPi * i / kOutlineSegments;
    const double a1 = 2.0 * kPi * (i + 1) / kOutlineSegments;
    points.push_back({c.x + radiusX * std::cos(a0), c.y + radiusY * std::sin(a0)});
    points.push_back({c.x + radiusX * std::cos(a1), c.y + radiusY * std::sin(a1)});
  }
  OverlayDrawing::drawLines(context, points);
}

void EllipseOverlay::drawTick(OfxDrawContext* context, const OfxPointD& at, bool horizontal, double size,
                              const OfxPointD& pixelScale) const {
  if (horizontal) {
    // Screen sizes are multiplied by pixelScale so the tick keeps its on-screen length. With size
    // 12 it runs from 3.6 pixels inside the ellipse to 12 pixels outside.
    OverlayDrawing::drawLines(context,
                              {{at.x - kTickInside * size * pixelScale.x, at.y}, {at.x + size * pixelScale.x, at.y}});
  } else {
    OverlayDrawing::drawLines(context,
                              {{at.x, at.y - kTickInside * size * pixelScale.y}, {at.x, at.y + size * pixelScale.y}});
  }
}

void EllipseOverlay::draw(OfxDrawContext* context, const DrawArgs& args) {
  if (!OverlayDrawing::canDraw(context) || !isVisible(args.time)) {
    return;
  }
  // The dimensions must be current before geometryAt scales the radii by the smaller one.
  updateImageDimensions(args.time);
  ensureParams();
  const Geometry g = geometryAt(args.time);

  setDrawColor(context);
  setDrawLineWidth(context, 1.5f);
  drawEllipse(context, g.center, g.rx, g.ry);
  setDrawLineWidth(context, 2.5f);
  drawTick(context, OfxPointD{g.center.x + g.rx, g.center.y}, true, kTickSize, args.pixelScale);
  drawTick(context, OfxPointD{g.center.x, g.center.y + g.ry}, false, kTickSize, args.pixelScale);
  // Placed kLabelOffset screen pixels past the bottom of the vertical radius, converted with
  // pixelScale.y.
  drawLabel(context, g.center.x, g.center.y - g.ry - kLabelOffset * args.pixelScale.y, args.pixelScale);
}

bool EllipseOverlay::penDown(const PenArgs& args) {
  if (!isVisible(args.time)) {
    return false;
  }
  updateImageDimensions(args.time);
  ensureParams();
  // Without both parameters nothing could be written back, so the press is left to other handlers.
  if (valueParam == nullptr || centerParam == nullptr) {
    return false;
  }
  const Geometry g = geometryAt(args.time);
  // The X handle is tested first, so when both ticks lie within tolerance the horizontal radius is
  // dragged.
  if (isNear(args.penPosition, OfxPointD{g.center.x + g.rx, g.center.y}, kHitTolerance)) {
    dragMode = RadiusX;
    beginDrag("Drag ellipse X");
    return true;
  }
  if (isNear(args.penPosition, OfxPointD{g.center.x, g.center.y + g.ry}, kHitTolerance)) {
    dragMode = RadiusY;
    beginDrag("Drag ellipse Y");
    return true;
  }
  return false;
}

void EllipseOverlay::stopDrag() {
  dragMode = None;
  endDrag();
}

bool EllipseOverlay::penMotion(const PenArgs& args) {
  if (dragMode == None) {
    return false;
  }
  // Hiding the overlay mid-drag ends the drag, so later motion is ignored.
  if (!isVisible(args.time)) {
    stopDrag();
    return false;
  }
  updateImageDimensions(args.time);
  ensureParams();
  if (valueParam == nullptr || centerParam == nullptr) {
    return false;
  }
  const Geometry g = geometryAt(args.time);
  const double m = smallerDimension(*this);
  double rx = kDefaultRadius;
  double ry = kDefaultRadius;
  // Both radii are read so that the one not being dragged is written back unchanged.
  getRadii(args.time, rx, ry);
  if (dragMode == RadiusX) {
    // The distance along the axis from the centre, in fractions of m. With m = 1000, a pen 250
    // units away gives 0.25, and 5 units away gives 0.005, which is clamped to 0.01. fabs lets the
    // pen cross the centre without turning the radius negative.
    rx = std::clamp(std::fabs(args.penPosition.x - g.center.x) / m, kMinRadius, kMaxRadius);
  } else {
    ry = std::clamp(std::fabs(args.penPosition.y - g.center.y) / m, kMinRadius, kMaxRadius);
  }
  writeValue(valueParam, rx, ry);
  return true;
}

bool EllipseOverlay::penUp(const PenArgs& /*args*/) {
  // A release with no drag in progress is not claimed.
  if (dragMode == None) {
    return false;
  }
  stopDrag();
  return true;
}

}  // namespace OFX
