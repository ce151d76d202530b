/*
 * Runs the Edge Bleed kernels on the CPU or CUDA runtime so that tests can check whole frames and
 * single passes. A DeviceImage ties one float4 array to a texture for reading and a surface for
 * writing; a PitchedImage is a padded linear buffer behind a texture and stands in for
 * effectOutput and the process outputs. KernelRig ping-pongs passes between pingA_ and pingB_. A
 * frame runs the flood, the two-pass blur, the extension and, when detail is above zero, the
 * detail pair, copying each stage's result into its process output before the next stage reuses
 * the ping images. After runExtend and runDetail the frame's image sits in pingA_, which is why
 * downloadOutput and copyOutputTo read it.
 */
#include "tests/edge_bleed/support/KernelRig.h"

#include <functional>
#include <stdexcept>
#include <utility>

#include "definition/EmbeddedDefinition.h"
#include "definition/XMLEffectDefinition.h"
#include "gpu/KernelRegistry.h"
#include "gpu/runtime/CpuRuntime.h"
#include "gpu/slots/ParameterSlotRule.h"

namespace kernel_rig {

namespace {

// Turns any runtime error into an exception carrying the runtime's own message, so a failed
// allocation or copy stops the test at its cause.
void check(gpu::Error error, const char* what) {
  if (error != gpu::Error::Success) {
    throw std::runtime_error(std::string(what) + ": " + gpu::errorString(error));
  }
}

// Names given to sources by position, in the order makeSourceConnections receives the textures; a
// texture past the seventh is named "extra".
const char* const kSourceNames[] = {
    "Source", "Matte", "effectOutput", "pipelineOutput_0", "pipelineOutput_1", "pipelineOutput_2", "pipelineOutput_3"};

}  // namespace

// Pixels are row-major with w * h entries; the product is taken in size_t so large frames do not
// overflow int.
Image::Image(int w, int h, float4 fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

// The array is allocated with surface load/store so that kernels can write it through surface_
// while later passes read it through texture_.
DeviceImage::DeviceImage(gpu::Runtime& runtime, int width, int height)
    : runtime_(runtime), width_(width), height_(height) {
  check(runtime_.mallocArray(&array_, gpu::float4ChannelDesc(), width, height, gpu::kArraySurfaceLoadStore),
        "mallocArray");
  check(runtime_.createTextureObject(&texture_, gpu::ResourceDesc::forArray(array_), gpu::TextureDesc::standard()),
        "createTextureObject");
  check(runtime_.createSurfaceObject(&surface_, array_), "createSurfaceObject");
}

// Releases in the reverse order of creation and skips handles that were never created.
DeviceImage::~DeviceImage() {
  if (surface_ != 0) runtime_.destroySurfaceObject(surface_);
  if (texture_ != 0) runtime_.destroyTextureObject(texture_);
  if (array_ != nullptr) runtime_.freeArray(array_);
}

// Rows are packed: a float4 is 16 bytes, so source pitch and row width are both width * 16, and
// the sizes must match exactly.
void DeviceImage::upload(const Image& image) {
  if (image.width != width_ || image.height != height_) {
    throw std::runtime_error("upload: image size differs from the array");
  }
  check(runtime_.memcpy2DToArray(array_, 0, 0, image.pixels.data(), width_ * 16u, width_ * 16u, height_,
                                 gpu::MemcpyKind::HostToDevice),
        "memcpy2DToArray");
}

// Allocates a host Image of the array's size and copies every row back with the same packed pitch.
Image DeviceImage::download() const {
  Image image(width_, height_);
  check(runtime_.memcpy2DFromArray(image.pixels.data(), width_ * 16u, array_, 0, 0, width_ * 16u, height_,
                                   gpu::MemcpyKind::DeviceToHost),
        "memcpy2DFromArray");
  return image;
}

PitchedImage::PitchedImage(gpu::Runtime& runtime, int width, int height)
    : runtime_(runtime), width_(width), height_(height) {
  // Rows padded to 256 bytes: CUDA wants pitched texture rows aligned (32 bytes or more
  // depending on the device), and padded rows exercise the pitch handling on both backends.
  pitch_ = (static_cast<size_t>(width) * 16u + 255u) / 256u * 256u;
  // The buffer holds pitch_ bytes per row; for example, width 17 gives 272 bytes, rounded up to
  // 512.
  check(runtime_.malloc(&buffer_, pitch_ * height), "malloc");
  check(runtime_.createTextureObject(&texture_, gpu::ResourceDesc::forPitch2D(buffer_, width, height, pitch_),
                                     gpu::TextureDesc::standard()),
        "createTextureObject (pitched)");
}

PitchedImage::~PitchedImage() {
  if (texture_ != 0) runtime_.destroyTextureObject(texture_);
  if (buffer_ != nullptr) runtime_.free(buffer_);
}

// Copies only width_ * 16 bytes of each row, so the padding at the end of each row is left as it
// was; the source array must be at least this size.
void PitchedImage::copyFrom(const DeviceImage& image) {
  check(runtime_.memcpy2DFromArray(buffer_, pitch_, image.array(), 0, 0, width_ * 16u, height_,
                                   gpu::MemcpyKind::DeviceToDevice),
        "memcpy2DFromArray (device to device)");
}

// The slot table is built once, on the first call, from the embedded definition, and is shared by
// every later call.
AnimatedParameters makeAnimatedParameters(const EffectSettings& settings) {
  // Every setting goes to the slot the definition gives its parameter, by the rule the
  // processor packs values with: independent of the kernels' generated slot names.
  static const std::vector<gpu::AssignedSlot> slots = [] {
    XMLEffectDefinition definition;
    if (!definition.parseFromEmbeddedXML(kEmbeddedEffectDefinition)) {
      throw std::runtime_error("the embedded Edge Bleed definition does not read");
    }
    return gpu::assignParameterSlots(definition);
  }();
  // Zero-initialised, so slots of parameters not named below read as zero.
  AnimatedParameters a{};
  for (const gpu::AssignedSlot& slot : slots) {
    // Matches a slot by parameter name and throws if the definition now gives that parameter a
    // different slot kind.
    const auto is = [&slot](const char* name, gpu::SlotKind kind) {
      if (slot.parameter != name) return false;
      if (slot.kind != kind) throw std::runtime_error("parameter " + slot.parameter + " changed its kind");
      return true;
    };
    if (is("mode", gpu::SlotKind::Int)) a.intValues[slot.index] = settings.mode;
    if (is("threshold", gpu::SlotKind::Float)) a.floatValues[slot.index] = settings.threshold;
    if (is("max_distance", gpu::SlotKind::Float)) a.floatValues[slot.index] = settings.maxDistance;
    if (is("preserve_inside", gpu::SlotKind::Bool)) a.boolValues[slot.index] = settings.preserveInside ? 1 : 0;
    if (is("blur_radius", gpu::SlotKind::Float)) a.floatValues[slot.index] = settings.blurRadius;
    if (is("output_mode", gpu::SlotKind::Int)) a.intValues[slot.index] = settings.outputMode;
    if (is("matte_source", gpu::SlotKind::Int)) a.intValues[slot.index] = settings.matteSource;
    if (is("source_premultiplied", gpu::SlotKind::Bool)) a.boolValues[slot.index] = settings.sourcePremultiplied;
    if (is("erode", gpu::SlotKind::Float)) a.floatValues[slot.index] = settings.erode;
    if (is("premultiply_output", gpu::SlotKind::Bool)) a.boolValues[slot.index] = settings.premultiplyOutput;
    if (is("output_alpha", gpu::SlotKind::Int)) a.intValues[slot.index] = settings.outputAlpha;
    if (is("detail", gpu::SlotKind::Float)) a.floatValues[slot.index] = settings.detail;
    if (is("detail_size", gpu::SlotKind::Float)) a.floatValues[slot.index] = settings.detailSize;
    // Counts every slot of each kind, including slots of parameters with no setting above, so the
    // counts reflect the whole definition.
    if (slot.kind == gpu::SlotKind::Float) ++a.floatCount;
    if (slot.kind == gpu::SlotKind::Int) ++a.intCount;
    if (slot.kind == gpu::SlotKind::Bool) ++a.boolCount;
  }
  return a;
}

// The pass number serves as both the execution and the pass, with totals equal to the run's
// execution count; a single kernel, three pipelines and full blend are fixed.
SystemParameters makeSystemParameters(int width, int height, int pipeline, int execution, int executions) {
  SystemParameters s{};
  s.width = width;
  s.height = height;
  s.currentExecution = execution;
  s.totalExecutions = executions;
  s.totalKernels = 1;
  s.currentPass = execution;
  s.totalPasses = executions;
  s.totalPipelineExecutions = 1;
  s.currentPipeline = pipeline;
  s.totalPipelines = 3;
  s.totalProcessExecutions = 1;
  s.globalBlend = 1.0f;
  return s;
}

// Order matters: texture i gets kSourceNames[i], so index 0 is Source, 1 is Matte and so on.
SourceConnections makeSourceConnections(const std::vector<gpu::TextureObject>& textures) {
  SourceConnections sources{};
  for (size_t i = 0; i < textures.size(); ++i) {
    const char* name = i < 7 ? kSourceNames[i] : "extra";
    sources.addExternalInput(gpu::pointerFromHandle(textures[i]), true, name, 0, 0, 0, 0);
  }
  return sources;
}

// Parses the embedded definition, picks the runtime for the backend, and allocates the five
// frame-size arrays plus the pitched effect and process outputs.
KernelRig::KernelRig(gpu::Backend backend, int width, int height)
    : backend_(backend), width_(width), height_(height), definition_(new XMLEffectDefinition()) {
  if (!definition_->parseFromEmbeddedXML(kEmbeddedEffectDefinition)) {
    throw std::runtime_error("the embedded Edge Bleed definition does not read");
  }
  runtime_ = backend == gpu::Backend::Cuda ? gpu::cudaRuntime() : &gpu::cpuRuntime();
  // A CUDA backend without a runtime throws with the runtime's stated reason instead of running on
  // nothing.
  if (runtime_ == nullptr) {
    throw std::runtime_error(std::string("no CUDA runtime: ") + gpu::cudaUnavailableReason());
  }
  source_.reset(new DeviceImage(*runtime_, width, height));
  matte_.reset(new DeviceImage(*runtime_, width, height));
  pingA_.reset(new DeviceImage(*runtime_, width, height));
  pingB_.reset(new DeviceImage(*runtime_, width, height));
  runOutput_.reset(new DeviceImage(*runtime_, width, height));
  effectOutput_.reset(new PitchedImage(*runtime_, width, height));
  for (auto& output : processOutputs_) {
    output.reset(new PitchedImage(*runtime_, width, height));
  }
  pipelineParameters_.effectName = "Edge Bleed";
  pipelineParameters_.version = "1.0";
}

KernelRig::~KernelRig() = default;

gpu::TextureObject KernelRig::sourceTexture() const { return source_->texture(); }
gpu::TextureObject KernelRig::matteTexture() const { return matte_->texture(); }

// Pass p writes A when p is even and B when odd, so the last pass writes A exactly when executions
// is odd. For example, 3 executions write A, B, A and return A. With 0 executions nothing runs and
// B is returned.
const DeviceImage& KernelRig::runKernel(const char* kernelFile, int executions, int pipeline,
                                        const SourceConnections& sources, const AnimatedParameters& animated,
                                        const std::function<void(int, const Image&)>& afterPass) {
  // Batched path: every pass is described up front and handed over in one call, so afterPass sees
  // only the last pass.
  if (runsOfPasses_ && executions > 0) {
    std::vector<KernelRunPass> run;
    for (int pass = 0; pass < executions; ++pass) {
      const DeviceImage& written = pass % 2 == 0 ? *pingA_ : *pingB_;
      const DeviceImage& read = pass % 2 == 0 ? *pingB_ : *pingA_;
      KernelRunPass step;
      step.system = makeSystemParameters(width_, height_, pipeline, pass, executions);
      step.system.pixelAspectRatio = pixelAspect_;
      step.system.renderScaleX = step.system.renderScaleY = renderScale_;
      // Pass 0 gets no input texture; each later pass reads the image written by the pass before
      // it.
      step.inputTexture = pass == 0 ? nullptr : gpu::pointerFromHandle(read.texture());
      // With runOwnOutput_, the last pass writes runOutput_ instead of its ping image.
      const bool ownOutput = runOwnOutput_ && pass == executions - 1;
      step.outputSurface = gpu::pointerFromHandle(ownOutput ? runOutput_->surface() : written.surface());
      run.push_back(step);
    }
    RunGenericKernelPasses(backend_, nullptr, run.data(), executions, pipelineParameters_, sources, animated,
                           resources_, *definition_, kernelFile);
    if (runOwnOutput_) {
      // Puts runOutput_ into the slot the last pass would otherwise have written, so the selection
      // below returns the image that was actually written and keeps the parity rule.
      std::swap(executions % 2 == 1 ? pingA_ : pingB_, runOutput_);
    }
    const DeviceImage& last = executions % 2 == 1 ? *pingA_ : *pingB_;
    if (afterPass) {
      afterPass(executions - 1, last.download());
    }
    return last;
  }
  // Per-pass path: one call per pass, letting afterPass download every intermediate image.
  for (int pass = 0; pass < executions; ++pass) {
    // Even passes write A, odd passes write B; every pass after the first reads the other.
    const DeviceImage& written = pass % 2 == 0 ? *pingA_ : *pingB_;
    const DeviceImage& read = pass % 2 == 0 ? *pingB_ : *pingA_;
    void* input = pass == 0 ? nullptr : gpu::pointerFromHandle(read.texture());
    SystemParameters system = makeSystemParameters(width_, height_, pipeline, pass, executions);
    system.pixelAspectRatio = pixelAspect_;
    system.renderScaleX = system.renderScaleY = renderScale_;
    RunGenericKernelPass(backend_, nullptr, system, pipelineParameters_, sources, animated, resources_, *definition_,
                         kernelFile, input, gpu::pointerFromHandle(written.surface()));
    if (afterPass) {
      afterPass(pass, written.download());
    }
  }
  return executions % 2 == 1 ? *pingA_ : *pingB_;
}

// Writes into a fresh image pre-filled with -7, so any pixel the kernel leaves unwritten stands
// out. The image is released after its download is returned.
Image KernelRig::runPass(const char* kernelFile, const SystemParameters& system, const SourceConnections& sources,
                         const AnimatedParameters& animated, gpu::TextureObject input) {
  DeviceImage target(*runtime_, width_, height_);
  target.upload(Image(width_, height_, make_float4(-7.0f, -7.0f, -7.0f, -7.0f)));  // marks unwritten pixels
  RunGenericKernelPass(backend_, nullptr, system, pipelineParameters_, sources, animated, resources_, *definition_,
                       kernelFile, gpu::pointerFromHandle(input), gpu::pointerFromHandle(target.surface()));
  return target.download();
}

void KernelRig::uploadInputs(const Image& source, const Image& matte) {
  source_->upload(source);
  matte_->upload(matte);
}

// Finds the first CUDA kernel registered as jfa_core in any pipeline and scales its declared
// execution count to this frame and these settings.
int KernelRig::floodExecutions(const EffectSettings& settings) const {
  for (const XMLEffectDefinition::PipelineDef& process : definition_->getPipelines()) {
    for (const XMLEffectDefinition::KernelDef& kernel : process.kernels) {
      if (kernel.platform == "cuda" && kernelRegistryName(kernel.file) == "jfa_core") {
        return kernelExecutionsForFrame(kernel.file, kernel.executions, width_, height_,
                                        makeAnimatedParameters(settings));
      }
    }
  }
  throw std::runtime_error("the definition has no jfa_core kernel");
}

// Runs the same passes as runFrame without uploading the inputs or downloading anything; a flood
// count of zero or less means the count comes from the definition.
void KernelRig::runFramePasses(const EffectSettings& settings, int floodExecutions) {
  if (floodExecutions <= 0) floodExecutions = this->floodExecutions(settings);
  pixelAspect_ = settings.pixelAspect;
  renderScale_ = settings.renderScale;
  const AnimatedParameters animated = makeAnimatedParameters(settings);
  const SourceConnections sources = makeSourceConnections(
      {source_->texture(), matte_->texture(), effectOutput_->texture(), processOutputs_[0]->texture(),
       processOutputs_[1]->texture(), processOutputs_[2]->texture(), processOutputs_[3]->texture()});
  // Each stage's result is copied into its process output before the next runKernel call
  // overwrites the ping images it lives in.
  processOutputs_[0]->copyFrom(runKernel("jfa_core.cu", floodExecutions, 0, sources, animated));
  processOutputs_[1]->copyFrom(runKernel("jfa_blur.cu", 2, 1, sources, animated));
  const DeviceImage& extended = runExtend(sources, animated, {});
  if (settings.detail > 0.0f) {
    processOutputs_[2]->copyFrom(extended);
    runDetail(sources, animated, {});
  }
}

const DeviceImage& KernelRig::runExtend(const SourceConnections& sources, const AnimatedParameters& animated,
                                        const PassObserver& afterPass) {
  // A count below one means no smoothing pyramid, so the extension runs alone as a single pass,
  // which writes and returns A.
  const int smoothPasses = kernelExecutionsForFrame("smooth_fill.cu", 1, width_, height_, animated);
  if (smoothPasses < 1) {
    return runKernel("edge_bleed.cu", 1, 2, sources, animated,
                     afterPass ? [&afterPass](int pass, const Image& image) { afterPass("edge_bleed.cu", pass, image); }
                               : std::function<void(int, const Image&)>());
  }
  // The pyramid's passes, then the extension reading the last of them as the next pass of the
  // process; its array then becomes A, where the frame's image is found. The pyramid's run
  // does not end its process, so its last pass writes a ping-pong image like the others (a
  // pass writes only its level's rectangles over what the image held two passes before).
  const bool ownOutput = runOwnOutput_;
  // The pyramid's last pass must write a ping image, so runOwnOutput_ is switched off for this run
  // and restored afterwards.
  runOwnOutput_ = false;
  const DeviceImage& pyramid =
      runKernel("smooth_fill.cu", smoothPasses, 2, sources, animated,
                afterPass ? [&afterPass](int pass, const Image& image) { afterPass("smooth_fill.cu", pass, image); }
                          : std::function<void(int, const Image&)>());
  runOwnOutput_ = ownOutput;
  // The extension writes whichever ping image does not hold the pyramid, so it can read the
  // pyramid while it writes.
  DeviceImage& written = &pyramid == pingA_.get() ? *pingB_ : *pingA_;
  SystemParameters system = makeSystemParameters(width_, height_, 2, 0, 1);
  system.pixelAspectRatio = pixelAspect_;
  system.renderScaleX = system.renderScaleY = renderScale_;
  RunGenericKernelPass(backend_, nullptr, system, pipelineParameters_, sources, animated, resources_, *definition_,
                       "edge_bleed.cu", gpu::pointerFromHandle(pyramid.texture()),
                       gpu::pointerFromHandle(written.surface()));
  // Swapping the owners leaves the extension's result in pingA_, where the rest of the rig expects
  // the frame's image.
  if (&written != pingA_.get()) {
    std::swap(pingA_, pingB_);
  }
  if (afterPass) {
    afterPass("edge_bleed.cu", 0, pingA_->download());
  }
  return *pingA_;
}

// detail_blur takes no input texture and writes B; detail then reads B and writes A, so the final
// image again ends in pingA_.
void KernelRig::runDetail(const SourceConnections& sources, const AnimatedParameters& animated,
                          const PassObserver& afterPass) {
  const struct {
    const char* file;
    const DeviceImage& read;
    const DeviceImage& written;
  } passes[] = {{"detail_blur.cu", *pingA_, *pingB_}, {"detail.cu", *pingB_, *pingA_}};
  for (int pass = 0; pass < 2; ++pass) {
    // Runs as pipeline 3, kernel pass of two, out of four pipelines.
    SystemParameters system = makeSystemParameters(width_, height_, 3, 0, 1);
    system.currentKernel = pass;
    system.totalKernels = 2;
    system.currentPass = pass;
    system.totalPasses = 2;
    system.totalPipelines = 4;
    system.pixelAspectRatio = pixelAspect_;
    system.renderScaleX = system.renderScaleY = renderScale_;
    void* input = pass == 0 ? nullptr : gpu::pointerFromHandle(passes[pass].read.texture());
    RunGenericKernelPass(backend_, nullptr, system, pipelineParameters_, sources, animated, resources_, *definition_,
                         passes[pass].file, input, gpu::pointerFromHandle(passes[pass].written.surface()));
    if (afterPass) {
      afterPass(passes[pass].file, pass, passes[pass].written.download());
    }
  }
}

Image KernelRig::downloadOutput() const { return pingA_->download(); }

// Copies the final image from pingA_ into a caller-owned device buffer with the caller's pitch.
void KernelRig::copyOutputTo(void* buffer, size_t pitch) const {
  check(runtime_->memcpy2DFromArray(buffer, pitch, pingA_->array(), 0, 0, width_ * 16u, height_,
                                    gpu::MemcpyKind::DeviceToDevice),
        "memcpy2DFromArray (final copy)");
}

KernelRig::Frame KernelRig::runFrame(const Image& source, const Image& matte, const EffectSettings& settings,
                                     int floodExecutions, const PassObserver& afterPass) {
  if (floodExecutions <= 0) floodExecutions = this->floodExecutions(settings);
  // Wraps afterPass with the kernel file's name; with no observer it returns an empty function, so
  // runKernel skips the per-pass downloads.
  const auto observe = [&afterPass](const char* kernelFile) -> std::function<void(int, const Image&)> {
    if (!afterPass) return {};
    return [&afterPass, kernelFile](int pass, const Image& image) { afterPass(kernelFile, pass, image); };
  };
  uploadInputs(source, matte);
  pixelAspect_ = settings.pixelAspect;
  renderScale_ = settings.renderScale;
  const AnimatedParameters animated = makeAnimatedParameters(settings);
  const SourceConnections sources = makeSourceConnections(
      {source_->texture(), matte_->texture(), effectOutput_->texture(), processOutputs_[0]->texture(),
       processOutputs_[1]->texture(), processOutputs_[2]->texture(), processOutputs_[3]->texture()});
  Frame frame;
  // The field is downloaded into the Frame and copied to process output 0 before the blur reuses
  // the ping images; the blur result is handled the same way.
  const DeviceImage& field = runKernel("jfa_core.cu", floodExecutions, 0, sources, animated, observe("jfa_core.cu"));
  frame.field = field.download();
  processOutputs_[0]->copyFrom(field);
  const DeviceImage& blurred = runKernel("jfa_blur.cu", 2, 1, sources, animated, observe("jfa_blur.cu"));
  frame.blurred = blurred.download();
  processOutputs_[1]->copyFrom(blurred);
  const DeviceImage& extended = runExtend(sources, animated, afterPass);
  if (settings.detail > 0.0f) {
    processOutputs_[2]->copyFrom(extended);
    runDetail(sources, animated, afterPass);
  }
  // Whichever stages ran, the frame's final image is in pingA_ at this point.
  frame.output = pingA_->download();
  return frame;
}

}  // namespace kernel_rig
