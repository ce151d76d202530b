/*
 * Implements draw suite V1 as a recorder. Every entry point resolves its handle to a DrawContext
 * and appends a DrawCommand before looking at its arguments, so calls that are refused are
 * recorded too, with the error left in the command's status. A handle that does not resolve
 * returns kOfxStatErrBadHandle and records nothing. getColour answers from a fixed colour table,
 * which is also exported for tests.
 */
#include "host/DrawRecorder.h"

namespace ofxhost {

// A fixed RGBA value per standard colour; any value outside the listed cases falls through to
// transparent black.
OfxRGBAColourF standardColour(OfxStandardColour which) {
  switch (which) {
    case kOfxStandardColourOverlayBackground:
      return {0.0f, 0.0f, 0.0f, 1.0f};
    case kOfxStandardColourOverlayActive:
      return {1.0f, 1.0f, 0.0f, 1.0f};
    case kOfxStandardColourOverlaySelected:
      return {1.0f, 0.5f, 0.0f, 1.0f};
    case kOfxStandardColourOverlayDeselected:
      return {0.7f, 0.7f, 0.7f, 1.0f};
    case kOfxStandardColourOverlayMarqueeFG:
      return {1.0f, 1.0f, 1.0f, 1.0f};
    case kOfxStandardColourOverlayMarqueeBG:
      return {0.0f, 0.0f, 0.0f, 0.5f};
    case kOfxStandardColourOverlayText:
      return {1.0f, 1.0f, 1.0f, 1.0f};
  }
  return {0.0f, 0.0f, 0.0f, 0.0f};
}

namespace {

// The returned pointer points into the context's vector and is only valid until the next append,
// so every caller fills it in straight away.
DrawCommand *begin(OfxDrawContextHandle handle, DrawCommand::Kind kind) {
  DrawContext *context = fromHandle<DrawContext>(handle);
  if (context == nullptr) return nullptr;
  context->commands.emplace_back();
  context->commands.back().kind = kind;
  return &context->commands.back();
}

OfxStatus getColour(OfxDrawContextHandle handle, OfxStandardColour which, OfxRGBAColourF *colour) {
  DrawCommand *cmd = begin(handle, DrawCommand::Kind::GetColour);
  if (cmd == nullptr) return kOfxStatErrBadHandle;
  cmd->standardColour = static_cast<int>(which);
  // The range is checked on the raw integer because the plug-in may pass a number outside the
  // enumeration; the raw number stays in the command.
  if (cmd->standardColour < kOfxStandardColourOverlayBackground ||
      cmd->standardColour > kOfxStandardColourOverlayText) {
    // Assigns the error to the recorded command and returns it in one step.
    return cmd->status = kOfxStatErrValue;
  }
  if (colour == nullptr) return cmd->status = kOfxStatErrValue;
  // The same colour goes both into the record and to the caller.
  cmd->colour = *colour = standardColour(which);
  return kOfxStatOK;
}

OfxStatus setColour(OfxDrawContextHandle handle, const OfxRGBAColourF *colour) {
  DrawCommand *cmd = begin(handle, DrawCommand::Kind::SetColour);
  if (cmd == nullptr) return kOfxStatErrBadHandle;
  if (colour == nullptr) return cmd->status = kOfxStatErrValue;
  cmd->colour = *colour;
  return kOfxStatOK;
}

OfxStatus setLineWidth(OfxDrawContextHandle handle, float width) {
  DrawCommand *cmd = begin(handle, DrawCommand::Kind::SetLineWidth);
  if (cmd == nullptr) return kOfxStatErrBadHandle;
  cmd->lineWidth = width;
  // Only negative widths are refused; zero is accepted. The width is recorded either way.
  return width < 0 ? (cmd->status = kOfxStatErrValue) : kOfxStatOK;
}

OfxStatus setLineStipple(OfxDrawContextHandle handle, OfxDrawLineStipplePattern pattern) {
  DrawCommand *cmd = begin(handle, DrawCommand::Kind::SetLineStipple);
  if (cmd == nullptr) return kOfxStatErrBadHandle;
  cmd->stipple = static_cast<int>(pattern);
  if (cmd->stipple < kOfxDrawLineStipplePatternSolid || cmd->stipple > kOfxDrawLineStipplePatternDotDash)
    return cmd->status = kOfxStatErrValue;
  return kOfxStatOK;
}

OfxStatus draw(OfxDrawContextHandle handle, OfxDrawPrimitive primitive, const OfxPointD *points, int count) {
  DrawCommand *cmd = begin(handle, DrawCommand::Kind::Draw);
  if (cmd == nullptr) return kOfxStatErrBadHandle;
  cmd->primitive = static_cast<int>(primitive);
  // A count of zero with a null points array is accepted and records an empty point list.
  if (cmd->primitive < kOfxDrawPrimitiveLines || cmd->primitive > kOfxDrawPrimitiveEllipse || count < 0 ||
      (count > 0 && points == nullptr))
    return cmd->status = kOfxStatErrValue;
  // Points are copied before the two-point rule is checked, so a refused rectangle or ellipse
  // still records what the plug-in passed.
  cmd->points.assign(points, points + count);
  // Rectangles and ellipses are given by two corner points.
  if ((primitive == kOfxDrawPrimitiveRectangle || primitive == kOfxDrawPrimitiveEllipse) && count != 2)
    return cmd->status = kOfxStatErrValue;
  return kOfxStatOK;
}

OfxStatus drawText(OfxDrawContextHandle handle, const char *text, const OfxPointD *pos, int alignment) {
  DrawCommand *cmd = begin(handle, DrawCommand::Kind::DrawText);
  if (cmd == nullptr) return kOfxStatErrBadHandle;
  // The alignment is recorded as given and never range-checked.
  cmd->alignment = alignment;
  if (text == nullptr || pos == nullptr) return cmd->status = kOfxStatErrValue;
  cmd->text = text;
  cmd->position = *pos;
  return kOfxStatOK;
}

// Aggregate initialisation, so the functions must stay in the same order as the suite's fields.
const OfxDrawSuiteV1 kDrawSuite = {getColour, setColour, setLineWidth, setLineStipple, draw, drawText};

}  // namespace

const OfxDrawSuiteV1 *drawSuite() { return &kDrawSuite; }

}  // namespace ofxhost
