// The CUDA backend against the CPU backend, input by input: texture fetches of every filter
// and address mode, pitched textures, surfaces, the buffer manager's copies and the final
// blend pass. Runs only where a CUDA device exists (label "gpu"); elsewhere every test is
// skipped. The largest differences are printed as "[compare] ..." lines.

#include <gtest/gtest.h>

#include <ostream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gpu/KernelParameters.h"
#include "gpu/RenderBufferManager.h"
#include "gpu/RenderBufferManagerCUDA.h"
#include "gpu/runtime/CpuRuntime.h"
#include "tests/gpu/CompareKernels.h"
#include "tests/support/CaseNames.h"

namespace {

using gpu::Error;

// Declares the local `cuda` that the rest of the test body uses, so it must be the first statement
// of each test. A null runtime skips the test and shows the reason the runtime reports.
#define REQUIRE_CUDA()                     \
  gpu::Runtime* cuda = gpu::cudaRuntime(); \
  if (cuda == nullptr) GTEST_SKIP() << "no CUDA device: " << gpu::cudaUnavailableReason()

// ASSERT_EQ inside a void helper returns only from the helper. The calling test records the
// failure and goes on to its next statement.
void ok(Error e, const char* what) { ASSERT_EQ(e, Error::Success) << what << ": " << gpu::errorString(e); }

// Returns the largest absolute difference over a's length, reading b at the same indices. A NaN on
// both sides at one index counts as agreement. A NaN on only one side returns INFINITY, so every
// tolerance fails.
float maxDiff(const std::vector<float>& a, const std::vector<float>& b) {
  float m = 0.0f;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    m = std::max(m, std::fabs(a[i] - b[i]));
    // This check comes after the max because std::max(m, NaN) keeps m, so a one-sided NaN would
    // otherwise leave the result unchanged.
    if (std::isnan(a[i]) != std::isnan(b[i])) return INFINITY;
  }
  return m;
}

// Produces `count` RGBA pixels as 4 * count floats in [0, 1). The seed is fixed, so both runtimes
// receive identical data on every run.
std::vector<float> randomPixels(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(0.0f, 1.0f);
  std::vector<float> v(static_cast<size_t>(count) * 4);
  for (float& f : v) f = dist(rng);
  return v;
}

// Device buffer of `bytes` on a runtime, filled from and read back into host vectors.
struct DeviceBuffer {
  // The allocation is checked with EXPECT, so a failure is recorded and the test continues. The
  // destructor frees on the same runtime the buffer was made on.
  DeviceBuffer(gpu::Runtime& r, size_t n) : rt(r), bytes(n) { EXPECT_EQ(rt.malloc(&ptr, n), Error::Success); }
  ~DeviceBuffer() { (void)rt.free(ptr); }
  void upload(const void* src) { EXPECT_EQ(rt.memcpy(ptr, src, bytes, gpu::MemcpyKind::HostToDevice), Error::Success); }
  template <class T>
  std::vector<T> download() {
    // The element count is bytes / sizeof(T). For float, each 16-byte pixel becomes 4 values.
    std::vector<T> v(bytes / sizeof(T));
    EXPECT_EQ(rt.memcpy(v.data(), ptr, bytes, gpu::MemcpyKind::DeviceToHost), Error::Success);
    return v;
  }
  gpu::Runtime& rt;
  size_t bytes;
  void* ptr = nullptr;
};

// Samples a width x height texture of `pixels` at `coords` on one runtime.
std::vector<float> sampleOn(gpu::Runtime& rt, const std::vector<float>& pixels, int width, int height,
                            const gpu::TextureDesc& desc, const std::vector<float2>& coords) {
  // Every object made here is released before returning, so each call builds a fresh array and
  // texture on the given runtime.
  gpu::Array array = nullptr;
  EXPECT_EQ(rt.mallocArray(&array, gpu::float4ChannelDesc(), width, height), Error::Success);
  // Both the pitch and the row width are width * 16 bytes (four 4-byte floats per texel), so the
  // host rows are tightly packed: 592 bytes for width 37.
  EXPECT_EQ(
      rt.memcpy2DToArray(array, 0, 0, pixels.data(), width * 16, width * 16, height, gpu::MemcpyKind::HostToDevice),
      Error::Success);
  gpu::TextureObject tex = 0;
  EXPECT_EQ(rt.createTextureObject(&tex, gpu::ResourceDesc::forArray(array), desc), Error::Success);
  // The output holds one float4 (16 bytes) per coordinate, read back as 4 floats each in
  // coordinate order.
  DeviceBuffer c(rt, coords.size() * sizeof(float2)), out(rt, coords.size() * 16);
  c.upload(coords.data());
  launchSampleAt(rt, static_cast<int>(coords.size()), tex, static_cast<const float2*>(c.ptr),
                 static_cast<float4*>(out.ptr));
  // getLastError catches a refused launch and deviceSynchronize a failure during the run. The
  // download has to come after the sync.
  EXPECT_EQ(rt.getLastError(), Error::Success);
  EXPECT_EQ(rt.deviceSynchronize(), Error::Success);
  std::vector<float> result = out.download<float>();
  (void)rt.destroyTextureObject(tex);
  (void)rt.freeArray(array);
  return result;
}

// One instantiation row: filter, address mode, coordinate style, and the name printed for the
// case.
struct FetchCase {
  gpu::FilterMode filter;
  gpu::AddressMode mode;
  bool normalized;
  const char* name;
};
void PrintTo(const FetchCase& c, std::ostream* os) { *os << c.name; }

class TextureCompareTest : public ::testing::TestWithParam<FetchCase> {};

TEST_P(TextureCompareTest, HostFetchesMatchTheGpu) {
  REQUIRE_CUDA();
  const auto& c = GetParam();
  const int width = 37, height = 23;
  const auto pixels = randomPixels(width * height, 11);
  gpu::TextureDesc desc;
  desc.addressMode[0] = desc.addressMode[1] = c.mode;
  desc.filterMode = c.filter;
  desc.normalizedCoords = c.normalized;
  // Scale from texel units to normalized coordinates. Texel 3's centre, 3.5, becomes 3.5 / 37 ≈
  // 0.0946 horizontally when normalized and stays 3.5 otherwise.
  const float sx = c.normalized ? 1.0f / width : 1.0f, sy = c.normalized ? 1.0f / height : 1.0f;

  // Texel centres: must agree exactly.
  std::vector<float2> centres;
  // One sample per texel centre, row by row, 37 * 23 = 851 in all. At a centre, linear filtering
  // puts all its weight on one texel, so both filters return stored values.
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) centres.push_back(make_float2((i + 0.5f) * sx, (j + 0.5f) * sy));
  const auto hostCentres = sampleOn(gpu::cpuRuntime(), pixels, width, height, desc, centres);
  const auto cudaCentres = sampleOn(*cuda, pixels, width, height, desc, centres);
  EXPECT_EQ(maxDiff(hostCentres, cudaCentres), 0.0f) << c.name;

  // Anywhere, including outside the texture.
  std::mt19937 rng(5);
  // The range reaches six texels past every edge, so the address mode (clamp, wrap, mirror,
  // border) decides many of the 4096 samples.
  std::uniform_real_distribution<float> ux(-6.0f, width + 6.0f), uy(-6.0f, height + 6.0f);
  std::vector<float2> anywhere;
  for (int k = 0; k < 4096; ++k) anywhere.push_back(make_float2(ux(rng) * sx, uy(rng) * sy));
  const auto hostAny = sampleOn(gpu::cpuRuntime(), pixels, width, height, desc, anywhere);
  const auto cudaAny = sampleOn(*cuda, pixels, width, height, desc, anywhere);
  const float diff = maxDiff(hostAny, cudaAny);
  std::printf("[compare] texture %s: max difference %.3g\n", c.name, diff);
  // Linear filtering rounds to 1/256 of a texel on both sides; the GPU's interpolation is
  // lower precision, so allow one weight step on values in [0, 1].
  EXPECT_LE(diff, c.filter == gpu::FilterMode::Linear ? 1.0f / 128.0f : 0.0f) << c.name;
}

// Linear filtering is paired with each address mode on normalized coordinates, plus clamp in texel
// units. Point filtering covers clamp, wrap and mirror normalized, and border in texel units.
INSTANTIATE_TEST_SUITE_P(
    FiltersAndModes, TextureCompareTest,
    ::testing::Values(FetchCase{gpu::FilterMode::Linear, gpu::AddressMode::Clamp, true, "linear/clamp/normalised"},
                      FetchCase{gpu::FilterMode::Linear, gpu::AddressMode::Wrap, true, "linear/wrap/normalised"},
                      FetchCase{gpu::FilterMode::Linear, gpu::AddressMode::Mirror, true, "linear/mirror/normalised"},
                      FetchCase{gpu::FilterMode::Linear, gpu::AddressMode::Border, true, "linear/border/normalised"},
                      FetchCase{gpu::FilterMode::Linear, gpu::AddressMode::Clamp, false, "linear/clamp/texels"},
                      FetchCase{gpu::FilterMode::Point, gpu::AddressMode::Clamp, true, "point/clamp/normalised"},
                      FetchCase{gpu::FilterMode::Point, gpu::AddressMode::Wrap, true, "point/wrap/normalised"},
                      FetchCase{gpu::FilterMode::Point, gpu::AddressMode::Mirror, true, "point/mirror/normalised"},
                      FetchCase{gpu::FilterMode::Point, gpu::AddressMode::Border, false, "point/border/texels"}),
    testsupport::NameField());

TEST(CudaCompareTest, PitchedTexturesMatch) {
  REQUIRE_CUDA();
  const int width = 37, height = 19;
  const size_t pitch = 1024;  // a multiple of every texture pitch alignment
  // pitch / 16 = 64 pixels per row, so the host data is exactly pitch * height = 19456 bytes, the
  // size of the device image. The 27 slots past width 37 are filled but lie outside the texture.
  const auto pixels = randomPixels(static_cast<int>(pitch / 16) * height, 3);
  std::vector<float2> coords;
  // x runs from -0.02 to 1.005 over 83 columns ((k % 83) / 80 - 0.02), and y from 0 to 1 over rows
  // k / 83 = 0..24, so a few samples fall past the left and right edges.
  for (int k = 0; k < 2000; ++k) coords.push_back(make_float2((k % 83) / 80.0f - 0.02f, (k / 83) / 24.0f));
  std::vector<float> results[2];
  // Index 0 is the CPU runtime and index 1 is CUDA. The same buffers and launch run on each, and
  // the results are compared afterwards.
  gpu::Runtime* runtimes[2] = {&gpu::cpuRuntime(), cuda};
  for (int b = 0; b < 2; ++b) {
    gpu::Runtime& rt = *runtimes[b];
    DeviceBuffer image(rt, pitch * height), c(rt, coords.size() * sizeof(float2)), out(rt, coords.size() * 16);
    image.upload(pixels.data());
    c.upload(coords.data());
    gpu::TextureObject tex = 0;
    ok(rt.createTextureObject(&tex, gpu::ResourceDesc::forPitch2D(image.ptr, width, height, pitch),
                              gpu::TextureDesc::standard()),
       "pitch2D texture");
    launchSampleAt(rt, static_cast<int>(coords.size()), tex, static_cast<const float2*>(c.ptr),
                   static_cast<float4*>(out.ptr));
    ok(rt.deviceSynchronize(), "sync");
    results[b] = out.download<float>();
    (void)rt.destroyTextureObject(tex);
  }
  const float diff = maxDiff(results[0], results[1]);
  std::printf("[compare] pitched texture: max difference %.3g\n", diff);
  // This is the same 1/128 bound the texture test allows for linear fetches.
  EXPECT_LE(diff, 1.0f / 128.0f);
}

TEST(CudaCompareTest, BufferManagerPassesAndPaddedFinalCopyMatch) {
  REQUIRE_CUDA();
  // Each row is 45 * 16 = 720 bytes of pixels plus 112 bytes of padding, 832 in all.
  const int width = 45, height = 30, pitch = width * 16 + 112;
  std::vector<unsigned char> results[2];
  gpu::Runtime* runtimes[2] = {&gpu::cpuRuntime(), cuda};
  for (int b = 0; b < 2; ++b) {
    gpu::Runtime& rt = *runtimes[b];
    RenderBufferManager manager(rt);
    ASSERT_TRUE(manager.initializeCUDA(width, height, nullptr, nullptr, 2));
    launchWritePattern(rt, width, height, manager.getOutputSurface(1));  // pass 1 writes array B
    ok(rt.getLastError(), "launch");
    ok(rt.deviceSynchronize(), "sync");
    DeviceBuffer dst(rt, static_cast<size_t>(pitch) * height);
    // Filling with 0x5A before the copy makes visible any padding the copy leaves alone. Both
    // runtimes must agree on those bytes for the comparison below to hold.
    std::vector<unsigned char> fill(dst.bytes, 0x5A);
    dst.upload(fill.data());
    ASSERT_TRUE(manager.copyFinalArrayToBuffer(nullptr, 2, static_cast<float*>(dst.ptr), width, height, pitch));
    results[b] = dst.download<unsigned char>();
  }
  // Exact comparison of all pitch * height bytes, pixels and padding alike.
  EXPECT_TRUE(results[0] == results[1]) << "pattern and untouched padding must be identical";
}

TEST(CudaCompareTest, FinalPassMatches) {
  REQUIRE_CUDA();
  // Rows are 37 * 16 + 48 = 640 bytes, i.e. 40 float4 slots of which 37 are pixels.
  const int width = 37, height = 29, pitch = width * 16 + 48;
  // pitch / 16 * height = 40 * 29 pixels, so each buffer spans the padding too. The padding holds
  // random values and is compared like the pixels.
  const auto effect = randomPixels(pitch / 16 * height, 21), source = randomPixels(pitch / 16 * height, 22);
  // The values cover both ends, values outside [0, 1] and NaN. Each value runs on both runtimes
  // before the results are compared.
  for (float blend : {0.0f, 0.25f, 0.5f, 0.999f, 1.0f, -0.5f, 1.5f, NAN}) {
    std::vector<float> results[2];
    gpu::Runtime* runtimes[2] = {&gpu::cpuRuntime(), cuda};
    for (int b = 0; b < 2; ++b) {
      gpu::Runtime& rt = *runtimes[b];
      // effect.size() floats at 4 bytes each, which matches pitch * height.
      DeviceBuffer out(rt, effect.size() * 4), src(rt, source.size() * 4);
      out.upload(effect.data());
      src.upload(source.data());
      SystemParameters p;
      // Zeroing first leaves every field except the three set below at zero on both runtimes.
      std::memset(&p, 0, sizeof(p));
      p.width = width;
      p.height = height;
      p.globalBlend = blend;
      ASSERT_TRUE(RenderBufferManagerCUDA::applyFinalProcessing(
          rt, nullptr, &p, static_cast<float*>(src.ptr), static_cast<float*>(out.ptr), width, height, pitch, pitch));
      results[b] = out.download<float>();
    }
    const float diff = maxDiff(results[0], results[1]);
    std::printf("[compare] final pass blend %g: max difference %.3g\n", blend, diff);
    // maxDiff treats NaNs on both sides as equal, so matching NaN outputs pass.
    EXPECT_LE(diff, 1e-6f) << blend;
  }
}

// Each check runs on both runtimes in turn, and the messages carry the runtime's name to tell them
// apart.
TEST(CudaCompareTest, ErrorCodesAgreeOnRefusedCalls) {
  REQUIRE_CUDA();
  gpu::Runtime* runtimes[2] = {&gpu::cpuRuntime(), cuda};
  for (gpu::Runtime* rt : runtimes) {
    gpu::Array array = nullptr;
    // A 4 x 4 float4 array with flags 0: each row is 64 bytes and surface load/store is not
    // enabled.
    ok(rt->mallocArray(&array, gpu::float4ChannelDesc(), 4, 4, 0), "array");
    std::vector<float> buffer(64);
    // The source pitch of 32 is smaller than the 64-byte row width, and both runtimes must refuse
    // it with InvalidPitchValue.
    EXPECT_EQ(rt->memcpy2DToArray(array, 0, 0, buffer.data(), 32, 64, 4, gpu::MemcpyKind::HostToDevice),
              Error::InvalidPitchValue)
        << rt->name();
    // getLastError also reports the refused call once and then clears it, so the second read gives
    // Success.
    EXPECT_EQ(rt->getLastError(), Error::InvalidPitchValue) << rt->name();
    EXPECT_EQ(rt->getLastError(), Error::Success) << rt->name();
    gpu::SurfaceObject s = 0;
    EXPECT_NE(rt->createSurfaceObject(&s, array), Error::Success) << rt->name() << ": no load/store flag";
    (void)rt->getLastError();
    gpu::MemoryType type = gpu::MemoryType::Managed;
    // The address of a host vector must not be reported as device memory.
    ok(rt->pointerGetAttributes(&type, buffer.data()), "attributes");
    EXPECT_NE(type, gpu::MemoryType::Device) << rt->name();
    void* device = nullptr;
    ok(rt->malloc(&device, 256), "malloc");
    // A pointer 16 bytes into a device allocation is still reported as device memory, so the
    // lookup must handle interior addresses.
    ok(rt->pointerGetAttributes(&type, static_cast<char*>(device) + 16), "attributes");
    EXPECT_EQ(type, gpu::MemoryType::Device) << rt->name();
    (void)rt->free(device);
    (void)rt->freeArray(array);
  }
}

}  // namespace
