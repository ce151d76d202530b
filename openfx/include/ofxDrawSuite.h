/*
 * Declares the draw suite, fetched by the name kOfxDrawSuite, through which an overlay draws
 * without calling a graphics API itself. The context arrives in the draw action as the pointer
 * property kOfxInteractPropDrawContext, and every suite call takes it as its first argument. The
 * colour, line width and stipple setters change that context's state, which the later draw and
 * drawText calls on the same context use.
 */
#ifndef OFX_DRAW_SUITE_H
#define OFX_DRAW_SUITE_H
/* The draw suite: API-neutral overlay drawing through a host draw context. */

#include "ofxCore.h"
#include "ofxPixels.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxDrawSuite "OfxDrawSuite"

/* Opaque and owned by the host; a plug-in only passes it back into the suite calls. */
typedef struct OfxDrawContext *OfxDrawContextHandle;

/* The draw context handed to an interact's draw action (a pointer property). */
#define kOfxInteractPropDrawContext "OfxInteractPropDrawContext"

/* Names host colours rather than values: getColour writes the host's RGBA for one of these into
   the caller's OfxRGBAColourF, which setColour can then take. */
typedef enum OfxStandardColour {
  kOfxStandardColourOverlayBackground,
  kOfxStandardColourOverlayActive,
  kOfxStandardColourOverlaySelected,
  kOfxStandardColourOverlayDeselected,
  kOfxStandardColourOverlayMarqueeFG,
  kOfxStandardColourOverlayMarqueeBG,
  kOfxStandardColourOverlayText
} OfxStandardColour;

typedef enum OfxDrawLineStipplePattern {
  kOfxDrawLineStipplePatternSolid,
  kOfxDrawLineStipplePatternDot,
  kOfxDrawLineStipplePatternDash,
  kOfxDrawLineStipplePatternAltDash,
  kOfxDrawLineStipplePatternDotDash
} OfxDrawLineStipplePattern;

typedef enum OfxDrawPrimitive {
  kOfxDrawPrimitiveLines,
  kOfxDrawPrimitiveLineStrip,
  kOfxDrawPrimitiveLineLoop,
  kOfxDrawPrimitiveRectangle,
  kOfxDrawPrimitivePolygon,
  kOfxDrawPrimitiveEllipse
} OfxDrawPrimitive;

/* Bit flags for the int alignment of drawText, so a horizontal and a vertical flag are or-ed
   together, e.g. Left|Top is 0x5. The centre values are two bits each: CenterH is Left|Right (0x3)
   and CenterV is Top|Baseline (0x14). */
typedef enum OfxDrawTextAlignment {
  kOfxDrawTextAlignmentLeft = 0x0001,
  kOfxDrawTextAlignmentRight = 0x0002,
  kOfxDrawTextAlignmentTop = 0x0004,
  kOfxDrawTextAlignmentBottom = 0x008,
  kOfxDrawTextAlignmentBaseline = 0x010,
  kOfxDrawTextAlignmentCenterH = (kOfxDrawTextAlignmentLeft | kOfxDrawTextAlignmentRight),
  kOfxDrawTextAlignmentCenterV = (kOfxDrawTextAlignmentTop | kOfxDrawTextAlignmentBaseline)
} OfxDrawTextAlignment;

typedef struct OfxDrawSuiteV1 {
  OfxStatus (*getColour)(OfxDrawContextHandle context, OfxStandardColour std_colour, OfxRGBAColourF *colour);
  OfxStatus (*setColour)(OfxDrawContextHandle context, const OfxRGBAColourF *colour);
  OfxStatus (*setLineWidth)(OfxDrawContextHandle context, float width);
  OfxStatus (*setLineStipple)(OfxDrawContextHandle context, OfxDrawLineStipplePattern pattern);
  /* points is read as an array of point_count entries. */
  OfxStatus (*draw)(OfxDrawContextHandle context, OfxDrawPrimitive primitive, const OfxPointD *points, int point_count);
  OfxStatus (*drawText)(OfxDrawContextHandle context, const char *text, const OfxPointD *pos, int alignment);
} OfxDrawSuiteV1;

#ifdef __cplusplus
}
#endif

#endif /* OFX_DRAW_SUITE_H */
