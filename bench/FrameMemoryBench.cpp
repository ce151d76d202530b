// bench_frame_memory: the plug-in's peak memory while it renders whole Edge Bleed frames on
// the CPU (CPU backend), in bytes per pixel beyond the host's own images (Source, Matte and
// Output), at 1920x1080, 3840x2160 and 8192x8192.
//
// Each size runs in a fresh child process (this program with --child W H), so one size's
// memory does not hide another's: the child makes the three images, restarts the peak
// resident figure of the process, renders a warm-up frame and one more frame, and reports
// the growth of the peak over the resident size it started from, divided by the pixels.
// Figures are printed, never asserted.
// Usage: bench_frame_memory [--no-large: skip 8192x8192]; FRAME_BENCH_SET=name=value[,...] in
// the environment renders with those parameter values (FRAME_BENCH_SET=mode=2: Smooth).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench/FramePictures.h"
#include "host/Bundle.h"
#include "host/EffectInstance.h"
#include "tests/render/support/RenderTestHooks.h"

// The bundle's test hooks register here when it loads; this program does not use them.
extern "C" __attribute__((visibility("default"))) void ebRenderTestRegisterHooks(const RenderTestHooks*, int) {}

namespace {

using frame_bench::mattePicture;
using frame_bench::outputPicture;
using frame_bench::sourcePicture;
using frame_bench::statusKilobytes;

// Lets VmHWM restart from the current resident size.
void resetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// One size, in this process; prints "bytes <per pixel> <peak growth in kB>".
int runChild(int w, int h) {
  std::unique_ptr<ofxhost::Bundle> bundle = ofxhost::Bundle::open(FRAME_BENCH_BUNDLE);
  OfxStatus status = kOfxStatOK;
  std::unique_ptr<ofxhost::EffectInstance> instance =
      bundle->plugin(0).createInstance("OfxImageEffectContextGeneral", &status);
  if (!instance) {
    std::fprintf(stderr, "instance creation failed: %d\n", status);
    return 1;
  }
  if (!frame_bench::applyBenchSettings(*instance)) return 1;
  instance->setClipImage("Source", sourcePicture(w, h));
  instance->setClipImage("Matte", mattePicture(w, h));
  instance->setClipImage("Output", outputPicture(w, h));
  resetPeakMemory();
  const long baseline = statusKilobytes("VmRSS");
  ofxhost::RenderOptions options;
  for (int f = 0; f < 2; ++f) {  // a warm-up frame, then a steady-state one
    options.time = f + 1.0;
    if (instance->render(options) != kOfxStatOK) {
      std::fprintf(stderr, "render failed at %dx%d\n", w, h);
      return 1;
    }
  }
  const long growth = std::max(0L, statusKilobytes("VmHWM") - baseline);
  std::printf("bytes %.3f %ld\n", 1024.0 * static_cast<double>(growth) / (double(w) * h), growth);
  return 0;
}

// Runs one size in a child process; false when it failed.
bool measure(int w, int h, double& bytesPerPixel, long& growthKb) {
  const std::string command =
      "/proc/" + std::to_string(getpid()) + "/exe --child " + std::to_string(w) + " " + std::to_string(h);
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return false;
  bool found = false;
  char line[256];
  while (std::fgets(line, sizeof line, child) != nullptr) {
    if (std::sscanf(line, "bytes %lf %ld", &bytesPerPixel, &growthKb) == 2) found = true;
  }
  return pclose(child) == 0 && found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return runChild(std::atoi(argv[2]), std::atoi(argv[3]));
  const bool large = !(argc > 1 && std::strcmp(argv[1], "--no-large") == 0);
  std::printf("Edge Bleed on the CPU backend (CPU): peak memory beyond the host's Source, Matte and Output\n");
  std::printf("%-11s %12s %14s\n", "size", "bytes/pixel", "peak growth MB");
  const int sizes[][2] = {{1920, 1080}, {3840, 2160}, {8192, 8192}};
  bool failed = false;
  for (const auto& size : sizes) {
    if (!large && size[0] == 8192) continue;
    double bytesPerPixel = 0.0;
    long growthKb = 0;
    const bool ok = measure(size[0], size[1], bytesPerPixel, growthKb);
    failed = failed || !ok;
    std::printf("%4dx%-6d %12.1f %14.1f%s\n", size[0], size[1], bytesPerPixel, growthKb / 1024.0,
                ok ? "" : "  (render failed)");
  }
  return failed ? 1 : 0;
}
