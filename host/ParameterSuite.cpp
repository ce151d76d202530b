// The parameter suite: definition on descriptors, values on instances. Setting a
// value notifies the instance synchronously, before paramSetValue returns, as
// interactive hosts do.
#include <cstdarg>

#include "host/Param.h"

namespace ofxhost {
namespace {

// Checks run in order: the handle, then the null arguments, then the type. An unknown type string
// gives ErrUnknown before anything is defined, and a taken name gives ErrExists. The props
// out-pointer is optional.
OfxStatus paramDefine(OfxParamSetHandle setHandle, const char *type, const char *name, OfxPropertySetHandle *props) {
  ParamSet *set = fromHandle<ParamSet>(setHandle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  if (type == nullptr || name == nullptr) return kOfxStatErrValue;
  if (paramKindFromType(type) == ParamKind::Unknown) return kOfxStatErrUnknown;
  Param *param = set->define(type, name);
  if (param == nullptr) return kOfxStatErrExists;
  if (props) *props = param->props().handle();
  return kOfxStatOK;
}

OfxStatus paramGetHandle(OfxParamSetHandle setHandle, const char *name, OfxParamHandle *param,
                         OfxPropertySetHandle *props) {
  ParamSet *set = fromHandle<ParamSet>(setHandle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  if (name == nullptr) return kOfxStatErrValue;
  Param *p = set->find(name);
  if (p == nullptr) {
    // A miss is logged in the set's unknown-lookup list before ErrUnknown is returned; both
    // out-pointers are optional.
    set->recordUnknownLookup(name);
    return kOfxStatErrUnknown;
  }
  if (param) *param = p->handle();
  if (props) *props = p->props().handle();
  return kOfxStatOK;
}

OfxStatus paramSetGetPropertySet(OfxParamSetHandle setHandle, OfxPropertySetHandle *props) {
  ParamSet *set = fromHandle<ParamSet>(setHandle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  if (props == nullptr) return kOfxStatErrValue;
  *props = set->props().handle();
  return kOfxStatOK;
}

OfxStatus paramGetPropertySet(OfxParamHandle handle, OfxPropertySetHandle *props) {
  Param *p = fromHandle<Param>(handle);
  if (p == nullptr) return kOfxStatErrBadHandle;
  if (props == nullptr) return kOfxStatErrValue;
  *props = p->props().handle();
  return kOfxStatOK;
}

// Values live on instance parameters only (a parameter set with a listener).
Param *valueParam(OfxParamHandle handle) {
  Param *p = fromHandle<Param>(handle);
  // Every value call treats a descriptor parameter as a bad handle. A non-null result also
  // guarantees the listener that writeValue and paramCopy call without checking.
  if (p == nullptr || p->owner().listener() == nullptr) return nullptr;
  return p;
}

// Reads varargs in the kind's order: one const char** for text kinds, otherwise dim int* or
// double* pointers. Integer kinds are cast from the stored doubles. A null out-pointer returns
// ErrValue, and earlier dimensions may already have been written.
OfxStatus readValue(Param &p, va_list ap) {
  const ParamKind kind = p.kind();
  if (isTextValued(kind)) {
    const char **out = va_arg(ap, const char **);
    if (out == nullptr) return kOfxStatErrValue;
    *out = p.textPointer();
    return kOfxStatOK;
  }
  const int dim = numericDimension(kind);
  if (dim == 0) return kOfxStatErrUnsupported;
  const std::vector<double> values = p.numbers();
  for (int i = 0; i < dim; ++i) {
    if (isIntegerValued(kind)) {
      int *out = va_arg(ap, int *);
      if (out == nullptr) return kOfxStatErrValue;
      *out = static_cast<int>(values[i]);
    } else {
      double *out = va_arg(ap, double *);
      if (out == nullptr) return kOfxStatErrValue;
      *out = values[i];
    }
  }
  return kOfxStatOK;
}

OfxStatus writeValue(Param &p, double time, va_list ap) {
  // The listener can veto before any vararg is read.
  if (!p.owner().listener()->allowPluginWrite(p, "value")) return kOfxStatFailed;
  const ParamKind kind = p.kind();
  if (isTextValued(kind)) {
    const char *text = va_arg(ap, const char *);
    p.storeText(text ? text : "");
  } else {
    const int dim = numericDimension(kind);
    if (dim == 0) return kOfxStatErrUnsupported;
    std::vector<double> values(dim);
    // Integer kinds read int varargs and the others double, matching what the plug-in's variadic
    // arguments promote to.
    for (int i = 0; i < dim; ++i) values[i] = isIntegerValued(kind) ? va_arg(ap, int) : va_arg(ap, double);
    // With three options, index 3 or -1 returns ErrValue and nothing is stored. While the option
    // list is empty, only negative indices are refused.
    if (kind == ParamKind::Choice) {
      const int options = p.props().dimension(kOfxParamPropChoiceOption);
      if (values[0] < 0 || (options > 0 && values[0] >= options)) return kOfxStatErrValue;
    }
    p.storeNumbers(values);
  }
  // Notification happens after storing and before returning, so the listener sees the new value.
  if (ParamChangeListener *listener = p.owner().listener()) listener->paramChangedByPlugin(p, time);
  return kOfxStatOK;
}

OfxStatus paramGetValue(OfxParamHandle handle, ...) {
  Param *p = valueParam(handle);
  if (p == nullptr) return kOfxStatErrBadHandle;
  va_list ap;
  va_start(ap, handle);
  const OfxStatus status = readValue(*p, ap);
  va_end(ap);
  return status;
}

// Parameters do not animate in this host: the value at any time is the current value.
OfxStatus paramGetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
  Param *p = valueParam(handle);
  if (p == nullptr) return kOfxStatErrBadHandle;
  va_list ap;
  va_start(ap, time);
  const OfxStatus status = readValue(*p, ap);
  va_end(ap);
  return status;
}

// Constant in time: the derivative is zero in every dimension.
OfxStatus paramGetDerivative(OfxParamHandle handle, OfxTime time, ...) {
  Param *p = valueParam(handle);
  if (p == nullptr) return kOfxStatErrBadHandle;
  const int dim = numericDimension(p->kind());
  // Integer and valueless kinds report Unsupported rather than a zero derivative.
  if (dim == 0 || isIntegerValued(p->kind())) return kOfxStatErrUnsupported;
  va_list ap;
  va_start(ap, time);
  OfxStatus status = kOfxStatOK;
  // A null pointer sets ErrValue, but the remaining dimensions are still filled.
  for (int i = 0; i < dim; ++i) {
    double *out = va_arg(ap, double *);
    if (out == nullptr)
      status = kOfxStatErrValue;
    else
      *out = 0.0;
  }
  va_end(ap);
  return status;
}

OfxStatus paramGetIntegral(OfxParamHandle handle, OfxTime time1, OfxTime time2, ...) {
  Param *p = valueParam(handle);
  if (p == nullptr) return kOfxStatErrBadHandle;
  const int dim = numericDimension(p->kind());
  if (dim == 0 || isIntegerValued(p->kind())) return kOfxStatErrUnsupported;
  // With a constant value, the integral is value × (time2 − time1). For example, 2.0 from 10 to 13
  // gives 6.0, and reversed times give a negative result.
  const std::vector<double> values = p->numbers();
  va_list ap;
  va_start(ap, time2);
  OfxStatus status = kOfxStatOK;
  for (int i = 0; i < dim; ++i) {
    double *out = va_arg(ap, double *);
    if (out == nullptr)
      status = kOfxStatErrValue;
    else
      *out = values[i] * (time2 - time1);
  }
  va_end(ap);
  return status;
}

OfxStatus paramSetValue(OfxParamHandle handle, ...) {
  Param *p = valueParam(handle);
  if (p == nullptr) return kOfxStatErrBadHandle;
  va_list ap;
  va_start(ap, handle);
  // Without an explicit time, the listener's current time is what the change notification carries.
  const OfxStatus status = writeValue(*p, p->owner().listener()->currentTime(), ap);
  va_end(ap);
  return status;
}

OfxStatus paramSetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
  Param *p = valueParam(handle);
  if (p == nullptr) return kOfxStatErrBadHandle;
  va_list ap;
  va_start(ap, time);
  const OfxStatus status = writeValue(*p, time, ap);
  va_end(ap);
  return status;
}

OfxStatus paramGetNumKeys(OfxParamHandle handle, unsigned int *count) {
  if (valueParam(handle) == nullptr) return kOfxStatErrBadHandle;
  if (count == nullptr) return kOfxStatErrValue;
  *count = 0;
  return kOfxStatOK;
}

OfxStatus paramGetKeyTime(OfxParamHandle handle, unsigned int, OfxTime *) {
  return valueParam(handle) == nullptr ? kOfxStatErrBadHandle : kOfxStatErrBadIndex;
}

OfxStatus paramGetKeyIndex(OfxParamHandle handle, OfxTime, int, int *) {
  return valueParam(handle) == nullptr ? kOfxStatErrBadHandle : kOfxStatFailed;
}

OfxStatus paramDeleteKey(OfxParamHandle handle, OfxTime) {
  return valueParam(handle) == nullptr ? kOfxStatErrBadHandle : kOfxStatErrBadIndex;
}

OfxStatus paramDeleteAllKeys(OfxParamHandle handle) {
  return valueParam(handle) == nullptr ? kOfxStatErrBadHandle : kOfxStatOK;
}

// The time and range arguments are ignored, and the whole current value is copied. The types must
// match exactly. Copying a parameter onto itself succeeds with no veto check or notification.
OfxStatus paramCopy(OfxParamHandle to, OfxParamHandle from, OfxTime, const OfxRangeD *) {
  Param *dst = valueParam(to);
  Param *src = valueParam(from);
  if (dst == nullptr || src == nullptr) return kOfxStatErrBadHandle;
  if (dst->ofxType() != src->ofxType()) return kOfxStatErrValue;
  if (dst == src) return kOfxStatOK;
  if (!dst->owner().listener()->allowPluginWrite(*dst, "value")) return kOfxStatFailed;
  // Both numbers and text are copied, so whichever part the kind uses carries over; storeNumbers
  // clamps to the destination's own range.
  dst->storeNumbers(src->numbers());
  dst->storeText(src->text());
  if (ParamChangeListener *listener = dst->owner().listener())
    listener->paramChangedByPlugin(*dst, listener->currentTime());
  return kOfxStatOK;
}

OfxStatus paramEditBegin(OfxParamSetHandle setHandle, const char *name) {
  ParamSet *set = fromHandle<ParamSet>(setHandle);
  return set == nullptr ? kOfxStatErrBadHandle : set->editBegin(name);
}

OfxStatus paramEditEnd(OfxParamSetHandle setHandle) {
  ParamSet *set = fromHandle<ParamSet>(setHandle);
  return set == nullptr ? kOfxStatErrBadHandle : set->editEnd();
}

// The initialiser is positional, so this order must follow the field order of OfxParameterSuiteV1.
const OfxParameterSuiteV1 kParameterSuite = {paramDefine,         paramGetHandle,   paramSetGetPropertySet,
                                             paramGetPropertySet, paramGetValue,    paramGetValueAtTime,
                                             paramGetDerivative,  paramGetIntegral, paramSetValue,
                                             paramSetValueAtTime, paramGetNumKeys,  paramGetKeyTime,
                                             paramGetKeyIndex,    paramDeleteKey,   paramDeleteAllKeys,
                                             paramCopy,           paramEditBegin,   paramEditEnd};

}  // namespace

const OfxParameterSuiteV1 *parameterSuite() { return &kParameterSuite; }

}  // namespace ofxhost
