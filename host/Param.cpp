/*
 * Maps OFX parameter type strings to kinds and builds parameters and parameter sets on top of
 * property sets. At construction a Param gets the default property schema for its kind. It then
 * holds numbers, text or curves behind one value mutex, and storeNumbers truncates, folds booleans
 * to 0/1 and clamps to the Min/Max properties before storing. A ParamSet owns its Params in
 * declaration order and refuses duplicate names. instantiateFrom turns a descriptor set into
 * instance parameters, resets each to its default and routes option-list writes through the set's
 * listener. The set also logs unknown name lookups and edit-block begin/end calls, each under its
 * own mutex.
 */
#include "host/Param.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "host/StandardProperties.h"
#include "ofxParametricParam.h"

namespace ofxhost {

namespace {

// One row of the type table: the OFX type string, the kind it maps to, and the short name shown in
// listings.
struct KindEntry {
  const char *type;
  ParamKind kind;
  const char *name;
};

// Both lookup functions scan this table front to back, so each type string and each kind should
// appear once. A kind absent here prints as "unknown", and a type string absent here maps to
// Unknown.
const KindEntry kKinds[] = {
    {kOfxParamTypeDouble, ParamKind::Double, "double"},
    {kOfxParamTypeInteger, ParamKind::Int, "int"},
    {kOfxParamTypeBoolean, ParamKind::Boolean, "bool"},
    {kOfxParamTypeChoice, ParamKind::Choice, "choice"},
    {kOfxParamTypeStrChoice, ParamKind::StrChoice, "strchoice"},
    {kOfxParamTypeRGB, ParamKind::RGB, "rgb"},
    {kOfxParamTypeRGBA, ParamKind::RGBA, "rgba"},
    {kOfxParamTypeDouble2D, ParamKind::Double2D, "double2d"},
    {kOfxParamTypeDouble3D, ParamKind::Double3D, "double3d"},
    {kOfxParamTypeInteger2D, ParamKind::Int2D, "int2d"},
    {kOfxParamTypeInteger3D, ParamKind::Int3D, "int3d"},
    {kOfxParamTypeString, ParamKind::String, "string"},
    {kOfxParamTypeCustom, ParamKind::Custom, "custom"},
    {kOfxParamTypeBytes, ParamKind::Bytes, "bytes"},
    {kOfxParamTypePushButton, ParamKind::PushButton, "pushbutton"},
    {kOfxParamTypeGroup, ParamKind::Group, "group"},
    {kOfxParamTypePage, ParamKind::Page, "page"},
    {kOfxParamTypeParametric, ParamKind::Parametric, "parametric"},
};

// The host's default properties for a parameter of `kind`, as a descriptor starts with them.
void defineSchema(PropertySet &props, ParamKind kind, const std::string &name, const std::string &type) {
  props.defineString(kOfxPropType, 1, {kOfxTypeParameter});
  props.defineString(kOfxPropName, 1, {name});
  props.defineString(kOfxPropLabel, 1, {name});
  props.defineString(kOfxPropShortLabel, 1, {name});
  props.defineString(kOfxPropLongLabel, 1, {name});
  props.defineString(kOfxParamPropType, 1, {type});
  props.defineInt(kOfxParamPropSecret, 1, {0});
  props.defineString(kOfxParamPropHint, 1, {""});
  props.defineString(kOfxParamPropScriptName, 1, {name});
  props.defineString(kOfxParamPropParent, 1, {""});
  props.defineInt(kOfxParamPropEnabled, 1, {1});
  props.definePointer(kOfxParamPropDataPtr, 1, {nullptr});
  props.defineString(kOfxPropIcon, 2, {"", ""});

  // Push buttons, groups and pages hold no value, so they get none of the animation, persistence
  // or undo properties below. Push buttons still get the interact properties, because the next
  // test excludes only groups and pages.
  const bool valued = kind != ParamKind::PushButton && kind != ParamKind::Group && kind != ParamKind::Page;
  if (kind != ParamKind::Group && kind != ParamKind::Page) {
    props.definePointer(kOfxParamPropInteractV1, 1, {nullptr});
    props.defineDouble(kOfxParamPropInteractSize, 2, {0.0, 0.0});
    props.defineDouble(kOfxParamPropInteractSizeAspect, 1, {1.0});
    props.defineInt(kOfxParamPropInteractMinimumSize, 2, {10, 10});
    props.defineInt(kOfxParamPropInteractPreferedSize, 2, {10, 10});
  }
  if (valued) {
    // Text, boolean, choice, custom and bytes kinds are declared non-animating; numeric vectors
    // and the parametric kind default to animating.
    const bool animates = kind != ParamKind::String && kind != ParamKind::Boolean && kind != ParamKind::Choice &&
                          kind != ParamKind::StrChoice && kind != ParamKind::Custom && kind != ParamKind::Bytes;
    props.defineInt(kOfxParamPropAnimates, 1, {animates ? 1 : 0});
    props.defineInt(kOfxParamPropIsAnimating, 1, {0});
    props.defineInt(kOfxParamPropIsAutoKeying, 1, {0});
    props.defineInt(kOfxParamPropPersistant, 1, {1});
    props.defineInt(kOfxParamPropEvaluateOnChange, 1, {1});
    props.defineInt(kOfxParamPropPluginMayWrite, 1, {0});
    props.defineInt(kOfxParamPropCanUndo, 1, {1});
    props.defineString(kOfxParamPropCacheInvalidation, 1, {kOfxParamInvalidateValueChange});
  }

  // The dimension sizes the default and range vectors. For example, Int2D gives 2, so Default is
  // {0,0} and Min/Max are {INT_MIN,INT_MIN}/{INT_MAX,INT_MAX}. Text and valueless kinds give 0 and
  // skip both branches.
  const int dim = numericDimension(kind);
  if (dim > 0 && isIntegerValued(kind)) {
    props.defineInt(kOfxParamPropDefault, dim, std::vector<int>(dim, 0));
    // Booleans and choices get only a Default here; with no Min/Max defined, storeNumbers finds no
    // range for them and does not clamp.
    if (kind != ParamKind::Boolean && kind != ParamKind::Choice) {
      props.defineInt(kOfxParamPropMin, dim, std::vector<int>(dim, INT_MIN));
      props.defineInt(kOfxParamPropMax, dim, std::vector<int>(dim, INT_MAX));
      props.defineInt(kOfxParamPropDisplayMin, dim, std::vector<int>(dim, INT_MIN));
      props.defineInt(kOfxParamPropDisplayMax, dim, std::vector<int>(dim, INT_MAX));
    }
  } else if (dim > 0) {
    // Colour kinds range over 0..1 and get no increment, digits, double type or coordinate system;
    // other double kinds are bounded only by ±DBL_MAX.
    const bool colour = kind == ParamKind::RGB || kind == ParamKind::RGBA;
    props.defineDouble(kOfxParamPropDefault, dim, std::vector<double>(dim, 0.0));
    props.defineDouble(kOfxParamPropMin, dim, std::vector<double>(dim, colour ? 0.0 : -DBL_MAX));
    props.defineDouble(kOfxParamPropMax, dim, std::vector<double>(dim, colour ? 1.0 : DBL_MAX));
    props.defineDouble(kOfxParamPropDisplayMin, dim, std::vector<double>(dim, colour ? 0.0 : -DBL_MAX));
    props.defineDouble(kOfxParamPropDisplayMax, dim, std::vector<double>(dim, colour ? 1.0 : DBL_MAX));
    if (!colour) {
      props.defineDouble(kOfxParamPropIncrement, 1, {1.0});
      props.defineInt(kOfxParamPropDigits, 1, {2});
      props.defineString(kOfxParamPropDoubleType, 1, {kOfxParamDoubleTypePlain});
      props.defineString(kOfxParamPropDefaultCoordinateSystem, 1, {kOfxParamCoordinatesCanonical});
    }
  }
  switch (kind) {
    case ParamKind::RGB:
      props.defineString(kOfxParamPropDimensionLabel, 3, {"r", "g", "b"});
      break;
    case ParamKind::RGBA:
      props.defineString(kOfxParamPropDimensionLabel, 4, {"r", "g", "b", "a"});
      break;
    case ParamKind::Double2D:
    case ParamKind::Int2D:
      props.defineString(kOfxParamPropDimensionLabel, 2, {"x", "y"});
      break;
    case ParamKind::Double3D:
    case ParamKind::Int3D:
      props.defineString(kOfxParamPropDimensionLabel, 3, {"x", "y", "z"});
      break;
    case ParamKind::Choice:
      // The option list starts with zero entries for the plug-in to fill; writeValue reads its
      // count to bound a choice index.
      props.defineString(kOfxParamPropChoiceOption, 0, {});
      break;
    case ParamKind::StrChoice:
      props.defineString(kOfxParamPropChoiceOption, 0, {});
      props.defineString(kOfxParamPropChoiceOrder, 0, {});
      // StrChoice is text valued, so its default is a string, which resetToDefault hands to
      // storeText.
      props.defineString(kOfxParamPropDefault, 1, {""});
      break;
    case ParamKind::String:
      props.defineString(kOfxParamPropDefault, 1, {""});
      props.defineString(kOfxParamPropStringMode, 1, {kOfxParamStringIsSingleLine});
      props.defineInt(kOfxParamPropStringFilePathExists, 1, {1});
      break;
    case ParamKind::Custom:
      props.defineString(kOfxParamPropDefault, 1, {""});
      props.definePointer(kOfxParamPropCustomInterpCallbackV1, 1, {nullptr});
      break;
    case ParamKind::Group:
      props.defineInt(kOfxParamPropGroupOpen, 1, {1});
      break;
    case ParamKind::Page:
      props.defineString(kOfxParamPropPageChild, 0, {});
      break;
    case ParamKind::Parametric:
      props.defineInt(kOfxParamPropParametricDimension, 1, {1});
      // The UI colour list starts empty, with dimension 0.
      props.defineDouble(kOfxParamPropParametricUIColour, 0, {});
      props.definePointer(kOfxParamPropParametricInteractBackground, 1, {nullptr});
      props.defineDouble(kOfxParamPropParametricRange, 2, {0.0, 1.0});
      break;
    default:
      break;
  }
}

}  // namespace

ParamKind paramKindFromType(const std::string &ofxType) {
  // First entry whose type string compares equal wins; no match gives Unknown.
  for (const KindEntry &e : kKinds)
    if (ofxType == e.type) return e.kind;
  return ParamKind::Unknown;
}

const char *paramKindName(ParamKind kind) {
  // Reverse lookup over the same table; Unknown, and any kind not listed, fall through to
  // "unknown".
  for (const KindEntry &e : kKinds)
    if (e.kind == kind) return e.name;
  return "unknown";
}

// This count is both the size of numbers_ and the number of varargs the suite reads or writes per
// value. Parametric, text and valueless kinds return 0.
int numericDimension(ParamKind kind) {
  switch (kind) {
    case ParamKind::Double:
    case ParamKind::Int:
    case ParamKind::Boolean:
    case ParamKind::Choice:
      return 1;
    case ParamKind::Double2D:
    case ParamKind::Int2D:
      return 2;
    case ParamKind::RGB:
    case ParamKind::Double3D:
    case ParamKind::Int3D:
      return 3;
    case ParamKind::RGBA:
      return 4;
    default:
      return 0;
  }
}

// Boolean and Choice count as integer valued, so their values are truncated on store and pass
// through the suite as int.
bool isIntegerValued(ParamKind kind) {
  return kind == ParamKind::Int || kind == ParamKind::Boolean || kind == ParamKind::Choice ||
         kind == ParamKind::Int2D || kind == ParamKind::Int3D;
}

bool isTextValued(ParamKind kind) {
  return kind == ParamKind::String || kind == ParamKind::Custom || kind == ParamKind::StrChoice;
}

// kind_ is computed from the member type_, not from the moved-from argument. This works only
// because type_ is declared before kind_ and members initialise in declaration order.
Param::Param(ParamSet &owner, std::string name, std::string ofxType)
    : registration_(this, kHandleKind),
      owner_(owner),
      name_(std::move(name)),
      type_(std::move(ofxType)),
      kind_(paramKindFromType(type_)),
      props_(true) {
  // The schema is defined before the audit, because the audit checks these properties against the
  // descriptor standard for this kind.
  defineSchema(props_, kind_, name_, type_);
  auditAgainstStandard(props_, PropertyHolder::ParamDescriptor, kind_);
  // Values start as zeros of the kind's dimension; instances receive their real defaults from
  // resetToDefault during instantiateFrom.
  numbers_.assign(numericDimension(kind_), 0.0);
}

std::vector<double> Param::numbers() const {
  std::lock_guard<std::mutex> lock(valueMutex_);
  return numbers_;
}

std::string Param::text() const {
  std::lock_guard<std::mutex> lock(valueMutex_);
  return text_;
}

const char *Param::textPointer() const {
  std::lock_guard<std::mutex> lock(valueMutex_);
  return text_.c_str();
}

// Short input is padded with zeros and long input is cut to the dimension. Each entry is truncated
// for integer kinds, folded to 0/1 for booleans, then clamped. For example, an Int with Min 0 and
// Max 10 turns 12.7 into 12 and then 10, and -3.9 into -3 and then 0.
void Param::storeNumbers(std::vector<double> values) {
  const int dim = numericDimension(kind_);
  values.resize(dim, 0.0);
  for (int i = 0; i < dim; ++i) {
    double v = values[i];
    if (isIntegerValued(kind_)) v = std::trunc(v);
    if (kind_ == ParamKind::Boolean) v = v != 0.0 ? 1.0 : 0.0;
    // Clamping needs both Min and Max to have index i. The property type is read from Min and used
    // for both reads, and an inverted range (lo > hi) leaves the value unclamped.
    if (props_.dimension(kOfxParamPropMin) > i && props_.dimension(kOfxParamPropMax) > i) {
      const bool ints = props_.type(kOfxParamPropMin) == PropType::Int;
      const double lo = ints ? props_.getInt(kOfxParamPropMin, i) : props_.getDouble(kOfxParamPropMin, i);
      const double hi = ints ? props_.getInt(kOfxParamPropMax, i) : props_.getDouble(kOfxParamPropMax, i);
      if (lo <= hi) v = std::min(std::max(v, lo), hi);
    }
    values[i] = v;
  }
  // Range lookups read properties without the value lock; only the final assignment happens under
  // it.
  std::lock_guard<std::mutex> lock(valueMutex_);
  numbers_ = std::move(values);
}

void Param::storeText(std::string value) {
  std::lock_guard<std::mutex> lock(valueMutex_);
  text_ = std::move(value);
}

// Text kinds take a string-typed Default, or empty text otherwise. Numeric kinds copy as many
// Default entries as both sides have and leave the rest 0, then go through storeNumbers so the
// default is truncated and clamped like any write. Kinds of dimension 0, and parameters without a
// Default, keep their current value.
void Param::resetToDefault() {
  if (isTextValued(kind_)) {
    storeText(props_.has(kOfxParamPropDefault) && props_.type(kOfxParamPropDefault) == PropType::String
                  ? props_.getString(kOfxParamPropDefault)
                  : std::string());
    return;
  }
  const int dim = numericDimension(kind_);
  if (dim == 0 || !props_.has(kOfxParamPropDefault)) return;
  std::vector<double> values(dim, 0.0);
  // Default may be int or double typed; any other type on a numeric kind leaves all zeros, which
  // are still stored.
  if (props_.type(kOfxParamPropDefault) == PropType::Int) {
    std::vector<int> d = props_.getInts(kOfxParamPropDefault);
    for (int i = 0; i < dim && i < static_cast<int>(d.size()); ++i) values[i] = d[i];
  } else if (props_.type(kOfxParamPropDefault) == PropType::Double) {
    std::vector<double> d = props_.getDoubles(kOfxParamPropDefault);
    for (int i = 0; i < dim && i < static_cast<int>(d.size()); ++i) values[i] = d[i];
  }
  storeNumbers(values);
}

std::vector<Curve> Param::curves() const {
  std::lock_guard<std::mutex> lock(valueMutex_);
  return curves_;
}

ParamSet::ParamSet() : registration_(this, kHandleKind), props_(true) {
  // NeedsSyncing is defined before the audit so the set's property check sees it.
  props_.defineInt(kOfxPropParamSetNeedsSyncing, 1, {0});
  auditAgainstStandard(props_, PropertyHolder::ParamSet);
}

// A linear duplicate check keeps each name once, in order of first lookup.
void ParamSet::recordUnknownLookup(const std::string &name) {
  std::lock_guard<std::mutex> lock(lookupMutex_);
  for (const std::string &known : unknownLookups_)
    if (known == name) return;
  unknownLookups_.push_back(name);
}

std::vector<std::string> ParamSet::unknownLookups() const {
  std::lock_guard<std::mutex> lock(lookupMutex_);
  return unknownLookups_;
}

// A taken name gives null rather than replacing the parameter. The returned pointer outlives later
// defines, because each Param is heap-allocated and growing the vector moves only the unique_ptrs.
Param *ParamSet::define(const std::string &ofxType, const std::string &name) {
  if (find(name) != nullptr) return nullptr;
  params_.push_back(std::make_unique<Param>(*this, name, ofxType));
  return params_.back().get();
}

Param *ParamSet::find(const std::string &name) {
  // Exact name match; define keeps names unique, so the first hit is the only one.
  for (auto &p : params_)
    if (p->name() == name) return p.get();
  return nullptr;
}

const Param *ParamSet::find(const std::string &name) const {
  for (auto &p : params_)
    if (p->name() == name) return p.get();
  return nullptr;
}

// Copies the set's properties, then for each descriptor parameter in order defines one with the
// same type and name, copies its properties and marks it an instance. A name already present here
// is skipped, so a second call adds nothing.
void ParamSet::instantiateFrom(const ParamSet &descriptor) {
  props_.copyFrom(descriptor.props_);
  for (const auto &d : descriptor.params_) {
    Param *p = define(d->ofxType(), d->name());
    if (p == nullptr) continue;
    p->props().copyFrom(d->props());
    // The type is switched to instance before the audit, so it is checked as a ParamInstance.
    p->props().setString(kOfxPropType, kOfxTypeParameterInstance);
    auditAgainstStandard(p->props(), PropertyHolder::ParamInstance, p->kind());
    // Changing the options of a list is a parameter change like setting its value.
    p->props().guardWrites([p](const std::string &property) {
      // Only ChoiceOption and ChoiceOrder writes are routed to the listener; every other property
      // write passes. With no listener set, these writes pass too.
      if (property != kOfxParamPropChoiceOption && property != kOfxParamPropChoiceOrder) return true;
      ParamChangeListener *listener = p->owner().listener();
      return listener == nullptr || listener->allowPluginWrite(*p, property);
    });
    // Reset runs after the property copy so that it reads the descriptor's Default.
    p->resetToDefault();
    // curvesLocked gives raw access, so the value mutex is held for the assignment; d->curves()
    // locks the descriptor's own mutex, not this one.
    std::lock_guard<std::mutex> lock(p->valueMutex());
    p->curvesLocked() = d->curves();
  }
}

// Every call is logged, refused ones included; a refused begin leaves the existing block open.
OfxStatus ParamSet::editBegin(const char *name) {
  std::lock_guard<std::mutex> lock(editMutex_);
  // Edit blocks do not nest: a second begin before an end is refused.
  const OfxStatus status = editOpen_ ? kOfxStatErrExists : kOfxStatOK;
  if (status == kOfxStatOK) editOpen_ = true;
  editEvents_.push_back({true, name ? name : "", status});
  return status;
}

// An end with no open block returns Failed and is still logged; in both cases no block is open
// afterwards.
OfxStatus ParamSet::editEnd() {
  std::lock_guard<std::mutex> lock(editMutex_);
  const OfxStatus status = editOpen_ ? kOfxStatOK : kOfxStatFailed;
  editOpen_ = false;
  editEvents_.push_back({false, "", status});
  return status;
}

std::vector<EditBlockEvent> ParamSet::editEvents() const {
  std::lock_guard<std::mutex> lock(editMutex_);
  return editEvents_;
}

bool ParamSet::editOpen() const {
  std::lock_guard<std::mutex> lock(editMutex_);
  return editOpen_;
}

}  // namespace ofxhost
