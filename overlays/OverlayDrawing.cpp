/*
 * Wraps the host draw suite calls that overlays use. Every wrapper resolves the suite through
 * suiteFor, which also rejects a null context, so a missing suite or context turns each call into
 * a no-op. Shapes are passed to the host as point arrays of the primitive's expected size.
 */
#include "overlays/OverlayDrawing.h"

#include "openfx/support/Suites.h"

namespace OFX {
namespace OverlayDrawing {

namespace {

// Horizontally centred (left and right together) and hanging below the position (top).
constexpr int kCentredBelow = kOfxDrawTextAlignmentLeft | kOfxDrawTextAlignmentRight | kOfxDrawTextAlignmentTop;

// A null context returns null without asking for the suite at all.
const OfxDrawSuiteV1* suiteFor(OfxDrawContextHandle context) { return context == nullptr ? nullptr : getDrawSuite(); }

}  // namespace

bool canDraw(OfxDrawContextHandle context) { return suiteFor(context) != nullptr; }

void setColour(OfxDrawContextHandle context, float r, float g, float b, float a) {
  if (const OfxDrawSuiteV1* suite = suiteFor(context)) {
    const OfxRGBAColourF colour{r, g, b, a};
    suite->setColour(context, &colour);
  }
}

void setSolidLine(OfxDrawContextHandle context, float width) {
  if (const OfxDrawSuiteV1* suite = suiteFor(context)) {
    suite->setLineWidth(context, width);
    suite->setLineStipple(context, kOfxDrawLineStipplePatternSolid);
  }
}

void drawLines(OfxDrawContextHandle context, const std::vector<OfxPointD>& points) {
  if (const OfxDrawSuiteV1* suite = suiteFor(context)) {
    // An empty list is skipped instead of reaching the host with a count of zero.
    if (!points.empty()) {
      suite->draw(context, kOfxDrawPrimitiveLines, points.data(), static_cast<int>(points.size()));
    }
  }
}

void drawRectangle(OfxDrawContextHandle context, const OfxPointD& corner1, const OfxPointD& corner2) {
  if (const OfxDrawSuiteV1* suite = suiteFor(context)) {
    // Rectangle and ellipse primitives both take exactly two points, which are opposite corners of
    // the bounding box.
    const OfxPointD corners[2] = {corner1, corner2};
    suite->draw(context, kOfxDrawPrimitiveRectangle, corners, 2);
  }
}

void drawEllipse(OfxDrawContextHandle context, const OfxPointD& corner1, const OfxPointD& corner2) {
  if (const OfxDrawSuiteV1* suite = suiteFor(context)) {
    const OfxPointD corners[2] = {corner1, corner2};
    suite->draw(context, kOfxDrawPrimitiveEllipse, corners, 2);
  }
}

void drawTextBelow(OfxDrawContextHandle context, const std::string& text, const OfxPointD& position) {
  // Text is checked first, so an empty label never looks up the suite.
  if (text.empty()) {
    return;
  }
  if (const OfxDrawSuiteV1* suite = suiteFor(context)) {
    suite->drawText(context, text.c_str(), &position, kCentredBelow);
  }
}

}  // namespace OverlayDrawing
}  // namespace OFX
