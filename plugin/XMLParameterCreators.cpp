// One creation function per parameter kind: each defines the host parameter under the
// definition's name, gives it the definition's label as label, short and long label, then the
// settings its kind takes from the definition.
#include "plugin/XMLParameterManager.h"

#include "openfx/support/ImageEffectDescriptor.h"
#include "plugin/ParameterDefaults.h"

namespace {

// Gives the short, medium and long label the same text, so a host that shows a shorter label still
// shows the full definition label.
void setAllLabels(OFX::ParamDescriptor& param, const std::string& label) { param.setLabels(label, label, label); }

// A vector component's default, minimum and maximum: 0, 0 and 1 when the component is missing.
struct AxisValues {
  double defaultValue = 0.0;
  double minValue = 0.0;
  double maxValue = 1.0;
};

// Looks the component up by the axis text passed in, not by position. Each of the three values
// falls back separately only when the whole component is absent: a vec2 that defines only "x" gets
// y with range 0 to 1 and default 0.
AxisValues axisValues(const XMLEffectDefinition::ParameterDef& def, const char* axis) {
  AxisValues values;
  if (const auto* component = findComponent(def, axis)) {
    values.defaultValue = component->defaultValue;
    values.minValue = component->minValue;
    values.maxValue = component->maxValue;
  }
  return values;
}

}  // namespace

OFX::DoubleParamDescriptor* XMLParameterManager::createDoubleParam(const ParameterDef& def,
                                                                   OFX::ImageEffectDescriptor& desc) {
  OFX::DoubleParamDescriptor* param = desc.defineDoubleParam(def.name);
  setAllLabels(*param, def.label);
  // The range holds the values the host accepts, while the display range only sets the slider's
  // span. Both are copied from the definition as they are.
  param->setRange(def.minValue, def.maxValue);
  param->setDisplayRange(def.displayMin, def.displayMax);
  param->setDefault(def.defaultValue);
  param->setIncrement(def.increment);
  // This call also sets the hint, which is why this kind has no setHint of its own. The hint
  // becomes the definition hint followed by the resolution dependency's suffix.
  applyResolutionDependency(*param, def.resDependent, def.hint);
  return param;
}

OFX::IntParamDescriptor* XMLParameterManager::createIntParam(const ParameterDef& def,
                                                             OFX::ImageEffectDescriptor& desc) {
  OFX::IntParamDescriptor* param = desc.defineIntParam(def.name);
  setAllLabels(*param, def.label);
  // The definition keeps every number as a double. Each bound and the default goes through
  // truncateToInt, the same conversion the choice default uses. No increment is set for this kind.
  param->setRange(truncateToInt(def.minValue), truncateToInt(def.maxValue));
  param->setDisplayRange(truncateToInt(def.displayMin), truncateToInt(def.displayMax));
  param->setDefault(truncateToInt(def.defaultValue));
  applyResolutionDependency(*param, def.resDependent, def.hint);
  return param;
}

OFX::BooleanParamDescriptor* XMLParameterManager::createBooleanParam(const ParameterDef& def,
                                                                     OFX::ImageEffectDescriptor& desc) {
  OFX::BooleanParamDescriptor* param = desc.defineBooleanParam(def.name);
  setAllLabels(*param, def.label);
  // Booleans take the hint as it is. No resolution dependency suffix is added.
  param->setHint(def.hint);
  param->setDefault(def.defaultBool);
  return param;
}

OFX::ChoiceParamDescriptor* XMLParameterManager::createChoiceParam(const ParameterDef& def,
                                                                   OFX::ImageEffectDescriptor& desc) {
  OFX::ChoiceParamDescriptor* param = desc.defineChoiceParam(def.name);
  setAllLabels(*param, def.label);
  param->setHint(def.hint);
  // The label is both the option text and the option label, so each option also adds a
  // "label: label" line to the hint.
  for (const XMLEffectDefinition::ParameterOptionDef& option : def.options) {
    param->appendOption(option.label, option.label);
  }
  // The default is an option index in append order, taken from the numeric default. For example,
  // 1.0 selects the second option listed in the definition.
  param->setDefault(truncateToInt(def.defaultValue));
  return param;
}

OFX::RGBParamDescriptor* XMLParameterManager::createColorParam(const ParameterDef& def,
                                                               OFX::ImageEffectDescriptor& desc) {
  OFX::RGBParamDescriptor* param = desc.defineRGBParam(def.name);
  setAllLabels(*param, def.label);
  param->setHint(def.hint);
  // Components are found by the names "r", "g" and "b", with 0.0 passed as the fallback for each
  // channel.
  param->setDefault(componentDefault(def, "r", 0.0), componentDefault(def, "g", 0.0), componentDefault(def, "b", 0.0));
  return param;
}

OFX::Double2DParamDescriptor* XMLParameterManager::createVec2Param(const ParameterDef& def,
                                                                   OFX::ImageEffectDescriptor& desc) {
  OFX::Double2DParamDescriptor* param = desc.defineDouble2DParam(def.name);
  setAllLabels(*param, def.label);
  // XY absolute with normalised default coordinates makes the host treat the value as a position
  // in the image. The default (x, y) is read as a fraction of the image size, so 0.5, 0.5 is the
  // centre.
  param->setDoubleType(OFX::eDoubleTypeXYAbsolute);
  param->setDefaultCoordinateSystem(OFX::eCoordinatesNormalised);
  const AxisValues x = axisValues(def, "x");
  const AxisValues y = axisValues(def, "y");
  // Arguments go x minimum, y minimum, x maximum, y maximum. The range and the display range are
  // always identical here.
  param->setRange(x.minValue, y.minValue, x.maxValue, y.maxValue);
  param->setDisplayRange(x.minValue, y.minValue, x.maxValue, y.maxValue);
  param->setDefault(x.defaultValue, y.defaultValue);
  applyResolutionDependency(*param, def.resDependent, def.hint);
  return param;
}

OFX::Double3DParamDescriptor* XMLParameterManager::createVec3Param(const ParameterDef& def,
                                                                   OFX::ImageEffectDescriptor& desc) {
  // Unlike vec2, no double type or coordinate system is set, so the three values are plain numbers
  // rather than an image position.
  OFX::Double3DParamDescriptor* param = desc.defineDouble3DParam(def.name);
  setAllLabels(*param, def.label);
  const AxisValues x = axisValues(def, "x");
  const AxisValues y = axisValues(def, "y");
  const AxisValues z = axisValues(def, "z");
  param->setRange(x.minValue, y.minValue, z.minValue, x.maxValue, y.maxValue, z.maxValue);
  param->setDisplayRange(x.minValue, y.minValue, z.minValue, x.maxValue, y.maxValue, z.maxValue);
  param->setDefault(x.defaultValue, y.defaultValue, z.defaultValue);
  applyResolutionDependency(*param, def.resDependent, def.hint);
  return param;
}

OFX::RGBAParamDescriptor* XMLParameterManager::createColorRGBAParam(const ParameterDef& def,
                                                                    OFX::ImageEffectDescriptor& desc) {
  OFX::RGBAParamDescriptor* param = desc.defineRGBAParam(def.name);
  setAllLabels(*param, def.label);
  param->setHint(def.hint);
  // Alpha falls back to 1.0 rather than 0.0, so a definition without an "a" component gives an
  // opaque default.
  param->setDefault(componentDefault(def, "r", 0.0), componentDefault(def, "g", 0.0), componentDefault(def, "b", 0.0),
                    componentDefault(def, "a", 1.0));
  return param;
}

OFX::StringParamDescriptor* XMLParameterManager::createStringParam(const ParameterDef& def,
                                                                   OFX::ImageEffectDescriptor& desc) {
  OFX::StringParamDescriptor* param = desc.defineStringParam(def.name);
  setAllLabels(*param, def.label);
  param->setHint(def.hint);
  // The default string goes to the host unchanged. An empty defaultString leaves the field empty.
  param->setDefault(def.defaultString);
  return param;
}

OFX::StringParamDescriptor* XMLParameterManager::createFilePathParam(const ParameterDef& def,
                                                                     OFX::ImageEffectDescriptor& desc) {
  OFX::StringParamDescriptor* param = desc.defineStringParam(def.name);
  setAllLabels(*param, def.label);
  param->setHint(def.hint);
  param->setDefault(def.defaultString);
  // The file path type gives the field a file browser. mustExist selects whether the path must
  // name an existing file or may name a new one.
  param->setStringType(OFX::eStringTypeFilePath);
  param->setFilePathExists(def.mustExist);
  return param;
}

OFX::PushButtonParamDescriptor* XMLParameterManager::createPushButtonParam(const ParameterDef& def,
                                                                           OFX::ImageEffectDescriptor& desc) {
  // A push button carries no value or default. Presses reach the effect as parameter changes under
  // this name.
  OFX::PushButtonParamDescriptor* param = desc.definePushButtonParam(def.name);
  setAllLabels(*param, def.label);
  param->setHint(def.hint);
  return param;
}

OFX::ParametricParamDescriptor* XMLParameterManager::createCurveParam(const ParameterDef& def,
                                                                      OFX::ImageEffectDescriptor& desc) {
  OFX::ParametricParamDescriptor* param = desc.defineParametricParam(def.name);
  setAllLabels(*param, def.label);
  param->setHint(def.hint);
  // One curve over 0 to 1. Each (x, y) pair from curveShapePoints for the definition's default
  // shape becomes a control point on curve 0 at time 0. The final false adds no animation key.
  param->setRange(0.0, 1.0);
  param->setDimension(1);
  for (const auto& point : curveShapePoints(def.defaultShape)) {
    param->addControlPoint(0, 0.0, point.first, point.second, false);
  }
  return param;
}
