/*
 * Parameter access at instance time. Each typed class reads and writes its value through the
 * host's parameter suite, either now or at a given time, and Param::check turns every status other
 * than OK into an exception. The base Param keeps the name, the kind, the host handle and the
 * property set. Labels, hints and flags go through the property set, and values go through the
 * suite. Each kind pairs a getter that fills out-parameters with an overload that returns the
 * value by creating a zeroed local, calling the first getter and returning the local, so both
 * share one suite call and one error path.
 */
#include "openfx/support/Param.h"

#include "openfx/support/Exception.h"
#include "openfx/support/Suites.h"

namespace OFX {
namespace {

// Every value read and write below reaches the suite through this accessor instead of holding it
// in a member.
const OfxParameterSuiteV1& suite() { return Private::paramSuite(); }

}  // namespace

// Keeps the host's parameter handle for value calls and wraps the property handle in a PropertySet
// for access to labels, hints and flags. In this file the name serves only to label error
// messages.
Param::Param(const std::string& name, ParamTypeEnum type, OfxParamHandle handle, OfxPropertySetHandle props)
    : name_(name), type_(type), handle_(handle), props_(props) {}

// Any status other than kOfxStatOK throws. The message joins the operation and the name, so a
// failed read of a parameter called gain reports "reading of parameter gain". Every suite call in
// this file passes through here, so no getter returns after a failure.
void Param::check(OfxStatus status, const char* operation) const {
  if (status != kOfxStatOK) throwSuiteStatusException(status, std::string(operation) + " of parameter " + name_);
}

std::string Param::getLabel() const { return props_.propGetString(kOfxPropLabel); }
std::string Param::getHint() const { return props_.propGetString(kOfxParamPropHint); }
// The host stores these flags as ints. Any nonzero value reads as true, and the setters below
// write exactly 1 or 0.
bool Param::getIsSecret() const { return props_.propGetInt(kOfxParamPropSecret) != 0; }
bool Param::getIsEnable() const { return props_.propGetInt(kOfxParamPropEnabled) != 0; }
void Param::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }
void Param::setHint(const std::string& hint) { props_.propSetString(kOfxParamPropHint, hint); }
void Param::setIsSecret(bool secret) { props_.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }
void Param::setEnabled(bool enabled) { props_.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }

// --- double

void DoubleParam::getValue(double& value) const { check(suite().paramGetValue(handle_, &value), "reading"); }
// The local starts at 0.0 only so that it is defined before the host writes it. On failure check
// throws and nothing is returned. The same pattern repeats for every returning overload below.
double DoubleParam::getValue() const {
  double value = 0.0;
  getValue(value);
  return value;
}
// Asks the host for the value at the given time, which can differ from getValue when the parameter
// animates.
void DoubleParam::getValueAtTime(double time, double& value) const {
  check(suite().paramGetValueAtTime(handle_, time, &value), "reading");
}
double DoubleParam::getValueAtTime(double time) const {
  double value = 0.0;
  getValueAtTime(time, value);
  return value;
}
// The suite's get and set calls take the value as a variadic argument, so the C++ type passed must
// match the parameter's kind. Here that type is double, and for the int and choice kinds it is
// int.
void DoubleParam::setValue(double value) { check(suite().paramSetValue(handle_, value), "setting"); }
void DoubleParam::setValueAtTime(double time, double value) {
  check(suite().paramSetValueAtTime(handle_, time, value), "setting");
}

// --- int

void IntParam::getValue(int& value) const { check(suite().paramGetValue(handle_, &value), "reading"); }
int IntParam::getValue() const {
  int value = 0;
  getValue(value);
  return value;
}
void IntParam::getValueAtTime(double time, int& value) const {
  check(suite().paramGetValueAtTime(handle_, time, &value), "reading");
}
int IntParam::getValueAtTime(double time) const {
  int value = 0;
  getValueAtTime(time, value);
  return value;
}
void IntParam::setValue(int value) { check(suite().paramSetValue(handle_, value), "setting"); }
void IntParam::setValueAtTime(double time, int value) {
  check(suite().paramSetValueAtTime(handle_, time, value), "setting");
}

// --- boolean (an int in the C API)

void BooleanParam::getValue(bool& value) const {
  // The C API delivers a boolean as an int, so a raw int receives it and is then converted. A
  // pointer to bool would not match the int the host writes.
  int raw = 0;
  check(suite().paramGetValue(handle_, &raw), "reading");
  value = raw != 0;
}
bool BooleanParam::getValue() const {
  bool value = false;
  getValue(value);
  return value;
}
void BooleanParam::getValueAtTime(double time, bool& value) const {
  int raw = 0;
  check(suite().paramGetValueAtTime(handle_, time, &raw), "reading");
  value = raw != 0;
}
bool BooleanParam::getValueAtTime(double time) const {
  bool value = false;
  getValueAtTime(time, value);
  return value;
}
// true and false become 1 and 0, so the variadic argument is an int, the same type the getters
// read into.
void BooleanParam::setValue(bool value) { check(suite().paramSetValue(handle_, value ? 1 : 0), "setting"); }
void BooleanParam::setValueAtTime(double time, bool value) {
  check(suite().paramSetValueAtTime(handle_, time, value ? 1 : 0), "setting");
}

// --- choice

void ChoiceParam::getValue(int& value) const { check(suite().paramGetValue(handle_, &value), "reading"); }
int ChoiceParam::getValue() const {
  int value = 0;
  getValue(value);
  return value;
}
void ChoiceParam::getValueAtTime(double time, int& value) const {
  check(suite().paramGetValueAtTime(handle_, time, &value), "reading");
}
int ChoiceParam::getValueAtTime(double time) const {
  int value = 0;
  getValueAtTime(time, value);
  return value;
}
void ChoiceParam::setValue(int value) { check(suite().paramSetValue(handle_, value), "setting"); }
void ChoiceParam::setValueAtTime(double time, int value) {
  check(suite().paramSetValueAtTime(handle_, time, value), "setting");
}
// The option count is the dimension of the choice-option property, so valid indices for getOption
// run from 0 to count minus one.
int ChoiceParam::getOptionCount() const { return props_.propGetDimension(kOfxParamPropChoiceOption); }
std::string ChoiceParam::getOption(int index) const { return props_.propGetString(kOfxParamPropChoiceOption, index); }
// Empties the option list, so the next appendOption writes at index 0.
void ChoiceParam::resetOptions() { props_.propReset(kOfxParamPropChoiceOption); }
void ChoiceParam::appendOption(const std::string& option, const std::string& /*label*/) {
  // Writes at the index equal to the current count, which grows the list by one. With three
  // options, the new one lands at index 3 and the count becomes 4. The label argument is not used.
  props_.propSetString(kOfxParamPropChoiceOption, option, getOptionCount());
}

// --- string (the host owns the returned text; it is copied at once)

void StringParam::getValue(std::string& value) const {
  // The host returns a pointer to text it owns. The text is copied into value at once, and a null
  // pointer reads as an empty string.
  char* text = nullptr;
  check(suite().paramGetValue(handle_, &text), "reading");
  value = text != nullptr ? text : "";
}
std::string StringParam::getValue() const {
  std::string value;
  getValue(value);
  return value;
}
void StringParam::getValueAtTime(double time, std::string& value) const {
  char* text = nullptr;
  check(suite().paramGetValueAtTime(handle_, time, &text), "reading");
  value = text != nullptr ? text : "";
}
std::string StringParam::getValueAtTime(double time) const {
  std::string value;
  getValueAtTime(time, value);
  return value;
}
void StringParam::setValue(const std::string& value) {
  // The pointer from c_str() stays valid only while value is alive, which covers this call.
  check(suite().paramSetValue(handle_, value.c_str()), "setting");
}
void StringParam::setValueAtTime(double time, const std::string& value) {
  check(suite().paramSetValueAtTime(handle_, time, value.c_str()), "setting");
}

// --- double 2D and 3D, int 2D

void Double2DParam::getValue(double& x, double& y) const { check(suite().paramGetValue(handle_, &x, &y), "reading"); }
OfxPointD Double2DParam::getValue() const {
  // Both components start at zero and are then filled in place through the x and y references, so
  // the struct form and the reference form share one suite call.
  OfxPointD value{0.0, 0.0};
  getValue(value.x, value.y);
  return value;
}
void Double2DParam::getValueAtTime(double time, double& x, double& y) const {
  check(suite().paramGetValueAtTime(handle_, time, &x, &y), "reading");
}
OfxPointD Double2DParam::getValueAtTime(double time) const {
  OfxPointD value{0.0, 0.0};
  getValueAtTime(time, value.x, value.y);
  return value;
}
void Double2DParam::setValue(double x, double y) { check(suite().paramSetValue(handle_, x, y), "setting"); }
void Double2DParam::setValueAtTime(double time, double x, double y) {
  check(suite().paramSetValueAtTime(handle_, time, x, y), "setting");
}

// Double3DParam has only the reference forms. The three pointers receive x, y and z in that order.
void Double3DParam::getValue(double& x, double& y, double& z) const {
  check(suite().paramGetValue(handle_, &x, &y, &z), "reading");
}
void Double3DParam::getValueAtTime(double time, double& x, double& y, double& z) const {
  check(suite().paramGetValueAtTime(handle_, time, &x, &y, &z), "reading");
}
void Double3DParam::setValue(double x, double y, double z) {
  check(suite().paramSetValue(handle_, x, y, z), "setting");
}
void Double3DParam::setValueAtTime(double time, double x, double y, double z) {
  check(suite().paramSetValueAtTime(handle_, time, x, y, z), "setting");
}

void Int2DParam::getValue(int& x, int& y) const { check(suite().paramGetValue(handle_, &x, &y), "reading"); }
OfxPointI Int2DParam::getValue() const {
  OfxPointI value{0, 0};
  getValue(value.x, value.y);
  return value;
}
void Int2DParam::getValueAtTime(double time, int& x, int& y) const {
  check(suite().paramGetValueAtTime(handle_, time, &x, &y), "reading");
}
OfxPointI Int2DParam::getValueAtTime(double time) const {
  OfxPointI value{0, 0};
  getValueAtTime(time, value.x, value.y);
  return value;
}
void Int2DParam::setValue(int x, int y) { check(suite().paramSetValue(handle_, x, y), "setting"); }
void Int2DParam::setValueAtTime(double time, int x, int y) {
  check(suite().paramSetValueAtTime(handle_, time, x, y), "setting");
}

// --- colours

void RGBParam::getValue(double& r, double& g, double& b) const {
  check(suite().paramGetValue(handle_, &r, &g, &b), "reading");
}
OfxRGBColourD RGBParam::getValue() const {
  OfxRGBColourD value{0.0, 0.0, 0.0};
  getValue(value.r, value.g, value.b);
  return value;
}
void RGBParam::getValueAtTime(double time, double& r, double& g, double& b) const {
  check(suite().paramGetValueAtTime(handle_, time, &r, &g, &b), "reading");
}
OfxRGBColourD RGBParam::getValueAtTime(double time) const {
  OfxRGBColourD value{0.0, 0.0, 0.0};
  getValueAtTime(time, value.r, value.g, value.b);
  return value;
}
void RGBParam::setValue(double r, double g, double b) { check(suite().paramSetValue(handle_, r, g, b), "setting"); }
void RGBParam::setValueAtTime(double time, double r, double g, double b) {
  check(suite().paramSetValueAtTime(handle_, time, r, g, b), "setting");
}

void RGBAParam::getValue(double& r, double& g, double& b, double& a) const {
  check(suite().paramGetValue(handle_, &r, &g, &b, &a), "reading");
}
OfxRGBAColourD RGBAParam::getValue() const {
  OfxRGBAColourD value{0.0, 0.0, 0.0, 0.0};
  getValue(value.r, value.g, value.b, value.a);
  return value;
}
void RGBAParam::getValueAtTime(double time, double& r, double& g, double& b, double& a) const {
  check(suite().paramGetValueAtTime(handle_, time, &r, &g, &b, &a), "reading");
}
OfxRGBAColourD RGBAParam::getValueAtTime(double time) const {
  OfxRGBAColourD value{0.0, 0.0, 0.0, 0.0};
  getValueAtTime(time, value.r, value.g, value.b, value.a);
  return value;
}
void RGBAParam::setValue(double r, double g, double b, double a) {
  check(suite().paramSetValue(handle_, r, g, b, a), "setting");
}
void RGBAParam::setValueAtTime(double time, double r, double g, double b, double a) {
  check(suite().paramSetValueAtTime(handle_, time, r, g, b, a), "setting");
}

// Unlike the other property reads here, this one passes index 0 and false, the same trailing pair
// that setLayoutHint passes for its host-extension property. Any nonzero value means the group is
// open.
bool GroupParam::getIsOpen() const { return props_.propGetInt(kOfxParamPropGroupOpen, 0, false) != 0; }

}  // namespace OFX
