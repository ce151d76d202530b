/*
 * Implements a test plug-in whose factory and effect route describe, instance creation, render,
 * identity and change calls into one process-wide Hooks record, so a test can script behaviour and
 * then read what happened. hooks() owns that record, and reset() restores its defaults between
 * tests but keeps the getPluginIDs call count. loadInto points the fake host's current pointer at
 * the given host, gives it to plug-in 0 through setHost and then sends the load action. send
 * routes every later action through the same plug-in's main entry, wrapping fake property sets as
 * handles.
 */
#include "tests/openfx/SupportTestPlugin.h"

namespace supporttest {

// The hook runs once per process, so its call count survives a reset.
void Hooks::reset() {
  // Saved before the assignment of a default-constructed Hooks clears every field.
  const int calls = getPluginIDsCalls;
  *this = Hooks();
  getPluginIDsCalls = calls;
}

Hooks& hooks() {
  // A function-local static, so every caller in the process shares one record, built on first use.
  static Hooks instance;
  return instance;
}

namespace {

class TestFactory : public OFX::PluginFactoryHelper<TestFactory> {
 public:
  TestFactory() : OFX::PluginFactoryHelper<TestFactory>(kPluginId, 2, 7) {}
  void describe(OFX::ImageEffectDescriptor& desc) override {
    if (hooks().describe) hooks().describe(desc);
  }
  void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override {
    if (hooks().describeInContext) hooks().describeInContext(desc, context);
  }
  // The hook runs before the context is recorded and before the effect exists; the TestEffect
  // constructor then counts the new instance.
  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum context) override {
    if (hooks().createInstance) hooks().createInstance();
    hooks().createdContext = context;
    return new TestEffect(handle);
  }
};

}  // namespace

TestEffect::TestEffect(OfxImageEffectHandle handle) : OFX::ImageEffect(handle) { ++hooks().instancesCreated; }
TestEffect::~TestEffect() { ++hooks().instancesDestroyed; }

void TestEffect::render(const OFX::RenderArguments& args) {
  // Recorded before the hook runs, so lastRender holds these arguments even when the hook throws.
  hooks().lastRender = args;
  if (hooks().render) hooks().render(args);
}

bool TestEffect::isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& clip, double& time) {
  return hooks().isIdentity ? hooks().isIdentity(*this, args, clip, time) : false;
}

namespace {
std::string reasonText(OFX::InstanceChangeReason reason) {
  switch (reason) {
    case OFX::eChangeUserEdit:
      return "user";
    case OFX::eChangePluginEdit:
      return "plugin";
    case OFX::eChangeTime:
      return "time";
  }
  // Reached for any reason outside the three cases above.
  return "?";
}
}  // namespace

void TestEffect::changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) {
  // Each entry reads "name@time:reason", with the time truncated to int, so a user change of Blend
  // at time 3.7 gives "Blend@3:user".
  hooks().changedParams.push_back(name + "@" + std::to_string(static_cast<int>(args.time)) + ":" +
                                  reasonText(args.reason));
}
void TestEffect::changedClip(const OFX::InstanceChangedArgs& args, const std::string& name) {
  hooks().changedClips.push_back(name + ":" + reasonText(args.reason));
}
void TestEffect::beginChanged(OFX::InstanceChangeReason reason) {
  hooks().instanceChangeBrackets.push_back("begin:" + reasonText(reason));
}
void TestEffect::endChanged(OFX::InstanceChangeReason reason) {
  hooks().instanceChangeBrackets.push_back("end:" + reasonText(reason));
}

OfxStatus loadInto(fakehost::FakeHost& host) {
  OfxPlugin* plugin = OfxGetPlugin(0);
  if (plugin == nullptr) return kOfxStatFailed;
  // current is set before setHost and the load action, so the fake host is in place for both.
  fakehost::FakeHost::current = &host;
  plugin->setHost(host.host());
  return send(kOfxActionLoad, nullptr);
}

OfxStatus send(const char* action, const void* handle, fakehost::PropertySetStruct* in,
               fakehost::PropertySetStruct* out) {
  OfxPlugin* plugin = OfxGetPlugin(0);
  // A null property set is passed on as a null handle rather than wrapped.
  return plugin->mainEntry(action, handle, in != nullptr ? fakehost::FakeHost::handle(*in) : nullptr,
                           out != nullptr ? fakehost::FakeHost::handle(*out) : nullptr);
}

}  // namespace supporttest

// The hook the support library calls once per process.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& factories) {
  static supporttest::TestFactory* factory = new supporttest::TestFactory();
  ++supporttest::hooks().getPluginIDsCalls;
  factories.push_back(factory);
}
