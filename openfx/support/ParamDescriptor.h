/*
 * Definition-time parameter descriptors. A non-copyable base holds the name, the kind and the
 * property set. A value layer adds the animation, persistence, evaluation and undo flags. One
 * subclass per kind fixes the ParamTypeEnum in its constructor and adds that kind's defaults and
 * ranges. Push buttons, groups and pages derive straight from the base, so they carry none of the
 * value flags. Descriptors refer to each other by name, because setParent and addChild write names
 * rather than pointers.
 */
#pragma once
// Parameter descriptors: the definition-time side of every parameter kind the
// framework declares. Each wraps the property set the host returned from
// paramDefine; the setters write those properties.

#include "openfx/support/Enums.h"
#include "openfx/support/PropertySet.h"

#include "openfx/include/ofxParam.h"

#include <string>

namespace OFX {

// Declared ahead because setParent takes a group before that class is defined below.
class GroupParamDescriptor;

// Copying is deleted, and the destructor is virtual, so a descriptor can be deleted through a base
// pointer.
class ParamDescriptor {
 public:
  ParamDescriptor(const std::string& name, ParamTypeEnum type, OfxPropertySetHandle props);
  virtual ~ParamDescriptor() = default;
  ParamDescriptor(const ParamDescriptor&) = delete;
  ParamDescriptor& operator=(const ParamDescriptor&) = delete;

  // Other descriptors store this name in their parent and page-child properties to refer to this
  // one.
  const std::string& getName() const { return name_; }
  ParamTypeEnum getType() const { return type_; }
  PropertySet& getPropertySet() { return props_; }

  void setLabel(const std::string& label);
  void setShortLabel(const std::string& label);
  void setLongLabel(const std::string& label);
  void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
  // Virtual because a choice parameter keeps the lines its option labels add.
  virtual void setHint(const std::string& hint);
  void setScriptName(const std::string& name);
  void setIsSecret(bool secret);
  void setEnabled(bool enabled);
  void setParent(const GroupParamDescriptor& group);
  // Layout hints are host extensions (HostExtensions.h); a host that does not know them ignores them.
  void setLayoutHint(LayoutHintEnum hint, int padWidth = 0);

 protected:
  // Fixed at construction. It is the key for parent links, page children and the parametric handle
  // lookup.
  std::string name_;
  ParamTypeEnum type_;
  // Protected so that each subclass writes its own properties directly.
  PropertySet props_;
};

// Parameters that hold a value.
class ValueParamDescriptor : public ParamDescriptor {
 public:
  using ParamDescriptor::ParamDescriptor;
  // These four flags exist only on kinds that hold a value. The undo flag is written as an
  // optional property.
  void setAnimates(bool animates);
  void setIsPersistant(bool persistant);
  void setEvaluateOnChange(bool evaluate);
  void setCanUndo(bool canUndo);
};

class DoubleParamDescriptor : public ValueParamDescriptor {
 public:
  // Each kind's constructor fixes its ParamTypeEnum, so callers pass only the name and the
  // property handle.
  DoubleParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eDoubleParam, props) {}
  void setDefault(double value);
  void setRange(double min, double max);
  void setDisplayRange(double min, double max);
  void setIncrement(double increment);
  void setDigits(int digits);
  void setDoubleType(DoubleTypeEnum type);
};

class IntParamDescriptor : public ValueParamDescriptor {
 public:
  IntParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eIntParam, props) {}
  void setDefault(int value);
  void setRange(int min, int max);
  void setDisplayRange(int min, int max);
};

class Int2DParamDescriptor : public ValueParamDescriptor {
 public:
  Int2DParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eInt2DParam, props) {}
  void setDefault(int x, int y);
  void setRange(int minX, int minY, int maxX, int maxY);
  void setDisplayRange(int minX, int minY, int maxX, int maxY);
};

class Double2DParamDescriptor : public ValueParamDescriptor {
 public:
  Double2DParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eDouble2DParam, props) {}
  void setDefault(double x, double y);
  void setRange(double minX, double minY, double maxX, double maxY);
  void setDisplayRange(double minX, double minY, double maxX, double maxY);
  void setIncrement(double increment);
  void setDigits(int digits);
  void setDoubleType(DoubleTypeEnum type);
  void setDefaultCoordinateSystem(CoordinateSystemEnum system);
};

class Double3DParamDescriptor : public ValueParamDescriptor {
 public:
  Double3DParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eDouble3DParam, props) {}
  void setDefault(double x, double y, double z);
  void setRange(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);
  void setDisplayRange(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);
  void setIncrement(double increment);
  void setDigits(int digits);
  void setDoubleType(DoubleTypeEnum type);
};

class RGBParamDescriptor : public ValueParamDescriptor {
 public:
  RGBParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eRGBParam, props) {}
  void setDefault(double r, double g, double b);
};

class RGBAParamDescriptor : public ValueParamDescriptor {
 public:
  RGBAParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eRGBAParam, props) {}
  void setDefault(double r, double g, double b, double a);
};

class BooleanParamDescriptor : public ValueParamDescriptor {
 public:
  BooleanParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eBooleanParam, props) {}
  void setDefault(bool value);
};

class StringParamDescriptor : public ValueParamDescriptor {
 public:
  StringParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eStringParam, props) {}
  void setDefault(const std::string& value);
  void setStringType(StringTypeEnum type);
  void setFilePathExists(bool mustExist);
};

// Derives directly from ParamDescriptor, so a push button has no default and no value flags.
class PushButtonParamDescriptor : public ParamDescriptor {
 public:
  PushButtonParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ParamDescriptor(name, ePushButtonParam, props) {}
};

class GroupParamDescriptor : public ParamDescriptor {
 public:
  GroupParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ParamDescriptor(name, eGroupParam, props) {}
  void setOpen(bool open);
};

// A page holds no value. It only lists its children by name through addChild.
class PageParamDescriptor : public ParamDescriptor {
 public:
  PageParamDescriptor(const std::string& name, OfxPropertySetHandle props) : ParamDescriptor(name, ePageParam, props) {}
  // Appends the parameter (or group) to the page's children, in call order.
  void addChild(const ParamDescriptor& param);
};

// A value kind whose curves are addressed by index. Besides its properties it keeps the parameter
// set handle that addControlPoint searches.
class ParametricParamDescriptor : public ValueParamDescriptor {
 public:
  // Control points go through the parametric suite, which needs the
  // parameter's handle in the descriptor parameter set.
  ParametricParamDescriptor(const std::string& name, OfxPropertySetHandle props, OfxParamSetHandle paramSet)
      : ValueParamDescriptor(name, eParametricParam, props), paramSet_(paramSet) {}
  void setDimension(int dimension);
  void setRange(double min, double max);
  void setDimensionLabel(const std::string& label, int curveIndex);
  // Throws Exception::HostInadequate when the host has no parametric suite.
  void addControlPoint(int curveIndex, OfxTime time, double x, double y, bool addKey);

 private:
  // The descriptor parameter set, which this class does not own. addControlPoint looks this
  // parameter up in it by name on every call.
  OfxParamSetHandle paramSet_;
};

}  // namespace OFX
