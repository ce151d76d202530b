/*
 * Definition-time setters for every parameter kind. Each one writes one or more properties on the
 * set the host returned when the parameter was defined. Apart from the page child count, nothing
 * here reads a property back. Multi-component values are spread over the indices of a single
 * property, from index 0 for x or r upward. Enums are written either as ints or as strings
 * produced by the map functions. Only addControlPoint goes beyond the property set: it calls the
 * parameter and parametric suites and looks the handle up by name in the descriptor parameter set.
 */
#include "openfx/support/ParamDescriptor.h"

#include "openfx/support/Exception.h"
#include "openfx/support/HostExtensions.h"
#include "openfx/support/Suites.h"

#include "openfx/include/ofxParametricParam.h"

namespace OFX {

// The property handle is wrapped in a PropertySet. The name is kept so that other descriptors and
// the parametric lookup can refer to this parameter by it.
ParamDescriptor::ParamDescriptor(const std::string& name, ParamTypeEnum type, OfxPropertySetHandle props)
    : name_(name), type_(type), props_(props) {}

void ParamDescriptor::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }
void ParamDescriptor::setShortLabel(const std::string& label) { props_.propSetString(kOfxPropShortLabel, label); }
void ParamDescriptor::setLongLabel(const std::string& label) { props_.propSetString(kOfxPropLongLabel, label); }

// Writes the three labels as one property each, in the order label, short, long.
void ParamDescriptor::setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel) {
  setLabel(label);
  setShortLabel(shortLabel);
  setLongLabel(longLabel);
}

void ParamDescriptor::setHint(const std::string& hint) { props_.propSetString(kOfxParamPropHint, hint); }
void ParamDescriptor::setScriptName(const std::string& name) { props_.propSetString(kOfxParamPropScriptName, name); }
void ParamDescriptor::setIsSecret(bool secret) { props_.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }
void ParamDescriptor::setEnabled(bool enabled) { props_.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }

// The link to the group is the group's name string, written into this parameter's parent property.
// No pointer to the group object is kept.
void ParamDescriptor::setParent(const GroupParamDescriptor& group) {
  props_.propSetString(kOfxParamPropParent, group.getName());
}

// The host receives the enum's integer value. The pad width is written only when it is positive,
// so the default of 0 leaves that property untouched. Both writes pass index 0 and false, because
// the layout properties are host extensions that a host may not know.
void ParamDescriptor::setLayoutHint(LayoutHintEnum hint, int padWidth) {
  props_.propSetInt(kOfxParamPropLayoutHint, static_cast<int>(hint), 0, false);
  if (padWidth > 0) props_.propSetInt(kOfxParamPropLayoutPadWidth, padWidth, 0, false);
}

void ValueParamDescriptor::setAnimates(bool animates) { props_.propSetInt(kOfxParamPropAnimates, animates ? 1 : 0); }
void ValueParamDescriptor::setIsPersistant(bool persistant) {
  props_.propSetInt(kOfxParamPropPersistant, persistant ? 1 : 0);
}
void ValueParamDescriptor::setEvaluateOnChange(bool evaluate) {
  props_.propSetInt(kOfxParamPropEvaluateOnChange, evaluate ? 1 : 0);
}
// Like the layout hint, and unlike the other value flags above, the undo flag is written with
// index 0 and false.
void ValueParamDescriptor::setCanUndo(bool canUndo) {
  props_.propSetInt(kOfxParamPropCanUndo, canUndo ? 1 : 0, 0, false);
}

// --- double

void DoubleParamDescriptor::setDefault(double value) { props_.propSetDouble(kOfxParamPropDefault, value); }
// Min and max are written as two separate properties, with no check that min is not above max. The
// display range below follows the same pattern.
void DoubleParamDescriptor::setRange(double min, double max) {
  props_.propSetDouble(kOfxParamPropMin, min);
  props_.propSetDouble(kOfxParamPropMax, max);
}
void DoubleParamDescriptor::setDisplayRange(double min, double max) {
  props_.propSetDouble(kOfxParamPropDisplayMin, min);
  props_.propSetDouble(kOfxParamPropDisplayMax, max);
}
void DoubleParamDescriptor::setIncrement(double increment) { props_.propSetDouble(kOfxParamPropIncrement, increment); }
void DoubleParamDescriptor::setDigits(int digits) { props_.propSetInt(kOfxParamPropDigits, digits); }
// The enum is mapped to a string before it is written to the double-type property.
void DoubleParamDescriptor::setDoubleType(DoubleTypeEnum type) {
  props_.propSetString(kOfxParamPropDoubleType, mapDoubleTypeEnumToString(type));
}

// --- int

void IntParamDescriptor::setDefault(int value) { props_.propSetInt(kOfxParamPropDefault, value); }
void IntParamDescriptor::setRange(int min, int max) {
  props_.propSetInt(kOfxParamPropMin, min);
  props_.propSetInt(kOfxParamPropMax, max);
}
void IntParamDescriptor::setDisplayRange(int min, int max) {
  props_.propSetInt(kOfxParamPropDisplayMin, min);
  props_.propSetInt(kOfxParamPropDisplayMax, max);
}

// --- int 2D

void Int2DParamDescriptor::setDefault(int x, int y) {
  // Index 0 of the single default property holds x and index 1 holds y.
  props_.propSetInt(kOfxParamPropDefault, x, 0);
  props_.propSetInt(kOfxParamPropDefault, y, 1);
}
// The arguments give both minima first and then both maxima, not x and y pairs. For example,
// setRange(0, 10, 100, 200) gives a min of (0, 10) and a max of (100, 200).
void Int2DParamDescriptor::setRange(int minX, int minY, int maxX, int maxY) {
  props_.propSetInt(kOfxParamPropMin, minX, 0);
  props_.propSetInt(kOfxParamPropMin, minY, 1);
  props_.propSetInt(kOfxParamPropMax, maxX, 0);
  props_.propSetInt(kOfxParamPropMax, maxY, 1);
}
void Int2DParamDescriptor::setDisplayRange(int minX, int minY, int maxX, int maxY) {
  props_.propSetInt(kOfxParamPropDisplayMin, minX, 0);
  props_.propSetInt(kOfxParamPropDisplayMin, minY, 1);
  props_.propSetInt(kOfxParamPropDisplayMax, maxX, 0);
  props_.propSetInt(kOfxParamPropDisplayMax, maxY, 1);
}

// --- double 2D

void Double2DParamDescriptor::setDefault(double x, double y) {
  props_.propSetDouble(kOfxParamPropDefault, x, 0);
  props_.propSetDouble(kOfxParamPropDefault, y, 1);
}
void Double2DParamDescriptor::setRange(double minX, double minY, double maxX, double maxY) {
  props_.propSetDouble(kOfxParamPropMin, minX, 0);
  props_.propSetDouble(kOfxParamPropMin, minY, 1);
  props_.propSetDouble(kOfxParamPropMax, maxX, 0);
  props_.propSetDouble(kOfxParamPropMax, maxY, 1);
}
void Double2DParamDescriptor::setDisplayRange(double minX, double minY, double maxX, double maxY) {
  props_.propSetDouble(kOfxParamPropDisplayMin, minX, 0);
  props_.propSetDouble(kOfxParamPropDisplayMin, minY, 1);
  props_.propSetDouble(kOfxParamPropDisplayMax, maxX, 0);
  props_.propSetDouble(kOfxParamPropDisplayMax, maxY, 1);
}
// A single increment value is written, not one per component.
void Double2DParamDescriptor::setIncrement(double increment) {
  props_.propSetDouble(kOfxParamPropIncrement, increment);
}
void Double2DParamDescriptor::setDigits(int digits) { props_.propSetInt(kOfxParamPropDigits, digits); }
void Double2DParamDescriptor::setDoubleType(DoubleTypeEnum type) {
  props_.propSetString(kOfxParamPropDoubleType, mapDoubleTypeEnumToString(type));
}
// The enum is mapped to a string, in the same way as the double type above.
void Double2DParamDescriptor::setDefaultCoordinateSystem(CoordinateSystemEnum system) {
  props_.propSetString(kOfxParamPropDefaultCoordinateSystem, mapCoordinateSystemEnumToString(system));
}

// --- double 3D

void Double3DParamDescriptor::setDefault(double x, double y, double z) {
  // The components go to indices 0, 1 and 2 in x, y, z order.
  props_.propSetDouble(kOfxParamPropDefault, x, 0);
  props_.propSetDouble(kOfxParamPropDefault, y, 1);
  props_.propSetDouble(kOfxParamPropDefault, z, 2);
}
// As in the 2D form, all three minima come before the three maxima.
void Double3DParamDescriptor::setRange(double minX, double minY, double minZ, double maxX, double maxY, double maxZ) {
  props_.propSetDouble(kOfxParamPropMin, minX, 0);
  props_.propSetDouble(kOfxParamPropMin, minY, 1);
  props_.propSetDouble(kOfxParamPropMin, minZ, 2);
  props_.propSetDouble(kOfxParamPropMax, maxX, 0);
  props_.propSetDouble(kOfxParamPropMax, maxY, 1);
  props_.propSetDouble(kOfxParamPropMax, maxZ, 2);
}
void Double3DParamDescriptor::setDisplayRange(double minX, double minY, double minZ, double maxX, double maxY,
                                              double maxZ) {
  props_.propSetDouble(kOfxParamPropDisplayMin, minX, 0);
  props_.propSetDouble(kOfxParamPropDisplayMin, minY, 1);
  props_.propSetDouble(kOfxParamPropDisplayMin, minZ, 2);
  props_.propSetDouble(kOfxParamPropDisplayMax, maxX, 0);
  props_.propSetDouble(kOfxParamPropDisplayMax, maxY, 1);
  props_.propSetDouble(kOfxParamPropDisplayMax, maxZ, 2);
}
void Double3DParamDescriptor::setIncrement(double increment) {
  props_.propSetDouble(kOfxParamPropIncrement, increment);
}
void Double3DParamDescriptor::setDigits(int digits) { props_.propSetInt(kOfxParamPropDigits, digits); }
void Double3DParamDescriptor::setDoubleType(DoubleTypeEnum type) {
  props_.propSetString(kOfxParamPropDoubleType, mapDoubleTypeEnumToString(type));
}

// --- colours, boolean, string

void RGBParamDescriptor::setDefault(double r, double g, double b) {
  props_.propSetDouble(kOfxParamPropDefault, r, 0);
  props_.propSetDouble(kOfxParamPropDefault, g, 1);
  props_.propSetDouble(kOfxParamPropDefault, b, 2);
}

// The channels are written to indices 0 through 3 in r, g, b, a order.
void RGBAParamDescriptor::setDefault(double r, double g, double b, double a) {
  props_.propSetDouble(kOfxParamPropDefault, r, 0);
  props_.propSetDouble(kOfxParamPropDefault, g, 1);
  props_.propSetDouble(kOfxParamPropDefault, b, 2);
  props_.propSetDouble(kOfxParamPropDefault, a, 3);
}

// The boolean default is stored as the int 1 or 0.
void BooleanParamDescriptor::setDefault(bool value) { props_.propSetInt(kOfxParamPropDefault, value ? 1 : 0); }

void StringParamDescriptor::setDefault(const std::string& value) { props_.propSetString(kOfxParamPropDefault, value); }
// The string type is written as its mapped string to the string-mode property.
void StringParamDescriptor::setStringType(StringTypeEnum type) {
  props_.propSetString(kOfxParamPropStringMode, mapStringTypeEnumToString(type));
}
void StringParamDescriptor::setFilePathExists(bool mustExist) {
  props_.propSetInt(kOfxParamPropStringFilePathExists, mustExist ? 1 : 0);
}

// --- group, page

void GroupParamDescriptor::setOpen(bool open) { props_.propSetInt(kOfxParamPropGroupOpen, open ? 1 : 0); }

// Appends a child. The current child count becomes the new child's index, so on a page with two
// children the third lands at index 2. The children therefore keep the order of these calls, and
// each is recorded by name.
void PageParamDescriptor::addChild(const ParamDescriptor& param) {
  const int index = props_.propGetDimension(kOfxParamPropPageChild, false);
  props_.propSetString(kOfxParamPropPageChild, param.getName(), index);
}

// --- parametric

void ParametricParamDescriptor::setDimension(int dimension) {
  props_.propSetInt(kOfxParamPropParametricDimension, dimension);
}
// Min and max share one two-element property, at indices 0 and 1.
void ParametricParamDescriptor::setRange(double min, double max) {
  props_.propSetDouble(kOfxParamPropParametricRange, min, 0);
  props_.propSetDouble(kOfxParamPropParametricRange, max, 1);
}
// Each curve's label goes at that curve's index of the dimension-label property.
void ParametricParamDescriptor::setDimensionLabel(const std::string& label, int curveIndex) {
  props_.propSetString(kOfxParamPropDimensionLabel, label, curveIndex);
}

// Fails early with a missing-suite exception when the host offered no parametric suite. The handle
// is looked up by name in the descriptor parameter set on every call instead of being stored.
void ParametricParamDescriptor::addControlPoint(int curveIndex, OfxTime time, double x, double y, bool addKey) {
  if (Private::gParametricParamSuite == nullptr) throwHostMissingSuiteException(kOfxParametricParameterSuite);
  OfxParamHandle handle = nullptr;
  const OfxStatus found = Private::paramSuite().paramGetHandle(paramSet_, name_.c_str(), &handle, nullptr);
  // A lookup that returns OK but a null handle is reported as kOfxStatErrBadHandle. Both kinds of
  // failure therefore throw with a status and the parameter's name.
  if (found != kOfxStatOK || handle == nullptr)
    throwSuiteStatusException(found != kOfxStatOK ? found : kOfxStatErrBadHandle, "parametric parameter " + name_);
  // Adding the point is the last step, and any status other than OK throws with a message naming
  // the parameter. The addKey flag is passed to the host unchanged.
  const OfxStatus added =
      Private::gParametricParamSuite->parametricParamAddControlPoint(handle, curveIndex, time, x, y, addKey);
  if (added != kOfxStatOK) throwSuiteStatusException(added, "control point of " + name_);
}

}  // namespace OFX
