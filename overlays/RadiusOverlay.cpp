/*
 * Draws a circle around a centre, with a small square handle on its right side and a label above
 * it. The radius parameter is a fraction of the smaller image dimension. penDown starts an edit
 * block only when the pen is near the circumference. penMotion sets the radius to the pen's
 * distance from the centre divided by that dimension, and penUp ends the drag.
 */
#include "overlays/RadiusOverlay.h"

#include "overlays/OverlayDrawing.h"
#include "overlays/ParamAccess.h"

#include <algorithm>
#include <cmath>

namespace OFX {

namespace {

// With a radius of 100 units, any pen between 90 and 110 units from the centre grabs the circle.
// The tolerance is not scaled by zoom.
constexpr double kEdgeTolerance = 10.0;  // canonical units either side of the circle
constexpr double kHandleHalfSize = 4.0;  // screen pixels
constexpr double kLabelOffset = 20.0;    // screen pixels above the circle
constexpr double kDefaultRadius = 0.1;
constexpr double kMinRadius = 0.001;
constexpr double kMaxRadius = 1.0;

}  // namespace

void RadiusOverlay::getCenterPosition(double time, double& u, double& v) const { getParam2D(centerParam, time, u, v); }

// 0.1 is the fallback handed to readValue along with the parameter.
double RadiusOverlay::getRadius(double time) const { return readValue(valueParam, time, kDefaultRadius); }

bool RadiusOverlay::isNearCircleEdge(const OfxPointD& pen, double cx, double cy, double radius,
                                     double tolerance) const {
  return std::fabs(std::hypot(pen.x - cx, pen.y - cy) - radius) <= tolerance;
}

OfxPointD RadiusOverlay::centerPixel(double time) const {
  double u = 0.5;
  double v = 0.5;
  getCenterPosition(time, u, v);
  return normalizedToPixel(u, v);
}

void RadiusOverlay::draw(OfxDrawContext* context, const DrawArgs& args) {
  if (!OverlayDrawing::canDraw(context) || !isVisible(args.time)) {
    return;
  }
  updateImageDimensions(args.time);
  ensureParams();
  const OfxPointD c = centerPixel(args.time);
  // If the smaller dimension is 1080, a radius of 0.1 gives a circle of 108 canonical units.
  const double r = getRadius(args.time) * smallerDimension(*this);
  // Scaled by the x pixel scale only, and used for both axes of the square handle.
  const double h = kHandleHalfSize * args.pixelScale.x;

  setDrawColor(context);
  setDrawLineWidth(context, 2.0f);
  // A true circle in image pixels: it shows the area the radius covers.
  OverlayDrawing::drawEllipse(context, OfxPointD{c.x - r, c.y - r}, OfxPointD{c.x + r, c.y + r});
  // The handle sits where the circle crosses the horizontal line through the centre, on the right.
  OverlayDrawing::drawRectangle(context, OfxPointD{c.x + r - h, c.y - h}, OfxPointD{c.x + r + h, c.y + h});
  drawLabel(context, c.x, c.y + r + kLabelOffset * args.pixelScale.y, args.pixelScale);
}

bool RadiusOverlay::penDown(const PenArgs& args) {
  if (!isVisible(args.time)) {
    return false;
  }
  updateImageDimensions(args.time);
  ensureParams();
  if (valueParam == nullptr) {
    return false;
  }
  const OfxPointD c = centerPixel(args.time);
  const double r = getRadius(args.time) * smallerDimension(*this);
  // The interior does not grab, so a control at the centre stays reachable.
  if (!isNearCircleEdge(args.penPosition, c.x, c.y, r, kEdgeTolerance)) {
    return false;
  }
  beginDrag("Drag radius");
  return true;
}

bool RadiusOverlay::penMotion(const PenArgs& args) {
  if (!continueDrag(args.time)) {
    return false;
  }
  ensureParams();
  if (valueParam == nullptr) {
    return false;
  }
  const OfxPointD c = centerPixel(args.time);
  const double distance = std::hypot(args.penPosition.x - c.x, args.penPosition.y - c.y);
  // The inverse of the draw mapping: a pen 216 units away with a smaller dimension of 1080 writes
  // 0.2. A pen on the centre writes the 0.001 minimum, and one beyond the dimension writes 1.
  writeValue(valueParam, std::clamp(distance / smallerDimension(*this), kMinRadius, kMaxRadius));
  return true;
}

bool RadiusOverlay::penUp(const PenArgs& /*args*/) { return finishDrag(); }

}  // namespace OFX
