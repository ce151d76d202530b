/*
 * Draws a box centred on a 0-to-1 centre, with a small cross at the centre, three square handles
 * and a label above. The scale parameter holds the half-width and half-height as fractions of the
 * image width and height. penDown picks a handle, records which one in dragMode and opens an edit
 * block. penMotion rewrites one or both scale components from the pen's distance to the centre.
 * penUp, or the overlay becoming hidden mid-drag, resets dragMode through stopDrag.
 */
#include "overlays/Scale2DOverlay.h"

#include "overlays/OverlayDrawing.h"
#include "overlays/ParamAccess.h"

#include <algorithm>
#include <cmath>

namespace OFX {

namespace {

constexpr double kHandleTolerance = 12.0;  // canonical units
constexpr double kHandleHalfSize = 8.0;    // screen pixels
constexpr double kCrossReach = 5.0;        // screen pixels
constexpr double kLabelOffset = 15.0;      // screen pixels above the box
constexpr double kDefaultScale = 0.2;
constexpr double kMinScale = 0.01;
constexpr double kMaxScale = 1.0;

}  // namespace

void Scale2DOverlay::getCenterPosition(double time, double& u, double& v) const {
  const OfxPointD centre = readValue(centerParam, time, OfxPointD{0.5, 0.5});
  u = centre.x;
  v = centre.y;
}

void Scale2DOverlay::getScale(double time, double& sx, double& sy) const {
  const OfxPointD scale = readValue(valueParam, time, OfxPointD{kDefaultScale, kDefaultScale});
  sx = scale.x;
  sy = scale.y;
}

Scale2DOverlay::Box Scale2DOverlay::boxAt(double time) const {
  double u = 0.5;
  double v = 0.5;
  getCenterPosition(time, u, v);
  // The default scale fills the box before getScale overwrites both components.
  Box box{normalizedToPixel(u, v), kDefaultScale, kDefaultScale};
  getScale(time, box.sx, box.sy);
  return box;
}

void Scale2DOverlay::draw(OfxDrawContext* context, const DrawArgs& args) {
  if (!OverlayDrawing::canDraw(context) || !isVisible(args.time)) {
    return;
  }
  updateImageDimensions(args.time);
  ensureParams();
  const Box box = boxAt(args.time);
  const OfxPointD& c = box.center;
  // Half-sizes: sx 0.2 on a 1920-wide image gives 384, so the box is 768 units wide.
  const double hw = box.sx * imageWidth;
  const double hh = box.sy * imageHeight;
  // The x pixel scale sizes both the handles and the cross on both axes.
  const double handle = kHandleHalfSize * args.pixelScale.x;
  const double cross = kCrossReach * args.pixelScale.x;

  setDrawColor(context);
  setDrawLineWidth(context, 1.5f);
  const OfxPointD bottomLeft{c.x - hw, c.y - hh};
  const OfxPointD bottomRight{c.x + hw, c.y - hh};
  const OfxPointD topRight{c.x + hw, c.y + hh};
  const OfxPointD topLeft{c.x - hw, c.y + hh};
  OverlayDrawing::drawLines(context,
                            {bottomLeft, bottomRight, bottomRight, topRight, topRight, topLeft, topLeft, bottomLeft});
  // The right-edge midpoint, top-edge midpoint and top-right corner: the same three points penDown
  // tests.
  for (const OfxPointD& h : {OfxPointD{c.x + hw, c.y}, OfxPointD{c.x, c.y + hh}, topRight}) {
    OverlayDrawing::drawRectangle(context, OfxPointD{h.x - handle, h.y - handle},
                                  OfxPointD{h.x + handle, h.y + handle});
  }
  OverlayDrawing::drawLines(context, {OfxPointD{c.x - cross, c.y}, OfxPointD{c.x + cross, c.y},
                                      OfxPointD{c.x, c.y - cross}, OfxPointD{c.x, c.y + cross}});
  drawLabel(context, c.x, c.y + hh + kLabelOffset * args.pixelScale.y, args.pixelScale);
}

bool Scale2DOverlay::penDown(const PenArgs& args) {
  if (!isVisible(args.time)) {
    return false;
  }
  updateImageDimensions(args.time);
  ensureParams();
  if (valueParam == nullptr) {
    return false;
  }
  const Box box = boxAt(args.time);
  const OfxPointD& c = box.center;
  const double hw = box.sx * imageWidth;
  const double hh = box.sy * imageHeight;

  // The corner is tested first so it wins where handles overlap on a small box.
  const struct {
    OfxPointD handle;
    DragMode mode;
    const char* editBlock;
  } kHandles[] = {{{c.x + hw, c.y + hh}, ScaleCorner, "Drag scale corner"},
                  {{c.x + hw, c.y}, ScaleX, "Drag scale X"},
                  {{c.x, c.y + hh}, ScaleY, "Drag scale Y"}};
  for (const auto& candidate : kHandles) {
    // A square of 12 canonical units each way, compared without the pixel scale.
    if (isNear(args.penPosition, candidate.handle, kHandleTolerance)) {
      dragMode = candidate.mode;
      beginDrag(candidate.editBlock);
      return true;
    }
  }
  return false;
}

// Clears the handle before ending the drag, so a later motion cannot reuse a stale mode.
void Scale2DOverlay::stopDrag() {
  dragMode = None;
  endDrag();
}

bool Scale2DOverlay::penMotion(const PenArgs& args) {
  // Motion with no handle grabbed is ignored even while a drag is recorded.
  if (!isDragging() || dragMode == None) {
    return false;
  }
  if (!isVisible(args.time)) {
    // A drag that outlives the overlay's visibility is ended instead of writing more values.
    stopDrag();
    return false;
  }
  updateImageDimensions(args.time);
  ensureParams();
  if (valueParam == nullptr) {
    return false;
  }
  Box box = boxAt(args.time);
  const OfxPointD& c = box.center;
  // The box stays centred on C; a handle dragged past the centre mirrors back.
  if (dragMode == ScaleX || dragMode == ScaleCorner) {
    // Example: centre x 960, pen x 1344, width 1920 gives 384 / 1920 = 0.2. A pen at x 576 also
    // gives 0.2. The result is kept within 0.01 to 1.
    box.sx = std::clamp(std::fabs(args.penPosition.x - c.x) / imageWidth, kMinScale, kMaxScale);
  }
  if (dragMode == ScaleY || dragMode == ScaleCorner) {
    box.sy = std::clamp(std::fabs(args.penPosition.y - c.y) / imageHeight, kMinScale, kMaxScale);
  }
  // Both components are always written. An edge drag writes back the other component unchanged, as
  // read by boxAt.
  writeValue(valueParam, box.sx, box.sy);
  return true;
}

bool Scale2DOverlay::penUp(const PenArgs& /*args*/) {
  // Releases that are not part of this overlay's drag are left for other overlays.
  if (!isDragging()) {
    return false;
  }
  stopDrag();
  return true;
}

}  // namespace OFX
