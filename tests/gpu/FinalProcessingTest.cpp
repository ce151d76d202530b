// The final blend pass on the CPU backend: the blend against hand values, the source-array
// rule, padded pitches, the launch geometry, and every failure row with what it releases.

#include <gtest/gtest.h>

#include <ostream>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gpu/FinalProcessingKernel.h"
#include "gpu/FinalProcessingLaunch.h"
#include "gpu/KernelParameters.h"
#include "gpu/RenderBufferManager.h"
#include "gpu/RenderBufferManagerCUDA.h"
#include "tests/support/CaseNames.h"
#include "tests/support/LogCapture.h"

namespace {

using gpu::Error;
using Site = gpu::CpuRuntime::FaultSite;

using testsupport::LogCapture;

// Zeroes the whole struct first, so every field other than the size and the blend is zero.
SystemParameters finalParams(int width, int height, float blend) {
  SystemParameters p;
  std::memset(&p, 0, sizeof(p));
  p.width = width;
  p.height = height;
  p.globalBlend = blend;
  return p;
}

// A frame of width x height float RGBA pixels at `pitch` bytes per row, every pixel `value`,
// padding bytes 0xEE.
struct Frame {
  // bytes holds pitch * h bytes of 0xEE. The loops then overwrite only the first w * 16 bytes of
  // each row, leaving the padding at 0xEE.
  Frame(int w, int h, int pitchBytes, float4 value)
      : width(w), height(h), pitch(pitchBytes), bytes(pitchBytes * h, 0xEE) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y, value);
  }
  // The frame's base as a float pointer, passed as a pitched buffer. Rows are found by byte pitch,
  // not by float count.
  float* data() { return reinterpret_cast<float*>(bytes.data()); }
  // Copies 16 bytes from byte offset y * pitch + x * 16. With pitch 48, pixel (1, 1) starts at
  // byte 64.
  float4 at(int x, int y) const {
    float4 v;
    std::memcpy(&v, bytes.data() + y * pitch + x * 16, 16);
    return v;
  }
  void set(int x, int y, float4 v) { std::memcpy(bytes.data() + y * pitch + x * 16, &v, 16); }
  // True when every byte from width * 16 up to pitch in every row is still 0xEE. A frame with
  // pitch == width * 16 has no padding and always passes.
  bool paddingIntact() const {
    for (int y = 0; y < height; ++y)
      for (int b = width * 16; b < pitch; ++b)
        if (bytes[y * pitch + b] != 0xEE) return false;
    return true;
  }
  int width, height, pitch;
  std::vector<unsigned char> bytes;
};

class FinalProcessingTest : public ::testing::Test {
 protected:
  // Calls the pass on the fixture's own CpuRuntime with a null stream. A null source passes pitch
  // 0, and a mask, if any, goes with its own pitch and the invert flag.
  bool run(const SystemParameters& p, Frame* source, Frame& output, Error* failure = nullptr, Frame* mask = nullptr,
           bool invert = false) {
    // Filled only when a mask is given; otherwise a null pointer is passed.
    RenderBufferManagerCUDA::FinalPassMask finalMask;
    if (mask != nullptr) finalMask = RenderBufferManagerCUDA::FinalPassMask{mask->data(), mask->pitch, invert};
    return RenderBufferManagerCUDA::applyFinalProcessing(
        rt, nullptr, &p, source ? source->data() : nullptr, output.data(), output.width, output.height,
        source ? source->pitch : 0, output.pitch, failure, mask != nullptr ? &finalMask : nullptr);
  }
  // True when the runtime holds no linear buffers, arrays, textures or surfaces. The tests use it
  // to check that the pass releases everything it creates.
  bool noLiveObjects() const {
    const auto live = rt.liveObjects();
    return live.linear == 0 && live.arrays == 0 && live.textures == 0 && live.surfaces == 0;
  }
  gpu::CpuRuntime rt;
  // Captures log output so the tests can look for the pass's debug and error lines.
  LogCapture log;
};

// Expected RGB is blend * effect + (1 - blend) * source, with the effect's alpha. The rows show
// that blend 1 and above, and NaN, return the effect unchanged.
struct BlendCase {
  float blend;
  float4 effect, source;
  float4 expected;
  int arraysCreated;  // 1: no source array, 2: source array too
};
void PrintTo(const BlendCase& c, std::ostream* os) { *os << "blend " << c.blend; }

class BlendTest : public FinalProcessingTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, BlendsColourKeepsEffectAlpha) {
  const auto& c = GetParam();
  // Rows are 5 * 16 bytes with no padding, and source and output use the same pitch.
  Frame source(5, 3, 5 * 16, c.source), output(5, 3, 5 * 16, c.effect);
  ASSERT_TRUE(run(finalParams(5, 3, c.blend), &source, output));
  EXPECT_TRUE(log.contains("[DEBUG] Final processing completed successfully"));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const float4 got = output.at(x, y);
      EXPECT_FLOAT_EQ(got.x, c.expected.x);
      EXPECT_FLOAT_EQ(got.y, c.expected.y);
      EXPECT_FLOAT_EQ(got.z, c.expected.z);
      EXPECT_FLOAT_EQ(got.w, c.expected.w);
    }
  // This counts arrays created, not live ones, so it tells whether the pass made a source array.
  EXPECT_EQ(rt.createdObjects().arrays, c.arraysCreated);
  EXPECT_TRUE(noLiveObjects());
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Worked rows: at 0.5, z = 0.5 * 3 + 0.5 * 1 = 2; at -0.5, -0.5 * 1 + 1.5 * 2 = 2.5. At 1.5 and
// NaN the effect comes back unchanged, and only the output array is created.
INSTANTIATE_TEST_SUITE_P(
    Blends, BlendTest,
    ::testing::Values(
        // 1.0 keeps the effect and creates no source array.
        BlendCase{1.0f, {0.2f, 0.4f, 0.6f, 0.8f}, {1, 1, 1, 1}, {0.2f, 0.4f, 0.6f, 0.8f}, 1},
        // 0.0 gives the source colour with the effect's alpha.
        BlendCase{0.0f, {0.2f, 0.4f, 0.6f, 0.8f}, {0.9f, 0.7f, 0.5f, 0.1f}, {0.9f, 0.7f, 0.5f, 0.8f}, 2},
        BlendCase{0.25f, {1, 1, 1, 1}, {0, 0, 0, 0}, {0.25f, 0.25f, 0.25f, 1}, 2},
        BlendCase{0.5f, {1.0f, 0.0f, 3.0f, 0.5f}, {0.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 2.0f, 0.5f}, 2},
        // No clamping either way.
        BlendCase{-0.5f, {1, 1, 1, 1}, {2, 2, 2, 2}, {2.5f, 2.5f, 2.5f, 1}, 2},
        BlendCase{1.5f, {0.3f, 0.3f, 0.3f, 0.3f}, {0, 0, 0, 0}, {0.3f, 0.3f, 0.3f, 0.3f}, 1},
        BlendCase{kNaN, {0.3f, 0.2f, 0.1f, 1}, {0, 0, 0, 0}, {0.3f, 0.2f, 0.1f, 1}, 1}),
    [](const ::testing::TestParamInfo<BlendCase>& info) {
      // Each row's test name is derived from its blend value.
      return "blend_" + testsupport::numberName(info.param.blend);
    });

// The comparison is exact, so the pass must compute fma(blend, effect, (1 - blend) * source) with
// a single final rounding. A plain multiply then add can differ in the last bit.
TEST_F(FinalProcessingTest, BlendIsOneFusedMultiplyAdd) {
  const float blend = 0.3f, e = 0.7f, s = 0.11f;
  Frame source(1, 1, 16, {s, s, s, 1}), output(1, 1, 16, {e, e, e, 1});
  ASSERT_TRUE(run(finalParams(1, 1, blend), &source, output));
  EXPECT_EQ(output.at(0, 0).x, std::fma(blend, e, (1.0f - blend) * s));
}

// A mask mixes every channel with the source, inverted on request, before the blend; a pixel
// the mask gives to the source is the source whatever the blend, and without a source the
// source reads as transparent black. A mask makes the pass run at blend 1 too.
TEST_F(FinalProcessingTest, MaskMixesBeforeTheBlend) {
  const float4 effect{0.8f, 0.6f, 0.4f, 1.0f}, src{0.1f, 0.2f, 0.3f, 0.5f};
  struct Case {
    float alpha;
    bool invert;
    float blend;
    bool withSource;
    float4 expected;
  };
  // w is the mask weight the mixed rows reach: alpha 0.25, or alpha 0.75 inverted, which gives 1 -
  // 0.75 = 0.25.
  const float w = 0.25f;
  // Example: mixed(0.8, 0.1) = 0.25 * 0.8 + 0.75 * 0.1 = 0.275, with the same single rounding as
  // the pass.
  const auto mixed = [&](float a, float b) { return std::fma(w, a, (1.0f - w) * b); };
  // By these rows, mask alpha 1 keeps the effect and alpha 0 gives the source even at blend 0.5.
  // Inverted alpha 1 gives the source, and so does an inverted NaN alpha.
  const Case cases[] = {
      {1.0f, false, 1.0f, true, effect},
      {0.0f, false, 1.0f, true, src},
      {0.0f, false, 0.5f, true, src},
      {1.0f, true, 1.0f, true, src},
      {0.25f, false, 1.0f, true, {mixed(0.8f, 0.1f), mixed(0.6f, 0.2f), mixed(0.4f, 0.3f), mixed(1.0f, 0.5f)}},
      {0.75f, true, 1.0f, true, {mixed(0.8f, 0.1f), mixed(0.6f, 0.2f), mixed(0.4f, 0.3f), mixed(1.0f, 0.5f)}},
      {0.0f, false, 1.0f, false, {0, 0, 0, 0}},
      {kNaN, true, 1.0f, true, src},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha << (c.invert ? " inverted" : "") << ", blend " << c.blend
                                      << (c.withSource ? "" : ", no source"));
    // Output rows are 48 bytes for 32 bytes of pixels, so 16 padding bytes per row must survive.
    // The mask's colour channels are 0.9 while only its alpha varies between cases.
    Frame source(2, 2, 32, src), output(2, 2, 48, effect), mask(2, 2, 32, {0.9f, 0.9f, 0.9f, c.alpha});
    ASSERT_TRUE(run(finalParams(2, 2, c.blend), c.withSource ? &source : nullptr, output, nullptr, &mask, c.invert));
    // Pixel (1, 1) is the last pixel and is reached only through the row pitch.
    const float4 got = output.at(1, 1);
    // Exact comparisons, since mixed() reproduces the pass's rounding.
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.z, c.expected.z);
    EXPECT_EQ(got.w, c.expected.w);
    EXPECT_TRUE(output.paddingIntact());
  }
  EXPECT_TRUE(noLiveObjects());
}

TEST_F(FinalProcessingTest, NullSourceLeavesTheEffectUnblended) {
  Frame output(4, 4, 64, {0.6f, 0.5f, 0.4f, 0.3f});
  // Without a source or a mask, blend 0.5 leaves the effect's colour and alpha as they were, and
  // only the output array is created.
  ASSERT_TRUE(run(finalParams(4, 4, 0.5f), nullptr, output));
  EXPECT_FLOAT_EQ(output.at(3, 3).x, 0.6f);
  EXPECT_FLOAT_EQ(output.at(3, 3).w, 0.3f);
  EXPECT_EQ(rt.createdObjects().arrays, 1);
}

TEST_F(FinalProcessingTest, PaddedRowsKeepTheirPaddingAndDifferentPitchesMix) {
  const int width = 7, height = 5;
  // Source rows are 144 bytes and output rows 160, so the pass must address each buffer with its
  // own pitch.
  Frame source(width, height, width * 16 + 32, {0, 0, 0, 0}), output(width, height, width * 16 + 48, {1, 1, 1, 1});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) source.set(x, y, {static_cast<float>(x), static_cast<float>(y), 0, 9});
  ASSERT_TRUE(run(finalParams(width, height, 0.5f), &source, output));
  EXPECT_TRUE(output.paddingIntact());
  EXPECT_TRUE(source.paddingIntact());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // With effect 1 and source x, the result is 0.5 * 1 + 0.5 * x; for x = 4 that is 2.5. Alpha
      // stays the effect's 1, not the source's 9.
      EXPECT_FLOAT_EQ(output.at(x, y).x, 0.5f + 0.5f * x);
      EXPECT_FLOAT_EQ(output.at(x, y).y, 0.5f + 0.5f * y);
      EXPECT_FLOAT_EQ(output.at(x, y).w, 1.0f);
    }
}

TEST_F(FinalProcessingTest, SeventeenSquareFrameIsFullyBlendedWithoutStrayAccess) {
  // 17 x 17 launches 2 x 2 blocks of 16 x 16; threads past column/row 16 must do nothing
  // (a stray surface access would fail the pass with an illegal address).
  Frame source(17, 17, 17 * 16, {0, 0, 0, 0}), output(17, 17, 17 * 16, {1, 1, 1, 1});
  // 0.25 * 1 + 0.75 * 0 = 0.25 at every pixel, including row and column 16, which the second
  // blocks cover.
  ASSERT_TRUE(run(finalParams(17, 17, 0.25f), &source, output));
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 17; ++x) ASSERT_FLOAT_EQ(output.at(x, y).x, 0.25f) << x << "," << y;
}

// Calls the per-pixel body directly through a 16 x 16 launch over a 2 x 2 array. A successful
// launch and sync show that the 252 threads outside the frame made no surface access.
TEST_F(FinalProcessingTest, KernelBodyIgnoresThreadsOutsideTheFrame) {
  gpu::Array array = nullptr;
  // Without kArraySurfaceLoadStore, surface creation on the array is refused.
  ASSERT_EQ(rt.mallocArray(&array, gpu::float4ChannelDesc(), 2, 2, gpu::kArraySurfaceLoadStore), Error::Success);
  gpu::SurfaceObject surface = 0;
  ASSERT_EQ(rt.createSurfaceObject(&surface, array), Error::Success);
  const SystemParameters p = finalParams(2, 2, 0.5f);
  // Grid of 16 x 16 threads over a 2 x 2 frame.
  ASSERT_EQ(
      rt.launch(dim3(1, 1), dim3(16, 16), nullptr, [&](int x, int y) { finalProcessingPixel(x, y, surface, 0, p); }),
      Error::Success);
  EXPECT_EQ(rt.streamSynchronize(nullptr), Error::Success);
}

// nth picks which call at the fault site fails, counted in the pass's order: output, then source,
// then mask.
struct FailureCase {
  Site site;
  int nth;
  const char* message;
  bool withSource;
  bool withMask = false;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.message << (c.withSource ? "" : " (no source)"); }

class FinalFailureTest : public FinalProcessingTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FinalFailureTest, LogsReleasesAndLeavesOutputUnblended) {
  const auto& c = GetParam();
  // The source pitch of 64 and the mask pitch of 80 differ from the output's 48, so the failure
  // paths run with padded inputs.
  Frame source(3, 3, 3 * 16 + 16, {0, 0, 0, 0}), output(3, 3, 3 * 16, {1, 1, 1, 1});
  const std::vector<unsigned char> before = output.bytes;
  // Allocation sites get MemoryAllocation and every other site gets InvalidValue. The logged line
  // must end with that error's string.
  const Error injected = c.site == Site::Allocation ? Error::MemoryAllocation : Error::InvalidValue;
  // Only the nth call at the site fails and earlier calls succeed, so the objects they made must
  // be released.
  rt.injectFault(c.site, c.nth, injected);
  Error failure = Error::Success;
  Frame mask(3, 3, 3 * 16 + 32, {0, 0, 0, 0.5f});
  EXPECT_FALSE(
      run(finalParams(3, 3, 0.5f), c.withSource ? &source : nullptr, output, &failure, c.withMask ? &mask : nullptr));
  EXPECT_EQ(failure, injected);
  EXPECT_TRUE(log.contains(std::string("[ERROR] ") + c.message + ": " + rt.getErrorString(injected))) << log.text();
  EXPECT_FALSE(log.contains("completed successfully"));
  EXPECT_TRUE(noLiveObjects()) << "everything created before the failure is released";
  // The output bytes must equal the copy taken before the call: a failing pass leaves the caller's
  // buffer as it was.
  EXPECT_EQ(output.bytes, before);
}

// One row per failure message. The Launch failure appears twice, with and without a source, and
// only the last three rows pass a mask.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, FinalFailureTest,
    ::testing::Values(FailureCase{Site::Allocation, 1, "Failed to allocate output array for final processing", true},
                      FailureCase{Site::CopyToArray, 1, "Failed to copy output buffer to array", true},
                      FailureCase{Site::ObjectCreation, 1, "Failed to create output surface", true},
                      FailureCase{Site::Allocation, 2, "Failed to allocate source array for final processing", true},
                      FailureCase{Site::CopyToArray, 2, "Failed to copy source buffer to array", true},
                      FailureCase{Site::ObjectCreation, 2, "Failed to create source surface", true},
                      FailureCase{Site::Launch, 1, "Failed to launch final processing kernel", true},
                      FailureCase{Site::Synchronize, 1, "Final processing kernel failed", true},
                      FailureCase{Site::CopyFromArray, 1, "Failed to copy result back to output buffer", true},
                      FailureCase{Site::Launch, 1, "Failed to launch final processing kernel", false},
                      // The mask's array comes after the source's.
                      FailureCase{Site::Allocation, 3, "Failed to allocate mask array for final processing", true,
                                  true},
                      FailureCase{Site::CopyToArray, 3, "Failed to copy mask buffer to array", true, true},
                      FailureCase{Site::ObjectCreation, 3, "Failed to create mask surface", true, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
      // The name comes from the message, with a suffix on the no-source row so the two launch rows
      // get distinct names.
      return testsupport::caseName(std::string(info.param.message) + (info.param.withSource ? "" : " without source"));
    });

TEST_F(FinalProcessingTest, ManagerPassesTheCallThrough) {
  RenderBufferManager m(rt);
  // A manager initialised this way owns 2 arrays, which stay live after the call; the pass's own
  // objects must be gone.
  ASSERT_TRUE(m.initializeCUDA(4, 2, nullptr, nullptr, 1));
  Frame source(4, 2, 64, {0, 0, 0, 0}), output(4, 2, 64, {1, 1, 1, 1});
  SystemParameters p = finalParams(4, 2, 0.75f);
  ASSERT_TRUE(m.applyFinalProcessing(nullptr, &p, source.data(), output.data(), 4, 2, 64, 64));
  // 0.75 * 1 + 0.25 * 0 = 0.75.
  EXPECT_FLOAT_EQ(output.at(3, 1).z, 0.75f);
  EXPECT_EQ(rt.liveObjects().arrays, 2) << "only the manager's own arrays remain";
}

TEST(FinalProcessingLaunchTest, PlainLauncherRunsOnTheDefaultStream) {
#if defined(EDGE_BLEED_HAS_CUDA)
  GTEST_SKIP() << "the plain launcher targets the GPU in this build";
#else
  // Uses the shared CPU runtime, since the plain launcher below takes no runtime argument.
  gpu::CpuRuntime& rt = gpu::cpuRuntime();
  gpu::Array arrays[2] = {nullptr, nullptr};
  gpu::SurfaceObject surfaces[2] = {0, 0};
  const float values[2] = {1.0f, 0.0f};  // output, source
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(rt.mallocArray(&arrays[k], gpu::float4ChannelDesc(), 3, 3, gpu::kArraySurfaceLoadStore), Error::Success);
    ASSERT_EQ(rt.createSurfaceObject(&surfaces[k], arrays[k]), Error::Success);
    const std::vector<float> fill(3 * 3 * 4, values[k]);
    // 48 bytes is 3 float4 per row, tightly packed, used for both the pitch and the width.
    ASSERT_EQ(rt.memcpy2DToArray(arrays[k], 0, 0, fill.data(), 48, 48, 3, gpu::MemcpyKind::HostToDevice),
              Error::Success);
  }
  const SystemParameters p = finalParams(3, 3, 0.5f);
  // Surfaces go output first, then source; the result lands in the output array.
  launchFinalProcessing(surfaces[0], surfaces[1], &p, 3, 3);
  // The launcher takes no stream, so synchronizing the null stream waits for it.
  EXPECT_EQ(rt.streamSynchronize(nullptr), Error::Success);
  std::vector<float> result(3 * 3 * 4, -1.0f);
  ASSERT_EQ(rt.memcpy2DFromArray(result.data(), 48, arrays[0], 0, 0, 48, 3, gpu::MemcpyKind::DeviceToHost),
            Error::Success);
  for (int i = 0; i < 9; ++i) {
    // Red is 0.5 * 1 + 0.5 * 0 = 0.5, and alpha stays the output's 1.
    EXPECT_FLOAT_EQ(result[i * 4], 0.5f);
    EXPECT_FLOAT_EQ(result[i * 4 + 3], 1.0f);
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(rt.destroySurfaceObject(surfaces[k]), Error::Success);
    EXPECT_EQ(rt.freeArray(arrays[k]), Error::Success);
  }
#endif
}

}  // namespace
