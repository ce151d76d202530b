/*
 * Draws a crosshair, a circle and a "center" label at the position held by the effect's "center"
 * parameter, and lets the pen drag that position. Every handler that needs the position calls
 * refresh first, which updates the image size from the Source clip and fetches the parameter. The
 * stored 0-to-1 value is scaled by that size into canonical units. penDown sets `dragging`,
 * penMotion writes the pen position back as a fraction of the image size, and penUp or loseFocus
 * clears it. `dragging` also turns the marker from white to green.
 */
#include "overlays/PointOverlayInteract.h"

#include "overlays/OverlayDrawing.h"
#include "overlays/ParamAccess.h"
#include "overlays/SourceImageSize.h"

#include <cmath>

namespace OFX {

namespace {

constexpr double kCrossReach = 15.0;       // screen pixels
constexpr double kCircleRadius = 10.5;     // screen pixels
constexpr double kLabelDrop = 1.5 * 15.0;  // screen pixels below the marker
// Compared with pen offsets as they are, without the pixel scale, so the grab area on screen
// changes with the viewer's zoom.
constexpr double kHitTolerance = 15.0;     // canonical units

}  // namespace

PointOverlayInteract::PointOverlayInteract(OfxInteractHandle handle, ImageEffect* effectInstance)
    : OverlayInteract(handle, effectInstance), effect(getEffect()) {}

void PointOverlayInteract::refresh(double time) {
  // When the clip cannot report, the last size stays, starting from the 1920 by 1080 member
  // defaults.
  refreshSourceImageSize(effect, time, imageWidth, imageHeight);
  fetchIfMissing(effect, "center", centerParam);
}

OfxPointD PointOverlayInteract::centerPixel(double time) const {
  const OfxPointD uv = readValue(centerParam, time, OfxPointD{0.5, 0.5});
  // For example, (0.25, 0.5) on a 1920 by 1080 source gives (480, 540).
  return OfxPointD{uv.x * imageWidth, uv.y * imageHeight};
}

bool PointOverlayInteract::draw(const DrawArgs& args) {
  OfxDrawContextHandle context = args.drawContext;
  if (!OverlayDrawing::canDraw(context)) {
    return false;
  }
  refresh(args.time);
  const OfxPointD p = centerPixel(args.time);
  const OfxPointD& ps = args.pixelScale;

  if (dragging) {
    OverlayDrawing::setColour(context, 0.0f, 1.0f, 0.0f, 1.0f);
  } else {
    OverlayDrawing::setColour(context, 1.0f, 1.0f, 1.0f, 1.0f);
  }
  OverlayDrawing::setSolidLine(context, 2.0f);
  OverlayDrawing::drawLines(context, {{p.x - kCrossReach * ps.x, p.y},
                                      {p.x + kCrossReach * ps.x, p.y},
                                      {p.x, p.y - kCrossReach * ps.y},
                                      {p.x, p.y + kCrossReach * ps.y}});
  OverlayDrawing::drawEllipse(context, OfxPointD{p.x - kCircleRadius * ps.x, p.y - kCircleRadius * ps.y},
                              OfxPointD{p.x + kCircleRadius * ps.x, p.y + kCircleRadius * ps.y});
  OverlayDrawing::drawTextBelow(context, "center", OfxPointD{p.x, p.y - kLabelDrop * ps.y});
  return true;
}

bool PointOverlayInteract::penDown(const PenArgs& args) {
  refresh(args.time);
  if (centerParam == nullptr) {
    return false;
  }
  const OfxPointD p = centerPixel(args.time);
  // A square test, not a circle: with the centre at (480, 540), a pen at (490, 530) is within 15
  // on both axes and starts the drag.
  if (std::fabs(args.penPosition.x - p.x) <= kHitTolerance && std::fabs(args.penPosition.y - p.y) <= kHitTolerance) {
    dragging = true;
    return true;
  }
  return false;
}

bool PointOverlayInteract::penMotion(const PenArgs& args) {
  if (!dragging) {
    return false;
  }
  refresh(args.time);
  if (centerParam == nullptr) {
    return false;
  }
  // The inverse of centerPixel: a pen at (960, 270) on 1920 by 1080 writes (0.5, 0.25). There is
  // no clamping, so a pen outside the image writes values below 0 or above 1.
  const double u = imageWidth > 0.0 ? args.penPosition.x / imageWidth : 0.5;
  const double v = imageHeight > 0.0 ? args.penPosition.y / imageHeight : 0.5;
  writeValue(centerParam, u, v);
  requestRedraw();
  return true;
}

// Consumes the release only when this overlay began the drag.
bool PointOverlayInteract::penUp(const PenArgs& /*args*/) {
  if (!dragging) {
    return false;
  }
  dragging = false;
  requestRedraw();
  return true;
}

void PointOverlayInteract::gainFocus(const FocusArgs& /*args*/) { requestRedraw(); }

// Ends a drag the host interrupted, so a later motion is not treated as a drag; values already
// written stay.
void PointOverlayInteract::loseFocus(const FocusArgs& /*args*/) {
  if (dragging) {
    dragging = false;
    requestRedraw();
  }
}

}  // namespace OFX
