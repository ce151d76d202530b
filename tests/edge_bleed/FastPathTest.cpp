// The fast CPU paths against the single-source bodies: every pass of whole frames, run once
// through the bodies (EDGE_BLEED_CPU_PATH=body) and once through the fast paths, must agree
// bit for bit, over sizes that do and do not fill the vectors, every mode and output, and
// inputs with NaN and infinity. The blur's first pass and the extend pass read the process
// outputs, whose rows are padded to 256 bytes, so odd widths also cover padded rows. Every
// pass must take the fast path where the fast variants promise it (the flood passes always;
// the seed, blur and extend passes where the instruction set has fused multiply-add vectors,
// the extend pass with every Output and alpha control, and the blur's copy always), at every
// frame size: frames with a side over 4096, where the texture unit's landing on texel centres
// is checked read by read rather than proven, are thin so that they stay cheap, and cover both
// extend modes (whose filtered reads lie off the centres) and blur radii from a copy to windows
// reaching past the frame's ends. ctest runs the cases again with the instruction set capped at
// AVX2 and at the baseline (EDGE_BLEED_CPU_TARGET), so every build of the variants is compared
// on a CPU that runs them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/CpuFastPath.h"
#include "effects/edge_bleed/SmoothLevels.h"
#include "gpu/runtime/CpuInstructionSets.h"
#include "tests/edge_bleed/support/Fixtures.h"
#include "tests/edge_bleed/support/KernelRig.h"
#include "tests/edge_bleed/support/Shapes.h"

namespace {

using namespace kernel_rig;

// Shapes: a disc, a thin bar, a notched block and a small island (support/Shapes.h), where
// Edge Blur's seams and Mirror's reflections beyond the element move the fill's sample points.
enum class Matte { Disc, Noise, Edge, NonFinite, Full, Shapes };
// Gradient: a straight (unpremultiplied) colour ramp with fractional alpha; Premultiplied: the
// ramp premultiplied by an alpha that is 0 (with colour left in some texels), fractional or 1;
// NonFinite: NaN, infinities and out-of-range values in colour and alpha; Grain: the ramp
// with a grain of a tenth in every colour channel (what Detail brings back).
enum class Source { Gradient, Premultiplied, NonFinite, Grain };

struct FastCase {
  const char* name;
  int width;
  int height;
  Matte matte;
  Source source;
  EffectSettings settings;
};

// Failure messages name the case.
void PrintTo(const FastCase& c, std::ostream* out) { *out << c.name; }

// A reproducible value in [0, 1) per pixel and salt.
float hashUnit(int x, int y, int salt) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(salt) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffffu) / 16777216.0f;
}

// NaN, infinities and out-of-range values at a few pixels, a plain value elsewhere.
float nonFinite(int x, int y, int salt, float plain) {
  const float r = hashUnit(x, y, salt);
  if (r < 0.04f) return std::numeric_limits<float>::quiet_NaN();
  if (r < 0.07f) return std::numeric_limits<float>::infinity();
  if (r < 0.09f) return -std::numeric_limits<float>::infinity();
  if (r < 0.11f) return -0.5f;
  if (r < 0.13f) return 2.0f;
  return plain;
}

float matteAlpha(Matte matte, int x, int y, int w, int h) {
  switch (matte) {
    case Matte::Disc: {
      const float r = 0.3f * static_cast<float>(std::min(w, h)) + 0.7f;
      const float d = std::hypot(x + 0.5f - 0.45f * w, y + 0.5f - 0.55f * h);
      return std::min(1.0f, std::max(0.0f, r - d + 0.5f));
    }
    case Matte::Noise: {
      const float r = hashUnit(x, y, 1);
      return r < 0.2f ? 0.0f : r > 0.8f ? 1.0f : r;
    }
    case Matte::Edge:
      return x * 3 < w ? 1.0f : 0.0f;
    case Matte::NonFinite:
      return nonFinite(x, y, 2, hashUnit(x, y, 3) < 0.5f ? 1.0f : 0.0f);
    case Matte::Full:
      return 1.0f;
    case Matte::Shapes:
      return coverage(shapesDistanceAtPixel(x, y, w, h));
  }
  return 0.0f;
}

Image makeMatte(const FastCase& c) {
  return makeImage(c.width, c.height, [&c](int x, int y) { return matteAlpha(c.matte, x, y, c.width, c.height); });
}

Image makeSourceImage(const FastCase& c) {
  Image image = makeSource(c.width, c.height);
  if (c.source == Source::NonFinite) {
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        float4& p = image.at(x, y);
        p.x = nonFinite(x, y, 4, p.x);
        p.y = nonFinite(x, y, 5, p.y);
        p.w = nonFinite(x, y, 6, p.w);
      }
    }
  } else if (c.source == Source::Grain) {
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        float4& p = image.at(x, y);
        p.x += 0.1f * hashUnit(x, y, 9);
        p.y += 0.1f * hashUnit(x, y, 10);
        p.z += 0.1f * hashUnit(x, y, 11);
      }
    }
  } else if (c.source == Source::Premultiplied) {
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        float4& p = image.at(x, y);
        const float r = hashUnit(x, y, 7);
        // A quarter transparent (half of those still coloured), a quarter opaque, half fractional.
        const float alpha = r < 0.25f ? 0.0f : r < 0.5f ? 1.0f : hashUnit(x, y, 8);
        const float keep = r < 0.125f ? 1.0f : alpha;
        p = make_float4(p.x * keep, p.y * keep, p.z * keep, alpha);
      }
    }
  }
  return image;
}

// Selects the bodies or the fast paths for the launches made while it lives.
class CpuPath {
 public:
  explicit CpuPath(bool fast) {
    if (fast) {
      unsetenv("EDGE_BLEED_CPU_PATH");
    } else {
      setenv("EDGE_BLEED_CPU_PATH", "body", 1);
    }
  }
  ~CpuPath() { unsetenv("EDGE_BLEED_CPU_PATH"); }
};

struct PassImage {
  std::string file;
  int pass;
  Image image;
  bool tookFastPath;
  unsigned long long fusedPasses;  // passes the fast run variant kept in its own layout
  std::string label() const { return file + " pass " + std::to_string(pass); }
};

// How a frame's passes run: through the bodies one pass at a time, through the fast paths one
// pass at a time, or through the fast paths as the processor hands them, each kernel's passes
// as one run (where the flood keeps the passes between its first and last in its own layout),
// the last pass writing one of the two images the passes alternate between or, as on the CPU
// the processor's last pass does, an image of its own.
enum class Path { Bodies, FastPasses, FastRuns, FastRunsIntoOwnOutput };

// The flood's executions: one seed pass and twelve floods, twice when Erode floods again from
// the eroded boundary.
int floodExecutions(const EffectSettings& settings) { return settings.erode != 0.0f ? 26 : 13; }

std::vector<PassImage> framePasses(const FastCase& c, Path path) {
  CpuPath selected(path != Path::Bodies);
  KernelRig rig(gpu::Backend::Cpu, c.width, c.height);
  rig.setRunsOfPasses(path == Path::FastRuns || path == Path::FastRunsIntoOwnOutput,
                      path == Path::FastRunsIntoOwnOutput);
  std::vector<PassImage> passes;
  unsigned long long fastLaunches = gpu::cpuFastLaunchCount();
  unsigned long long fused = gpu::cpuFusedPassCount();
  rig.runFrame(makeSourceImage(c), makeMatte(c), c.settings, floodExecutions(c.settings),
               [&passes, &fastLaunches, &fused](const char* file, int pass, const Image& image) {
                 const unsigned long long now = gpu::cpuFastLaunchCount();
                 const unsigned long long fusedNow = gpu::cpuFusedPassCount();
                 passes.push_back(PassImage{file, pass, image, now != fastLaunches, fusedNow - fused});
                 fastLaunches = now;
                 fused = fusedNow;
               });
  return passes;
}

// Whether the fast variants promise to take a pass of a frame they take at all: the flood
// passes (jfa_core after its first, for every matte channel, and those of the eroding flood
// too) everywhere, the others where the CPU's build has fused multiply-add vectors, and the
// blur passes' copy (radius below 0.5) everywhere. They leave to the bodies only the eroding
// flood's seed pass; the extend pass is fast with every Output and alpha control.
bool promisesFastPath(const PassImage& pass, const EffectSettings& settings) {
  const bool erodeSeedPass = settings.erode != 0.0f && pass.pass == floodExecutions(settings) / 2;
  if (pass.file == "jfa_core.cu" && erodeSeedPass) return false;
  if (pass.file == "jfa_core.cu" && pass.pass > 0) return true;
  if (pass.file == "jfa_blur.cu" && settings.blurRadius < 0.5f) return true;
  return gpu::cpu::runsAvx2Target();
}

std::string describe(const float4& p) {
  std::ostringstream out;
  out.precision(9);
  out << "(" << p.x << ", " << p.y << ", " << p.z << ", " << p.w << ")";
  return out.str();
}

// Whether the flood's fast run promises to carry its last passes in its own layout: in every
// frame up to 4096 pixels a side, where its reads provably land on texel centres (beyond, it
// does so only where it checks that they all do).
bool promisesFusedFlood(const FastCase& c) { return c.width <= 4096 && c.height <= 4096; }

// Whether it promises more: to keep every flood pass but its last in its own layout, the long
// jumps in planar rows of the whole frame too. So it does where it fuses at all, without Erode
// (whose second seed pass runs on the body), in rows of a vector of the widest instruction set
// or more (a vector loading past the end of a planar row then stays in its row of texels).
bool promisesPlanarFlood(const FastCase& c) {
  return promisesFusedFlood(c) && c.settings.erode == 0.0f && c.width >= 16;
}

// Whether the blur's fast run promises to carry its blur across and down together, keeping the
// blur across in its own rows: wherever both blur (a radius of 0.5 pixels or more, across in
// pixels as wide as the pixel aspect ratio) on an instruction set with fused multiply-add
// vectors, in frames up to 4096 pixels a side whose height leaves a row of pixels that the blur
// down's taps do not clamp.
bool promisesFusedBlur(const FastCase& c) {
  const float down = c.settings.blurRadius * c.settings.renderScale;
  const float across = down / c.settings.pixelAspect;
  const int downTaps = static_cast<int>(std::ceil(down + down));
  return across >= 0.5f && down >= 0.5f && gpu::cpu::runsAvx2Target() && c.width <= 4096 && c.height <= 4096 &&
         c.height > 2 * downTaps;
}

// Whether pass `execution` of Smooth's pyramid writes pixel (x, y): the pixels of the level it
// computes, in either plane. Its image's other pixels keep what that image held before (an
// earlier pass of the pyramid or another kernel's pass, whose contents a run of passes need not
// leave as the bodies do), and the extend pass reads only the level the last pass computes.
bool smoothPassWrites(int width, int height, int execution, int x, int y) {
  const edge_bleed::SmoothAtlas atlas = edge_bleed::smoothAtlas(width, height);
  const edge_bleed::SmoothLevel level =
      edge_bleed::smoothLevel(width, height, edge_bleed::smoothStep(atlas.levels, execution).level);
  int i = 0;
  int j = 0;
  return edge_bleed::inSmoothLevel(level, 0, x, y, &i, &j) ||
         edge_bleed::inSmoothLevel(level, atlas.planeRows, x, y, &i, &j);
}

// The first pixel where two images differ, described; empty when they are the same bit for bit.
// With a smooth fill's pass (`smoothExecution` 0 or more), only the pixels it writes are compared.
std::string firstDifference(const Image& expected, const Image& actual, int smoothExecution = -1) {
  if (expected.pixels.size() != actual.pixels.size()) return "the sizes differ";
  for (size_t i = 0; i < expected.pixels.size(); ++i) {
    const int x = static_cast<int>(i % static_cast<size_t>(expected.width));
    const int y = static_cast<int>(i / static_cast<size_t>(expected.width));
    if (smoothExecution >= 0 && !smoothPassWrites(expected.width, expected.height, smoothExecution, x, y)) continue;
    if (std::memcmp(&expected.pixels[i], &actual.pixels[i], sizeof(float4)) != 0) {
      return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): body " + describe(expected.pixels[i]) +
             ", fast " + describe(actual.pixels[i]);
    }
  }
  return std::string();
}

class FastPathMatchesBodies : public ::testing::TestWithParam<FastCase> {};

TEST_P(FastPathMatchesBodies, EveryPassBitForBit) {
  const FastCase& c = GetParam();
  const std::vector<PassImage> body = framePasses(c, Path::Bodies);
  const std::vector<PassImage> fast = framePasses(c, Path::FastPasses);
  ASSERT_EQ(body.size(), fast.size());
  ASSERT_FALSE(fast.empty());
  for (const PassImage& pass : body) {
    EXPECT_FALSE(pass.tookFastPath) << pass.label() << " took the fast path with the bodies selected";
  }
  for (const PassImage& pass : fast) {
    if (promisesFastPath(pass, c.settings)) {
      EXPECT_TRUE(pass.tookFastPath) << pass.label() << " took the body";
    }
  }
  for (size_t p = 0; p < body.size(); ++p) {
    const std::string difference = firstDifference(body[p].image, fast[p].image);
    if (!difference.empty()) {
      ADD_FAILURE() << body[p].label() << ", " << difference;
      return;  // later passes only repeat the difference
    }
  }
}

// The frame with each kernel's passes handed over as one run along `path`: the result of every
// run (the flood's field, the blur's, the extended image, the detail passes') is the bodies'
// last pass of the same kernel bit for bit, and the flood's run kept its short jumps in its own
// layout where it promises to.
void expectRunsMatchBodies(const FastCase& c, Path path) {
  const std::vector<PassImage> body = framePasses(c, Path::Bodies);
  const std::vector<PassImage> runs = framePasses(c, path);
  // The last pass of each kernel the bodies ran, in order: a pass before another kernel's or
  // before the first pass of the same kernel again.
  std::vector<const PassImage*> lastPasses;
  for (size_t p = 0; p < body.size(); ++p) {
    if (p + 1 == body.size() || body[p + 1].file != body[p].file || body[p + 1].pass == 0) {
      lastPasses.push_back(&body[p]);
    }
  }
  ASSERT_EQ(runs.size(), lastPasses.size());  // one result per kernel
  for (size_t k = 0; k < runs.size(); ++k) {
    const PassImage& run = runs[k];
    const PassImage* expected = lastPasses[k];
    ASSERT_EQ(run.label(), expected->label());
    // The passes before a run's last may leave other contents in the images they write than
    // the bodies do, which the smooth fill's passes, writing a level of their pyramid alone, keep.
    const std::string difference =
        firstDifference(expected->image, run.image, run.file == "smooth_fill.cu" ? run.pass : -1);
    if (!difference.empty()) {
      ADD_FAILURE() << run.label() << " (as a run), " << difference;
      return;
    }
    if (run.file == "jfa_core.cu" && promisesFusedFlood(c)) {
      EXPECT_GT(run.fusedPasses, 0u) << "the flood's run kept no pass in its own layout";
    }
    // All its passes but the seed pass, a first flood pass left out where its jumps all leave
    // the frame, and the last.
    if (run.file == "jfa_blur.cu" && promisesFusedBlur(c)) {
      EXPECT_EQ(run.fusedPasses, 1u) << "the blur's run wrote the blur across in full";
    }
    if (run.file == "jfa_core.cu" && promisesPlanarFlood(c)) {
      EXPECT_GE(run.fusedPasses + 3u, static_cast<unsigned long long>(floodExecutions(c.settings)))
          << "the flood's run wrote the texels of a pass before its last";
    }
  }
}

// Each run's last pass writing one of the two images its passes alternate between.
TEST_P(FastPathMatchesBodies, RunsOfPassesBitForBit) { expectRunsMatchBodies(GetParam(), Path::FastRuns); }

// Each run's last pass writing an image of its own, as the processor's last pass writes its
// process buffer or the host's image on the CPU.
TEST_P(FastPathMatchesBodies, RunsIntoTheirOwnOutputBitForBit) {
  expectRunsMatchBodies(GetParam(), Path::FastRunsIntoOwnOutput);
}

EffectSettings with(void (*change)(EffectSettings&)) {
  EffectSettings settings;
  change(settings);
  return settings;
}

const FastCase kCases[] = {
    {"OnePixel", 1, 1, Matte::Full, Source::Gradient, EffectSettings()},
    {"OneColumn", 1, 23, Matte::Noise, Source::Gradient, EffectSettings()},
    {"OneRow", 29, 1, Matte::Noise, Source::Gradient, EffectSettings()},
    {"OddWidthDisc", 37, 21, Matte::Disc, Source::Gradient, EffectSettings()},
    {"WidthNotAVectorMultiple", 67, 19, Matte::Noise, Source::Gradient, EffectSettings()},
    {"WideDisc", 200, 90, Matte::Disc, Source::Gradient, EffectSettings()},
    {"TallEdge", 24, 131, Matte::Edge, Source::Gradient, EffectSettings()},
    // Frames of several bands of columns (128 or more each) for the flood's run, which carries
    // its short jumps band by band: the columns around each band's edges are computed by both
    // bands beside them.
    {"WideNoiseBands", 300, 45, Matte::Noise, Source::Gradient, EffectSettings()},
    {"WideDiscBandsAnamorphicCapped", 270, 83, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.pixelAspect = 2.0f;
       s.maxDistance = 0.03f;
     })},
    {"WideNoiseBandsErodeNonFinite", 261, 38, Matte::NonFinite, Source::NonFinite,
     with([](EffectSettings& s) { s.erode = 2.0f; })},
    {"Mirror", 61, 33, Matte::Disc, Source::Gradient, with([](EffectSettings& s) { s.mode = 1; })},
    {"DistanceOutput", 61, 33, Matte::Disc, Source::Gradient, with([](EffectSettings& s) { s.outputMode = 1; })},
    {"SeedOutput", 61, 33, Matte::Noise, Source::Gradient, with([](EffectSettings& s) { s.outputMode = 2; })},
    {"BlurRadiusZero", 45, 27, Matte::Disc, Source::Gradient, with([](EffectSettings& s) { s.blurRadius = 0.0f; })},
    {"BlurRadiusFractional", 45, 27, Matte::Disc, Source::Gradient,
     with([](EffectSettings& s) { s.blurRadius = 2.37f; })},
    {"BlurRadiusLarge", 90, 70, Matte::Noise, Source::Gradient, with([](EffectSettings& s) { s.blurRadius = 30.0f; })},
    {"MaxDistance", 77, 41, Matte::Disc, Source::Gradient, with([](EffectSettings& s) { s.maxDistance = 0.1f; })},
    {"MaxDistanceMirror", 77, 41, Matte::Edge, Source::Gradient, with([](EffectSettings& s) {
       s.maxDistance = 0.05f;
       s.mode = 1;
     })},
    // Anamorphic pixels and a proxy's render scale: distances in square units, the horizontal
    // blur radius divided by the pixel aspect ratio, Erode and Edge Blur scaled.
    {"AnamorphicErodeBlurCapped", 61, 37, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.pixelAspect = 2.0f;
       s.erode = 3.0f;
       s.blurRadius = 2.37f;
       s.maxDistance = 0.1f;
     })},
    {"ProxyAnamorphicMirror", 53, 41, Matte::Noise, Source::Gradient, with([](EffectSettings& s) {
       s.pixelAspect = 1.33f;
       s.renderScale = 0.5f;
       s.mode = 1;
       s.blurRadius = 3.0f;
     })},
    {"PreserveInsideOff", 53, 29, Matte::Disc, Source::Gradient,
     with([](EffectSettings& s) { s.preserveInside = false; })},
    {"ThresholdZero", 53, 29, Matte::Noise, Source::Gradient, with([](EffectSettings& s) { s.threshold = 0.0f; })},
    {"ThresholdOne", 53, 29, Matte::Noise, Source::Gradient, with([](EffectSettings& s) { s.threshold = 1.0f; })},
    {"NanAndInfinityInMatte", 47, 31, Matte::NonFinite, Source::Gradient, EffectSettings()},
    {"NanAndInfinityInSource", 47, 31, Matte::Disc, Source::NonFinite, EffectSettings()},
    {"NanAndInfinityMirrorCapped", 47, 31, Matte::NonFinite, Source::NonFinite, with([](EffectSettings& s) {
       s.mode = 1;
       s.maxDistance = 0.2f;
       s.preserveInside = false;
     })},
    {"NanAndInfinityDistanceOutput", 47, 31, Matte::NonFinite, Source::NonFinite,
     with([](EffectSettings& s) { s.outputMode = 1; })},
    // Sides over 4096: the reads are checked against the texture unit's fixed point rather
    // than proven to land on texel centres. Tall frames are wider than a vector of the widest
    // instruction set, so that their rows reach the vector code.
    {"SideOverTexelViewLimit", 4100, 3, Matte::Edge, Source::Gradient, EffectSettings()},
    {"Width4097Noise", 4097, 2, Matte::Noise, Source::Gradient, EffectSettings()},
    {"Width5000MirrorCapped", 5000, 3, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.mode = 1;
       s.maxDistance = 0.05f;
     })},
    {"Width8191BlurFractional", 8191, 2, Matte::Noise, Source::Gradient,
     with([](EffectSettings& s) { s.blurRadius = 2.37f; })},
    {"Width8191BlurLargeMirror", 8191, 3, Matte::Edge, Source::Gradient, with([](EffectSettings& s) {
       s.blurRadius = 30.0f;
       s.mode = 1;
     })},
    {"Width16384Row", 16384, 1, Matte::Noise, Source::Gradient, EffectSettings()},
    {"Width16384RowBlurZeroMirror", 16384, 1, Matte::Disc, Source::NonFinite, with([](EffectSettings& s) {
       s.blurRadius = 0.0f;
       s.mode = 1;
     })},
    {"Height16384", 17, 16384, Matte::Noise, Source::Gradient, EffectSettings()},
    {"Height16383BlurLarge", 19, 16383, Matte::Disc, Source::Gradient,
     with([](EffectSettings& s) { s.blurRadius = 30.0f; })},
    {"Height8191MirrorBlurFractional", 18, 8191, Matte::Noise, Source::Gradient, with([](EffectSettings& s) {
       s.mode = 1;
       s.blurRadius = 2.37f;
     })},
    {"Height5000NanAndInfinityErode", 20, 5000, Matte::NonFinite, Source::NonFinite,
     with([](EffectSettings& s) { s.erode = 1.5f; })},
    {"Width6000DistanceOutputBlurZero", 6000, 2, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.outputMode = 1;
       s.blurRadius = 0.0f;
     })},
    // The controls whose passes the fast variants decline run on the bodies; the other passes
    // of the frame stay fast, and the frame must still be the bodies' bit for bit.
    {"MatteSourceAlphaChoice", 53, 29, Matte::Disc, Source::Gradient,
     with([](EffectSettings& s) { s.matteSource = 1; })},
    {"MatteInvertedAlpha", 53, 29, Matte::Disc, Source::Gradient, with([](EffectSettings& s) { s.matteSource = 4; })},
    {"MatteLuminanceNonFinite", 47, 31, Matte::NonFinite, Source::NonFinite,
     with([](EffectSettings& s) { s.matteSource = 5; })},
    {"MatteInvertedLuminance", 53, 29, Matte::Disc, Source::Gradient,
     with([](EffectSettings& s) { s.matteSource = 6; })},
    {"Erode", 61, 33, Matte::Disc, Source::Gradient, with([](EffectSettings& s) { s.erode = 2.5f; })},
    {"DilateMirror", 61, 33, Matte::Noise, Source::Gradient, with([](EffectSettings& s) {
       s.erode = -4.0f;
       s.mode = 1;
     })},
    {"ErodeWideDisc", 200, 90, Matte::Disc, Source::Gradient, with([](EffectSettings& s) { s.erode = 6.0f; })},
    {"DilateWideDisc", 200, 90, Matte::Disc, Source::Gradient, with([](EffectSettings& s) { s.erode = -6.0f; })},
    {"ErodeWideDiscMaxDistance", 200, 90, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.erode = 6.0f;
       s.maxDistance = 0.05f;
     })},
    // A boundary halfway between pixel centres, eroded by a whole and a half pixels: the eroded
    // boundary runs through pixel centres, where distances equal -erode.
    {"ErodeTallEdgeMirror", 24, 131, Matte::Edge, Source::Gradient, with([](EffectSettings& s) {
       s.erode = 2.5f;
       s.mode = 1;
     })},
    {"ErodeNanAndInfinity", 47, 31, Matte::NonFinite, Source::NonFinite,
     with([](EffectSettings& s) { s.erode = 1.5f; })},
    {"ErodeLuminanceMatte", 61, 33, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.erode = 3.0f;
       s.matteSource = 5;
     })},
    // Sample points moved back to the edge (Edge Blur's seams) and folded back into the
    // element (Mirror beyond its thickness), with the controls that change the edge.
    {"ShapesStretchBlur20", 160, 90, Matte::Shapes, Source::Gradient,
     with([](EffectSettings& s) { s.blurRadius = 20.0f; })},
    {"ShapesMirror", 160, 90, Matte::Shapes, Source::Gradient, with([](EffectSettings& s) { s.mode = 1; })},
    {"ShapesMirrorBlur20OddWidth", 163, 91, Matte::Shapes, Source::Gradient, with([](EffectSettings& s) {
       s.mode = 1;
       s.blurRadius = 20.0f;
     })},
    {"ShapesMirrorErodeCapped", 160, 90, Matte::Shapes, Source::Gradient, with([](EffectSettings& s) {
       s.mode = 1;
       s.erode = 3.0f;
       s.maxDistance = 0.2f;
     })},
    {"ShapesStretchDilateBlur4", 160, 90, Matte::Shapes, Source::Gradient, with([](EffectSettings& s) {
       s.erode = -4.0f;
       s.blurRadius = 4.0f;
     })},
    {"ShapesMirrorAnamorphicProxy", 160, 90, Matte::Shapes, Source::Gradient, with([](EffectSettings& s) {
       s.mode = 1;
       s.pixelAspect = 2.0f;
       s.renderScale = 0.5f;
       s.blurRadius = 6.0f;
     })},
    {"ShapesMirrorNonFinitePremultiplied", 160, 90, Matte::Shapes, Source::NonFinite, with([](EffectSettings& s) {
       s.mode = 1;
       s.blurRadius = 4.0f;
       s.sourcePremultiplied = true;
     })},
    {"ShapesStretchNonFiniteOpaque", 160, 90, Matte::Shapes, Source::NonFinite, with([](EffectSettings& s) {
       s.blurRadius = 20.0f;
       s.outputAlpha = 2;
     })},
    {"ShapesInvertedMatteMirror", 160, 90, Matte::Shapes, Source::Gradient, with([](EffectSettings& s) {
       s.matteSource = 4;
       s.mode = 1;
     })},
    {"ShapesWidth5000Mirror", 5000, 3, Matte::Shapes, Source::Gradient, with([](EffectSettings& s) {
       s.mode = 1;
       s.blurRadius = 4.0f;
     })},
    // The alpha controls (Result only): the source divided by its alpha before the filter
    // where the alpha is above 0, the output alpha the source's, the matte's or 1, the colour
    // multiplied by it on request.
    {"PremultipliedSource", 53, 29, Matte::Disc, Source::Premultiplied,
     with([](EffectSettings& s) { s.sourcePremultiplied = true; })},
    {"PremultipliedSourceMirrorOddWidth", 67, 19, Matte::Noise, Source::Premultiplied, with([](EffectSettings& s) {
       s.sourcePremultiplied = true;
       s.mode = 1;
     })},
    {"PremultipliedSourceNonFinite", 47, 31, Matte::Disc, Source::NonFinite,
     with([](EffectSettings& s) { s.sourcePremultiplied = true; })},
    {"PremultipliedSourceNonFiniteMirrorCapped", 47, 31, Matte::NonFinite, Source::NonFinite,
     with([](EffectSettings& s) {
       s.sourcePremultiplied = true;
       s.mode = 1;
       s.maxDistance = 0.2f;
       s.preserveInside = false;
     })},
    {"PremultipliedSourceMaxDistanceStretch", 77, 41, Matte::Edge, Source::Premultiplied, with([](EffectSettings& s) {
       s.sourcePremultiplied = true;
       s.maxDistance = 0.05f;
     })},
    {"PremultipliedSourceFilterOnTexelCentres", 45, 27, Matte::Disc, Source::Premultiplied, with([](EffectSettings& s) {
       s.sourcePremultiplied = true;
       s.blurRadius = 0.0f;
     })},
    {"PremultipliedSourceRepremultiplied", 61, 33, Matte::Disc, Source::Premultiplied, with([](EffectSettings& s) {
       s.sourcePremultiplied = true;
       s.premultiplyOutput = true;
     })},
    {"PremultiplyOutputNonFinite", 47, 31, Matte::Disc, Source::NonFinite,
     with([](EffectSettings& s) { s.premultiplyOutput = true; })},
    {"OutputAlphaMatte", 53, 29, Matte::Disc, Source::Gradient, with([](EffectSettings& s) { s.outputAlpha = 1; })},
    {"OutputAlphaMattePremultiplied", 53, 29, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.outputAlpha = 1;
       s.premultiplyOutput = true;
     })},
    {"OutputAlphaMatteNonFinitePremultiplied", 47, 31, Matte::NonFinite, Source::NonFinite, with([](EffectSettings& s) {
       s.outputAlpha = 1;
       s.premultiplyOutput = true;
     })},
    {"OutputAlphaSourceAlphaMatteMirror", 61, 33, Matte::Noise, Source::Premultiplied, with([](EffectSettings& s) {
       s.outputAlpha = 1;
       s.matteSource = 1;
       s.mode = 1;
       s.sourcePremultiplied = true;
     })},
    {"OutputAlphaInvertedMatteAlphaPremultiplied", 53, 29, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.outputAlpha = 1;
       s.matteSource = 4;
       s.premultiplyOutput = true;
     })},
    {"OutputAlphaMatteLuminance", 67, 19, Matte::Noise, Source::Gradient, with([](EffectSettings& s) {
       s.outputAlpha = 1;
       s.matteSource = 5;
     })},
    {"OutputAlphaMatteInvertedLuminancePremultiplied", 53, 29, Matte::Disc, Source::NonFinite,
     with([](EffectSettings& s) {
       s.outputAlpha = 1;
       s.matteSource = 6;
       s.premultiplyOutput = true;
     })},
    {"OutputAlphaOpaque", 53, 29, Matte::Noise, Source::Gradient, with([](EffectSettings& s) { s.outputAlpha = 2; })},
    {"OutputAlphaOpaquePremultipliedMirror", 61, 33, Matte::Disc, Source::Premultiplied, with([](EffectSettings& s) {
       s.outputAlpha = 2;
       s.premultiplyOutput = true;
       s.sourcePremultiplied = true;
       s.mode = 1;
     })},
    {"OutputAlphaOpaqueNonFiniteCapped", 47, 31, Matte::NonFinite, Source::NonFinite, with([](EffectSettings& s) {
       s.outputAlpha = 2;
       s.premultiplyOutput = true;
       s.maxDistance = 0.1f;
     })},
    {"AlphaControlsWithErode", 61, 33, Matte::Disc, Source::Premultiplied, with([](EffectSettings& s) {
       s.erode = 2.5f;
       s.sourcePremultiplied = true;
       s.outputAlpha = 1;
       s.premultiplyOutput = true;
     })},
    // Edge Mask: a ramp as wide as Edge Blur (at least a pixel) across the boundary.
    {"EdgeMask", 53, 29, Matte::Disc, Source::Gradient, with([](EffectSettings& s) { s.outputMode = 3; })},
    {"EdgeMaskBlurRadiusZero", 45, 27, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.outputMode = 3;
       s.blurRadius = 0.0f;
     })},
    {"EdgeMaskBlurRadiusFractionalOddWidth", 67, 19, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.outputMode = 3;
       s.blurRadius = 2.37f;
     })},
    {"EdgeMaskBlurRadiusLarge", 90, 70, Matte::Noise, Source::Gradient, with([](EffectSettings& s) {
       s.outputMode = 3;
       s.blurRadius = 30.0f;
     })},
    {"EdgeMaskMaxDistanceMirror", 77, 41, Matte::Edge, Source::Gradient, with([](EffectSettings& s) {
       s.outputMode = 3;
       s.maxDistance = 0.05f;
       s.mode = 1;
     })},
    {"EdgeMaskPreserveInsideOff", 53, 29, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.outputMode = 3;
       s.preserveInside = false;
       s.maxDistance = 0.1f;
     })},
    {"EdgeMaskNonFinite", 47, 31, Matte::NonFinite, Source::NonFinite, with([](EffectSettings& s) {
       s.outputMode = 3;
       s.blurRadius = 1.5f;
     })},
    {"EdgeMaskWithAlphaControlsErode", 61, 33, Matte::Disc, Source::Premultiplied, with([](EffectSettings& s) {
       s.outputMode = 3;
       s.erode = -3.0f;
       s.sourcePremultiplied = true;
       s.outputAlpha = 1;
       s.premultiplyOutput = true;
     })},
    // The debug views ignore the alpha controls.
    {"DistanceOutputWithAlphaControls", 61, 33, Matte::Disc, Source::Premultiplied, with([](EffectSettings& s) {
       s.outputMode = 1;
       s.sourcePremultiplied = true;
       s.outputAlpha = 1;
       s.premultiplyOutput = true;
     })},
    {"SeedOutputWithAlphaControls", 61, 33, Matte::Noise, Source::Gradient, with([](EffectSettings& s) {
       s.outputMode = 2;
       s.outputAlpha = 2;
       s.premultiplyOutput = true;
     })},
    {"AlphaControlsSideOverTexelViewLimit", 4100, 3, Matte::Edge, Source::Premultiplied, with([](EffectSettings& s) {
       s.sourcePremultiplied = true;
       s.outputAlpha = 1;
       s.premultiplyOutput = true;
     })},
    // Detail: the Source blurred across, then down, and its difference from the Source added
    // over the filled pixels; windows from one tap to wider than the frame.
    {"Detail", 61, 33, Matte::Disc, Source::Grain, with([](EffectSettings& s) { s.detail = 1.0f; })},
    {"DetailOddWidthMirror", 67, 19, Matte::Noise, Source::Grain, with([](EffectSettings& s) {
       s.detail = 0.7f;
       s.detailSize = 1.3f;
       s.mode = 1;
     })},
    {"DetailWide", 200, 90, Matte::Disc, Source::Grain, with([](EffectSettings& s) {
       s.detail = 2.0f;
       s.detailSize = 7.5f;
     })},
    {"DetailSmallestSizeProxy", 53, 29, Matte::Disc, Source::Grain, with([](EffectSettings& s) {
       s.detail = 1.0f;
       s.detailSize = 0.5f;
       s.renderScale = 0.5f;
     })},
    {"DetailLargestSizeWiderThanFrame", 45, 27, Matte::Disc, Source::Grain, with([](EffectSettings& s) {
       s.detail = 1.0f;
       s.detailSize = 50.0f;
     })},
    {"DetailAnamorphicErodeCapped", 61, 37, Matte::Disc, Source::Grain, with([](EffectSettings& s) {
       s.detail = 1.5f;
       s.detailSize = 3.0f;
       s.pixelAspect = 2.0f;
       s.erode = 3.0f;
       s.maxDistance = 0.1f;
     })},
    {"DetailPremultipliedOutputPreserveInsideOff", 53, 29, Matte::Disc, Source::Premultiplied,
     with([](EffectSettings& s) {
       s.detail = 1.0f;
       s.premultiplyOutput = true;
       s.sourcePremultiplied = true;
       s.preserveInside = false;
     })},
    {"DetailNanAndInfinity", 47, 31, Matte::NonFinite, Source::NonFinite, with([](EffectSettings& s) {
       s.detail = 1.0f;
       s.detailSize = 1.5f;
     })},
    {"DetailNanAndInfinityPremultipliedOutput", 47, 31, Matte::Disc, Source::NonFinite, with([](EffectSettings& s) {
       s.detail = 2.0f;
       s.premultiplyOutput = true;
       s.outputAlpha = 1;
     })},
    {"DetailEdgeMaskOutput", 53, 29, Matte::Disc, Source::Grain, with([](EffectSettings& s) {
       s.detail = 1.0f;
       s.outputMode = 3;
     })},
    {"DetailOneRow", 29, 1, Matte::Noise, Source::Grain, with([](EffectSettings& s) { s.detail = 1.0f; })},
    // Smooth: the pyramid's passes over their levels' rectangles, and the extension reading
    // its last, with the controls that change the seeds and the fill; frames too thin for a
    // level, and frames whose levels stop before 1 x 1.
    {"Smooth", 61, 33, Matte::Disc, Source::Gradient, with([](EffectSettings& s) { s.mode = 2; })},
    {"SmoothOddWidthNoise", 67, 19, Matte::Noise, Source::Gradient, with([](EffectSettings& s) { s.mode = 2; })},
    {"SmoothWideDiscCapped", 200, 90, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.mode = 2;
       s.maxDistance = 0.05f;
     })},
    {"SmoothShapesBlur20PreserveInsideOff", 163, 91, Matte::Shapes, Source::Gradient, with([](EffectSettings& s) {
       s.mode = 2;
       s.blurRadius = 20.0f;
       s.preserveInside = false;
     })},
    {"SmoothErodeAlphaControls", 61, 33, Matte::Disc, Source::Premultiplied, with([](EffectSettings& s) {
       s.mode = 2;
       s.erode = 2.5f;
       s.sourcePremultiplied = true;
       s.outputAlpha = 1;
       s.premultiplyOutput = true;
     })},
    {"SmoothNanAndInfinity", 47, 31, Matte::NonFinite, Source::NonFinite, with([](EffectSettings& s) { s.mode = 2; })},
    {"SmoothAnamorphicProxyInvertedMatte", 53, 41, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.mode = 2;
       s.pixelAspect = 1.33f;
       s.renderScale = 0.5f;
       s.matteSource = 4;
     })},
    {"SmoothDetail", 61, 33, Matte::Disc, Source::Grain, with([](EffectSettings& s) {
       s.mode = 2;
       s.detail = 1.0f;
     })},
    {"SmoothEdgeMask", 53, 29, Matte::Disc, Source::Gradient, with([](EffectSettings& s) {
       s.mode = 2;
       s.outputMode = 3;
     })},
    {"SmoothOneColumn", 1, 23, Matte::Noise, Source::Gradient, with([](EffectSettings& s) { s.mode = 2; })},
    {"SmoothOneRow", 29, 1, Matte::Noise, Source::Gradient, with([](EffectSettings& s) { s.mode = 2; })},
    {"SmoothWidth5000", 5000, 3, Matte::Shapes, Source::Gradient, with([](EffectSettings& s) { s.mode = 2; })},
    {"SmoothHeight5000", 20, 5000, Matte::Noise, Source::Gradient, with([](EffectSettings& s) { s.mode = 2; })},
};

INSTANTIATE_TEST_SUITE_P(Cases, FastPathMatchesBodies, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FastCase>& info) { return std::string(info.param.name); });

// The blur's fast paths on fields the flood seldom or never writes: a frame's flood seldom
// leaves a seedless texel beside seeded ones and writes no NaN in a seed, so the cases above
// hardly reach the blur's handling of a seedless tap among seeded ones (a row whose taps are
// all seeded divides by the weights' sum without testing each tap) and never that of a result
// the body recomputes. These fields put seedless texels, NaN, infinity and signed zeros in R on
// the rows and columns where the blur's run starts a chunk of rows or a band of columns, and on
// the rows its blur down reads last.
enum class BlurField { SeedlessAtChunkAndBandEdges, SpeckledSeedless, NanInfinityAndSignedZeros, AllSeedless };

struct BlurFieldCase {
  const char* name;
  int width;
  int height;
  float radius;
  BlurField field;
};

void PrintTo(const BlurFieldCase& c, std::ostream* out) { *out << c.name; }

// A seeded texel with distinct values in every channel.
float4 seededTexel(int x, int y) {
  return make_float4(0.02f * static_cast<float>(x) + 0.003f * static_cast<float>(y),
                     0.5f - 0.01f * static_cast<float>(y) + 0.001f * static_cast<float>(x), 0.25f * hashUnit(x, y, 11),
                     0.2f + 0.03f * static_cast<float>((x + y) % 7));
}

Image makeBlurField(const BlurFieldCase& c) {
  // Seedless texels as the flood writes them, and with non-finite channels, which a tap the
  // body skips must not bring into a sum even at a weight of 0 (the outermost taps' weight).
  const float infinity = std::numeric_limits<float>::infinity();
  const float4 seedlessKinds[2] = {make_float4(-2.0f, -2.0f, 1.0e10f, 0.3f),
                                   make_float4(-1.0f, std::numeric_limits<float>::quiet_NaN(), infinity, -infinity)};
  const int taps = static_cast<int>(std::ceil(2.0f * c.radius));
  Image field(c.width, c.height);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      float4 p = seededTexel(x, y);
      const float4 seedless = seedlessKinds[(x + y) % 2];
      switch (c.field) {
        case BlurField::SeedlessAtChunkAndBandEdges: {
          // A chunk of 32 rows (or twice the taps) starts at row taps + k * chunk; the rows a
          // chunk's blur down reads reach taps beyond its ends. Bands of columns start at
          // multiples of 128.
          const int chunk = std::max(32, 2 * taps);
          const int row = (y - taps) % chunk;
          const bool edgeRow = y >= taps && (row == 0 || row == chunk - 1 || row == taps || row == chunk - taps);
          const bool edgeColumn = x % 128 == 0 || x % 128 == 127;
          if ((edgeRow && x % 9 == y % 9) || (edgeColumn && y % 11 == 5)) p = seedless;
          break;
        }
        case BlurField::SpeckledSeedless:
          if (hashUnit(x, y, 12) < 0.03f) p = seedless;
          break;
        case BlurField::NanInfinityAndSignedZeros: {
          const float r = hashUnit(x, y, 13);
          if (r < 0.01f) {
            p.x = std::numeric_limits<float>::quiet_NaN();  // not below 0: a seeded tap
          } else if (r < 0.02f) {
            p.x = -std::numeric_limits<float>::quiet_NaN();
          } else if (r < 0.03f) {
            p.x = 0.0f;
          } else if (r < 0.04f) {
            p.x = -0.0f;  // not below 0 either
          } else if (r < 0.05f) {
            p.y = std::numeric_limits<float>::infinity();
          } else if (r < 0.06f) {
            p.x = -std::numeric_limits<float>::infinity();  // seedless
          } else if (r < 0.07f) {
            p = seedless;
          }
          break;
        }
        case BlurField::AllSeedless:
          p = seedless;
          break;
      }
      field.at(x, y) = p;
    }
  }
  return field;
}

// The blur's two passes over the case's field along `path`; `fused` receives the passes the
// fast run kept in its own rows.
Image blurFieldAlong(const BlurFieldCase& c, Path path, unsigned long long* fused) {
  CpuPath selected(path != Path::Bodies);
  KernelRig rig(gpu::Backend::Cpu, c.width, c.height);
  rig.setRunsOfPasses(path == Path::FastRuns);
  DeviceImage field(rig.runtime(), c.width, c.height);
  field.upload(makeBlurField(c));
  EffectSettings settings;
  settings.blurRadius = c.radius;
  const unsigned long long before = gpu::cpuFusedPassCount();
  Image blurred =
      rig.runKernel("jfa_blur.cu", 2, 1, frameSources(0, 0, field.texture()), makeAnimatedParameters(settings))
          .download();
  *fused = gpu::cpuFusedPassCount() - before;
  return blurred;
}

class FastBlurMatchesBodies : public ::testing::TestWithParam<BlurFieldCase> {};

TEST_P(FastBlurMatchesBodies, PassByPassAndAsOneRunBitForBit) {
  const BlurFieldCase& c = GetParam();
  unsigned long long fused = 0;
  const Image expected = blurFieldAlong(c, Path::Bodies, &fused);
  for (const Path path : {Path::FastPasses, Path::FastRuns}) {
    const char* along = path == Path::FastRuns ? "as one run" : "pass by pass";
    const Image actual = blurFieldAlong(c, path, &fused);
    const std::string difference = firstDifference(expected, actual);
    EXPECT_TRUE(difference.empty()) << along << ": " << difference;
    if (path == Path::FastRuns && gpu::cpu::runsAvx2Target()) {
      EXPECT_EQ(fused, 1u) << "the run wrote the blur across in full";
    }
  }
}

// Frames of three bands of 128 columns (the last narrower) and several chunks of rows, and a
// frame narrower than a band; radii whose blur down reads 2, 6 and 40 rows each way.
const BlurFieldCase kBlurFieldCases[] = {
    {"SeedlessAtChunkAndBandEdgesRadius1", 300, 100, 1.0f, BlurField::SeedlessAtChunkAndBandEdges},
    {"SeedlessAtChunkAndBandEdgesRadius3", 300, 100, 3.0f, BlurField::SeedlessAtChunkAndBandEdges},
    {"SeedlessAtChunkAndBandEdgesRadius20", 300, 130, 20.0f, BlurField::SeedlessAtChunkAndBandEdges},
    {"SpeckledSeedlessOddWidth", 67, 75, 2.37f, BlurField::SpeckledSeedless},
    {"NanInfinityAndSignedZeros", 261, 70, 3.0f, BlurField::NanInfinityAndSignedZeros},
    {"AllSeedless", 140, 40, 3.0f, BlurField::AllSeedless},
};

INSTANTIATE_TEST_SUITE_P(Fields, FastBlurMatchesBodies, ::testing::ValuesIn(kBlurFieldCases),
                         [](const ::testing::TestParamInfo<BlurFieldCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
