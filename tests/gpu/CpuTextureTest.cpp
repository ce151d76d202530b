// Texture semantics of the CPU backend against hand-computed values: CUDA's linear filter
// rule with 8-bit weights, every address mode, normalised and texel coordinates, point
// filtering, pitched linear sources.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "gpu/KernelBody.h"
#include "gpu/runtime/CpuRuntime.h"
#include "gpu/runtime/CpuTexelRows.h"
#include "gpu/runtime/KernelAccess.h"

namespace {

using gpu::AddressMode;
using gpu::Error;
using gpu::FilterMode;

// Texel (i, j) of the test images holds (i + 10 j, j, -i, 1 + i + j): each channel tells
// where a value came from.
float4 texelValue(int i, int j) {
  return make_float4(static_cast<float>(i + 10 * j), static_cast<float>(j), static_cast<float>(-i),
                     static_cast<float>(1 + i + j));
}

class CpuTextureTest : public ::testing::Test {
 protected:
  // A width x height float4 array filled with texelValue, and a texture over it.
  gpu::TextureObject makeTexture(int width, int height, FilterMode filter, AddressMode mode, bool normalized) {
    gpu::Array array = nullptr;
    EXPECT_EQ(rt.mallocArray(&array, gpu::float4ChannelDesc(), width, height), Error::Success);
    std::vector<float4> pixels(static_cast<size_t>(width) * height);
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) pixels[static_cast<size_t>(j) * width + i] = texelValue(i, j);
    EXPECT_EQ(
        rt.memcpy2DToArray(array, 0, 0, pixels.data(), width * 16, width * 16, height, gpu::MemcpyKind::HostToDevice),
        Error::Success);
    gpu::TextureDesc desc;
    desc.addressMode[0] = desc.addressMode[1] = mode;
    desc.filterMode = filter;
    desc.normalizedCoords = normalized;
    gpu::TextureObject tex = 0;
    EXPECT_EQ(rt.createTextureObject(&tex, gpu::ResourceDesc::forArray(array), desc), Error::Success);
    return tex;
  }

  gpu::CpuRuntime rt;
};

void expectTexel(const float4& got, const float4& want) {
  EXPECT_FLOAT_EQ(got.x, want.x);
  EXPECT_FLOAT_EQ(got.y, want.y);
  EXPECT_FLOAT_EQ(got.z, want.z);
  EXPECT_FLOAT_EQ(got.w, want.w);
}

TEST_F(CpuTextureTest, TexelCentresReturnTheTexelExactly) {
  // Sizes whose reciprocals are not exact in binary, as real frame sizes are not.
  for (int size : {3, 37, 1080}) {
    const int width = size, height = 7;
    gpu::TextureObject tex = makeTexture(width, height, FilterMode::Linear, AddressMode::Clamp, true);
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) {
        const float u = (i + 0.5f) / width, v = (j + 0.5f) / height;
        const float4 got = gpu::sampleTexture(tex, u, v);
        const float4 want = texelValue(i, j);
        ASSERT_EQ(std::memcmp(&got, &want, 16), 0) << "size " << size << " texel " << i << "," << j;
      }
  }
}

struct LinearCase {
  float x, y;   // texel coordinates (unnormalised)
  float alpha;  // expected horizontal weight of the right texel
  float beta;   // expected vertical weight of the lower texel
  int i0, j0;   // expected upper-left texel
};

TEST_F(CpuTextureTest, LinearFilteringBlendsFourTexelsWithEightBitWeights) {
  const LinearCase cases[] = {
      {1.25f, 0.5f, 0.75f, 0.0f, 0, 0},                                   // x_B = 0.75
      {1.0f, 1.0f, 0.5f, 0.5f, 0, 0},                                     // corner between four texels
      {2.0f + 1.0f / 3.0f, 0.5f, 213.0f / 256.0f, 0.0f, 1, 0},            // 0.8333 held as 213/256
      {1.5f + 0.001f, 1.5f, 0.0f, 0.0f, 1, 1},                            // within 1/512 of a centre: exact
      {2.5f + 0.1f, 2.5f - 0.1f, 26.0f / 256.0f, 230.0f / 256.0f, 2, 1},  // 0.1 -> 26/256
  };
  gpu::TextureObject tex = makeTexture(6, 5, FilterMode::Linear, AddressMode::Clamp, false);
  for (const auto& c : cases) {
    const float4 got = gpu::sampleTexture(tex, c.x, c.y);
    const float4 t00 = texelValue(c.i0, c.j0), t10 = texelValue(c.i0 + 1, c.j0);
    const float4 t01 = texelValue(c.i0, c.j0 + 1), t11 = texelValue(c.i0 + 1, c.j0 + 1);
    auto blend = [&](float a00, float a10, float a01, float a11) {
      return (1 - c.beta) * ((1 - c.alpha) * a00 + c.alpha * a10) + c.beta * ((1 - c.alpha) * a01 + c.alpha * a11);
    };
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    EXPECT_NEAR(got.x, blend(t00.x, t10.x, t01.x, t11.x), 1e-5);
    EXPECT_NEAR(got.y, blend(t00.y, t10.y, t01.y, t11.y), 1e-5);
    EXPECT_NEAR(got.z, blend(t00.z, t10.z, t01.z, t11.z), 1e-5);
    EXPECT_NEAR(got.w, blend(t00.w, t10.w, t01.w, t11.w), 1e-5);
  }
  // The weight is quantised: an exact 1/3 would give 1.8333 on channel x, the GPU 1.83203.
  EXPECT_FLOAT_EQ(gpu::sampleTexture(tex, 2.0f + 1.0f / 3.0f, 0.5f).x, 1.0f + 213.0f / 256.0f);
}

struct AddressCase {
  AddressMode mode;
  float x;        // texel coordinate along x (width 4), point filtering
  int expectedI;  // texel read, -1 for zero (border)
};

TEST_F(CpuTextureTest, AddressModesMapOutsideCoordinatesAsCuda) {
  // Width 4, normalised u = x / 4; row 0.
  const AddressCase cases[] = {
      {AddressMode::Clamp, -3.5f, 0},  {AddressMode::Clamp, 5.5f, 3},   {AddressMode::Clamp, 2.5f, 2},
      {AddressMode::Wrap, -0.5f, 3},   {AddressMode::Wrap, 4.5f, 0},    {AddressMode::Wrap, 9.5f, 1},
      {AddressMode::Mirror, -0.5f, 0}, {AddressMode::Mirror, -1.5f, 1}, {AddressMode::Mirror, 4.5f, 3},
      {AddressMode::Mirror, 5.5f, 2},  {AddressMode::Mirror, 8.5f, 0},  {AddressMode::Border, -0.5f, -1},
      {AddressMode::Border, 4.5f, -1}, {AddressMode::Border, 3.5f, 3},
  };
  for (const auto& c : cases) {
    gpu::TextureObject tex = makeTexture(4, 1, FilterMode::Point, c.mode, true);
    const float4 got = gpu::sampleTexture(tex, c.x / 4.0f, 0.5f);
    const float4 want = c.expectedI < 0 ? make_float4(0, 0, 0, 0) : texelValue(c.expectedI, 0);
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " x " << c.x);
    expectTexel(got, want);
  }
}

TEST_F(CpuTextureTest, LinearFilteringAtEdgesFollowsTheAddressMode) {
  // Half a texel left of texel 0's centre, width 4: x_B = -0.5 -> texels -1 and 0, weight 1/2.
  struct EdgeCase {
    AddressMode mode;
    int left;  // texel standing in for index -1, or -1 for zero
  } cases[] = {{AddressMode::Clamp, 0}, {AddressMode::Wrap, 3}, {AddressMode::Mirror, 0}, {AddressMode::Border, -1}};
  for (const auto& c : cases) {
    gpu::TextureObject tex = makeTexture(4, 1, FilterMode::Linear, c.mode, true);
    const float4 got = gpu::sampleTexture(tex, 0.0f, 0.5f);
    const float leftW = c.left < 0 ? 0.0f : texelValue(c.left, 0).w;
    EXPECT_FLOAT_EQ(got.w, 0.5f * leftW + 0.5f * texelValue(0, 0).w) << static_cast<int>(c.mode);
  }
}

TEST_F(CpuTextureTest, UnnormalisedCoordinatesClampWhereCudaSupportsOnlyClamp) {
  // Wrap and mirror exist for normalised coordinates only; in texel coordinates they clamp.
  for (AddressMode mode : {AddressMode::Wrap, AddressMode::Mirror}) {
    gpu::TextureObject tex = makeTexture(4, 2, FilterMode::Point, mode, false);
    expectTexel(gpu::sampleTexture(tex, 6.5f, 1.5f), texelValue(3, 1));
    expectTexel(gpu::sampleTexture(tex, -2.0f, 0.5f), texelValue(0, 0));
  }
}

TEST_F(CpuTextureTest, PointFilteringTakesTheTexelUnderTheCoordinate) {
  gpu::TextureObject tex = makeTexture(5, 3, FilterMode::Point, AddressMode::Clamp, true);
  expectTexel(gpu::sampleTexture(tex, 2.99f / 5, 1.01f / 3), texelValue(2, 1));
  expectTexel(gpu::sampleTexture(tex, 3.0f / 5, 2.0f / 3), texelValue(3, 2));
  gpu::TextureObject texels = makeTexture(5, 3, FilterMode::Point, AddressMode::Clamp, false);
  expectTexel(gpu::sampleTexture(texels, 4.2f, 0.0f), texelValue(4, 0));
}

TEST_F(CpuTextureTest, NonFiniteCoordinatesStayInsideTheTexture) {
  gpu::TextureObject tex = makeTexture(4, 4, FilterMode::Linear, AddressMode::Clamp, true);
  expectTexel(gpu::sampleTexture(tex, 1e30f, 0.5f / 4), texelValue(3, 0));
  expectTexel(gpu::sampleTexture(tex, -1e30f, 0.5f / 4), texelValue(0, 0));
  const float4 nanRead = gpu::sampleTexture(tex, std::nanf(""), 0.5f / 4);
  EXPECT_TRUE(std::isfinite(nanRead.x));
}

TEST_F(CpuTextureTest, PitchedLinearSourceHonoursItsPitch) {
  const int width = 3, height = 4, pitchFloats = 4 * 6;  // 96-byte rows, 48 used
  void* memory = nullptr;
  ASSERT_EQ(rt.malloc(&memory, pitchFloats * 4 * height), Error::Success);
  auto* f = static_cast<float*>(memory);
  for (int k = 0; k < pitchFloats * height; ++k) f[k] = -99.0f;  // padding must never show
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      const float4 value = texelValue(i, j);
      std::memcpy(f + j * pitchFloats + i * 4, &value, 16);
    }
  gpu::TextureObject tex = 0;
  ASSERT_EQ(rt.createTextureObject(&tex, gpu::ResourceDesc::forPitch2D(memory, width, height, pitchFloats * 4),
                                   gpu::TextureDesc::standard()),
            Error::Success);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      expectTexel(gpu::sampleTexture(tex, (i + 0.5f) / width, (j + 0.5f) / height), texelValue(i, j));
  // Clamped at the right edge: never the padding.
  EXPECT_FLOAT_EQ(gpu::sampleTexture(tex, 1.0f, 0.5f / height).x, texelValue(2, 0).x);
  // Between rows 1 and 2, column 2.
  EXPECT_FLOAT_EQ(gpu::sampleTexture(tex, 2.5f / width, 2.0f / height).x, 0.5f * (12 + 22));
}

TEST_F(CpuTextureTest, NullTextureReadsZero) {
  const float4 r = gpu::sampleTexture(0, 0.5f, 0.5f);
  expectTexel(r, make_float4(0, 0, 0, 0));
}

TEST_F(CpuTextureTest, RefusedTextureDescriptions) {
  gpu::Array array = nullptr;
  ASSERT_EQ(rt.mallocArray(&array, gpu::float4ChannelDesc(), 4, 4), Error::Success);
  gpu::TextureObject tex = 0;
  gpu::TextureDesc normalizedRead = gpu::TextureDesc::standard();
  normalizedRead.readMode = gpu::ReadMode::NormalizedFloat;
  EXPECT_EQ(rt.createTextureObject(&tex, gpu::ResourceDesc::forArray(array), normalizedRead),
            Error::InvalidNormSetting);
  int notAnArray = 0;
  EXPECT_EQ(rt.createTextureObject(&tex, gpu::ResourceDesc::forArray(reinterpret_cast<gpu::Array>(&notAnArray)),
                                   gpu::TextureDesc::standard()),
            Error::InvalidResourceHandle);
  void* memory = nullptr;
  ASSERT_EQ(rt.malloc(&memory, 1024), Error::Success);
  EXPECT_EQ(rt.createTextureObject(&tex, gpu::ResourceDesc::forPitch2D(memory, 4, 4, 32), gpu::TextureDesc::standard()),
            Error::InvalidValue)
      << "pitch below width * 16";
  EXPECT_EQ(rt.createTextureObject(
                &tex,
                gpu::ResourceDesc::forPitch2D(
                    memory, 4, 4, 64, gpu::Runtime::createChannelDesc(32, 0, 0, 0, gpu::ChannelFormatKind::Float)),
                gpu::TextureDesc::standard()),
            Error::InvalidChannelDescriptor);
  EXPECT_EQ(tex, 0u) << "a refused creation writes no handle";
  EXPECT_EQ(rt.liveObjects().textures, 0);
}

// The CPU backend's direct view of texel centres (cpu::texelCentreView): given only where the
// texture unit provably returns the texel itself, and then reading exactly that texel.
struct ViewCase {
  const char* what;
  int textureWidth, textureHeight;
  FilterMode filter;
  bool normalised;
  int frameWidth, frameHeight;
  bool expectView;
};

TEST(TexelCentreView, OnlyFrameSizedLinearNormalisedTexturesUpTo4096AreReadDirectly) {
  const ViewCase cases[] = {
      {"frame sized, linear, normalised", 64, 32, FilterMode::Linear, true, 64, 32, true},
      {"another size is resampled", 32, 32, FilterMode::Linear, true, 64, 32, false},
      {"point filtering", 64, 32, FilterMode::Point, true, 64, 32, false},
      {"texel coordinates", 64, 32, FilterMode::Linear, false, 64, 32, false},
      {"4096 wide", 4096, 2, FilterMode::Linear, true, 4096, 2, true},
      {"wider than 4096", 4097, 2, FilterMode::Linear, true, 4097, 2, false},
  };
  gpu::CpuRuntime& runtime = gpu::cpuRuntime();
  for (const ViewCase& c : cases) {
    gpu::Array array = nullptr;
    ASSERT_EQ(Error::Success,
              runtime.mallocArray(&array, gpu::float4ChannelDesc(), c.textureWidth, c.textureHeight, 0));
    std::vector<float4> pixels(static_cast<size_t>(c.textureWidth) * c.textureHeight);
    for (int j = 0; j < c.textureHeight; ++j)
      for (int i = 0; i < c.textureWidth; ++i) pixels[static_cast<size_t>(j) * c.textureWidth + i] = texelValue(i, j);
    ASSERT_EQ(Error::Success,
              runtime.memcpy2DToArray(array, 0, 0, pixels.data(), c.textureWidth * 16u, c.textureWidth * 16u,
                                      c.textureHeight, gpu::MemcpyKind::HostToDevice));
    gpu::TextureDesc desc = gpu::TextureDesc::standard();
    desc.filterMode = c.filter;
    desc.normalizedCoords = c.normalised;
    gpu::TextureObject texture = 0;
    ASSERT_EQ(Error::Success, runtime.createTextureObject(&texture, gpu::ResourceDesc::forArray(array), desc));
    const gpu::FrameTexture frame = gpu::frameTexture(texture, c.frameWidth, c.frameHeight);
    EXPECT_EQ(texture, frame.handle) << c.what;
    EXPECT_EQ(c.expectView, frame.centres.base != nullptr) << c.what;
    if (c.expectView) {
      // A direct read returns the texel at its own position.
      const int ix = c.frameWidth - 1, iy = c.frameHeight / 2;
      const float u = (static_cast<float>(ix) + 0.5f) / static_cast<float>(c.frameWidth);
      const float v = (static_cast<float>(iy) + 0.5f) / static_cast<float>(c.frameHeight);
      const float4 read = gpu::readCentre(frame, ix, iy, u, v);
      EXPECT_EQ(texelValue(ix, iy).x, read.x) << c.what;
      EXPECT_EQ(texelValue(ix, iy).w, read.w) << c.what;
    }
    runtime.destroyTextureObject(texture);
    runtime.freeArray(array);
  }
  EXPECT_EQ(nullptr, gpu::frameTexture(0, 64, 32).centres.base);
  const float4 missing = gpu::readCentre(gpu::frameTexture(0, 64, 32), 1, 1, 0.5f, 0.5f);
  EXPECT_EQ(0.0f, missing.x);
  EXPECT_EQ(0.0f, missing.w);
}

// Beyond 4096 a side the fast paths get a frame texture's texels without the proof
// (cpu::frameTexels) and check every read themselves with cpu::onTexelCentre: it must accept a
// coordinate exactly where the texture unit returns that very texel, including coordinates a
// few units in the last place off the centre, and reject the reads that blend.
struct LargeTexelsCase {
  const char* name;
  int width;
};

// Failure messages name the case.
void PrintTo(const LargeTexelsCase& c, std::ostream* out) { *out << c.name; }

class FrameTexelsBeyondTheProof : public CpuTextureTest, public ::testing::WithParamInterface<LargeTexelsCase> {};

bool sameTexel(const float4& a, const float4& b) { return std::memcmp(&a, &b, sizeof(float4)) == 0; }

TEST_P(FrameTexelsBeyondTheProof, OnTexelCentreAgreesWithTheTextureUnit) {
  const int width = GetParam().width;
  const int height = 2;
  const gpu::TextureObject texture = makeTexture(width, height, FilterMode::Linear, AddressMode::Clamp, true);
  const gpu::FrameTexture frame = gpu::frameTexture(texture, width, height);
  ASSERT_EQ(nullptr, frame.centres.base) << "no proof beyond 4096";
  const gpu::cpu::FrameTexels texels = gpu::cpu::frameTexels(frame, width, height);
  ASSERT_FALSE(texels.empty());
  EXPECT_FALSE(texels.proven);
  EXPECT_EQ(256.0f * static_cast<float>(width), texels.fixedScaleX);
  EXPECT_TRUE(gpu::cpu::frameTexels(frame, width, height + 1).empty()) << "another frame size is resampled";

  const auto* object = reinterpret_cast<const gpu::cpu::TextureObject*>(static_cast<uintptr_t>(texture));
  const float v = 0.25f;  // row 0's centre
  int accepted = 0;
  int rejected = 0;
  for (int x : {0, 1, 2, width / 3, width / 2, width - 2, width - 1}) {
    SCOPED_TRACE(x);
    const float u = gpu::pixelCentre(x, width);
    const float4 texel = texelValue(x, 0);
    EXPECT_TRUE(sameTexel(texel, reinterpret_cast<const float4*>(texels.rows.row(0))[x]));
    std::vector<float> coordinates = {u, u + 0.25f / static_cast<float>(width), u - 0.25f / static_cast<float>(width),
                                      u + 1.0f / (256.0f * static_cast<float>(width))};
    float up = u, down = u;
    for (int k = 0; k < 96; ++k) {
      up = std::nextafter(up, 2.0f);
      down = std::nextafter(down, -1.0f);
      coordinates.push_back(up);
      coordinates.push_back(down);
    }
    for (size_t c = 0; c < coordinates.size(); ++c) {
      const float coordinate = coordinates[c];
      const bool centred = gpu::cpu::onTexelCentre(coordinate, texels.fixedScaleX, x);
      const bool texelItself = sameTexel(texel, gpu::cpu::sample(object, coordinate, v));
      // At the frame's first and last texel, clamping makes a blend with the texel beyond
      // the edge the texel itself too: there only acceptance must imply the texel.
      const bool interior = x > 0 && x < width - 1;
      if (interior || centred) {
        EXPECT_EQ(texelItself, centred) << "coordinate " << coordinate;
      }
      if (c == 0) {
        EXPECT_TRUE(centred) << "the pixel centre";
      } else if (c <= 3) {
        EXPECT_FALSE(centred) << "a read between texels";
      }
      (centred ? accepted : rejected) += 1;
    }
  }
  EXPECT_GT(accepted, 7) << "coordinates just off the centre that still round onto it";
  EXPECT_GT(rejected, 21);
  rt.destroyTextureObject(texture);
}

const LargeTexelsCase kLargeTexelsCases[] = {
    {"Width4097", 4097}, {"Width5000", 5000}, {"Width8191", 8191}, {"Width12000", 12000}, {"Width16384", 16384}};

INSTANTIATE_TEST_SUITE_P(Widths, FrameTexelsBeyondTheProof, ::testing::ValuesIn(kLargeTexelsCases),
                         [](const ::testing::TestParamInfo<LargeTexelsCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
