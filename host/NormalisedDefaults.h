#pragma once
// Spatial double parameters may give their default in normalised coordinates
// (kOfxParamPropDefaultCoordinateSystem = kOfxParamCoordinatesNormalised): 0 is the project's
// left or bottom edge and 1 its right or top edge. The host turns such defaults into canonical
// coordinates when it creates an instance, so the plug-in only ever sees canonical values:
// positions (the "Absolute" double types) as offset + value * size, sizes (the other X, Y and
// XY types) as value * size.

#include "host/Param.h"
#include "ofxCore.h"

namespace ofxhost {

// Converts the default property and the current value of every parameter of `params` whose
// default is normalised, by the project's size and offset (canonical coordinates).
void convertNormalisedDefaults(ParamSet &params, OfxPointD projectSize, OfxPointD projectOffset);

}  // namespace ofxhost
