// Property suite semantics: typed get/set by index and in bulk, dimensions, reset, and every error status.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/HostError.h"
#include "host/PropertySet.h"

using ofxhost::PropertySet;

namespace {

// The tests call the host's property suite through its function pointers, as a plug-in would.
const OfxPropertySuiteV1 &suite() { return *ofxhost::propertySuite(); }

TEST(PropertySuite, ReadsEveryTypeByIndexAndInBulk) {
  // false makes a closed set: a set of an undefined name is refused with kOfxStatErrUnknown
  // instead of creating the property.
  PropertySet set(false);
  int anchor = 0;
  // The second argument is the dimension. 2 fixes it, as the index errors show; 0 leaves strings
  // variable, so their dimension follows the three values given (3 below).
  set.defineInt("i", 2, {3, 4});
  set.defineDouble("d", 2, {0.5, 1.5});
  set.defineString("s", 0, {"a", "b", "c"});
  set.definePointer("p", 1, {&anchor});
  OfxPropertySetHandle h = set.handle();

  int i = 0;
  double d = 0;
  char *s = nullptr;
  void *p = nullptr;
  // Index 1 of {3, 4} is the second value, 4.
  EXPECT_EQ(suite().propGetInt(h, "i", 1, &i), kOfxStatOK);
  EXPECT_EQ(i, 4);
  EXPECT_EQ(suite().propGetDouble(h, "d", 0, &d), kOfxStatOK);
  EXPECT_EQ(d, 0.5);
  EXPECT_EQ(suite().propGetString(h, "s", 2, &s), kOfxStatOK);
  EXPECT_STREQ(s, "c");
  EXPECT_EQ(suite().propGetPointer(h, "p", 0, &p), kOfxStatOK);
  EXPECT_EQ(p, &anchor);

  int ints[2] = {0, 0};
  double doubles[2] = {0, 0};
  char *strings[3] = {nullptr, nullptr, nullptr};
  // The bulk getters take a count equal to the dimension; a larger count is an error, as in the
  // table below.
  EXPECT_EQ(suite().propGetIntN(h, "i", 2, ints), kOfxStatOK);
  EXPECT_EQ(ints[0], 3);
  EXPECT_EQ(suite().propGetDoubleN(h, "d", 2, doubles), kOfxStatOK);
  EXPECT_EQ(doubles[1], 1.5);
  EXPECT_EQ(suite().propGetStringN(h, "s", 3, strings), kOfxStatOK);
  EXPECT_STREQ(strings[1], "b");

  int dim = -1;
  EXPECT_EQ(suite().propGetDimension(h, "s", &dim), kOfxStatOK);
  EXPECT_EQ(dim, 3);
}

// One misuse of the suite: call receives the handle of a fresh closed set holding only "fixed", an
// int of dimension 2 valued {1, 2}.
struct ErrorCase {
  const char *what;
  OfxStatus (*call)(OfxPropertySetHandle);
  OfxStatus expected;
};

// Captureless lambdas convert to the plain function pointer in ErrorCase. A wrong type gives
// kOfxStatErrUnknown on get but kOfxStatErrValue on set. Index 2 or -1 on dimension 2, or a bulk
// count of 3, gives kOfxStatErrBadIndex. A null name counts as unknown, and null or foreign
// handles give kOfxStatErrBadHandle.
const ErrorCase kErrors[] = {
    {"get unknown",
     [](OfxPropertySetHandle h) {
       int v;
       return suite().propGetInt(h, "nope", 0, &v);
     },
     kOfxStatErrUnknown},
    {"get wrong type",
     [](OfxPropertySetHandle h) {
       double v;
       return suite().propGetDouble(h, "fixed", 0, &v);
     },
     kOfxStatErrUnknown},
    {"get index past end",
     [](OfxPropertySetHandle h) {
       int v;
       return suite().propGetInt(h, "fixed", 2, &v);
     },
     kOfxStatErrBadIndex},
    {"get negative index",
     [](OfxPropertySetHandle h) {
       int v;
       return suite().propGetInt(h, "fixed", -1, &v);
     },
     kOfxStatErrBadIndex},
    {"getN past end",
     [](OfxPropertySetHandle h) {
       int v[3];
       return suite().propGetIntN(h, "fixed", 3, v);
     },
     kOfxStatErrBadIndex},
    {"set unknown on closed set", [](OfxPropertySetHandle h) { return suite().propSetInt(h, "nope", 0, 1); },
     kOfxStatErrUnknown},
    {"set wrong type", [](OfxPropertySetHandle h) { return suite().propSetString(h, "fixed", 0, "x"); },
     kOfxStatErrValue},
    {"set past fixed dimension", [](OfxPropertySetHandle h) { return suite().propSetInt(h, "fixed", 2, 1); },
     kOfxStatErrBadIndex},
    {"set negative index", [](OfxPropertySetHandle h) { return suite().propSetInt(h, "fixed", -1, 1); },
     kOfxStatErrBadIndex},
    {"setN past fixed dimension",
     [](OfxPropertySetHandle h) {
       const int v[3] = {1, 2, 3};
       return suite().propSetIntN(h, "fixed", 3, v);
     },
     kOfxStatErrBadIndex},
    {"reset unknown", [](OfxPropertySetHandle h) { return suite().propReset(h, "nope"); }, kOfxStatErrUnknown},
    {"dimension of unknown",
     [](OfxPropertySetHandle h) {
       int n;
       return suite().propGetDimension(h, "nope", &n);
     },
     kOfxStatErrUnknown},
    {"null name",
     [](OfxPropertySetHandle h) {
       int v;
       return suite().propGetInt(h, nullptr, 0, &v);
     },
     kOfxStatErrUnknown},
    {"null handle",
     [](OfxPropertySetHandle) {
       int v;
       return suite().propGetInt(nullptr, "fixed", 0, &v);
     },
     kOfxStatErrBadHandle},
    {"foreign handle",
     [](OfxPropertySetHandle) {
       // static gives an address of real memory that was never a property set's handle.
       static int x;
       int v;
       return suite().propGetInt(reinterpret_cast<OfxPropertySetHandle>(&x), "fixed", 0, &v);
     },
     kOfxStatErrBadHandle},
};

// Each case gets its own set, so one case's effect cannot reach the next. Every failing call must
// leave "fixed" at {1, 2}.
TEST(PropertySuite, ReportsEveryErrorStatus) {
  for (const ErrorCase &c : kErrors) {
    PropertySet set(false);
    set.defineInt("fixed", 2, {1, 2});
    EXPECT_EQ(c.call(set.handle()), c.expected) << c.what;
    EXPECT_EQ(set.getInts("fixed"), (std::vector<int>{1, 2})) << c.what << " must leave the value alone";
  }
}

TEST(PropertySuite, StaleHandleIsRefused) {
  // true makes an open set; the name "x" below is never defined, so only the handle check can
  // decide the result.
  auto set = std::make_unique<PropertySet>(true);
  // Kept as a number: the host must recognise the stale address without touching it.
  volatile std::uintptr_t address = reinterpret_cast<std::uintptr_t>(set->handle());
  set.reset();
  OfxPropertySetHandle stale = reinterpret_cast<OfxPropertySetHandle>(address);
  int v;
  EXPECT_EQ(suite().propGetInt(stale, "x", 0, &v), kOfxStatErrBadHandle);
}

TEST(PropertySuite, VariableDimensionGrowsByIndexAndResets) {
  PropertySet set(false);
  // Dimension 0 with no values: a variable property that starts empty.
  set.defineString("options", 0, {});
  OfxPropertySetHandle h = set.handle();
  EXPECT_EQ(suite().propSetString(h, "options", 0, "A"), kOfxStatOK);
  // Setting index 1 after index 0 grows the value to two strings.
  EXPECT_EQ(suite().propSetString(h, "options", 1, "B"), kOfxStatOK);
  EXPECT_EQ(set.getStrings("options"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(suite().propReset(h, "options"), kOfxStatOK);
  // With no initial values, reset leaves a variable property empty.
  EXPECT_EQ(set.dimension("options"), 0);
  // A gap is filled with empty values.
  EXPECT_EQ(suite().propSetString(h, "options", 2, "C"), kOfxStatOK);
  EXPECT_EQ(set.getStrings("options"), (std::vector<std::string>{"", "", "C"}));
  // setN on a variable property replaces the whole value.
  const char *two[] = {"x", "y"};
  // The three strings from before become exactly the two given.
  EXPECT_EQ(suite().propSetStringN(h, "options", 2, two), kOfxStatOK);
  EXPECT_EQ(set.getStrings("options"), (std::vector<std::string>{"x", "y"}));
}

// Reset brings back the defined values {1.0, 1.0}, not zeroes.
TEST(PropertySuite, ResetRestoresDefaultsOfFixedProperties) {
  PropertySet set(false);
  set.defineDouble("scale", 2, {1.0, 1.0});
  EXPECT_EQ(suite().propSetDouble(set.handle(), "scale", 1, 0.5), kOfxStatOK);
  EXPECT_EQ(set.getDoubles("scale"), (std::vector<double>{1.0, 0.5}));
  EXPECT_EQ(suite().propReset(set.handle(), "scale"), kOfxStatOK);
  EXPECT_EQ(set.getDoubles("scale"), (std::vector<double>{1.0, 1.0}));
}

TEST(PropertySuite, OpenSetCreatesPropertiesOnSet) {
  PropertySet set(true);
  // An open set creates the property on set, typed by the setter used: propSetInt makes an Int.
  EXPECT_EQ(suite().propSetInt(set.handle(), "custom", 0, 7), kOfxStatOK);
  EXPECT_EQ(set.getInt("custom"), 7);
  EXPECT_EQ(set.type("custom"), ofxhost::PropType::Int);
}

TEST(PropertySuite, StringValuesAreCopied) {
  PropertySet set(true);
  std::string text = "first";
  // The set keeps its own copy of the string, so changing text afterwards leaves "first".
  EXPECT_EQ(suite().propSetString(set.handle(), "s", 0, text.c_str()), kOfxStatOK);
  text = "changed";
  EXPECT_EQ(set.getString("s"), "first");
  // A null string is stored as empty rather than dereferenced.
  EXPECT_EQ(suite().propSetString(set.handle(), "s", 0, nullptr), kOfxStatOK);
  EXPECT_EQ(set.getString("s"), "");
}

// Host-side reads throw HostError where the suite would return a status: an unknown name, a wrong
// type, or index 1 on dimension 1. valueText renders {1} as "1".
TEST(PropertySet, HostSideReadsThrowOnMisuse) {
  PropertySet set(false);
  set.defineInt("i", 1, {1});
  EXPECT_THROW(set.getInt("missing"), ofxhost::HostError);
  EXPECT_THROW(set.getDouble("i"), ofxhost::HostError);
  EXPECT_THROW(set.getInt("i", 1), ofxhost::HostError);
  EXPECT_EQ(set.valueText("i"), "1");
}

// copyFrom appends a's properties after b's own, in a's order, with their types and fixed
// dimensions. So index 2 of the copied "second" is refused, and index 1 still reads 2.
TEST(PropertySet, CopyFromKeepsTypesAndOrder) {
  PropertySet a(true), b(true);
  a.defineString("first", 1, {"x"});
  a.defineInt("second", 2, {1, 2});
  b.defineDouble("own", 1, {3.0});
  b.copyFrom(a);
  EXPECT_EQ(b.names(), (std::vector<std::string>{"own", "first", "second"}));
  int v;
  EXPECT_EQ(suite().propSetInt(b.handle(), "second", 2, 9), kOfxStatErrBadIndex);
  EXPECT_EQ(suite().propGetInt(b.handle(), "second", 1, &v), kOfxStatOK);
  EXPECT_EQ(v, 2);
}

// The audit sees every suite access, the host's own reads and writes never, and keeps one
// record per name and kind of access, whatever the call's outcome.
TEST(PropertySet, AuditRecordsEachNonStandardNameOncePerAccess) {
  // The audit predicate answers whether a name is standard; here only "known" is.
  PropertySet set(true);
  set.defineInt("known", 1, {1});
  set.auditWith([](const std::string &name) { return name == "known"; });
  int value = 0;
  char *text = nullptr;
  // Setting "invented" twice yields one "set" record. The get of "known" is standard and yields
  // none.
  EXPECT_EQ(suite().propSetInt(set.handle(), "invented", 0, 5), kOfxStatOK);  // open sets accept it
  EXPECT_EQ(suite().propSetInt(set.handle(), "invented", 0, 6), kOfxStatOK);
  EXPECT_EQ(suite().propGetInt(set.handle(), "known", 0, &value), kOfxStatOK);
  // The failed get and dimension calls on "absent" are still recorded.
  EXPECT_EQ(suite().propGetString(set.handle(), "absent", 0, &text), kOfxStatErrUnknown);
  int count = 0;
  EXPECT_EQ(suite().propGetDimension(set.handle(), "absent", &count), kOfxStatErrUnknown);
  EXPECT_EQ(suite().propReset(set.handle(), "invented"), kOfxStatOK);
  // Host-side setInt and getInt go round the audit, so "hostSide" never appears.
  set.setInt("hostSide", 1);
  (void)set.getInt("hostSide");
  std::vector<std::string> seen;
  for (const ofxhost::PropertyUse &use : set.nonStandardUses()) seen.push_back(use.access + " " + use.property);
  // Records keep their first-seen order, each as access word and property name.
  EXPECT_EQ(seen, (std::vector<std::string>{"set invented", "get absent", "dimension absent", "reset invented"}));
}

TEST(PropertySet, WriteGuardRefusesChangesAndKeepsTheValue) {
  PropertySet set(true);
  set.defineString("guarded", 0, {"a", "b"});
  set.defineString("free", 0, {"c"});
  // The guard predicate allows writes where it returns true, so only "guarded" is protected.
  set.guardWrites([](const std::string &name) { return name != "guarded"; });
  const char *values[] = {"x", "y", "z"};
  // A single set, a bulk set and a reset are each refused with kOfxStatFailed, and the value stays
  // {"a", "b"}.
  EXPECT_EQ(suite().propSetString(set.handle(), "guarded", 0, "x"), kOfxStatFailed);
  EXPECT_EQ(suite().propSetStringN(set.handle(), "guarded", 3, values), kOfxStatFailed);
  EXPECT_EQ(suite().propReset(set.handle(), "guarded"), kOfxStatFailed);
  EXPECT_EQ(set.getStrings("guarded"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(suite().propSetString(set.handle(), "free", 0, "d"), kOfxStatOK);
  // "free" is unguarded: index 0 is replaced and its single value becomes "d".
  EXPECT_EQ(set.getStrings("free"), std::vector<std::string>{"d"});
  char *text = nullptr;
  EXPECT_EQ(suite().propGetString(set.handle(), "guarded", 1, &text), kOfxStatOK);  // reads stay open
  EXPECT_STREQ(text, "b");
}

}  // namespace
