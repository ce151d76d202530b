/*
 * Stores named, typed property values for the host and serves them to plug-ins through the C
 * property suite. Each property keeps a vector per type, of which only its own type's is used,
 * plus the defaults given when it was defined. order_ records names in the order they were first
 * defined. Host code uses the throwing define/get/set methods, while plug-in calls go through the
 * suite table, fromHandle and the suite* methods, which return status codes. A recursive mutex
 * guards all state, and optional hooks audit non-standard names and veto writes.
 */
#include "host/PropertySet.h"

#include <cstdio>
#include <sstream>

#include "host/HostError.h"

namespace ofxhost {

// Gives "?" for a value outside the four enumerators, so the function never ends without a return.
const char *propTypeName(PropType type) {
  switch (type) {
    case PropType::Pointer:
      return "pointer";
    case PropType::String:
      return "string";
    case PropType::Double:
      return "double";
    case PropType::Int:
      return "int";
  }
  return "?";
}

// The dimension is the length of the vector that matches the type; the other vectors are ignored.
int PropertySet::Property::size() const {
  switch (type) {
    case PropType::Pointer:
      return static_cast<int>(pointers.size());
    case PropType::String:
      return static_cast<int>(strings.size());
    case PropType::Double:
      return static_cast<int>(doubles.size());
    case PropType::Int:
      return static_cast<int>(ints.size());
  }
  return 0;
}

// Growing fills new slots with null, 0, 0.0 or an empty string; shrinking drops the tail.
void PropertySet::Property::resize(int n) {
  switch (type) {
    case PropType::Pointer:
      pointers.resize(n, nullptr);
      break;
    case PropType::String:
      strings.resize(n);
      break;
    case PropType::Double:
      doubles.resize(n, 0.0);
      break;
    case PropType::Int:
      ints.resize(n, 0);
      break;
  }
}

// Defaults are the values given at definition. A property that a plug-in created in an open set
// therefore resets to empty.
void PropertySet::Property::restoreDefaults() {
  ints = defaultInts;
  doubles = defaultDoubles;
  strings = defaultStrings;
  pointers = defaultPointers;
}

// open_ is read only by suiteSet and suiteSetN, to decide whether an unknown name may be created.
PropertySet::PropertySet(bool open) : registration_(this, kHandleKind), open_(open) {}

// The caller must hold mutex_. A new name is appended to order_. An existing one keeps its place
// but is wiped, values and defaults alike, before it takes the new type and dimension; 0 means
// variable length.
PropertySet::Property &PropertySet::defineLocked(const std::string &name, PropType type, int dimension) {
  auto it = properties_.find(name);
  if (it == properties_.end()) {
    order_.push_back(name);
    it = properties_.emplace(name, Property{}).first;
  }
  Property &p = it->second;
  p = Property{};
  p.type = type;
  p.fixedDimension = dimension;
  return p;
}

void PropertySet::defineInt(const std::string &name, int dimension, std::vector<int> values) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Property &p = defineLocked(name, PropType::Int, dimension);
  // The values become both the current values and the defaults that a reset restores.
  p.ints = p.defaultInts = std::move(values);
}

void PropertySet::defineDouble(const std::string &name, int dimension, std::vector<double> values) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Property &p = defineLocked(name, PropType::Double, dimension);
  p.doubles = p.defaultDoubles = std::move(values);
}

void PropertySet::defineString(const std::string &name, int dimension, std::vector<std::string> values) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Property &p = defineLocked(name, PropType::String, dimension);
  p.strings = p.defaultStrings = std::move(values);
}

void PropertySet::definePointer(const std::string &name, int dimension, std::vector<void *> values) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Property &p = defineLocked(name, PropType::Pointer, dimension);
  p.pointers = p.defaultPointers = std::move(values);
}

void PropertySet::copyFrom(const PropertySet &other) {
  if (&other == this) return;
  // std::scoped_lock takes both sets' mutexes together, using its deadlock-avoiding acquisition.
  std::scoped_lock lock(mutex_, other.mutex_);
  // Names are copied in `other`'s order, overwriting same-named properties whole: values, defaults
  // and dimension. Names found only in this set stay, and new names go to the end of order_.
  for (const std::string &name : other.order_) {
    if (properties_.find(name) == properties_.end()) order_.push_back(name);
    properties_[name] = other.properties_.at(name);
  }
}

bool PropertySet::has(const std::string &name) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return properties_.count(name) != 0;
}

std::vector<std::string> PropertySet::names() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return order_;
}

int PropertySet::dimension(const std::string &name) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = properties_.find(name);
  // -1 marks an unknown name, which keeps it distinct from the 0 of an existing empty property.
  return it == properties_.end() ? -1 : it->second.size();
}

PropType PropertySet::type(const std::string &name) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = properties_.find(name);
  if (it == properties_.end()) throw HostError("unknown property " + name);
  return it->second.type;
}

// The caller must hold mutex_. Throws for an unknown name or a type mismatch, naming both types.
const PropertySet::Property &PropertySet::require(const std::string &name, PropType type) const {
  auto it = properties_.find(name);
  if (it == properties_.end()) throw HostError("unknown property " + name);
  if (it->second.type != type)
    throw HostError("property " + name + " is of type " + propTypeName(it->second.type) + ", not " +
                    propTypeName(type));
  return it->second;
}

namespace {
template <class T>
const T &at(const std::vector<T> &values, const std::string &name, int index) {
  if (index < 0 || index >= static_cast<int>(values.size()))
    throw HostError("property " + name + " has no index " + std::to_string(index));
  return values[index];
}
}  // namespace

int PropertySet::getInt(const std::string &name, int index) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return at(require(name, PropType::Int).ints, name, index);
}

double PropertySet::getDouble(const std::string &name, int index) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return at(require(name, PropType::Double).doubles, name, index);
}

std::string PropertySet::getString(const std::string &name, int index) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return at(require(name, PropType::String).strings, name, index);
}

void *PropertySet::getPointer(const std::string &name, int index) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return at(require(name, PropType::Pointer).pointers, name, index);
}

std::vector<int> PropertySet::getInts(const std::string &name) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return require(name, PropType::Int).ints;
}

std::vector<double> PropertySet::getDoubles(const std::string &name) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return require(name, PropType::Double).doubles;
}

std::vector<std::string> PropertySet::getStrings(const std::string &name) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return require(name, PropType::String).strings;
}

// An unknown name, or one of another type, is redefined as a variable-dimension Int whose values
// also become its defaults. Otherwise only the current values change, and the defaults and fixed
// dimension are kept. The mutex is recursive because defineInt locks it again.
void PropertySet::setInts(const std::string &name, std::vector<int> values) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = properties_.find(name);
  if (it == properties_.end() || it->second.type != PropType::Int) {
    defineInt(name, 0, std::move(values));
    return;
  }
  it->second.ints = std::move(values);
}

void PropertySet::setDoubles(const std::string &name, std::vector<double> values) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = properties_.find(name);
  if (it == properties_.end() || it->second.type != PropType::Double) {
    defineDouble(name, 0, std::move(values));
    return;
  }
  it->second.doubles = std::move(values);
}

void PropertySet::setStrings(const std::string &name, std::vector<std::string> values) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = properties_.find(name);
  if (it == properties_.end() || it->second.type != PropType::String) {
    defineString(name, 0, std::move(values));
    return;
  }
  it->second.strings = std::move(values);
}

void PropertySet::setPointers(const std::string &name, std::vector<void *> values) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = properties_.find(name);
  if (it == properties_.end() || it->second.type != PropType::Pointer) {
    definePointer(name, 0, std::move(values));
    return;
  }
  it->second.pointers = std::move(values);
}

// For messages: ints {1, 2} give "1, 2", strings are quoted, and an unknown name gives an empty
// string.
std::string PropertySet::valueText(const std::string &name) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = properties_.find(name);
  if (it == properties_.end()) return "";
  const Property &p = it->second;
  std::ostringstream out;
  for (int i = 0; i < p.size(); ++i) {
    if (i) out << ", ";
    switch (p.type) {
      case PropType::Int:
        out << p.ints[i];
        break;
      case PropType::Double:
        out << p.doubles[i];
        break;
      case PropType::String:
        out << '"' << p.strings[i] << '"';
        break;
      case PropType::Pointer:
        out << p.pointers[i];
        break;
    }
  }
  return out.str();
}

// `value` points to one element of the property's type, and `index` must already be in range. A
// null C string is stored as an empty string.
void PropertySet::assign(Property &p, int index, const void *value) {
  switch (p.type) {
    case PropType::Int:
      p.ints[index] = *static_cast<const int *>(value);
      break;
    case PropType::Double:
      p.doubles[index] = *static_cast<const double *>(value);
      break;
    case PropType::String: {
      const char *text = *static_cast<const char *const *>(value);
      p.strings[index] = text ? text : "";
      break;
    }
    case PropType::Pointer:
      p.pointers[index] = *static_cast<void *const *>(value);
      break;
  }
}

// Mirrors assign by writing one element into caller storage of the property's type.
void PropertySet::read(const Property &p, int index, void *value) {
  switch (p.type) {
    case PropType::Int:
      *static_cast<int *>(value) = p.ints[index];
      break;
    case PropType::Double:
      *static_cast<double *>(value) = p.doubles[index];
      break;
    // The plug-in receives a pointer into the set's storage, valid until the property changes.
    case PropType::String:
      *static_cast<char **>(value) = const_cast<char *>(p.strings[index].c_str());
      break;
    case PropType::Pointer:
      *static_cast<void **>(value) = p.pointers[index];
      break;
  }
}

// While no predicate is set, audit records nothing.
void PropertySet::auditWith(std::function<bool(const std::string &)> isStandard) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  isStandard_ = std::move(isStandard);
}

std::vector<PropertyUse> PropertySet::nonStandardUses() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return nonStandardUses_;
}

void PropertySet::guardWrites(std::function<bool(const std::string &)> mayWrite) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  mayWrite_ = std::move(mayWrite);
}

// The caller must hold mutex_. Each distinct pair of name and access is recorded once, in
// first-seen order, and standard names are never recorded.
void PropertySet::audit(const char *name, const char *access) {
  if (!isStandard_ || isStandard_(name)) return;
  const PropertyUse use{name, access};
  for (const PropertyUse &known : nonStandardUses_)
    if (known == use) return;
  nonStandardUses_.push_back(use);
}

// The guard is copied under the lock and then called after the lock is released, so it runs
// without the set locked. With no guard, every write is allowed.
bool PropertySet::writeAllowed(const char *name) {
  std::function<bool(const std::string &)> guard;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    guard = mayWrite_;
  }
  return !guard || guard(name);
}

// The checks run in this order: null name, then the write guard (a refused write returns
// kOfxStatFailed and is not audited), then audit, lookup, type and index.
OfxStatus PropertySet::suiteSet(const char *name, PropType type, int index, const void *value) {
  if (name == nullptr) return kOfxStatErrUnknown;
  if (!writeAllowed(name)) return kOfxStatFailed;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  audit(name, "set");
  auto it = properties_.find(name);
  if (it == properties_.end()) {
    // A closed set rejects unknown names. An open set creates the property with the caller's type,
    // variable dimension and empty defaults.
    if (!open_) return kOfxStatErrUnknown;
    Property &p = defineLocked(name, type, 0);
    it = properties_.find(name);
    (void)p;
  }
  Property &p = it->second;
  // A type mismatch gives kOfxStatErrValue here, whereas the getters report it as
  // kOfxStatErrUnknown.
  if (p.type != type) return kOfxStatErrValue;
  if (index < 0) return kOfxStatErrBadIndex;
  // A fixed dimension of 3 accepts indexes 0 to 2; index 3 gives kOfxStatErrBadIndex.
  if (p.fixedDimension > 0 && index >= p.fixedDimension) return kOfxStatErrBadIndex;
  // Variable-dimension properties grow to take a value at or past their end (how options are appended).
  if (index >= p.size()) p.resize(index + 1);
  assign(p, index, value);
  return kOfxStatOK;
}

OfxStatus PropertySet::suiteSetN(const char *name, PropType type, int count, const void *values) {
  if (name == nullptr) return kOfxStatErrUnknown;
  if (count < 0) return kOfxStatErrBadIndex;
  // A count of 0 with null values is accepted and writes nothing.
  if (count > 0 && values == nullptr) return kOfxStatErrValue;
  if (!writeAllowed(name)) return kOfxStatFailed;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  audit(name, "set");
  auto it = properties_.find(name);
  if (it == properties_.end()) {
    if (!open_) return kOfxStatErrUnknown;
    defineLocked(name, type, 0);
    it = properties_.find(name);
  }
  Property &p = it->second;
  if (p.type != type) return kOfxStatErrValue;
  // A fixed-dimension property keeps its size, so values past `count` keep their previous
  // contents. A variable one is resized to exactly `count`, so a count of 0 empties it.
  if (p.fixedDimension > 0 && count > p.fixedDimension) return kOfxStatErrBadIndex;
  if (p.fixedDimension == 0) p.resize(count);
  for (int i = 0; i < count; ++i) {
    switch (type) {
      case PropType::Int:
        assign(p, i, static_cast<const int *>(values) + i);
        break;
      case PropType::Double:
        assign(p, i, static_cast<const double *>(values) + i);
        break;
      case PropType::String:
        assign(p, i, static_cast<const char *const *>(values) + i);
        break;
      case PropType::Pointer:
        assign(p, i, static_cast<void *const *>(values) + i);
        break;
    }
  }
  return kOfxStatOK;
}

OfxStatus PropertySet::suiteGet(const char *name, PropType type, int index, void *value) {
  if (name == nullptr) return kOfxStatErrUnknown;
  if (value == nullptr) return kOfxStatErrValue;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  audit(name, "get");
  auto it = properties_.find(name);
  // Unknown names and type mismatches both give kOfxStatErrUnknown.
  if (it == properties_.end() || it->second.type != type) return kOfxStatErrUnknown;
  if (index < 0 || index >= it->second.size()) return kOfxStatErrBadIndex;
  read(it->second, index, value);
  return kOfxStatOK;
}

OfxStatus PropertySet::suiteGetN(const char *name, PropType type, int count, void *values) {
  if (name == nullptr) return kOfxStatErrUnknown;
  if (count < 0) return kOfxStatErrBadIndex;
  if (count > 0 && values == nullptr) return kOfxStatErrValue;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  audit(name, "get");
  auto it = properties_.find(name);
  if (it == properties_.end() || it->second.type != type) return kOfxStatErrUnknown;
  // Reading fewer values than the dimension is allowed; asking for more gives kOfxStatErrBadIndex.
  if (count > it->second.size()) return kOfxStatErrBadIndex;
  for (int i = 0; i < count; ++i) {
    switch (type) {
      case PropType::Int:
        read(it->second, i, static_cast<int *>(values) + i);
        break;
      case PropType::Double:
        read(it->second, i, static_cast<double *>(values) + i);
        break;
      case PropType::String:
        read(it->second, i, static_cast<char **>(values) + i);
        break;
      case PropType::Pointer:
        read(it->second, i, static_cast<void **>(values) + i);
        break;
    }
  }
  return kOfxStatOK;
}

OfxStatus PropertySet::suiteReset(const char *name) {
  if (name == nullptr) return kOfxStatErrUnknown;
  if (!writeAllowed(name)) return kOfxStatFailed;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  audit(name, "reset");
  auto it = properties_.find(name);
  if (it == properties_.end()) return kOfxStatErrUnknown;
  // Restores the define-time defaults, including their length.
  it->second.restoreDefaults();
  return kOfxStatOK;
}

OfxStatus PropertySet::suiteGetDimension(const char *name, int *count) {
  if (name == nullptr) return kOfxStatErrUnknown;
  if (count == nullptr) return kOfxStatErrValue;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  audit(name, "dimension");
  auto it = properties_.find(name);
  if (it == properties_.end()) return kOfxStatErrUnknown;
  *count = it->second.size();
  return kOfxStatOK;
}

// ---- the C suite ----------------------------------------------------------------

namespace {

// Gives kOfxStatErrBadHandle when fromHandle yields null; otherwise returns the forwarded member
// call. The macro expands to statements, so it can only serve as a whole function body.
#define WITH_SET(handle, call)                        \
  PropertySet *set = PropertySet::fromHandle(handle); \
  if (set == nullptr) return kOfxStatErrBadHandle;    \
  return set->call

OfxStatus propSetPointer(OfxPropertySetHandle h, const char *p, int i, void *v) {
  // The single value is passed as the address of the parameter, which matches assign's
  // pointer-to-one-element convention; for strings that is a const char *const *.
  WITH_SET(h, suiteSet(p, PropType::Pointer, i, &v));
}
OfxStatus propSetString(OfxPropertySetHandle h, const char *p, int i, const char *v) {
  WITH_SET(h, suiteSet(p, PropType::String, i, &v));
}
OfxStatus propSetDouble(OfxPropertySetHandle h, const char *p, int i, double v) {
  WITH_SET(h, suiteSet(p, PropType::Double, i, &v));
}
OfxStatus propSetInt(OfxPropertySetHandle h, const char *p, int i, int v) {
  WITH_SET(h, suiteSet(p, PropType::Int, i, &v));
}
OfxStatus propSetPointerN(OfxPropertySetHandle h, const char *p, int n, void *const *v) {
  WITH_SET(h, suiteSetN(p, PropType::Pointer, n, v));
}
OfxStatus propSetStringN(OfxPropertySetHandle h, const char *p, int n, const char *const *v) {
  WITH_SET(h, suiteSetN(p, PropType::String, n, v));
}
OfxStatus propSetDoubleN(OfxPropertySetHandle h, const char *p, int n, const double *v) {
  WITH_SET(h, suiteSetN(p, PropType::Double, n, v));
}
OfxStatus propSetIntN(OfxPropertySetHandle h, const char *p, int n, const int *v) {
  WITH_SET(h, suiteSetN(p, PropType::Int, n, v));
}
OfxStatus propGetPointer(OfxPropertySetHandle h, const char *p, int i, void **v) {
  WITH_SET(h, suiteGet(p, PropType::Pointer, i, v));
}
OfxStatus propGetString(OfxPropertySetHandle h, const char *p, int i, char **v) {
  WITH_SET(h, suiteGet(p, PropType::String, i, v));
}
OfxStatus propGetDouble(OfxPropertySetHandle h, const char *p, int i, double *v) {
  WITH_SET(h, suiteGet(p, PropType::Double, i, v));
}
OfxStatus propGetInt(OfxPropertySetHandle h, const char *p, int i, int *v) {
  WITH_SET(h, suiteGet(p, PropType::Int, i, v));
}
OfxStatus propGetPointerN(OfxPropertySetHandle h, const char *p, int n, void **v) {
  WITH_SET(h, suiteGetN(p, PropType::Pointer, n, v));
}
OfxStatus propGetStringN(OfxPropertySetHandle h, const char *p, int n, char **v) {
  WITH_SET(h, suiteGetN(p, PropType::String, n, v));
}
OfxStatus propGetDoubleN(OfxPropertySetHandle h, const char *p, int n, double *v) {
  WITH_SET(h, suiteGetN(p, PropType::Double, n, v));
}
OfxStatus propGetIntN(OfxPropertySetHandle h, const char *p, int n, int *v) {
  WITH_SET(h, suiteGetN(p, PropType::Int, n, v));
}
OfxStatus propReset(OfxPropertySetHandle h, const char *p) { WITH_SET(h, suiteReset(p)); }
OfxStatus propGetDimension(OfxPropertySetHandle h, const char *p, int *n) { WITH_SET(h, suiteGetDimension(p, n)); }

#undef WITH_SET

// Aggregate initialization fills the members in declaration order, so these entries must stay in
// the order OfxPropertySuiteV1 declares its functions.
const OfxPropertySuiteV1 kPropertySuite = {
    propSetPointer,  propSetString,  propSetDouble,  propSetInt,    propSetPointerN, propSetStringN,
    propSetDoubleN,  propSetIntN,    propGetPointer, propGetString, propGetDouble,   propGetInt,
    propGetPointerN, propGetStringN, propGetDoubleN, propGetIntN,   propReset,       propGetDimension};

}  // namespace

// Every caller gets a pointer to the same static table.
const OfxPropertySuiteV1 *propertySuite() { return &kPropertySuite; }

}  // namespace ofxhost
