// GenericEffect: the set-up of one frame and the runs of its pipelines.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "effect/ExecutionCount.h"
#include "effect/GenericEffect.h"
#include "gpu/GenericProcessor.h"
#include "gpu/HostThreads.h"
#include "gpu/KernelParameterBuilders.h"
#include "gpu/RenderRuntimeChoice.h"
#include "gpu/RenderStatus.h"
#include "openfx/include/ofxGPURender.h"
#include "openfx/support/Image.h"
#include "plugin/Logger.h"

struct GenericEffect::FrameState {
  explicit FrameState(const OFX::RenderArguments& a) : args(a) {}

  const OFX::RenderArguments& args;
  gpu::Runtime* runtime = nullptr;
  // The stream of the frame's GPU work: the host's CUDA stream on the CUDA backend.
  void* stream = nullptr;
  std::string platform;
  int width = 0;
  int height = 0;
  // The output image's bounds: the frame's pixel coordinates.
  OfxRectI bounds{0, 0, 0, 0};
  // The project's frame in render pixels (SystemParameters::projectWidth); 0 when unknown.
  int projectWidth = 0;
  int projectHeight = 0;
  OFX::Image* output = nullptr;
  float* outputPixels = nullptr;
  int outputRowBytes = 0;

  // Every image fetched for the frame; destroying them returns them to the host.
  std::vector<std::unique_ptr<OFX::Image>> held;
  std::map<std::string, OFX::Image*> images;
  // Every input with an image, as an output-sized picture (InputPlacement.h).
  std::map<std::string, FramePicture> pictures;
  std::map<std::string, void*> textures;
  std::map<std::string, bool> connections;
  std::map<std::string, ParameterValue> parameters;
};

struct GenericEffect::PipelineRun {
  const std::vector<XMLEffectDefinition::KernelDef>* kernels = nullptr;
  float* output = nullptr;
  int rowBytes = 0;
  int pipelineIndex = 0;
  int pipelineCount = 1;
  int effectExecution = 0;
  int effectExecutions = 1;
  int pipelineExecution = 0;
  int pipelineExecutions = 1;
};

namespace {

// The boolean parameter that inverts a definition's mask input, when the definition has one.
constexpr char kMaskInvertParameter[] = "mask_invert";

// A float RGBA image whose rows hold at least its width: anything else would make the
// copies read or write outside it (bottom-up images have negative row bytes).
bool hasUsableRows(int width, int rowBytes) {
  return rowBytes > 0 && static_cast<long long>(rowBytes) >= static_cast<long long>(width) * 16;
}

// A failure for want of memory: an allocation that threw, or a runtime allocation error
// (which fails the frame with kOfxStatErrMemory or kOfxStatGPUOutOfMemory).
bool isOutOfMemory(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return true;
  const auto* failure = dynamic_cast<const gpu::RenderFailure*>(&e);
  return failure != nullptr && (failure->status() == kOfxStatErrMemory || failure->status() == kOfxStatGPUOutOfMemory);
}

bool isPositiveNumber(double v) { return v > 0.0 && std::isfinite(v); }

std::string numberText(double v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", v);
  return text;
}

// "(x1, y1)-(x2, y2)" for log lines and messages.
std::string rectText(const OfxRectI& r) {
  return "(" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ")-(" + std::to_string(r.x2) + ", " +
         std::to_string(r.y2) + ")";
}

void* textureValue(gpu::TextureObject texture) { return reinterpret_cast<void*>(static_cast<uintptr_t>(texture)); }

// A choice whose chosen option reads an input (its "requires_input") cannot render without
// that input: reading a default picture instead would look like a working matte. Throws with
// the parameter, the option and the input named.
void checkRequiredInputs(const XMLEffectDefinition& definition, const std::map<std::string, ParameterValue>& parameters,
                         const std::map<std::string, bool>& connections) {
  for (const XMLEffectDefinition::ParameterDef& param : definition.getParameters()) {
    if (param.type != "choice") continue;
    const auto value = parameters.find(param.name);
    if (value == parameters.end()) continue;
    const int index = value->second.asInt();
    if (index < 0 || index >= static_cast<int>(param.options.size())) continue;
    const XMLEffectDefinition::ParameterOptionDef& option = param.options[static_cast<size_t>(index)];
    if (option.requiredInput.empty()) continue;
    const auto connected = connections.find(option.requiredInput);
    if (connected == connections.end() || !connected->second) {
      throw std::runtime_error("the " + option.requiredInput + " clip is not connected, but " + param.label + " \"" +
                               option.label + "\" reads it");
    }
  }
}

}  // namespace

void GenericEffect::checkRenderGeometry(const OFX::RenderArguments& args, const OFX::Image& output) {
  const OfxPointD scale = args.renderScale;
  if (!isPositiveNumber(scale.x) || !isPositiveNumber(scale.y)) {
    throw std::runtime_error("Render scale " + numberText(scale.x) + " x " + numberText(scale.y) +
                             " is not a positive number");
  }
  if (!isPositiveNumber(output.getPixelAspectRatio())) {
    throw std::runtime_error("Pixel aspect ratio " + numberText(output.getPixelAspectRatio()) +
                             " of the output image is not a positive number");
  }
}

void GenericEffect::projectFrame(const OFX::RenderArguments& args, const OFX::Image& output, int& width, int& height) {
  // Canonical coordinates count a pixel's height as 1 and its width as the pixel aspect ratio.
  const OfxPointD size = getProjectSize();
  const double w = std::round(size.x * args.renderScale.x / output.getPixelAspectRatio());
  const double h = std::round(size.y * args.renderScale.y);
  const bool usable = w >= 1.0 && h >= 1.0 && w <= kLargestBoundCoordinate && h <= kLargestBoundCoordinate;
  width = usable ? static_cast<int>(w) : 0;
  height = usable ? static_cast<int>(h) : 0;
}

std::string GenericEffect::platformName(const OFX::RenderArguments& args) {
  if (args.isEnabledCudaRender) return "cuda";
  if (args.isEnabledMetalRender) return "metal";
  if (args.isEnabledOpenCLRender) return "opencl";
  // No GPU mode: the CPU backend runs the definition's CUDA kernels on the CPU.
  return "cuda";
}

void GenericEffect::setupAndProcess(const OFX::RenderArguments& args) {
  Logger& log = Logger::getInstance();
  FrameState frame(args);
  try {
    // 1-2. The output image and the frame size.
    OFX::Clip* outputClip = nullptr;
    {
      std::lock_guard<std::mutex> lock(paramMutex);
      const auto found = clips.find("output");
      if (found != clips.end()) outputClip = found->second;
    }
    std::unique_ptr<OFX::Image> output(outputClip != nullptr ? outputClip->fetchImage(args.time) : nullptr);
    if (!output) throw std::runtime_error("Failed to fetch output image");
    frame.output = output.get();
    frame.held.push_back(std::move(output));
    frame.bounds = frame.output->getBounds();
    const std::string problem = boundsProblem(frame.bounds);
    if (!problem.empty()) {
      throw std::runtime_error("Output image has bounds " + rectText(frame.bounds) + " that are " + problem);
    }
    frame.width = frame.bounds.x2 - frame.bounds.x1;
    frame.height = frame.bounds.y2 - frame.bounds.y1;
    checkRenderGeometry(args, *frame.output);
    projectFrame(args, *frame.output, frame.projectWidth, frame.projectHeight);
    frame.outputPixels = static_cast<float*>(frame.output->getPixelData());
    frame.outputRowBytes = frame.output->getRowBytes();
    if (frame.width <= 0 || frame.height <= 0 || frame.outputPixels == nullptr) {
      throw std::runtime_error("Output image has no pixels");
    }
    if (!hasUsableRows(frame.width, frame.outputRowBytes)) {
      throw std::runtime_error("Output image rows are shorter than its width");
    }

    // The backend of this frame: CUDA when the host enabled it and it can run here.
    frame.runtime = &gpu::chooseRenderRuntime(args.isEnabledCudaRender);
    frame.stream = frame.runtime->backend() == gpu::Backend::Cuda ? args.pCudaStream : nullptr;
    // On the CPU the host decides how many threads the frame's passes get.
    if (frame.runtime->backend() == gpu::Backend::Cpu) gpu::lendHostThreadsToCpuBackend();
    log.logMessage(LOG_DEBUG, "Frame %dx%d on the %s backend", frame.width, frame.height, frame.runtime->name());

    // 3. Default textures for inputs without a texture.
    gpu::Error failure = gpu::Error::Success;
    if (!defaultTextures.created()) {
      log.logMessage(LOG_INFO, "Creating default textures for noinput feature");
      if (defaultTextures.createDefaultTextures(*frame.runtime, frame.width, frame.height, &failure)) {
        log.logMessage(LOG_INFO, "Default textures created successfully");
      } else {
        log.logMessage(LOG_ERROR, "Failed to create default textures");
        gpu::throwRenderFailure(*frame.runtime, failure, "Failed to create default textures");
      }
    } else if (!defaultTextures.createDefaultTextures(*frame.runtime, frame.width, frame.height, &failure)) {
      // Moves them when the frame's backend changed; nothing happens otherwise.
      gpu::throwRenderFailure(*frame.runtime, failure, "Failed to create default textures");
    }

    // 4. Bundled resources, once (again only if the backend changed since).
    if (bundledResources.loaded() && resourcesRuntime != frame.runtime && !bundledResources.resources().empty()) {
      bundledResources.freeBundledResources();
    }
    if (!bundledResources.loaded()) {
      resourcesRuntime = frame.runtime;
      if (!bundledResources.loadBundledResources(definition, *frame.runtime)) {
        log.logMessage(LOG_ERROR, "Failed to load bundled resources");
      }
    }

    // 5. The kernels of every pipeline are chosen by platform.
    frame.platform = platformName(args);

    // 6. The buffer manager of this output buffer, for every processor of the frame.
    currentBufferManager = bufferPool.getOrCreateBufferMgr(frame.outputPixels, frame.width, frame.height,
                                                           pipelineBuffers.pipelineBufferCount(), *frame.runtime);

    // 7-8. Pipeline buffers for the size and pipeline count.
    const int pipelineCount = definition.hasMultiPipeline() ? static_cast<int>(definition.getPipelines().size()) : 1;
    pipelineBuffers.ensure(*frame.runtime, frame.width, frame.height, pipelineCount);

    // 9-11. Images, input textures, connection states, buffer textures.
    frame.images["output"] = frame.output;
    gatherInputs(frame);
    pipelineBuffers.publishTextures(frame.textures);

    // 12. Parameter values at the frame time.
    for (const XMLEffectDefinition::ParameterDef& param : definition.getParameters()) {
      frame.parameters[param.name] = getParameterValue(param.name, args.time);
    }
    checkRequiredInputs(definition, frame.parameters, frame.connections);

    // 13-14. The pipelines, then the blend with the source.
    runPipelines(frame);
    // Nothing reads the pipeline buffers after the last run (the blend reads the host's images).
    pipelineBuffers.discardContents();
    applyFinalBlend(frame);
    inputPlacement.discardContents();
  } catch (const std::exception& e) {
    log.logMessage(LOG_ERROR, "ERROR in setupAndProcess: %s", e.what());
    if (isOutOfMemory(e)) {
      log.logMessage(LOG_ERROR, "Frame %dx%d not rendered: not enough memory for it on the %s backend", frame.width,
                     frame.height, frame.runtime != nullptr ? frame.runtime->name() : "chosen");
    }
    currentBufferManager = nullptr;
    frame.images.clear();
    frame.held.clear();
    throw;
  }
  // 15. The images go back to the host.
  frame.images.clear();
  frame.held.clear();
  currentBufferManager = nullptr;
}

void GenericEffect::gatherInputs(FrameState& frame) {
  Logger& log = Logger::getInstance();
  for (const XMLEffectDefinition::InputDef& input : definition.getInputs()) {
    OFX::Clip* clip = nullptr;
    {
      std::lock_guard<std::mutex> lock(paramMutex);
      const auto found = clips.find(input.name);
      if (found != clips.end()) clip = found->second;
    }
    if (clip == nullptr) {
      if (!input.optional) throw std::runtime_error("Required input " + input.name + " not available");
      continue;
    }
    const bool connected = clip->isConnected();
    frame.connections[input.name] = connected;
    if (input.optional && !connected) {
      log.logMessage(LOG_DEBUG, "Optional input %s not connected", input.name.c_str());
      continue;
    }

    std::unique_ptr<OFX::Image> image(clip->fetchImage(frame.args.time));
    if (!image) {
      // A required input must deliver pixels; an optional one that delivers none counts as
      // not connected and gets its default texture.
      if (!input.optional) throw std::runtime_error("Required input " + input.name + " delivered no image");
      log.logMessage(LOG_DEBUG, "Optional input %s delivered no image", input.name.c_str());
      frame.connections[input.name] = false;
      continue;
    }
    OFX::Image* raw = image.get();
    frame.held.push_back(std::move(image));
    frame.images[input.name] = raw;

    const FramePicture picture = inputPicture(frame, input.name, *raw);
    if (picture.pixels == nullptr) continue;  // logged: the input reads as its default texture
    frame.pictures[input.name] = picture;
    // A mask is read by the final pass alone, from its picture: no kernel samples it.
    if (input.mask) continue;
    gpu::Error failure = gpu::Error::Success;
    const gpu::TextureObject texture = textureCaches.refreshInput(
        *frame.runtime, input.name, picture.pixels, picture.rowBytes, frame.width, frame.height, &failure);
    // Kernels would sample nothing where the picture should be: the frame fails instead.
    if (texture == 0) {
      gpu::throwRenderFailure(*frame.runtime, failure, "Failed to make the texture of input " + input.name);
    }
    frame.textures[input.name] = textureValue(texture);
  }
}

FramePicture GenericEffect::inputPicture(FrameState& frame, const std::string& name, OFX::Image& image) {
  Logger& log = Logger::getInstance();
  const OfxRectI& bounds = image.getBounds();
  const std::string problem = boundsProblem(bounds);
  if (!problem.empty()) {
    throw std::runtime_error("Input " + name + " has bounds " + rectText(bounds) + " that are " + problem);
  }
  const long long width = static_cast<long long>(bounds.x2) - bounds.x1;
  const int rowBytes = image.getRowBytes();
  const auto* origin = static_cast<const float*>(image.getPixelData());
  const bool empty = bounds.x1 == bounds.x2 || bounds.y1 == bounds.y2;
  if (image.getPixelDepth() != OFX::eBitDepthFloat || image.getPixelComponents() != OFX::ePixelComponentRGBA ||
      (!empty && (origin == nullptr || !hasUsableRows(static_cast<int>(width), rowBytes)))) {
    // Kernels read float RGBA only; anything else is left to the input's default texture.
    log.logMessage(LOG_ERROR, "Input %s is not a usable float RGBA image - using its default texture", name.c_str());
    return FramePicture{};
  }
  const OfxRectI& output = frame.bounds;
  switch (coverageOf(bounds, output)) {
    case InputCoverage::Same:
      return FramePicture{origin, rowBytes};
    case InputCoverage::Contains:
      // The window over the output, read in place with the image's own row pitch.
      return FramePicture{static_cast<const float*>(image.getPixelAddress(output.x1, output.y1)), rowBytes};
    case InputCoverage::Partial:
      break;
  }
  const bool overlap = bounds.x1 < output.x2 && bounds.x2 > output.x1 && bounds.y1 < output.y2 && bounds.y2 > output.y1;
  log.logMessage(overlap ? LOG_DEBUG : LOG_INFO, "Input %s has bounds %s within the output's %s%s", name.c_str(),
                 rectText(bounds).c_str(), rectText(output).c_str(),
                 overlap ? "" : ": it covers none of it and reads as transparent black");
  gpu::Error failure = gpu::Error::Success;
  const FramePicture placed = inputPlacement.place(*frame.runtime, name, output, bounds, origin, rowBytes, &failure);
  if (placed.pixels == nullptr) {
    gpu::throwRenderFailure(*frame.runtime, failure, "Failed to place input " + name + " in the output's frame");
  }
  return placed;
}

void GenericEffect::runPipelines(FrameState& frame) {
  Logger& log = Logger::getInstance();
  const double time = frame.args.time;
  auto readCount = [this, time](const std::string& name) { return getIntParameter(name, time); };

  std::string effectCountParam;
  const std::string& effectText = definition.getEffectExecutions();
  const int effectExecutions = parseExecutionCount(effectText, readCount);
  if (executionCountParameter(effectText, effectCountParam)) {
    log.logMessage(LOG_DEBUG, "Dynamic effect executions from parameter '%s': %d", effectCountParam.c_str(),
                   effectExecutions);
  }

  const bool multiPipeline = definition.hasMultiPipeline();
  // A copy: the processors must not see the definition's list change under them.
  const std::vector<XMLEffectDefinition::PipelineDef> pipelines =
      multiPipeline ? definition.getPipelines() : std::vector<XMLEffectDefinition::PipelineDef>();
  const int pipelineCount = multiPipeline ? static_cast<int>(pipelines.size()) : 1;

  // A process with a condition runs only in frames where its parameter is set. The last
  // process that runs writes the host image, so a process left out costs nothing.
  std::vector<bool> runs(static_cast<size_t>(pipelineCount), true);
  int lastRunning = pipelineCount - 1;
  if (multiPipeline) {
    for (int m = 0; m < pipelineCount; ++m) {
      const std::string& when = pipelines[static_cast<size_t>(m)].when;
      if (when.empty()) continue;
      const auto value = frame.parameters.find(when);
      runs[static_cast<size_t>(m)] = value != frame.parameters.end() && value->second.asBool();
      if (!runs[static_cast<size_t>(m)]) {
        log.logMessage(LOG_DEBUG, "Process %d '%s' is off in this frame (%s)", m,
                       pipelines[static_cast<size_t>(m)].name.c_str(), when.c_str());
      }
    }
    while (lastRunning > 0 && !runs[static_cast<size_t>(lastRunning)]) --lastRunning;
  }

  for (int e = 0; e < effectExecutions; ++e) {
    const bool lastEffectExecution = e == effectExecutions - 1;
    if (multiPipeline) {
      for (int m = 0; m < pipelineCount; ++m) {
        const XMLEffectDefinition::PipelineDef& pipeline = pipelines[static_cast<size_t>(m)];
        if (!runs[static_cast<size_t>(m)]) continue;
        std::vector<XMLEffectDefinition::KernelDef> kernels;
        for (const XMLEffectDefinition::KernelDef& kernel : pipeline.kernels) {
          if (kernel.platform == frame.platform) kernels.push_back(kernel);
        }
        if (kernels.empty()) {
          log.logMessage(LOG_ERROR, "Phase 3a.4: Pipeline %d '%s' has no kernels for %s - skipping", m,
                         pipeline.name.c_str(), frame.platform.c_str());
          continue;
        }
        const int executions = parseExecutionCount(pipeline.executions, readCount);
        for (int n = 0; n < executions; ++n) {
          PipelineRun run;
          run.kernels = &kernels;
          run.pipelineIndex = m;
          run.pipelineCount = pipelineCount;
          run.effectExecution = e;
          run.effectExecutions = effectExecutions;
          run.pipelineExecution = n;
          run.pipelineExecutions = executions;
          // Only the very last run writes the host image; every buffer keeps its own pitch.
          if (lastEffectExecution && m == lastRunning && n == executions - 1) {
            run.output = frame.outputPixels;
            run.rowBytes = frame.outputRowBytes;
          } else {
            run.output = pipelineBuffers.pipelineBuffer(m);
            run.rowBytes = pipelineBuffers.rowBytes();
          }
          runSinglePipeline(frame, run);
        }
      }
    } else {
      const std::vector<XMLEffectDefinition::KernelDef> kernels = definition.getKernelsForPlatform(frame.platform);
      PipelineRun run;
      run.kernels = &kernels;
      run.output = frame.outputPixels;
      run.rowBytes = frame.outputRowBytes;
      run.effectExecution = e;
      run.effectExecutions = effectExecutions;
      runSinglePipeline(frame, run);
    }
    if (!lastEffectExecution) {
      gpu::Error copied = gpu::Error::Success;
      if (multiPipeline) {
        copied = copyPipelineToEffectOutput(lastRunning, frame.args.pMetalCmdQ, frame.stream);
      } else {
        // Without a pipeline list every run writes the host image (pipeline buffer 0 is never
        // written), so that image is what the next execution must see as "effectOutput".
        copied = pipelineBuffers.copyImageToEffectOutput(frame.outputPixels, frame.outputRowBytes, frame.stream);
      }
      // The next execution would read a stale "effectOutput".
      if (copied != gpu::Error::Success) {
        gpu::throwRenderFailure(*frame.runtime, copied, "Failed to copy the result for the next effect execution");
      }
    }
  }
}

void GenericEffect::runSinglePipeline(FrameState& frame, const PipelineRun& run) {
  const std::string target = run.output == frame.outputPixels ? std::string("host output")
                                                              : "pipelineOutput_" + std::to_string(run.pipelineIndex);
  Logger::getInstance().logMessage(
      LOG_DEBUG, "Running pipeline %d/%d (effect execution %d/%d, pipeline execution %d/%d) at %dx%d -> %s",
      run.pipelineIndex, run.pipelineCount, run.effectExecution, run.effectExecutions, run.pipelineExecution,
      run.pipelineExecutions, frame.width, frame.height, target.c_str());

  GenericProcessor processor(*this, definition);
  processor.setOutputBuffer(run.output, run.rowBytes);
  processor.setBufferManager(currentBufferManager);
  processor.setKernels(*run.kernels);
  processor.setPipelineContext(run.pipelineIndex, run.pipelineCount);
  processor.setExecutionContext(run.effectExecution, run.effectExecutions, run.pipelineExecution,
                                run.pipelineExecutions);
  processor.setImages(frame.images);
  processor.setParameters(frame.parameters);
  processor.setTextures(frame.textures);
  processor.setConnectionStatus(frame.connections);
  processor.setGPURenderArgs(frame.args);
  processor.setRenderWindow(frame.args.renderWindow);
  processor.setProjectFrame(frame.projectWidth, frame.projectHeight);
  // The runtime the frame's textures and buffers live on.
  processor.setRuntime(*frame.runtime);

  BundledResources resources;
  std::memset(&resources, 0, sizeof(resources));
  bundledResources.populateBundledResources(resources);
  processor.setBundledResources(resources);

  processor.process();
}

gpu::Error GenericEffect::copyPipelineToEffectOutput(int pipelineIndex, void* /*metalQueue*/, void* cudaStream) {
  return pipelineBuffers.copyToEffectOutput(pipelineIndex, cudaStream);
}

void GenericEffect::applyFinalBlend(FrameState& frame) {
  Logger& log = Logger::getInstance();
  SystemParameters system;
  std::memset(&system, 0, sizeof(system));
  system.width = frame.width;
  system.height = frame.height;
  system.frameNumber = frameNumberAt(frame.args.time);
  // The host must have "Blend": a missing one throws and fails the frame.
  system.globalBlend = static_cast<float>(fetchDoubleParam("Blend")->getValueAtTime(frame.args.time));

  // The source: the first required input with an image, else the first optional one.
  OFX::Image* source = nullptr;
  std::string sourceName;
  for (int pass = 0; pass < 2 && source == nullptr; ++pass) {
    const bool wantOptional = pass == 1;
    for (const XMLEffectDefinition::InputDef& input : definition.getInputs()) {
      if (input.optional != wantOptional) continue;
      const auto found = frame.images.find(input.name);
      if (found != frame.images.end() && found->second != nullptr) {
        source = found->second;
        sourceName = input.name;
        break;
      }
    }
  }

  // The source as the kernels read it: at its bounds, transparent black elsewhere.
  float* sourcePixels = nullptr;
  int sourceRowBytes = 0;
  if (source != nullptr) {
    const auto picture = frame.pictures.find(sourceName);
    if (picture != frame.pictures.end()) {
      sourcePixels = const_cast<float*>(picture->second.pixels);
      sourceRowBytes = picture->second.rowBytes;
    } else {
      log.logMessage(LOG_ERROR, "Source image %s is not float RGBA - blending skipped", sourceName.c_str());
    }
  }

  // The mask: the first mask input with a picture (at its bounds, transparent black elsewhere,
  // so outside them the effect does not apply). Not connected, or delivered as nothing the
  // kernels could read either, the effect applies everywhere.
  RenderBufferManagerCUDA::FinalPassMask mask;
  for (const XMLEffectDefinition::InputDef& input : definition.getInputs()) {
    if (!input.mask) continue;
    const auto picture = frame.pictures.find(input.name);
    if (picture == frame.pictures.end()) continue;
    mask.pixels = picture->second.pixels;
    mask.pitch = picture->second.rowBytes;
    const auto invert = frame.parameters.find(kMaskInvertParameter);
    mask.invert = invert != frame.parameters.end() && invert->second.asBool();
    break;
  }
  const bool masked = mask.pixels != nullptr;

  // A blend of 1 or more (or NaN) without a mask leaves the effect result as it is: the pass
  // would only copy the frame into a temporary array and back, so it is not run.
  if (!(system.globalBlend < 1.0f) && !masked) {
    log.logMessage(LOG_DEBUG, "Blend %.3f keeps the effect result - no final blend pass", system.globalBlend);
    return;
  }
  if (currentBufferManager != nullptr && frame.outputPixels != nullptr) {
    if (!currentBufferManager->applyFinalProcessing(nullptr, &system, sourcePixels, frame.outputPixels, frame.width,
                                                    frame.height, sourceRowBytes, frame.outputRowBytes,
                                                    masked ? &mask : nullptr)) {
      log.logMessage(LOG_ERROR, "Final processing (blend) failed");
      gpu::throwRenderFailure(*frame.runtime, currentBufferManager->lastError(), "Final processing (blend) failed");
    }
  }
}
