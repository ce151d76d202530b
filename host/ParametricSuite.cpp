// The parametric parameter suite: control points per curve, on descriptors (the
// default shape) and instances. Values between points are interpolated linearly.
#include <algorithm>

#include "host/Param.h"
#include "ofxParametricParam.h"

namespace ofxhost {

namespace {

// The parametric parameter behind a handle, with its curves sized to the declared dimension.
Param *curveParam(OfxParamHandle handle, int curveIndex, std::vector<Curve> **curves) {
  Param *p = fromHandle<Param>(handle);
  if (p == nullptr || p->kind() != ParamKind::Parametric) return nullptr;
  // The curve count comes from kOfxParamPropParametricDimension when that property holds a value;
  // a declared 0 or negative still gives one curve, and with dimension 3 only indices 0 to 2 pass
  // the check below.
  int dimension = 1;
  if (p->props().dimension(kOfxParamPropParametricDimension) > 0)
    dimension = std::max(1, p->props().getInt(kOfxParamPropParametricDimension));
  if (curveIndex < 0 || curveIndex >= dimension) return nullptr;
  std::vector<Curve> &all = p->curvesLocked();
  // Curves are grown here and never shrunk, so a plugin can read or add to any declared curve
  // before anything was stored in it; this changes the param, which is why LOCKED_CURVE takes the
  // value mutex before calling this.
  if (static_cast<int>(all.size()) < dimension) all.resize(dimension);
  *curves = &all;
  return p;
}

// Changing an instance's curve is a parameter change like setting a value; descriptors (the
// default shape) are always open to it.
bool curveWriteAllowed(OfxParamHandle handle) {
  Param *p = fromHandle<Param>(handle);
  if (p == nullptr) return true;  // refused as a bad handle below
  // With no listener on the owner the write goes ahead; otherwise the listener decides as it would
  // for a plain value set, asked under the name "value".
  ParamChangeListener *listener = p->owner().listener();
  return listener == nullptr || listener->allowPluginWrite(*p, "value");
}

// Expands into the start of each suite function: a non-parametric or null handle returns
// kOfxStatErrBadHandle, the value mutex is then held to the end of the function, an out-of-range
// curve index returns kOfxStatErrBadIndex, and `curve` is left bound to the chosen curve.
#define LOCKED_CURVE(handle, index)                                                            \
  Param *probe = fromHandle<Param>(handle);                                                    \
  if (probe == nullptr || probe->kind() != ParamKind::Parametric) return kOfxStatErrBadHandle; \
  std::lock_guard<std::mutex> lock(probe->valueMutex());                                       \
  std::vector<Curve> *curves = nullptr;                                                        \
  if (curveParam(handle, index, &curves) == nullptr) return kOfxStatErrBadIndex;               \
  Curve &curve = (*curves)[index]

// The time is ignored; points are kept in the order they were stored, so a sorted copy (by key,
// then value) is interpolated and the stored order that getNthControlPoint exposes stays as it
// was.
OfxStatus getValue(OfxParamHandle handle, int curveIndex, OfxTime, double position, double *result) {
  if (result == nullptr) return kOfxStatErrValue;
  LOCKED_CURVE(handle, curveIndex);
  std::vector<std::pair<double, double>> pts = curve.points;
  std::sort(pts.begin(), pts.end());
  if (pts.empty()) {
    *result = 0.0;
  } else if (position <= pts.front().first) {
    *result = pts.front().second;
  } else if (position >= pts.back().first) {
    *result = pts.back().second;
  } else {
    // With points (0, 0) and (2, 10) and position 0.5, the loop stops at i = 1: span 2, t = 0.25,
    // result 2.5.
    for (size_t i = 1; i < pts.size(); ++i) {
      if (position <= pts[i].first) {
        const double span = pts[i].first - pts[i - 1].first;
        const double t = span > 0 ? (position - pts[i - 1].first) / span : 0.0;
        *result = pts[i - 1].second + t * (pts[i].second - pts[i - 1].second);
        break;
      }
    }
  }
  return kOfxStatOK;
}

// Counts stored points as they are, including any with the same key.
OfxStatus getNControlPoints(OfxParamHandle handle, int curveIndex, double, int *count) {
  if (count == nullptr) return kOfxStatErrValue;
  LOCKED_CURVE(handle, curveIndex);
  *count = static_cast<int>(curve.points.size());
  return kOfxStatOK;
}

// `nth` indexes the stored order, the order of addition, not the order of keys.
OfxStatus getNthControlPoint(OfxParamHandle handle, int curveIndex, double, int nth, double *key, double *value) {
  if (key == nullptr || value == nullptr) return kOfxStatErrValue;
  LOCKED_CURVE(handle, curveIndex);
  if (nth < 0 || nth >= static_cast<int>(curve.points.size())) return kOfxStatErrBadIndex;
  *key = curve.points[nth].first;
  *value = curve.points[nth].second;
  return kOfxStatOK;
}

// Permission is asked before the lock is taken; a null handle passes it and is refused by
// LOCKED_CURVE. The time and the trailing flag are ignored, and the point is replaced in place
// without reordering.
OfxStatus setNthControlPoint(OfxParamHandle handle, int curveIndex, double, int nth, double key, double value, bool) {
  if (!curveWriteAllowed(handle)) return kOfxStatFailed;
  LOCKED_CURVE(handle, curveIndex);
  if (nth < 0 || nth >= static_cast<int>(curve.points.size())) return kOfxStatErrBadIndex;
  curve.points[nth] = {key, value};
  return kOfxStatOK;
}

// Appends even when a point with this key already exists; getValue's sort puts it among the
// others.
OfxStatus addControlPoint(OfxParamHandle handle, int curveIndex, double, double key, double value, bool) {
  if (!curveWriteAllowed(handle)) return kOfxStatFailed;
  LOCKED_CURVE(handle, curveIndex);
  curve.points.emplace_back(key, value);
  return kOfxStatOK;
}

// Erasing shifts every later point down by one index.
OfxStatus deleteControlPoint(OfxParamHandle handle, int curveIndex, int nth) {
  if (!curveWriteAllowed(handle)) return kOfxStatFailed;
  LOCKED_CURVE(handle, curveIndex);
  if (nth < 0 || nth >= static_cast<int>(curve.points.size())) return kOfxStatErrBadIndex;
  curve.points.erase(curve.points.begin() + nth);
  return kOfxStatOK;
}

// Only this curve is emptied; the other curves and their count stay.
OfxStatus deleteAllControlPoints(OfxParamHandle handle, int curveIndex) {
  if (!curveWriteAllowed(handle)) return kOfxStatFailed;
  LOCKED_CURVE(handle, curveIndex);
  curve.points.clear();
  return kOfxStatOK;
}

#undef LOCKED_CURVE

// Aggregate initialisation is positional, so this order must match the member order of
// OfxParametricParameterSuiteV1.
const OfxParametricParameterSuiteV1 kParametricSuite = {
    getValue,        getNControlPoints,  getNthControlPoint,    setNthControlPoint,
    addControlPoint, deleteControlPoint, deleteAllControlPoints};

}  // namespace

const OfxParametricParameterSuiteV1 *parametricSuite() { return &kParametricSuite; }

}  // namespace ofxhost
