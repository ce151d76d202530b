// GenericProcessor through the OpenFX support library against the in-memory fake host:
// which entry runs for each GPU mode (no GPU mode runs the passes on the CPU backend),
// the destination image as output target, "Blend", default textures and vector
// parameters read through the instance, and the support library's CPU entry.

#include <functional>

#include "gpu/GenericProcessor.h"
#include "gpu/RenderBufferManager.h"
#include "gpu/RenderStatus.h"
#include "openfx/support/Image.h"
#include "openfx/support/ImageEffect.h"
#include "openfx/support/Suites.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/openfx/SupportFakeHost.h"

using frametest::definitionFrom;
using frametest::effectXml;
using frametest::FrameLog;

namespace {

// An instance that is the framework's own as far as the processor can tell.
class HookedEffect : public OFX::ImageEffect, public GenericEffectHooks {
 public:
  explicit HookedEffect(OfxImageEffectHandle handle) : OFX::ImageEffect(handle) {}
  // Records the mode it was asked for, so a test can check which default the processor requested,
  // and answers 0x7700 only for mode 2 and 0 for every other mode.
  unsigned long long getDefaultTexture(int mode) override {
    lastMode = mode;
    return mode == 2 ? 0x7700 : 0;
  }
  int lastMode = -1;
};

// One entry per call of the pass runner: the backend of the runtime it ran on, the stream it was
// handed and the pass index from the system parameters.
struct PassSeen {
  gpu::Backend backend;
  void* stream;
  int pass;
};

// A CUDA kernel entry; with executions = 3, as makeProcessor sets it, the processor calls the pass
// runner three times, for passes 0, 1 and 2.
XMLEffectDefinition::KernelDef kernel(const std::string& file, int executions) {
  XMLEffectDefinition::KernelDef k;
  k.platform = "cuda";
  k.file = file;
  k.executions = executions;
  return k;
}

// Source is required and Matte falls back to white; the white fallback is what makes the processor
// ask the instance for the default texture of mode 2.
const char kInputs[] = R"(<source name="Source" noinput="error"/><source name="Matte" noinput="white"/>)";
const char kParameters[] = R"(<parameter name="amount" type="float"/><parameter name="offset" type="vec2"/>)";

}  // namespace

class GenericProcessorTest : public ::testing::Test {
 protected:
  // The host must be registered with the support library before any OFX object is built from its
  // handles. The output is 6x4 with 32 bytes of padding per row, and the source is unpadded. Each
  // source float holds its own index, so a copied value shows exactly which pixel it came from.
  void SetUp() override {
    OFX::Private::setHost(host.host());
    fx = &host.newEffect();
    host.addParam(*fx, kOfxParamTypeDouble, "Blend", {0.4});
    host.addParam(*fx, kOfxParamTypeDouble2D, "offset", {1.5, -2.0});
    fakehost::Clip& out = host.addClip(*fx, "Output");
    outImage = &host.giveImage(out, OfxRectI{0, 0, 6, 4}, 0.0f, 32);
    fakehost::Clip& src = host.addClip(*fx, "Source");
    srcImage = &host.giveImage(src, OfxRectI{0, 0, 6, 4}, 0.0f, 0);
    for (size_t i = 0; i < srcImage->pixels.size(); ++i) srcImage->pixels[i] = static_cast<float>(i);
    effect = std::make_unique<HookedEffect>(fakehost::FakeHost::handle(*fx));
    output = std::make_unique<OFX::Image>(fakehost::FakeHost::handle(outImage->props));
    source = std::make_unique<OFX::Image>(fakehost::FakeHost::handle(srcImage->props));
    def = definitionFrom(effectXml(kInputs, kParameters));
  }
  // The support-library objects are released before the host is unregistered, because they were
  // built from its handles.
  void TearDown() override {
    output.reset();
    source.reset();
    effect.reset();
    OFX::Private::setHost(nullptr);
  }

  // A processor configured as the effect instance does, recording its passes and writing
  // (pass + 1) into every pixel of each pass's output surface.
  std::unique_ptr<GenericProcessor> makeProcessor(OFX::ImageEffect& instance, const OFX::RenderArguments& args) {
    auto p = std::make_unique<GenericProcessor>(instance, *def);
    p->setImages({{"output", output.get()}, {"Source", source.get()}});
    // withoutManager is set by the NoBufferManager failure case to hand the processor no render
    // buffers.
    p->setBufferManager(withoutManager ? nullptr : &manager);
    p->setKernels({kernel("k.cu", 3)});
    p->setGPURenderArgs(args);
    p->setRenderWindow(OfxRectI{0, 0, 6, 4});
    // Replaces the kernel launch. When the pass is failingPass, the runner returns passFailure
    // before writing anything, so the surface keeps whatever earlier passes left in it.
    p->setPassRunner([this](gpu::Runtime& runtime, void* stream, const SystemParameters& sp, const PipelineParameters&,
                            const SourceConnections&, const AnimatedParameters&, const BundledResources&,
                            const XMLEffectDefinition&, const char*, void*, void* out) {
      seen.push_back(PassSeen{runtime.backend(), stream, sp.currentPass});
      // Pass n writes n + 1, so after passes 0, 1 and 2 the final surface holds 3.0 in every
      // channel.
      const float v = static_cast<float>(sp.currentPass + 1);
      auto* surface = reinterpret_cast<gpu::cpu::SurfaceObject*>(out);
      if (sp.currentPass == failingPass) return passFailure;
      for (int y = 0; y < sp.height; ++y)
        for (int x = 0; x < sp.width; ++x) gpu::cpu::surfaceWrite(surface, make_float4(v, v, v, v), x * 16, y);
      return gpu::Error::Success;
    });
    return p;
  }

  // A row is 6 pixels of 16 bytes plus 32 bytes of padding, which is 128 bytes or 32 floats. For
  // example, (1, 1, 2) reads float 32 + 4 + 2 = 38. x = 6 with c from 0 to 7 reads the 8 padding
  // floats of a row.
  float outputAt(int x, int y, int c) const {
    const int rowFloats = (6 * 16 + 32) / 4;
    return outImage->pixels[static_cast<size_t>(y * rowFloats + x * 4 + c)];
  }

  fakehost::FakeHost host;
  fakehost::Effect* fx = nullptr;
  fakehost::Image* outImage = nullptr;
  fakehost::Image* srcImage = nullptr;
  std::unique_ptr<HookedEffect> effect;
  std::unique_ptr<OFX::Image> output;
  std::unique_ptr<OFX::Image> source;
  std::unique_ptr<XMLEffectDefinition> def;
  // Render buffers come from the CPU runtime, the same runtime the processor falls back to.
  RenderBufferManager manager{gpu::cpuRuntime()};
  std::vector<PassSeen> seen;

 public:
  // The pass that returns passFailure instead of writing; -1 for none.
  int failingPass = -1;
  // These fields are public so that the lambdas of the failure cases can set them before
  // makeProcessor runs.
  gpu::Error passFailure = gpu::Error::Success;
  bool withoutManager = false;
};

// With three passes the output must hold 3.0, the value of the last pass. The padding must keep
// the 0.0 the image was given, which shows the copy honoured the 128-byte pitch.
TEST_F(GenericProcessorTest, WithoutAGpuModeThePassesRunOnTheCpuBackendIntoThePaddedOutput) {
  FrameLog log;
  OFX::RenderArguments args;  // no GPU mode enabled
  auto processor = makeProcessor(*effect, args);
  processor->process();
  ASSERT_EQ(seen.size(), 3u);
  for (const PassSeen& s : seen) EXPECT_EQ(s.backend, gpu::Backend::Cpu);
  EXPECT_EQ(processor->lastOutcome(), KernelPassLoop::Outcome::Completed);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(outputAt(x, y, 0), 3.0f) << x << "," << y;
  for (int y = 0; y < 4; ++y)
    for (int pad = 0; pad < 8; ++pad) EXPECT_EQ(outputAt(6, y, pad), 0.0f);  // row padding untouched
  EXPECT_FALSE(log.contains("CPU fallback called"));
  EXPECT_TRUE(log.contains("GenericProcessor created for effect: Frame Fixture"));
  EXPECT_TRUE(log.contains("GenericProcessor: Set 2 images"));
}

// arrange runs before the processor is built. status and message are what the thrown RenderFailure
// must carry.
struct ProcessorFailureCase {
  const char* name;
  std::function<void(GenericProcessorTest&)> arrange;
  OfxStatus status;
  const char* message;
};

// Lets gtest print a case by its name, since the std::function member cannot be printed.
void PrintTo(const ProcessorFailureCase& c, std::ostream* os) { *os << c.name; }

class GenericProcessorFailureTest : public GenericProcessorTest,
                                    public ::testing::WithParamInterface<ProcessorFailureCase> {};

// A run that fails throws the frame's status out of process(); the output is not written.
TEST_P(GenericProcessorFailureTest, ThrowsTheStatusOfTheFailure) {
  const ProcessorFailureCase& c = GetParam();
  c.arrange(*this);
  OFX::RenderArguments args;  // no GPU mode: the CPU backend
  auto processor = makeProcessor(*effect, args);
  try {
    processor->process();
    ADD_FAILURE() << "a failed run was reported as rendered";
  } catch (const gpu::RenderFailure& e) {
    EXPECT_EQ(e.status(), c.status) << OFX::statusName(e.status());
    EXPECT_STREQ(e.what(), c.message);
  }
  // Clears any injected fault that was not consumed so it cannot reach later tests.
  gpu::cpuRuntime().clearFaults();
  EXPECT_TRUE(KernelPassLoop::failed(processor->lastOutcome()));
  // In every failure case the destination keeps its initial zeros: no partial result reaches the
  // output.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(outputAt(x, y, 0), 0.0f) << x << "," << y;
}

// Memory errors map to kOfxStatErrMemory and other errors to kOfxStatFailed. The fault cases fail
// the first buffer allocation or the final copy out of the array, and the NoBufferManager case
// fails without any runtime error at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenericProcessorFailureTest,
    ::testing::Values(ProcessorFailureCase{"PassOutOfMemory",
                                           [](GenericProcessorTest& t) {
                                             t.failingPass = 1;
                                             t.passFailure = gpu::Error::MemoryAllocation;
                                           },
                                           kOfxStatErrMemory, "A kernel pass failed: out of memory"},
                      ProcessorFailureCase{"PassLaunchRefused",
                                           [](GenericProcessorTest& t) {
                                             t.failingPass = 0;
                                             t.passFailure = gpu::Error::InvalidConfiguration;
                                           },
                                           kOfxStatFailed, "A kernel pass failed: invalid configuration argument"},
                      ProcessorFailureCase{"BufferAllocation",
                                           [](GenericProcessorTest&) {
                                             gpu::cpuRuntime().injectFault(gpu::CpuRuntime::FaultSite::Allocation, 1,
                                                                           gpu::Error::MemoryAllocation);
                                           },
                                           kOfxStatErrMemory, "Failed to allocate the render buffers: out of memory"},
                      ProcessorFailureCase{"FinalCopy",
                                           [](GenericProcessorTest&) {
                                             gpu::cpuRuntime().injectFault(gpu::CpuRuntime::FaultSite::CopyFromArray, 1,
                                                                           gpu::Error::InvalidValue);
                                           },
                                           kOfxStatFailed, "Failed to copy the result to the output: invalid argument"},
                      ProcessorFailureCase{"NoBufferManager", [](GenericProcessorTest& t) { t.withoutManager = true; },
                                           kOfxStatFailed, "No render buffers for the kernel passes"}),
    [](const ::testing::TestParamInfo<ProcessorFailureCase>& info) { return std::string(info.param.name); });

TEST_F(GenericProcessorTest, CudaRenderUsesTheCudaBackendWhenItCanRunElseTheCpuBackend) {
  OFX::RenderArguments args;
  args.isEnabledCudaRender = true;
  args.pCudaStream = reinterpret_cast<void*>(0x5150);
  auto processor = makeProcessor(*effect, args);
  // Forcing the CPU runtime while CUDA render is enabled must still run on the CPU backend, and it
  // must drop the host's stream.
  processor->setRuntime(gpu::cpuRuntime());  // the instance's textures live there
  processor->process();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].backend, gpu::Backend::Cpu);
  EXPECT_EQ(seen[0].stream, nullptr);  // the host's CUDA stream means nothing to the CPU backend
  // Without a CUDA runtime, a processor whose runtime was not forced must also choose the CPU
  // backend.
  if (gpu::cudaRuntime() == nullptr) {
    seen.clear();
    auto chosen = makeProcessor(*effect, args);
    chosen->process();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].backend, gpu::Backend::Cpu);
  }
}

TEST_F(GenericProcessorTest, OpenCLIsRefusedAndMetalDoesNothing) {
  FrameLog log;
  OFX::RenderArguments args;
  args.isEnabledOpenCLRender = true;
  // OpenCL only logs the refusal. Then neither the OpenCL run nor the Metal run reaches the pass
  // runner, and the output stays untouched.
  makeProcessor(*effect, args)->process();
  EXPECT_TRUE(log.contains("[ERROR] OpenCL no longer supported - use CUDA or Metal"));
  OFX::RenderArguments metal;
  metal.isEnabledMetalRender = true;
  makeProcessor(*effect, metal)->process();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(outputAt(0, 0, 0), 0.0f);
}

TEST_F(GenericProcessorTest, BlocksReadBlendDefaultTexturesAndVectorsThroughTheInstance) {
  OFX::RenderArguments args;
  // The blend of 0.4 comes from the host's "Blend" parameter set in SetUp.
  args.time = 3.0;
  auto processor = makeProcessor(*effect, args);
  // Only Source is given a texture. Matte has none, so its slot must be filled from the instance's
  // default for its white fallback.
  processor->setTextures({{"Source", reinterpret_cast<void*>(0x1234)}});
  processor->setParameters({{"amount", ParameterValue(0.75)}});
  const SystemParameters sp = processor->createSystemParameters(6, 4);
  EXPECT_FLOAT_EQ(sp.globalBlend, 0.4f);
  EXPECT_EQ(sp.frameRate, 25.0f);
  EXPECT_EQ(sp.frameNumber, 72);
  const SourceConnections sc = processor->createSourceConnections();
  ASSERT_EQ(sc.sourceCount, 2);
  EXPECT_EQ(sc.sources[0].textureObject, 0x1234u);
  EXPECT_EQ(sc.sources[1].textureObject, 0x7700u);  // the white default of the instance
  EXPECT_EQ(effect->lastMode, 2);
  // amount comes from setParameters, while offset is read from the host's 2D parameter, (1.5,
  // -2.0) in SetUp.
  const AnimatedParameters ap = processor->createAnimatedParameters();
  EXPECT_EQ(ap.floatCount, 1);
  EXPECT_EQ(ap.floatValues[0], 0.75f);
  ASSERT_EQ(ap.vec2Count, 1);
  EXPECT_EQ(ap.vec2Values[0][0], 1.5f);
  EXPECT_EQ(ap.vec2Values[0][1], -2.0f);
  EXPECT_STREQ(processor->createPipelineParameters().effectName, "Frame Fixture");
}

// An ImageEffect without GenericEffectHooks gives a blend of 1.0 and no sources, and the failed
// cast is logged.
TEST_F(GenericProcessorTest, AnInstanceThatIsNotTheFrameworksGetsNeutralBlocks) {
  FrameLog log;
  OFX::ImageEffect plain(fakehost::FakeHost::handle(host.newEffect()));
  OFX::RenderArguments args;
  auto processor = makeProcessor(plain, args);
  EXPECT_EQ(processor->createSystemParameters(6, 4).globalBlend, 1.0f);
  EXPECT_EQ(processor->createSourceConnections().sourceCount, 0);
  EXPECT_TRUE(log.contains("[ERROR] Failed to cast to GenericEffect"));
}

TEST_F(GenericProcessorTest, TheSupportLibrarysCpuEntryPassesTheFirstRequiredInputThrough) {
  FrameLog log;
  OFX::RenderArguments args;
  auto processor = makeProcessor(*effect, args);
  // The window covers x 1..3 and y 1..2, with its right and top edges excluded. Each output pixel
  // inside it must equal the same pixel of the unpadded source, whose rows are 24 floats; (0,1)
  // and (4,2) lie outside and stay 0.
  processor->multiThreadProcessImages(OfxRectI{1, 1, 4, 3});
  EXPECT_TRUE(log.contains("🔴 GenericProcessor: CPU fallback called! (GPU unavailable)"));
  const int srcRowFloats = 6 * 4;
  EXPECT_EQ(outputAt(1, 1, 2), srcImage->pixels[static_cast<size_t>(1 * srcRowFloats + 1 * 4 + 2)]);
  EXPECT_EQ(outputAt(3, 2, 0), srcImage->pixels[static_cast<size_t>(2 * srcRowFloats + 3 * 4)]);
  EXPECT_EQ(outputAt(0, 1, 0), 0.0f);  // outside the window
  EXPECT_EQ(outputAt(4, 2, 0), 0.0f);

  // A processor given only the output image has no source to copy from, and must log that instead
  // of writing.
  auto noSource = std::make_unique<GenericProcessor>(*effect, *def);
  noSource->setImages({{"output", output.get()}});
  noSource->multiThreadProcessImages(OfxRectI{0, 0, 6, 4});
  EXPECT_TRUE(log.contains("[ERROR] Missing source or destination image for CPU processing"));
}
