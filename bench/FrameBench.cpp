// bench_frame: renders whole Edge Bleed frames through the host library on the CPU backend
// and prints, side by side, the single-source bodies (EDGE_BLEED_CPU_PATH=body) and
// the fast CPU paths:
//   - the frame time at 1920x1080 and 3840x2160 (median of the measured frames, after one
//     warm-up frame) and the ratio of the two paths, in wall-clock time and in CPU time of
//     all threads;
//   - the kernels' time: the sum of the per-pass times the processor logs;
//   - bytes per pixel: the growth of the process's peak resident memory while rendering
//     (warm-up and measured frames), beyond the host's own images, divided by the pixels;
//   - GPU objects the bundle created during the measured (steady-state) frames;
//   - the framework's own cost on the fast path: frame time minus kernels (set-up, parameter
//     blocks, texture uploads, buffer copies, blend);
// then the frame times at 1 and 2 threads, and the fast path's bytes per pixel at 8192x8192;
// then Detail's cost: fast-path frames with Detail 0 and Detail 1 (Detail Size 2), and Smooth's:
// Stretch and Smooth frames, each pair measured in alternating child processes, and their ratio.
// Every configuration runs in a fresh child process, so one's memory does not hide
// another's. Figures are printed, never asserted.
// Usage: bench_frame [frames per size, default 4] [--no-large: skip 8192x8192]
//                    [--detail-only: only Detail's cost] [--smooth-only: only Smooth's]
//                    [folder]
// With a folder, the last fast-path frame of each size (all threads) is written there as
// frame_<w>x<h>.f32 (rows of RGBA floats, bottom row first), so that builds can be compared
// bit for bit.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/FramePictures.h"
#include "host/Bundle.h"
#include "host/EffectInstance.h"
#include "tests/render/support/RenderTestHooks.h"

namespace {

using frame_bench::mattePicture;
using frame_bench::outputPicture;
using frame_bench::sourcePicture;
using frame_bench::statusKilobytes;

const RenderTestHooks* g_hooks = nullptr;

}  // namespace

// The bundle's test hooks register here when it loads.
extern "C" __attribute__((visibility("default"))) void ebRenderTestRegisterHooks(const RenderTestHooks* hooks,
                                                                                 int add) {
  g_hooks = add != 0 ? hooks : nullptr;
}

namespace {

const char kLogPath[] = "/tmp/Edge Bleed frame bench_plugin_log.txt";

// The milliseconds of every kernel pass logged after byte `offset` of the log; moves offset.
double kernelMillisecondsSince(std::streamoff& offset) {
  std::ifstream log(kLogPath, std::ios::binary);
  log.seekg(offset);
  std::string line;
  double total = 0.0;
  const std::string marker = " (exec ";
  while (std::getline(log, line)) {
    if (line.find("[ERROR] \xE2\x8F\xB1") != 0 || line.find(marker) == std::string::npos) continue;
    const size_t took = line.rfind("took: ");
    if (took != std::string::npos) total += std::atof(line.c_str() + took + 6);
  }
  log.clear();
  log.seekg(0, std::ios::end);
  offset = log.tellg();
  return total;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void counts(int out[4], bool created) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (g_hooks != nullptr) (created ? g_hooks->createdObjects : g_hooks->liveObjects)(out);
}

bool saveFrame(const ofxhost::Image& image, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const OfxRectI bounds = image.bounds();
  for (int y = bounds.y1; y < bounds.y2; ++y) {
    out.write(reinterpret_cast<const char*>(image.pixel(bounds.x1, y)),
              static_cast<std::streamsize>(sizeof(float)) * 4 * (bounds.x2 - bounds.x1));
  }
  return out.good();
}

// Lets VmHWM restart from the current resident size.
void resetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// CPU time of the whole process (every thread), in milliseconds.
double processCpuMs() { return 1e3 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

struct Figures {
  double frameMs = 0.0;
  double cpuMs = 0.0;
  double kernelMs = 0.0;
  double bytesPerPixel = 0.0;
  int created[4] = {0, 0, 0, 0};
  bool ok = false;
};

// One configuration, in this process: renders a warm-up frame and `frames` measured frames.
// With a folder, the last frame is written there (see the usage above).
int runChild(const char* path, int w, int h, int threads, int frames, const char* folder) {
  setenv("EDGE_BLEED_CPU_PATH", path, 1);
  std::unique_ptr<ofxhost::Bundle> bundle = ofxhost::Bundle::open(FRAME_BENCH_BUNDLE);
  OfxStatus status = kOfxStatOK;
  std::unique_ptr<ofxhost::EffectInstance> instance =
      bundle->plugin(0).createInstance("OfxImageEffectContextGeneral", &status);
  if (!instance) {
    std::fprintf(stderr, "instance creation failed: %d\n", status);
    return 1;
  }
  if (g_hooks != nullptr) g_hooks->setCpuThreads(threads);
  // A control's cost: the parent sets its value in the child's environment.
  if (!frame_bench::applyBenchSettings(*instance)) return 1;
  instance->setClipImage("Source", sourcePicture(w, h));
  instance->setClipImage("Matte", mattePicture(w, h));
  const auto output = outputPicture(w, h);
  instance->setClipImage("Output", output);
  resetPeakMemory();
  const long baseline = statusKilobytes("VmRSS");
  ofxhost::RenderOptions options;
  std::streamoff offset = 0;
  {
    std::ifstream log(kLogPath, std::ios::binary | std::ios::ate);
    if (log) offset = log.tellg();
  }
  if (instance->render(options) != kOfxStatOK) {  // warm-up: allocations for this size
    std::fprintf(stderr, "render failed at %dx%d\n", w, h);
    return 1;
  }
  (void)kernelMillisecondsSince(offset);
  int before[4], after[4];
  counts(before, true);
  std::vector<double> frameMs, kernelMs, cpuMs;
  for (int f = 0; f < frames; ++f) {
    options.time = f + 2.0;
    const double cpuStart = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    if (instance->render(options) != kOfxStatOK) {
      std::fprintf(stderr, "render failed at %dx%d\n", w, h);
      return 1;
    }
    frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    cpuMs.push_back(processCpuMs() - cpuStart);
    kernelMs.push_back(kernelMillisecondsSince(offset));
  }
  const long peak = statusKilobytes("VmHWM");
  if (folder != nullptr &&
      !saveFrame(*output, std::string(folder) + "/frame_" + std::to_string(w) + "x" + std::to_string(h) + ".f32")) {
    std::fprintf(stderr, "could not write the frame into %s\n", folder);
    return 1;
  }
  counts(after, true);
  const double bytesPerPixel = 1024.0 * static_cast<double>(std::max(0L, peak - baseline)) / (double(w) * h);
  std::printf("figures %.3f %.3f %.3f %d %d %d %d %.3f\n", median(frameMs), median(kernelMs), bytesPerPixel,
              after[0] - before[0], after[1] - before[1], after[2] - before[2], after[3] - before[3], median(cpuMs));
  return 0;
}

// Runs one configuration in a child process (this program with --child) and reads its figures.
Figures measure(const char* path, int w, int h, int threads, int frames, const std::string& folder = {},
                const char* settings = nullptr) {
  Figures figures;
  std::string command = (settings != nullptr ? std::string("FRAME_BENCH_SET=") + settings + " " : std::string()) +
                        "/proc/" + std::to_string(getpid()) + "/exe --child " + path + " " + std::to_string(w) + " " +
                        std::to_string(h) + " " + std::to_string(threads) + " " + std::to_string(frames);
  if (!folder.empty()) command += " '" + folder + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return figures;
  char line[512];
  while (std::fgets(line, sizeof line, child) != nullptr) {
    if (std::sscanf(line, "figures %lf %lf %lf %d %d %d %d %lf", &figures.frameMs, &figures.kernelMs,
                    &figures.bytesPerPixel, &figures.created[0], &figures.created[1], &figures.created[2],
                    &figures.created[3], &figures.cpuMs) == 8) {
      figures.ok = true;
    }
  }
  figures.ok = pclose(child) == 0 && figures.ok;
  return figures;
}

// A control's cost on the fast paths: frames without it (`off`, FRAME_BENCH_SET) and with it
// (`on`) in alternating child processes (two rounds, the faster median of each kept), all
// threads; prints both and the ratio. False when a render failed.
bool controlCost(const char* title, const char* offLabel, const char* off, const char* onLabel, const char* on,
                 const int (*sizes)[2], int frames) {
  std::printf("\n%s (fast paths, all threads): frame ms %s and %s\n", title, offLabel, onLabel);
  bool ok = true;
  for (int s = 0; s < 2; ++s) {
    const int w = sizes[s][0], h = sizes[s][1];
    double offMs = 0.0, onMs = 0.0, offCpu = 0.0, onCpu = 0.0;
    for (int round = 0; round < 2; ++round) {
      const Figures a = measure("fast", w, h, 0, frames, {}, off);
      const Figures b = measure("fast", w, h, 0, frames, {}, on);
      ok = ok && a.ok && b.ok;
      offMs = round == 0 ? a.frameMs : std::min(offMs, a.frameMs);
      onMs = round == 0 ? b.frameMs : std::min(onMs, b.frameMs);
      offCpu = round == 0 ? a.cpuMs : std::min(offCpu, a.cpuMs);
      onCpu = round == 0 ? b.cpuMs : std::min(onCpu, b.cpuMs);
    }
    std::printf("%4dx%-5d %s %8.1f ms  %s %8.1f ms  ratio %5.2fx   cpu %8.1f / %8.1f ms  ratio %5.2fx\n", w, h,
                offLabel, offMs, onLabel, onMs, offMs > 0 ? onMs / offMs : 0.0, offCpu, onCpu,
                offCpu > 0 ? onCpu / offCpu : 0.0);
  }
  return ok;
}

bool detailCost(const int (*sizes)[2], int frames) {
  return controlCost("Detail (Detail Size 2)", "detail 0", "detail=0", "detail 1", "detail=1", sizes, frames);
}

bool smoothCost(const int (*sizes)[2], int frames) {
  return controlCost("Smooth mode", "Stretch", "mode=0", "Smooth", "mode=2", sizes, frames);
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 7 || argc == 8) && std::strcmp(argv[1], "--child") == 0) {
    return runChild(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    std::max(1, std::atoi(argv[6])), argc == 8 ? argv[7] : nullptr);
  }
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  bool large8k = true;
  bool detailOnly = false;
  bool smoothOnly = false;
  std::string folder;
  for (int a = 2; a < argc; ++a) {
    if (std::strcmp(argv[a], "--no-large") == 0) {
      large8k = false;
    } else if (std::strcmp(argv[a], "--detail-only") == 0) {
      detailOnly = true;
    } else if (std::strcmp(argv[a], "--smooth-only") == 0) {
      smoothOnly = true;
    } else {
      folder = argv[a];
    }
  }
  const int sizes[][2] = {{1920, 1080}, {3840, 2160}};
  bool failed = false;
  if (detailOnly) return detailCost(sizes, frames) ? 0 : 1;
  if (smoothOnly) return smoothCost(sizes, frames) ? 0 : 1;
  std::printf("Edge Bleed frames through the host, CPU backend, %d measured frames per size\n", frames);
  std::printf("body: the single-source kernel bodies; fast: the fast CPU paths (same pixels)\n\n");
  std::printf("%-10s %7s %9s %9s %7s %9s %9s %7s %8s %8s %8s %9s %9s   %s\n", "size", "threads", "body ms", "fast ms",
              "ratio", "body cpu", "fast cpu", "ratio", "body kn", "fast kn", "fast fw", "body B/px", "fast B/px",
              "fast: GPU objects created in steady state");

  for (int threads : {0, 1, 2}) {
    for (const auto& size : sizes) {
      const int w = size[0], h = size[1];
      const Figures body = measure("body", w, h, threads, frames);
      const Figures fast = measure("fast", w, h, threads, frames, threads == 0 ? folder : std::string());
      failed = failed || !body.ok || !fast.ok;
      const std::string threadLabel = threads == 0 ? "all" : std::to_string(threads);
      std::printf("%4dx%-5d %7s %9.1f %9.1f %6.2fx %9.1f %9.1f %6.2fx %8.1f %8.1f %8.1f %9.1f %9.1f   %d/%d/%d/%d%s\n",
                  w, h, threadLabel.c_str(), body.frameMs, fast.frameMs,
                  fast.frameMs > 0 ? body.frameMs / fast.frameMs : 0.0, body.cpuMs, fast.cpuMs,
                  fast.cpuMs > 0 ? body.cpuMs / fast.cpuMs : 0.0, body.kernelMs, fast.kernelMs,
                  std::max(0.0, fast.frameMs - fast.kernelMs), body.bytesPerPixel, fast.bytesPerPixel, fast.created[0],
                  fast.created[1], fast.created[2], fast.created[3], body.ok && fast.ok ? "" : "  (a render failed)");
    }
  }
  const Figures large = large8k ? measure("fast", 8192, 8192, 0, 1) : Figures();
  failed = failed || (large8k && !large.ok);
  if (large8k)
    std::printf("8192x8192  fast path, one frame: %.1f ms, %.1f bytes per pixel%s\n", large.frameMs,
                large.bytesPerPixel, large.ok ? "" : "  (render failed)");
  failed = !detailCost(sizes, frames) || failed;
  failed = !smoothCost(sizes, frames) || failed;
  std::printf(
      "ms = wall-clock ms per frame; cpu = CPU ms per frame of all threads (steadier on a shared machine);\n"
      "kn = kernels' ms (pass times are logged in whole milliseconds); fw = the framework's ms (frame - kn);\n"
      "B/px = peak resident growth while rendering beyond the host's Source, Matte and Output images,\n"
      "per pixel\n");
  return failed ? 1 : 0;
}
