#include "host/RenderCommand.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "host/Bundle.h"
#include "host/ClipPreferences.h"
#include "host/DeviceMemory.h"
#include "host/EffectInstance.h"
#include "host/ExistingOutput.h"
#include "host/FirstFrameStart.h"
#include "host/FrameActions.h"
#include "host/FrameInputs.h"
#include "host/FramePipeline.h"
#include "host/FrameSequence.h"
#include "host/HostError.h"
#include "host/ImageFile.h"
#include "host/ImageWindows.h"
#include "host/InputLayout.h"
#include "host/ParamDescription.h"
#include "host/ParamSetting.h"
#include "host/PicturePool.h"
#include "host/PathParts.h"
#include "host/PluginChoice.h"
#include "host/PresetChoice.h"
#include "host/PresetFiles.h"
#include "host/Regions.h"
#include "host/RenderProgress.h"
#include "host/RenderSummary.h"
#include "host/RenderThreads.h"
#include "host/StaleTemporaryFiles.h"

namespace ofxhost {
namespace {

struct Session {
  std::unique_ptr<Bundle> bundle;
  PluginHandle *plugin = nullptr;
  std::string context;
  std::unique_ptr<EffectInstance> instance;
  // The frames on disk of each input given as a frame pattern, by clip.
  std::map<std::string, std::set<long long>> sequences;
  // The picture file --like names, whose windows and metadata the output takes.
  std::shared_ptr<const ImageFileHeader> like;
  // The project's display window, the render scale and the resizing of inputs (ImageWindows.h).
  ProjectFrame frame;
  double pixelAspect = 1.0;
};

void checkOutputPath(const std::string &pattern) {
  if (!canWriteImageFormat(pattern)) {
    throw HostError("--output " + pattern + ": no image format writes files of this extension");
  }
  const std::string folder = folderOf(pattern);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw HostError("--output " + pattern + ": folder " + folder + " does not exist");
  }
}

// Validates the inputs against the instance's clips: every name must be a clip, no clip twice,
// every required clip given.
void checkInputs(const RenderRequest &request, PluginHandle &plugin, const std::string &context) {
  const std::vector<ClipInfo> clips = describeClips(*plugin.contextDescriptor(context));
  std::string names;
  for (const ClipInfo &clip : clips) {
    if (clip.name == kOfxImageEffectOutputClipName) continue;
    names += (names.empty() ? "" : ", ") + clip.name;
  }
  std::set<std::string> given;
  for (const auto &input : request.inputs) {
    bool known = false;
    for (const ClipInfo &clip : clips)
      known = known || (clip.name == input.first && clip.name != kOfxImageEffectOutputClipName);
    if (!known) throw HostError("unknown input clip '" + input.first + "' (the effect's input clips: " + names + ")");
    if (!given.insert(input.first).second) throw HostError("input clip '" + input.first + "' given twice");
  }
  for (const ClipInfo &clip : clips) {
    if (clip.name == kOfxImageEffectOutputClipName || clip.optional) continue;
    if (given.count(clip.name) == 0) {
      throw HostError("the effect needs an image for clip '" + clip.name + "' (--input " + clip.name + "=FILE)");
    }
  }
}

Session openSession(const RenderRequest &request) {
  Session session;
  HostOptions options;
  options.cudaRender = request.cuda;
  session.bundle = Bundle::open(request.bundle, options);
  session.plugin = &choosePlugin(*session.bundle, request.plugin);
  session.context = chooseContext(*session.plugin, request.context);
  const OfxStatus described = session.plugin->describeInContext(session.context);
  if (described != kOfxStatOK) {
    throw HostError("the plug-in's describe-in-context action failed: " + statusName(described));
  }
  checkInputs(request, *session.plugin, session.context);
  return session;
}

// Creates the instance with its project known first: its normalised defaults depend on it.
void createInstance(const RenderRequest &request, Session &session, const InputLayout &layout) {
  session.sequences = layout.sequences;
  session.like = layout.like;
  session.frame = layout.frame;
  session.pixelAspect = layout.pixelAspect;
  session.instance.reset(
      new EffectInstance(*session.plugin, *session.plugin->contextDescriptor(session.context), session.context));
  session.instance->setProject(layout.project);
  session.instance->setPixelAspectRatio(session.pixelAspect);
  session.instance->setRenderScale(OfxPointD{request.renderScale, request.renderScale});
  const OfxStatus status = session.instance->create();
  if (status != kOfxStatOK) {
    session.instance.reset();
    throw HostError("the plug-in could not create an instance: " + statusName(status));
  }
}

// The output picture of a frame: rendered, or a copy of the clip the effect passes through.
void renderFrame(EffectInstance &instance, long long frame, bool cuda) {
  RenderOptions options;
  options.time = static_cast<double>(frame);
  options.renderScale = instance.renderScale();
  options.cudaEnabled = cuda;
  options.sequentialRender = true;

  const IdentityResult identity = instance.isIdentity(options);
  if (identity.status == kOfxStatOK && identity.identity) {
    std::shared_ptr<Image> source = instance.clipImage(identity.clip);
    std::shared_ptr<Image> output = instance.clipImage(kOfxImageEffectOutputClipName);
    if (source && output && output->bytesPerPixel() == 16 && source->bounds().x1 == output->bounds().x1 &&
        source->bounds().y1 == output->bounds().y1 && source->width() == output->width() &&
        source->height() == output->height()) {
      for (int y = output->bounds().y1; y < output->bounds().y2; ++y) {
        std::memcpy(output->pixel(output->bounds().x1, y), source->pixel(source->bounds().x1, y),
                    static_cast<size_t>(output->width()) * 16u);
      }
      return;
    }
  } else if (identity.status != kOfxStatOK && identity.status != kOfxStatReplyDefault) {
    throw HostError("frame " + std::to_string(frame) + ": the identity action failed: " + statusName(identity.status));
  }

  const OfxStatus status = instance.render(options);
  if (status != kOfxStatOK) {
    throw HostError("frame " + std::to_string(frame) + " failed to render: " + statusName(status) +
                    " (the plug-in's log under /tmp says why)");
  }
}

// The frames to render: --frame or --frames; else the effect's time domain; else the union of
// the frame ranges of the sequences given to inputs that are not optional (and to "Source");
// else frame 1.
FrameList framesToRender(const RenderRequest &request, Session &session) {
  if (request.frameGiven) return request.frames;
  if (std::optional<FrameRange> domain = timeDomain(*session.instance)) {
    const double first = std::ceil(domain->first), last = std::floor(domain->last);
    if (last < first || first < double(INT_MIN) || last > double(INT_MAX)) {
      throw HostError("the effect's time domain holds no whole frame of the renderer's range");
    }
    return FrameList::range(static_cast<long long>(first), static_cast<long long>(last));
  }
  bool any = false;
  long long first = 1, last = 1;
  for (const ClipInfo &clip : describeClips(*session.plugin->contextDescriptor(session.context))) {
    auto sequence = session.sequences.find(clip.name);
    if (sequence == session.sequences.end() || sequence->second.empty()) continue;
    if (clip.optional && clip.name != kOfxImageEffectSimpleSourceClipName) continue;
    first = any ? std::min(first, *sequence->second.begin()) : *sequence->second.begin();
    last = any ? std::max(last, *sequence->second.rbegin()) : *sequence->second.rbegin();
    any = true;
  }
  return FrameList::range(first, last);
}

// The effect's region of definition at `frame`: the output picture's bounds, checked against
// the limits.
OfxRectI outputRegionAt(EffectInstance &instance, long long frame, const ImageLimits &limits) {
  const std::string at = "frame " + std::to_string(frame) + ": ";
  OfxRectI region;
  try {
    region = outputRegion(instance, double(frame));
  } catch (const HostError &e) {
    throw HostError(at + e.what());
  }
  const long long width = static_cast<long long>(region.x2) - region.x1;
  const long long height = static_cast<long long>(region.y2) - region.y1;
  if (width <= 0 || height <= 0) {
    throw HostError(at + "the effect's output is empty: an effect without inputs takes its frame from --size WxH " +
                    "or --like FILE");
  }
  if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels) {
    throw HostError(at + "the effect's output (" + std::to_string(width) + "x" + std::to_string(height) +
                    ") is larger than --max-pixels allows");
  }
  return region;
}

// Gives the output clip a picture of `region`, and runs the regions-of-interest action for it
// (every input picture is whole, so any region an input is asked for is there as far as the
// input reaches).
void prepareOutput(EffectInstance &instance, long long frame, const OfxRectI &region) {
  instance.allocateOutput(region);
  OfxStatus status = kOfxStatOK;
  regionsOfInterest(instance, double(frame),
                    OfxRectD{double(region.x1), double(region.y1), double(region.x2), double(region.y2)}, &status);
  if (status != kOfxStatOK && status != kOfxStatReplyDefault) {
    throw HostError("frame " + std::to_string(frame) +
                    ": the regions of interest action failed: " + statusName(status));
  }
}

// --print-frames: each frame of the list with its output file, "FRAME<tab>FILE".
int printFrames(const RenderRequest &request, std::ostream &out) {
  FrameList::Cursor cursor(request.frames);
  long long frame = 0;
  while (cursor.next(frame)) out << frame << '\t' << pathForFrame(request.output, frame) << '\n';
  out.flush();
  return out ? 0 : 1;
}

// The OpenEXR pixel type of a frame's output: --exr-type when given, else half when the layout
// input's file (the Source) holds half pixels (a half plate in, a half render out), else float.
ExrPixelType outputExrType(const RenderRequest &request, const FrameInputs &inputs) {
  if (request.exrType) return *request.exrType;
  return inputs.layoutHeader && holdsHalfPixels(*inputs.layoutHeader) ? ExrPixelType::Half : ExrPixelType::Float;
}

}  // namespace

int runRenderCommand(const RenderRequest &request, std::ostream &out, std::ostream &err, bool terminal) {
  const auto started = std::chrono::steady_clock::now();
  try {
    if (request.printFrames) return printFrames(request, out);
    checkOutputPath(request.output);
    if (request.cuda && !DeviceBuffer::available()) {
      throw HostError("--cuda: this build or machine has no usable CUDA device");
    }
    const RenderThreads threads = chooseRenderThreads(request.threads, std::getenv("SLURM_CPUS_PER_TASK"));
    if (!threads.warning.empty()) err << "warning: " << threads.warning << "\n";
    useRenderThreads(threads.count);
    // Outlives the instance, which reports to it.
    RenderProgressLine progressLine(out, terminal && !request.quiet);
    // The pictures of the inputs read every frame go round: the frame before lets its pictures
    // go once the next frame's are connected, and the frame after is read into them.
    const std::shared_ptr<PicturePool> pool = PicturePool::create(request.inputs.size());
    // The first frame's files are decoded while the bundle loads and the instance is made, on
    // threads beside this one when the renderer has more than one.
    const unsigned int cpus = threads.count > 0 ? threads.count : std::thread::hardware_concurrency();
    FirstFrameStart start(request, pool, cpus > 1);
    Session session = openSession(request);
    createInstance(request, session, start.layout());
    EffectInstance &instance = *session.instance;
    // The preset first, so that --set adjusts it.
    if (!request.preset.empty()) {
      const ChosenPreset preset = applyPresetByName(instance, request.preset);
      if (!preset.applied) throw HostError(presetLoadFailure(instance, request.preset, preset.factory));
    }
    for (const auto &setting : request.settings) {
      const std::string warning = setParameterFromText(instance, setting.first, setting.second);
      if (!warning.empty()) err << "warning: " << warning << "\n";
    }

    const FrameList frames = framesToRender(request, session);
    if (frames.count() > 1 && !hasFramePattern(request.output)) {
      throw HostError("the effect renders frames " + std::to_string(frames.first()) + "-" +
                      std::to_string(frames.last()) +
                      ": --output needs a frame pattern such as out.%04d.exr (or give --frame N)");
    }
    // Before anything is written: what an interrupted earlier run left beside these outputs.
    for (const std::string &stale :
         removeStaleTemporaryFiles(request.output, [&](long long frame) { return frames.contains(frame); })) {
      out << "removed " << stale << " (a temporary file an interrupted write left behind)\n";
    }
    SequenceFrames sequenceFrames(request.limits, session.frame);
    for (const auto &input : request.inputs) {
      auto sequence = session.sequences.find(input.first);
      if (sequence != session.sequences.end())
        sequenceFrames.addInput(instance, input.first, input.second, sequence->second);
    }

    ImageWriteOptions writing;
    writing.exrCompression = request.exrCompression;
    // Counted in 64 bits: the list may span every int.
    const long long total = frames.count();
    RenderSummary summary;
    summary.skipExisting = request.skipExisting;
    // Counted on the writing thread as each file is complete.
    std::atomic<long long> rendered{0};
    bool preferencesApplied = false;
    instance.timeline().setBounds(static_cast<double>(frames.first()), static_cast<double>(frames.last()));
    if (!request.quiet) instance.progress().setListener(&progressLine);
    FramePipeline pipeline = start.startPipeline();
    // The run's closing line, once its frames are done or one has failed.
    const auto printSummary = [&] {
      summary.rendered = rendered;
      summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      summary.peakKilobytes = peakResidentKilobytes();
      progressLine.finish();
      out << summaryLine(summary) << "\n";
      out.flush();
    };
    progressLine.start(total);
    FrameList::Cursor cursor(frames);
    long long frame = 0, next = 0;
    bool more = cursor.next(frame), haveNext = false;
    try {
      for (long long position = 1; more; ++position, frame = next, more = haveNext) {
        const FrameInputs inputs = pipeline.takeInputs(frame);
        for (const std::string &warning : inputs.warnings) progressLine.warn(err, warning);
        // The frame before lets its pictures go here, for the next frame to be read into.
        connectFrameInputs(instance, inputs);
        const std::string path = pathForFrame(request.output, frame);
        // The next frame's files come into the file cache while this frame renders.
        haveNext = cursor.next(next);
        if (haveNext) pipeline.prefetch(next, path);
        writing.like = session.like ? session.like : inputs.layoutHeader;
        writing.exrType = outputExrType(request, inputs);
        sequenceFrames.feed(instance, frame);
        // Once the inputs are connected: the clips' depths and components, before the output
        // picture is made in the output clip's format and before any render.
        if (!preferencesApplied) {
          applyClipPreferences(instance);
          preferencesApplied = true;
        }
        const OfxRectI region = outputRegionAt(instance, frame, request.limits);
        if (request.skipExisting && isCompleteOutput(path, static_cast<long long>(region.x2) - region.x1,
                                                     static_cast<long long>(region.y2) - region.y1)) {
          ++summary.skipped;
          if (!request.quiet) progressLine.frameSkipped(position, frame, path);
          continue;
        }
        prepareOutput(instance, frame, region);
        progressLine.setFrame(framePrefix(position, total, frame));
        renderFrame(instance, frame, request.cuda);
        // The output clip's pixels in the file's float RGBA.
        std::shared_ptr<Image> result = instance.floatPicture(kOfxImageEffectOutputClipName);
        if (!result) throw HostError("frame " + std::to_string(frame) + ": the host has no output picture");
        const std::string size = std::to_string(result->width()) + "x" + std::to_string(result->height());
        // The output holds its region (the effect's region of definition) in the display window.
        if (writing.like) writing.like = headerForBounds(*writing.like, result->bounds(), request.renderScale);
        pipeline.write(FrameOutput{frame, path, result, writing}, [&, position, size](const FrameOutput &written) {
          ++rendered;
          if (!request.quiet) {
            progressLine.frameWritten(position, written.frame, written.path, size, request.cuda ? "CUDA" : "CPU");
          }
        });
      }
      pipeline.finishWriting();
    } catch (const std::exception &e) {
      // The first frame that failed: a file still being committed belongs to an earlier frame,
      // and its failure comes first; otherwise the frame that threw.
      const FrameFailure *failure = dynamic_cast<const FrameFailure *>(&e);
      summary.stoppedAt = failure ? failure->frame() : frame;
      std::string message = e.what();
      try {
        pipeline.finishWriting();
      } catch (const FrameFailure &earlier) {
        summary.stoppedAt = earlier.frame();
        message = earlier.what();
      }
      summary.failed = 1;
      printSummary();
      throw HostError(message);
    }
    printSummary();
    return 0;
  } catch (const HostError &e) {
    err << "error: " << e.what() << "\n";
    return 1;
  } catch (const std::exception &e) {
    err << "error: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace ofxhost
