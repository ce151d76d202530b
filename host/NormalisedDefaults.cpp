/*
 * Converts each normalised spatial default of a parameter set to canonical coordinates, writing
 * the result both to the default property and to the parameter's value. Only Double and Double2D
 * parameters qualify: their default must be held as doubles, and their double type must match
 * their number of values. All others are left unchanged.
 */
#include "host/NormalisedDefaults.h"

#include <string>
#include <vector>

namespace ofxhost {

namespace {

// How one dimension of a value maps to canonical coordinates: which axis, and whether it is a
// position (offset added) or a size.
struct Axis {
  int axis = -1;  // 0 for x, 1 for y, -1 for a dimension that is not spatial
  bool absolute = false;
};

// A type whose dimension does not match the number of values, such as XY with one value, gets no
// axes, so its default is skipped.
std::vector<Axis> axesOf(const std::string &doubleType, int dimension) {
  if (dimension == 1) {
    if (doubleType == kOfxParamDoubleTypeX) return {{0, false}};
    if (doubleType == kOfxParamDoubleTypeXAbsolute) return {{0, true}};
    if (doubleType == kOfxParamDoubleTypeY) return {{1, false}};
    if (doubleType == kOfxParamDoubleTypeYAbsolute) return {{1, true}};
  } else if (dimension == 2) {
    if (doubleType == kOfxParamDoubleTypeXY) return {{0, false}, {1, false}};
    if (doubleType == kOfxParamDoubleTypeXYAbsolute) return {{0, true}, {1, true}};
  }
  return {};
}

}  // namespace

void convertNormalisedDefaults(ParamSet &params, OfxPointD projectSize, OfxPointD projectOffset) {
  const double size[2] = {projectSize.x, projectSize.y};
  const double offset[2] = {projectOffset.x, projectOffset.y};
  for (const auto &param : params.params()) {
    if (param->kind() != ParamKind::Double && param->kind() != ParamKind::Double2D) continue;
    PropertySet &props = param->props();
    if (!props.has(kOfxParamPropDefaultCoordinateSystem) || !props.has(kOfxParamPropDoubleType) ||
        !props.has(kOfxParamPropDefault) || props.type(kOfxParamPropDefault) != PropType::Double) {
      continue;
    }
    if (props.getString(kOfxParamPropDefaultCoordinateSystem) != kOfxParamCoordinatesNormalised) continue;
    std::vector<double> values = props.getDoubles(kOfxParamPropDefault);
    const std::vector<Axis> axes = axesOf(props.getString(kOfxParamPropDoubleType), static_cast<int>(values.size()));
    if (axes.empty()) continue;
    for (size_t i = 0; i < values.size(); ++i) {
      // Example: with a 1920 x 1080 project at offset (0, 0), an XYAbsolute default of (0.5, 0.5)
      // becomes (960, 540), and an X default of 0.25 becomes 480.
      values[i] = values[i] * size[axes[i].axis] + (axes[i].absolute ? offset[axes[i].axis] : 0.0);
    }
    props.setDoubles(kOfxParamPropDefault, values);
    // The current value is set too, so the plug-in reads the converted number rather than the
    // normalised one.
    param->storeNumbers(values);
  }
}

}  // namespace ofxhost
