// bench_flood_accuracy: how far the jump flood's seeds are from the truly nearest seed, and
// what the flood costs, at 1920x1080, 3840x2160, 5120x2880, 6144x3456 and 7680x4320 on the
// CPU backend. Figures are printed, never asserted.
//
// Two mattes, scaled with the frame:
//   - "disc + bar": a soft disc, a small blob and a thin horizontal bar;
//   - "noise": an independent random alpha per pixel (a seed on about every other pixel).
//
// For every pixel that is not itself a seed, the seed the flood stored is compared with the
// exact nearest seed of the seed pass (a k-d tree over the seeds' own sub-pixel positions, so
// the reference is exact at every size). The table gives the share of those pixels whose seed
// is more than 0.5 px and more than 5 px farther than the nearest one, and the worst excess.
//
// Two schedules are set side by side: the fixed thirteen executions the definition declares
// (one seed pass and twelve flood passes) and the executions the frame gets in a render
// (KernelRig::floodExecutions, which adds the flood passes a large frame needs to end at step 1).
// The times are medians of whole frames (flood, blur and extend passes) with either count.
//
// Usage: bench_flood_accuracy [frames per timing, default 3] [smallest width, default 1920]
//                             [largest width, default 7680]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "effects/edge_bleed/EdgeBleedTables.h"
#include "tests/edge_bleed/support/Fixtures.h"
#include "tests/edge_bleed/support/KernelRig.h"
#include "tests/edge_bleed/support/NearestSeed.h"

namespace {

using namespace kernel_rig;

constexpr int kDefinedExecutions = 13;

struct Size {
  int width, height;
};

struct Matte {
  const char* name;
  float (*alpha)(int x, int y, int width, int height);
};

// Alpha 1 inside a shape, 0 outside, with a one-pixel ramp across its edge; `signedDistance`
// is negative inside.
float ramp(float signedDistance) { return std::fmin(std::fmax(0.5f - signedDistance, 0.0f), 1.0f); }

float discBlobAndBar(int x, int y, int width, int height) {
  const float px = x + 0.5f, py = y + 0.5f;
  const float disc = std::hypot(px - 0.3f * width, py - 0.5f * height) - 0.3f * height;
  const float blob = std::hypot(px - 0.72f * width, py - 0.22f * height) - 0.04f * height;
  // A bar two pixels tall from 55 % to 92 % of the width at 75 % of the height.
  const float barX = std::fmax(0.55f * width - px, px - 0.92f * width);
  const float barY = std::fabs(py - 0.75f * height) - 1.0f;
  const float bar = std::fmax(barX, barY);
  return std::fmax(ramp(disc), std::fmax(ramp(blob), ramp(bar)));
}

float perPixelNoise(int x, int y, int, int) {
  unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h % 1024u) / 1023.0f;
}

struct Accuracy {
  double overHalf = 0.0;  // share of measured pixels, in percent
  double overFive = 0.0;
  double worst = 0.0;  // pixels
  long long measured = 0;
  long long unreached = 0;
};

Accuracy measure(const Image& seedField, const Image& field) {
  const int width = field.width, height = field.height;
  std::vector<SeedPoint> seeds;
  for (const float4& t : seedField.pixels) {
    if (t.x >= 0.0f) seeds.push_back({static_cast<double>(t.x) * width, static_cast<double>(t.y) * height});
  }
  const NearestSeed nearest(seeds);
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  struct Partial {
    long long overHalf = 0, overFive = 0, measured = 0, unreached = 0;
    double worst = 0.0;
  };
  std::vector<Partial> partials(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      Partial& p = partials[t];
      for (int y = static_cast<int>(t); y < height; y += static_cast<int>(threads)) {
        for (int x = 0; x < width; ++x) {
          if (seedField.at(x, y).x >= 0.0f) continue;  // seed pixels keep their own seed
          const float4 s = field.at(x, y);
          if (s.x < 0.0f) {
            ++p.unreached;
            continue;
          }
          const double px = x + 0.5, py = y + 0.5;
          const double stored =
              std::hypot(px - static_cast<double>(s.x) * width, py - static_cast<double>(s.y) * height);
          const double excess = stored - nearest.distance(px, py);
          ++p.measured;
          if (excess > 0.5) ++p.overHalf;
          if (excess > 5.0) ++p.overFive;
          p.worst = std::max(p.worst, excess);
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  Accuracy a;
  long long overHalf = 0, overFive = 0;
  for (const Partial& p : partials) {
    overHalf += p.overHalf;
    overFive += p.overFive;
    a.measured += p.measured;
    a.unreached += p.unreached;
    a.worst = std::max(a.worst, p.worst);
  }
  if (a.measured > 0) {
    a.overHalf = 100.0 * static_cast<double>(overHalf) / static_cast<double>(a.measured);
    a.overFive = 100.0 * static_cast<double>(overFive) / static_cast<double>(a.measured);
  }
  return a;
}

double medianFrameMilliseconds(KernelRig& rig, int executions, int frames) {
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    rig.runFramePasses(EffectSettings(), executions);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int smallest = argc > 2 ? std::atoi(argv[2]) : 1920;
  const int largest = argc > 3 ? std::atoi(argv[3]) : 7680;
  const Size sizes[] = {{1920, 1080}, {3840, 2160}, {5120, 2880}, {6144, 3456}, {7680, 4320}};
  const Matte mattes[] = {{"disc + bar", discBlobAndBar}, {"noise", perPixelNoise}};

  std::printf("%-11s %-10s %-16s %10s %10s %10s %10s\n", "frame", "matte", "executions", "> 0.5 px", "> 5 px",
              "worst px", "frame ms");
  for (const Size& size : sizes) {
    if (size.width < smallest || size.width > largest) continue;
    KernelRig rig(gpu::Backend::Cpu, size.width, size.height);
    const int executions = rig.floodExecutions();
    const AnimatedParameters animated = makeAnimatedParameters(EffectSettings());
    for (const Matte& matte : mattes) {
      rig.uploadInputs(makeSource(size.width, size.height), makeImage(size.width, size.height, [&](int x, int y) {
                         return matte.alpha(x, y, size.width, size.height);
                       }));
      const SourceConnections sources = frameSources(rig.sourceTexture(), rig.matteTexture());
      const Image seedField = rig.runKernel("jfa_core.cu", 1, 0, sources, animated).download();
      const int counts[] = {kDefinedExecutions, executions};
      for (int c = 0; c < 2; ++c) {
        if (c == 1 && counts[1] == counts[0]) continue;  // the same flood, already shown
        const int count = counts[c];
        const Image field = rig.runKernel("jfa_core.cu", count, 0, sources, animated).download();
        const Accuracy a = measure(seedField, field);
        const double ms = medianFrameMilliseconds(rig, count, frames);
        const std::string label = std::to_string(count) + " (last step " +
                                  std::to_string(getJFAStepSize(size.width, size.height, count - 1)) + ")";
        char frame[32];
        std::snprintf(frame, sizeof frame, "%dx%d", size.width, size.height);
        std::printf("%-11s %-10s %-16s %9.3f%% %9.3f%% %10.2f %10.1f\n", frame, matte.name, label.c_str(), a.overHalf,
                    a.overFive, a.worst, ms);
        if (a.unreached > 0) std::printf("  %lld pixels reached no seed\n", a.unreached);
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
