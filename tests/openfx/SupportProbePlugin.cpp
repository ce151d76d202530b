// A plug-in built only on the support library, loaded by the project's host
// in SupportHostTest. Each processing entry leaves a different picture so the
// test can see which one ran; the "failure" choice makes render throw.

#include "openfx/support/Support.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// Each colour is four floats in red, green, blue, alpha order, the 16-byte layout of an RGBA float
// pixel; the three differ, so any output pixel shows whether the CUDA, OpenCL or Metal entry
// filled it.
constexpr float kCudaColour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kOpenCLColour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr float kMetalColour[4] = {1.0f, 0.0f, 0.0f, 1.0f};

// Writes the destination in one of two ways: each GPU entry floods the destination bounds with its
// own colour, while the CPU path copies rows of the source image.
class ProbeProcessor : public OFX::ImageProcessor {
 public:
  // The source pointer is not owned; render keeps the image alive until process() returns, and it
  // is null when the Source clip gives no image.
  ProbeProcessor(OFX::ImageEffect& effect, OFX::Image* source) : OFX::ImageProcessor(effect), source_(source) {}

  void processImagesCUDA() override { fill(kCudaColour); }
  void processImagesOpenCL() override { fill(kOpenCLColour); }
  void processImagesMetal() override { fill(kMetalColour); }
  // Copies the window row by row, (x2 - x1) pixels of 16 bytes each, so a window from x1 = 4 to x2
  // = 10 copies 96 bytes per row. Abort is checked before each row, and a row whose source or
  // destination address is null is left unwritten.
  void multiThreadProcessImages(OfxRectI window) override {
    for (int y = window.y1; y < window.y2 && !_effect.abort(); ++y) {
      void* to = _dstImg->getPixelAddress(window.x1, y);
      void* from = source_ != nullptr ? source_->getPixelAddress(window.x1, y) : nullptr;
      if (to != nullptr && from != nullptr) std::memcpy(to, from, static_cast<std::size_t>(window.x2 - window.x1) * 16);
    }
  }

 private:
  // Covers the whole destination bounds rather than the render window, one 16-byte pixel at a
  // time, with no abort or null-address check.
  void fill(const float* colour) {
    const OfxRectI& b = _dstImg->getBounds();
    for (int y = b.y1; y < b.y2; ++y)
      for (int x = b.x1; x < b.x2; ++x) std::memcpy(_dstImg->getPixelAddress(x, y), colour, 16);
  }
  OFX::Image* source_;
};

class ProbeEffect : public OFX::ImageEffect {
 public:
  explicit ProbeEffect(OfxImageEffectHandle handle) : OFX::ImageEffect(handle) {}

  // The failure choice is read first, so a chosen failure happens before any clip or image is
  // touched; index 0, the default, and any index above 4 go on to a normal render.
  void render(const OFX::RenderArguments& args) override {
    switch (fetchChoiceParam("failure")->getValueAtTime(args.time)) {
      case 1:
        throw std::runtime_error("probe failure");
      case 2:
        throw std::bad_alloc();
      case 3:
        // Looks up a name that describeInContext never defines, so this case produces whatever the
        // library does with an unknown parameter.
        fetchDoubleParam("not_there");
        break;
      case 4:
        OFX::throwSuiteStatusException(kOfxStatErrValue);
      default:
        break;
    }
    OFX::Clip* output = fetchClip(kOfxImageEffectOutputClipName);
    // Only 32-bit float RGBA output goes on, which is what makes the fixed 16-byte pixel size in
    // ProbeProcessor hold; any other depth or layout is reported as unsupported.
    if (output->getPixelDepth() != OFX::eBitDepthFloat || output->getPixelComponents() != OFX::ePixelComponentRGBA)
      OFX::throwSuiteStatusException(kOfxStatErrUnsupported);
    // Both images are owned by unique_ptr and released when render returns or throws; the source
    // is not checked, so a missing Source image reaches the processor as null, while a missing
    // destination throws.
    std::unique_ptr<OFX::Image> destination(output->fetchImage(args.time));
    std::unique_ptr<OFX::Image> source(fetchClip("Source")->fetchImage(args.time));
    if (!destination) throw std::runtime_error("no output image");
    ProbeProcessor processor(*this, source.get());
    processor.setDstImg(destination.get());
    processor.setRenderWindow(args.renderWindow);
    // The destination, window and GPU arguments all have to be set before process() runs.
    processor.setGPURenderArgs(args);
    processor.process();
  }

  // Reports identity on Source at the same time only when Blend is exactly 0.0; the default of
  // 1.0, or any other value such as 0.01, makes the host render.
  bool isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& clip, double& time) override {
    if (fetchDoubleParam("Blend")->getValueAtTime(args.time) != 0.0) return false;
    clip = fetchClip("Source");
    time = args.time;
    return true;
  }

  // Only the refill push button does anything; a change to any other parameter returns at once.
  void changedParam(const OFX::InstanceChangedArgs&, const std::string& name) override {
    if (name != "refill") return;
    OFX::ChoiceParam* mode = fetchChoiceParam("mode");
    // The option rebuild and the new selection sit inside one "Refill" edit block, so they are
    // grouped as one edit.
    beginEditBlock("Refill");
    mode->resetOptions();
    for (const char* option : {"One", "Two", "Three"}) mode->appendOption(option);
    // Choice indices count from zero, so 2 selects "Three", the last option just appended.
    mode->setValue(2);
    endEditBlock();
    // Runs after endEditBlock, outside the Refill group.
    fetchStringParam("path")->setIsSecret(true);
  }
};

class ProbeOverlay : public OFX::OverlayInteract {
 public:
  ProbeOverlay(OfxInteractHandle handle, OFX::ImageEffect* effect) : OFX::OverlayInteract(handle, effect) {}

  // Draws one horizontal line through center, or draws nothing and returns false without a draw
  // suite or draw context. Half its length is 10 times pixelScale.x, so a scale of 2 and a centre
  // x of 100 give a line from 80 to 120.
  bool draw(const OFX::DrawArgs& args) override {
    const OfxDrawSuiteV1* suite = OFX::getDrawSuite();
    if (suite == nullptr || args.drawContext == nullptr) return false;
    const OfxPointD centre = _effect->fetchDouble2DParam("center")->getValueAtTime(args.time);
    const OfxPointD points[2] = {{centre.x - 10 * args.pixelScale.x, centre.y},
                                 {centre.x + 10 * args.pixelScale.x, centre.y}};
    suite->draw(args.drawContext, kOfxDrawPrimitiveLines, points, 2);
    return true;
  }
  // Moves center to the pen position in its own edit block, asks for a redraw so the line follows,
  // and returns true to report the event handled.
  bool penDown(const OFX::PenArgs& args) override {
    _effect->beginEditBlock("Drag center");
    _effect->fetchDouble2DParam("center")->setValue(args.penPosition.x, args.penPosition.y);
    _effect->endEditBlock();
    requestRedraw();
    return true;
  }
};

class ProbeOverlayDescriptor : public OFX::DefaultEffectOverlayDescriptor<ProbeOverlayDescriptor, ProbeOverlay> {};

class ProbeFactory : public OFX::PluginFactoryHelper<ProbeFactory> {
 public:
  ProbeFactory() : OFX::PluginFactoryHelper<ProbeFactory>("com.test.support_probe", 1, 3) {}

  void describe(OFX::ImageEffectDescriptor& desc) override {
    desc.setLabel("Support Probe");
    desc.setPluginGrouping("Tests");
    desc.setPluginDescription("Exercises the support library");
    desc.addSupportedContext(OFX::eContextFilter);
    desc.addSupportedContext(OFX::eContextGeneral);
    desc.addSupportedBitDepth(OFX::eBitDepthFloat);
    desc.setSingleInstance(false);
    desc.setHostFrameThreading(false);
    desc.setSupportsMultiResolution(false);
    desc.setSupportsTiles(false);
    desc.setTemporalClipAccess(false);
    desc.setRenderTwiceAlways(false);
    desc.setSupportsMultipleClipPARs(false);
    desc.setNoSpatialAwareness(false);
    desc.setSupportsCudaRender(true);
    desc.setSupportsCudaStream(true);
    const OFX::ImageEffectHostDescription* host = OFX::getImageEffectHostDescription();
    // The overlay descriptor is attached only when a host description exists and reports overlay
    // support.
    if (host != nullptr && host->supportsOverlays) desc.setOverlayInteractDescriptor(new ProbeOverlayDescriptor);
  }

  // The context is ignored, so filter and general both get the same three clips and the same
  // parameters.
  void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) override {
    OFX::ClipDescriptor* source = desc.defineClip("Source");
    source->addSupportedComponent(OFX::ePixelComponentRGBA);
    source->setTemporalClipAccess(false);
    source->setSupportsTiles(true);
    OFX::ClipDescriptor* matte = desc.defineClip("Matte");
    matte->addSupportedComponent(OFX::ePixelComponentRGBA);
    matte->setOptional(true);
    // Matte is optional and marked as a mask; render never fetches it.
    matte->setIsMask(true);
    OFX::ClipDescriptor* output = desc.defineClip(kOfxImageEffectOutputClipName);
    output->addSupportedComponent(OFX::ePixelComponentRGBA);
    output->setSupportsTiles(true);

    OFX::PageParamDescriptor* page = desc.definePageParam("Main");
    page->setLabels("Main", "Main", "Main");
    OFX::GroupParamDescriptor* group = desc.defineGroupParam("Edge");
    group->setLabels("Edge", "Edge", "Edge");
    group->setOpen(false);
    page->addChild(*group);

    OFX::ChoiceParamDescriptor* mode = desc.defineChoiceParam("mode");
    mode->setLabels("Mode", "Mode", "Mode");
    mode->setHint("How the edge is extended");
    mode->appendOption("Stretch", "Stretch");
    mode->appendOption("Mirror", "Reflect");
    // Default 1 is the second option, labelled "Mirror".
    mode->setDefault(1);
    mode->setParent(*group);

    OFX::ChoiceParamDescriptor* failure = desc.defineChoiceParam("failure");
    // The option order gives the indices render switches on: 0 none, 1 runtime_error, 2 bad_alloc,
    // 3 the unknown parameter lookup, 4 a status exception with kOfxStatErrValue.
    for (const char* option : {"none", "runtime", "memory", "missing", "value"}) failure->appendOption(option);
    failure->setDefault(0);

    OFX::DoubleParamDescriptor* blend = desc.defineDoubleParam("Blend");
    blend->setLabels("Blend", "Blend", "Blend");
    blend->setRange(0, 1);
    blend->setDisplayRange(0, 1);
    // A default of 1.0 keeps isIdentity false until Blend is set to 0.
    blend->setDefault(1.0);
    blend->setIncrement(0.01);
    blend->setParent(*group);

    OFX::IntParamDescriptor* count = desc.defineIntParam("count");
    count->setRange(0, 10);
    count->setDisplayRange(0, 10);
    count->setDefault(2);
    desc.defineBooleanParam("inside")->setDefault(true);
    desc.defineStringParam("name")->setDefault("probe");
    OFX::StringParamDescriptor* path = desc.defineStringParam("path");
    path->setStringType(OFX::eStringTypeFilePath);
    path->setFilePathExists(false);
    OFX::Double2DParamDescriptor* centre = desc.defineDouble2DParam("center");
    centre->setDoubleType(OFX::eDoubleTypeXYAbsolute);
    // In normalised coordinates the default 0.5, 0.5 is the middle; draw reads this parameter and
    // penDown writes it.
    centre->setDefaultCoordinateSystem(OFX::eCoordinatesNormalised);
    centre->setDefault(0.5, 0.5);
    desc.defineDouble3DParam("vec")->setDefault(1, 2, 3);
    desc.defineRGBParam("tint")->setDefault(1, 0.5, 0.25);
    desc.defineRGBAParam("fill")->setDefault(0, 0, 0, 1);
    desc.definePushButtonParam("refill")->setHint("Replace the mode options");
    OFX::ParametricParamDescriptor* curve = desc.defineParametricParam("falloff");
    curve->setDimension(1);
    curve->setRange(0, 1);
    // Three points on the single curve, each for dimension 0 at time 0: (0, 0), (0.5, 0.75) and
    // (1, 1), inside the 0 to 1 range set above.
    curve->addControlPoint(0, 0.0, 0.0, 0.0, false);
    curve->addControlPoint(0, 0.0, 0.5, 0.75, false);
    curve->addControlPoint(0, 0.0, 1.0, 1.0, false);
  }

  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
    return new ProbeEffect(handle);
  }
};

}  // namespace

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& factories) {
  // A function-local static, so one factory is built on the first call and the same address is
  // pushed on every call.
  static ProbeFactory factory;
  factories.push_back(&factory);
}
