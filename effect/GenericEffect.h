#pragma once
// The effect instance the host works with: one per instance the host creates, built by
// GenericEffectFactory::createInstance. It parses its own copy of the embedded definition,
// looks up the host's clips and parameter handles and fills the preset lists once, when it is
// created, and owns every piece of GPU state that lives from frame to frame: input textures,
// default textures, bundled-resource textures, pipeline buffers and the pool of
// RenderBufferManagers. Renders and identity tests only read parameters: hosts run them on
// worker threads, where a parameter write would race the user's edits.
//
// A frame: render() checks the output clip (32-bit float RGBA only), setupAndProcess() gathers
// images, textures, connection states and parameter values, then runs every pipeline of the
// definition once per execution, each run by a fresh GenericProcessor, and blends the result
// with the source by "Blend". The frame renders on the CUDA backend when the host enabled
// CUDA render and CUDA can run here, and on the CPU backend otherwise (the same kernels), so
// a host that renders on the CPU gets the real effect.
//
// Threads: renders of one instance never overlap (the host's default render safety); the
// identity test may run beside a render. paramMutex guards paramHandles and clips; the
// texture caches and the pool have their own locks. No lock is held while a processor runs.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "definition/XMLEffectDefinition.h"
#include "effect/BundledResources.h"
#include "effect/DefaultTextures.h"
#include "effect/InputPlacement.h"
#include "effect/InputTextures.h"
#include "effect/ParameterValue.h"
#include "effect/PipelineBuffers.h"
#include "effect/RenderBufferPool.h"
#include "gpu/ProcessorEffectAccess.h"
#include "openfx/support/ImageEffect.h"
#include "presets/PresetControls.h"

class GenericEffect : public OFX::ImageEffect, public GenericEffectHooks {
 public:
  // Throws std::runtime_error("Failed to parse embedded XML") when the definition cannot be
  // read; clip lookups that fail are logged and leave the clip out.
  GenericEffect(OfxImageEffectHandle handle, const std::string& definitionPath);
  // Releases the GPU state: textures, bundled resources, pipeline buffers, then the pool.
  ~GenericEffect() override;

  // The render action. Throws the suite status kOfxStatErrValue without an output clip and
  // kOfxStatErrUnsupported for any output format other than 32-bit float RGBA. A GPU step of
  // the frame that fails (an allocation, a copy, a launch, a pass) throws gpu::RenderFailure:
  // on the CUDA backend the host sees kOfxStatGPUOutOfMemory or kOfxStatGPURenderFailed, on the
  // CPU backend kOfxStatErrMemory or kOfxStatFailed. Any other failing frame throws its
  // std::exception (the host sees kOfxStatFailed).
  void render(const OFX::RenderArguments& args) override;
  // True when one of the definition's identity conditions holds (OR, first in definition
  // order), passing the first input through at the same time.
  bool isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& identityClip, double& identityTime) override;
  // The region the output covers (GenericEffectRegions.cpp): by default the first input's (the
  // source's), whatever the other inputs' regions; a definition with a choice "output_region"
  // chooses the first input's (option 0), the project's (1) or the union of the connected
  // inputs' (2), and one with a number "overscan" grows it by that many full-size pixels on
  // every side. The host's default when the region would come from no connected input.
  bool getRegionOfDefinition(const OFX::RegionOfDefinitionArguments& args, OfxRectD& rod) override;
  // Every connected input is read whole, whatever the window: kernels may read any pixel of
  // it (a flood reads the whole matte, an extension samples the source anywhere).
  void getRegionsOfInterest(const OFX::RegionsOfInterestArguments& args, OFX::RegionOfInterestSetter& rois) override;
  bool evaluateIdentityCondition(const XMLEffectDefinition::IdentityConditionDef& condition, double time);
  // Parameter changes: the preset and help controls handle theirs, the base the rest.
  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& paramName) override;

  // Fills paramHandles with every definition parameter and the preset controls the description
  // declares; fetches again (and overwrites) on every call. Runs when the instance is created
  // and again before each preset operation.
  void fetchParametersLazily();
  // The named definition parameter at `time`; a double 0.0 when it has no handle. Throws
  // std::out_of_range for a name the definition does not have.
  ParameterValue getParameterValue(const std::string& name, double time);
  // An execution count read from an int or double parameter, at least 1.
  int getIntParameter(const std::string& name, double time);

  // Renders the frame or throws.
  void setupAndProcess(const OFX::RenderArguments& args);
  // Copies pipeline buffer `pipelineIndex` into the effect-output buffer (feedback between
  // effect executions) and returns the copy's runtime error. The Metal queue is not used.
  gpu::Error copyPipelineToEffectOutput(int pipelineIndex, void* metalQueue, void* cudaStream);

  // GenericEffectHooks: the 1x1 texture of a no-input mode, 0 when there is none.
  unsigned long long getDefaultTexture(int mode) override;

  // The bundle name of a definition path: the file name without a trailing ".xml"
  // (".../edge_bleed.xml" gives "edge_bleed"); it names the factory preset folder.
  static std::string deriveBundleName(const std::string& definitionPath);

  const XMLEffectDefinition& getDefinition() const { return definition; }
  const std::string& getDefinitionPath() const { return definitionPath; }
  const std::string& getBundleName() const { return bundleName; }
  bool arePresetListsInitialized() const { return presetListsInitialized; }

 private:
  // What a frame hands to every processor run.
  struct FrameState;
  struct PipelineRun;

  void fetchClips();
  // The clip of an input, or null.
  OFX::Clip* inputClip(const std::string& name);
  // Throws for a render scale or an output pixel aspect ratio that is not a positive number.
  static void checkRenderGeometry(const OFX::RenderArguments& args, const OFX::Image& output);
  // The project's frame in render pixels (SystemParameters::projectWidth); 0 x 0 when the host
  // gives no usable project size.
  void projectFrame(const OFX::RenderArguments& args, const OFX::Image& output, int& width, int& height);
  // The platform whose kernels the frame runs.
  static std::string platformName(const OFX::RenderArguments& args);
  void gatherInputs(FrameState& frame);
  // The input's image as an output-sized picture (InputPlacement.h); a null picture when the
  // image is not float RGBA (logged; the input then reads as its default texture). Throws for
  // bounds that are inverted or beyond the limits, and when the runtime refuses the copy.
  FramePicture inputPicture(FrameState& frame, const std::string& name, OFX::Image& image);
  void runPipelines(FrameState& frame);
  void runSinglePipeline(FrameState& frame, const PipelineRun& run);
  void applyFinalBlend(FrameState& frame);
  // The creation-time fill of the preset lists; marks them filled.
  void initializePresetLists();

  XMLEffectDefinition definition;
  std::string definitionPath;
  std::string bundleName;
  std::map<std::string, OFX::Param*> paramHandles;
  std::map<std::string, OFX::Clip*> clips;
  std::mutex paramMutex;

  // Declared in release order reversed: members are destroyed bottom-up after the destructor
  // body has released the GPU state explicitly in its documented order.
  RenderBufferPool bufferPool;
  // The placed input pictures outlive the textures that view them.
  InputPlacement inputPlacement;
  InputTextureCache textureCaches;
  DefaultTextures defaultTextures;
  BundledResourceSet bundledResources;
  // The runtime the bundled resources were loaded on.
  gpu::Runtime* resourcesRuntime = nullptr;
  PipelineBuffers pipelineBuffers;
  RenderBufferManager* currentBufferManager = nullptr;

  bool presetListsInitialized = false;
  // The "Presets & Help" controls; they use the handle table under paramMutex.
  PresetControls presetControls{PresetControls::Instance{*this, paramMutex, paramHandles, definition, bundleName,
                                                         [this] { fetchParametersLazily(); }}};
};
