#pragma once
// Parameter layout properties that some hosts honour beyond the published OpenFX standard.
// They are host extensions, not part of the C API headers: a host that does not know them
// answers "unknown property", so the support library sets them without checking the result.

// An int: how the host places the next parameter after this one.
#define kOfxParamPropLayoutHint "OfxParamPropLayoutHint"
#define kOfxParamPropLayoutHintNormal 0     // the next parameter starts a new line
#define kOfxParamPropLayoutHintDivider 1    // a separating line follows this parameter
#define kOfxParamPropLayoutHintNoNewLine 2  // the next parameter stays on this line
// An int: the padding, in pixels, before the next parameter on the same line.
#define kOfxParamPropLayoutPadWidth "OfxParamPropLayoutPadWidth"
