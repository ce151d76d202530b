/*
 * Defines parameters on the host and keeps one descriptor object per parameter name. Each typed
 * define call goes through the shared lookup: an existing descriptor of the requested class is
 * returned as is, and a name already used by another class is refused. Only a new name reaches
 * defineRaw and the host's paramDefine, and the property set the host returns is wrapped in a
 * descriptor owned by descriptors_. getParamDescriptor reads that same map, so the pointers it
 * returns live as long as this ParamSetDescriptor.
 */
#include "openfx/support/ParamSetDescriptor.h"

#include "openfx/support/Exception.h"
#include "openfx/support/Suites.h"

namespace OFX {

OfxPropertySetHandle ParamSetDescriptor::defineRaw(const std::string& name, ParamTypeEnum type) {
  OfxPropertySetHandle props = nullptr;
  const OfxStatus status =
      Private::paramSuite().paramDefine(paramSet_, mapParamTypeEnumToString(type), name.c_str(), &props);
  // A non-OK status and an OK status with no property set both throw, so callers never get a null
  // handle.
  if (status != kOfxStatOK) throwSuiteStatusException(status, "defining parameter " + name);
  if (props == nullptr) throwSuiteStatusException(kOfxStatErrBadHandle, "defining parameter " + name);
  return props;
}

template <typename T>
T* ParamSetDescriptor::define(const std::string& name, ParamTypeEnum type) {
  // The map is checked before the host is asked, so defining the same name twice never calls
  // paramDefine again.
  auto found = descriptors_.find(name);
  if (found != descriptors_.end()) {
    // The dynamic_cast decides the duplicate case. If the stored descriptor is a T, the earlier
    // object is returned and no new one is made. Otherwise the request is refused with a
    // TypeRequest exception.
    if (auto* existing = dynamic_cast<T*>(found->second.get())) return existing;
    throw Exception::TypeRequest("parameter " + name + " is already defined as another kind");
  }
  // defineRaw runs before anything is stored, so if the host rejects the name the exception leaves
  // descriptors_ unchanged.
  auto descriptor = std::make_unique<T>(name, defineRaw(name, type));
  T* result = descriptor.get();
  // The map owns the descriptor; the raw pointer handed back stays valid because the unique_ptr is
  // moved in, not copied.
  descriptors_.emplace(name, std::move(descriptor));
  return result;
}

DoubleParamDescriptor* ParamSetDescriptor::defineDoubleParam(const std::string& name) {
  return define<DoubleParamDescriptor>(name, eDoubleParam);
}
IntParamDescriptor* ParamSetDescriptor::defineIntParam(const std::string& name) {
  return define<IntParamDescriptor>(name, eIntParam);
}
Int2DParamDescriptor* ParamSetDescriptor::defineInt2DParam(const std::string& name) {
  return define<Int2DParamDescriptor>(name, eInt2DParam);
}
Double2DParamDescriptor* ParamSetDescriptor::defineDouble2DParam(const std::string& name) {
  return define<Double2DParamDescriptor>(name, eDouble2DParam);
}
Double3DParamDescriptor* ParamSetDescriptor::defineDouble3DParam(const std::string& name) {
  return define<Double3DParamDescriptor>(name, eDouble3DParam);
}
RGBParamDescriptor* ParamSetDescriptor::defineRGBParam(const std::string& name) {
  return define<RGBParamDescriptor>(name, eRGBParam);
}
RGBAParamDescriptor* ParamSetDescriptor::defineRGBAParam(const std::string& name) {
  return define<RGBAParamDescriptor>(name, eRGBAParam);
}
BooleanParamDescriptor* ParamSetDescriptor::defineBooleanParam(const std::string& name) {
  return define<BooleanParamDescriptor>(name, eBooleanParam);
}
ChoiceParamDescriptor* ParamSetDescriptor::defineChoiceParam(const std::string& name) {
  return define<ChoiceParamDescriptor>(name, eChoiceParam);
}
StringParamDescriptor* ParamSetDescriptor::defineStringParam(const std::string& name) {
  return define<StringParamDescriptor>(name, eStringParam);
}
PushButtonParamDescriptor* ParamSetDescriptor::definePushButtonParam(const std::string& name) {
  return define<PushButtonParamDescriptor>(name, ePushButtonParam);
}
GroupParamDescriptor* ParamSetDescriptor::defineGroupParam(const std::string& name) {
  return define<GroupParamDescriptor>(name, eGroupParam);
}
PageParamDescriptor* ParamSetDescriptor::definePageParam(const std::string& name) {
  return define<PageParamDescriptor>(name, ePageParam);
}

// Repeats the steps of define, because the parametric descriptor's constructor also takes the host
// parameter set handle as a third argument.
ParametricParamDescriptor* ParamSetDescriptor::defineParametricParam(const std::string& name) {
  auto found = descriptors_.find(name);
  if (found != descriptors_.end()) {
    if (auto* existing = dynamic_cast<ParametricParamDescriptor*>(found->second.get())) return existing;
    throw Exception::TypeRequest("parameter " + name + " is already defined as another kind");
  }
  auto descriptor = std::make_unique<ParametricParamDescriptor>(name, defineRaw(name, eParametricParam), paramSet_);
  ParametricParamDescriptor* result = descriptor.get();
  descriptors_.emplace(name, std::move(descriptor));
  return result;
}

ParamDescriptor* ParamSetDescriptor::getParamDescriptor(const std::string& name) const {
  auto found = descriptors_.find(name);
  // Returns nullptr for a name that was never defined through this object.
  return found == descriptors_.end() ? nullptr : found->second.get();
}

}  // namespace OFX
