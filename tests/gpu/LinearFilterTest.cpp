// The texture unit's fixed-point filtering as gpu/runtime/LinearFilter.h defines it for the CPU
// runtime, the kernel bodies and the fast CPU variants: rounding at and between texel centres,
// the held range, the runtime's fetch against the same arithmetic, the per-lane forms against
// the scalar ones bit for bit, and which pixels of frames over 4096 read only texel centres.

#include <hwy/highway.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "gpu/KernelBody.h"
#include "gpu/runtime/CpuRuntime.h"
#include "gpu/runtime/CpuTexelRows.h"
#include "gpu/runtime/KernelAccess.h"
#include "gpu/runtime/LinearFilter.h"
#include "tests/support/CaseNames.h"

namespace {

namespace hn = hwy::HWY_NAMESPACE;
namespace gn = gpu::HWY_NAMESPACE;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// An axis of four texels: a normalised coordinate c is 1024 c - 128 in 1/256 texels, and every
// coordinate below is exact in float, so `fixed` is what rounding alone makes of it.
constexpr int kTexels = 4;
constexpr float kScale = 1024.0f;

// The coordinate whose unrounded fixed-point value is x.
constexpr float at(float x) { return (x + 128.0f) / kScale; }

struct FixedPointCase {
  const char* name;
  float coordinate;
  int fixed;          // the rounded 24.8 value
  int first, second;  // the texels a clamped read blends
  float fraction;     // the second texel's weight
};

const FixedPointCase kFixedPointCases[] = {
    {"CentreOfTexel2", at(512.0f), 512, 2, 3, 0.0f},
    // Ties go to the even neighbour: half a step either side of a centre lands on it, one and a
    // half steps above lands two steps above.
    {"HalfStepAboveCentre", at(512.5f), 512, 2, 3, 0.0f},
    {"HalfStepBelowCentre", at(511.5f), 512, 2, 3, 0.0f},
    {"OneAndAHalfStepsAbove", at(513.5f), 514, 2, 3, 2.0f / 256.0f},
    {"OneStepBelowCentre", at(511.0f), 511, 1, 2, 255.0f / 256.0f},
    {"HalfStepBelowNextCentre", at(767.5f), 768, 3, 3, 0.0f},
    {"HalfwayBetweenCentres", at(640.0f), 640, 2, 3, 0.5f},
    // Below the first centre the texel index is floored (-1), and clamped to texel 0.
    {"FrameStart", 0.0f, -128, 0, 0, 0.5f},
    {"OneStepBelowFirstCentre", at(-1.0f), -1, 0, 0, 255.0f / 256.0f},
    {"HalfStepBelowFirstCentre", at(-0.5f), 0, 0, 1, 0.0f},
    {"FrameEnd", 1.0f, 896, 3, 3, 0.5f},
    // Far outside, infinite or not a number: held at +-2e9 (a NaN below everything).
    {"FarBeyondTheEnd", 1.0e30f, 2000000000, 3, 3, 0.0f},
    {"FarBeforeTheStart", -1.0e30f, -2000000000, 0, 0, 0.0f},
    {"PlusInfinity", kInfinity, 2000000000, 3, 3, 0.0f},
    {"MinusInfinity", -kInfinity, -2000000000, 0, 0, 0.0f},
    {"NotANumber", kNaN, -2000000000, 0, 0, 0.0f},
};

class FixedPointAtTexelBoundaries : public ::testing::TestWithParam<FixedPointCase> {};

TEST_P(FixedPointAtTexelBoundaries, RoundsToTheNearestStepAndSplitsIntoTexelAndFraction) {
  const FixedPointCase& c = GetParam();
  EXPECT_EQ(kScale, gpu::fixedPointScale(static_cast<float>(kTexels)));
  const int fixed = gpu::fixedPoint(c.coordinate, kScale);
  EXPECT_EQ(c.fixed, fixed);
  // Without the held range (the runtime's centre check): the same value inside it, a value
  // outside every texture beyond it.
  const int unheld = gpu::fixedPointUnheld(c.coordinate, kScale);
  if (c.fixed > -2000000000 && c.fixed < 2000000000) {
    EXPECT_EQ(c.fixed, unheld);
  } else {
    EXPECT_TRUE(unheld <= -2000000000 || unheld >= 2000000000) << unheld;
  }
  const gpu::TexelAxis axis = gpu::clampedTexelAxis(c.coordinate, kScale, kTexels);
  EXPECT_EQ(c.first, axis.first);
  EXPECT_EQ(c.second, axis.second);
  EXPECT_EQ(c.fraction, axis.fraction);
  const bool centred = (c.fixed & 255) == 0;
  EXPECT_EQ(centred, gpu::fixedPointOnCentre(fixed));
  const int texel = c.fixed >> 8;
  EXPECT_EQ(centred, gpu::onTexelCentre(c.coordinate, kScale, texel));
  EXPECT_FALSE(gpu::onTexelCentre(c.coordinate, kScale, texel + 1));
}

INSTANTIATE_TEST_SUITE_P(Coordinates, FixedPointAtTexelBoundaries, ::testing::ValuesIn(kFixedPointCases),
                         testsupport::NameField());

// Texel (i, j) of a 4 x 3 picture: every channel differs from every other texel's.
float4 texelAt(int i, int j) {
  const float base = static_cast<float>(i + 7 * j);
  return make_float4(base, 2.0f * base + 1.0f, -base, 0.25f + base);
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A clamp-addressed, linear-filtered texture with normalised coordinates over a width x height
// picture whose texel (i, j) is texel(i, j), made on `rt`; 0 where the runtime refuses it.
template <class Texel>
gpu::TextureObject linearTexture(gpu::CpuRuntime& rt, int width, int height, Texel texel) {
  gpu::Array array = nullptr;
  std::vector<float4> pixels;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) pixels.push_back(texel(i, j));
  }
  gpu::TextureDesc desc;
  desc.addressMode[0] = desc.addressMode[1] = gpu::AddressMode::Clamp;
  desc.filterMode = gpu::FilterMode::Linear;
  desc.normalizedCoords = true;
  gpu::TextureObject texture = 0;
  if (rt.mallocArray(&array, gpu::float4ChannelDesc(), width, height) != gpu::Error::Success ||
      rt.memcpy2DToArray(array, 0, 0, pixels.data(), width * 16, width * 16, height, gpu::MemcpyKind::HostToDevice) !=
          gpu::Error::Success ||
      rt.createTextureObject(&texture, gpu::ResourceDesc::forArray(array), desc) != gpu::Error::Success) {
    return 0;
  }
  return texture;
}

// The CPU runtime's fetch filters as the bodies' own bilinear reads do (clampedTexelAxis and
// bilinear): the texel itself on a centre inside the picture, the blend elsewhere, at every
// coordinate of the table on both axes, including those far outside and NaN.
TEST(LinearFilter, TheRuntimesFetchResolvesCoordinatesAsTheBodiesDo) {
  constexpr int width = kTexels;
  constexpr int height = 3;
  gpu::CpuRuntime rt;
  const gpu::TextureObject texture = linearTexture(rt, width, height, texelAt);
  ASSERT_NE(0u, texture);

  std::vector<float> vs = {0.5f, 0.5f / 3.0f, 0.0f, 1.0f, 1.0e30f, -kInfinity, kNaN};
  for (const FixedPointCase& cu : kFixedPointCases) {
    for (float v : vs) {
      SCOPED_TRACE(::testing::Message() << cu.name << " v " << v);
      const gpu::TexelAxis x = gpu::clampedTexelAxis(cu.coordinate, kScale, width);
      const gpu::TexelAxis y = gpu::clampedTexelAxis(v, gpu::fixedPointScale(height), height);
      const int fx = gpu::fixedPoint(cu.coordinate, kScale);
      const int fy = gpu::fixedPoint(v, gpu::fixedPointScale(height));
      const bool inside = fx >= 0 && fx < width * 256 && fy >= 0 && fy < height * 256;
      const float4 want =
          gpu::fixedPointOnCentre(fx) && gpu::fixedPointOnCentre(fy) && inside
              ? texelAt(x.first, y.first)
              : gpu::bilinear(gpu::bilinearWeights(x.fraction, y.fraction), texelAt(x.first, y.first),
                              texelAt(x.second, y.first), texelAt(x.first, y.second), texelAt(x.second, y.second));
      const float4 got = gpu::sampleTexture(texture, cu.coordinate, v);
      EXPECT_TRUE(sameBits(want.x, got.x) && sameBits(want.y, got.y) && sameBits(want.z, got.z) &&
                  sameBits(want.w, got.w))
          << "want (" << want.x << ", " << want.y << ", " << want.z << ", " << want.w << ") got (" << got.x << ", "
          << got.y << ", " << got.z << ", " << got.w << ")";
    }
  }
}

// Coordinates for the per-lane forms: the table's, and pixel centres and their neighbours in
// frames of several sizes, some over 4096.
std::vector<float> laneCoordinates(int size) {
  std::vector<float> coordinates;
  for (const FixedPointCase& c : kFixedPointCases) coordinates.push_back(c.coordinate);
  const float step = 1.0f / static_cast<float>(size);
  for (int i : {0, 1, size / 3, size / 2, size - 2, size - 1}) {
    const float u = gpu::pixelCentre(i, size);
    for (float c : {u, u + step, u - step, std::nextafter(u, 2.0f), std::nextafter(u, -1.0f), u + 0.3f * step}) {
      coordinates.push_back(c);
    }
  }
  coordinates.push_back(-0.0f);
  coordinates.push_back(std::numeric_limits<float>::denorm_min());
  return coordinates;
}

// The per-lane axis resolution and blend give, lane for lane, the scalar forms' values.
TEST(LinearFilter, PerLaneFormsMatchTheScalarFormsBitForBit) {
  using D = hn::ScalableTag<float>;
  const D d;
  const hn::RebindToSigned<D> di;
  const size_t lanes = hn::Lanes(d);
  for (int size : {kTexels, 1920, 4097, 5000, 16384}) {
    const float scale = gpu::fixedPointScale(static_cast<float>(size));
    const std::vector<float> coordinates = laneCoordinates(size);
    for (size_t first = 0; first < coordinates.size(); first += lanes) {
      std::vector<float> in(lanes, 0.5f);
      for (size_t l = 0; l < lanes && first + l < coordinates.size(); ++l) in[l] = coordinates[first + l];
      const gn::TexelAxisLanes<D> axis = gn::clampedTexelAxisLanes(d, hn::LoadU(d, in.data()), scale, size);
      std::vector<int32_t> fixed(lanes), texel0(lanes), texel1(lanes);
      std::vector<float> fraction(lanes);
      hn::StoreU(gn::fixedPointLanes(d, hn::LoadU(d, in.data()), scale), di, fixed.data());
      hn::StoreU(axis.first, di, texel0.data());
      hn::StoreU(axis.second, di, texel1.data());
      hn::StoreU(axis.fraction, d, fraction.data());
      for (size_t l = 0; l < lanes; ++l) {
        SCOPED_TRACE(::testing::Message() << "size " << size << " coordinate " << in[l]);
        const gpu::TexelAxis want = gpu::clampedTexelAxis(in[l], scale, size);
        EXPECT_EQ(gpu::fixedPoint(in[l], scale), fixed[l]);
        EXPECT_EQ(want.first, texel0[l]);
        EXPECT_EQ(want.second, texel1[l]);
        EXPECT_TRUE(sameBits(want.fraction, fraction[l]));
      }
    }
  }

  // The blend, on and off texel centres, with texels that make every operation count: a
  // negative zero, an infinity beside a centre (0 * infinity is NaN in a blend), large and
  // tiny values.
  const float fractions[] = {0.0f, 1.0f / 256.0f, 0.5f, 255.0f / 256.0f};
  const float4 texelSets[] = {make_float4(1.0f, 2.0f, 3.0f, 4.0f), make_float4(-0.0f, 5.0f, -7.5f, 1.0e-40f),
                              make_float4(3.0e38f, kInfinity, -1.0f, 0.125f), make_float4(kNaN, 0.0f, 1.0f, 2.0f)};
  for (const float a : fractions) {
    for (const float b : fractions) {
      for (const float4& t : texelSets) {
        const gpu::BilinearWeights w = gpu::bilinearWeights(a, b);
        const float blend = gpu::bilinear(w, t.x, t.y, t.z, t.w);
        const auto set = [&](float value) { return hn::Set(d, value); };
        const float blendLane = hn::GetLane(
            gn::bilinearLanes(set(w.a), set(w.ia), set(w.b), set(w.ib), set(t.x), set(t.y), set(t.z), set(t.w)));
        const float readLane = hn::GetLane(
            gn::linearReadLanes(set(w.a), set(w.ia), set(w.b), set(w.ib), set(t.x), set(t.y), set(t.z), set(t.w)));
        SCOPED_TRACE(::testing::Message()
                     << "a " << a << " b " << b << " texels " << t.x << " " << t.y << " " << t.z << " " << t.w);
        EXPECT_TRUE(sameBits(blend, blendLane) || (std::isnan(blend) && std::isnan(blendLane)));
        const float read = a == 0.0f && b == 0.0f ? t.x : blend;  // the texel itself on a centre
        EXPECT_TRUE(sameBits(read, readLane) || (std::isnan(read) && std::isnan(readLane)));
      }
    }
  }
}

// Frames over 4096 a side have no proof that the bodies' coordinates land on texel centres;
// centredPixels tells, pixel by pixel, where they do. Its answer must be the texture unit's:
// a pixel it marks exact reads exactly its texels through the runtime's fetch, and a pixel it
// does not mark has some read that blends. The reads are a flood's at a jump of one pixel
// (the pixel's centre and one pixel either side, each at its own texel) over one row; in the
// widest frames the rounding of the centres moves some reads off their texels' centres.
TEST(LinearFilter, CentredPixelsOfFramesOver4096AreThoseTheTextureUnitReadsExactly) {
  int offCentre = 0;
  for (int width : {4097, 12000, 40000, 70001}) {
    SCOPED_TRACE(::testing::Message() << "width " << width);
    gpu::CpuRuntime rt;
    const gpu::TextureObject texture =
        linearTexture(rt, width, 1, [](int i, int) { return make_float4(static_cast<float>(i), 0.0f, 0.0f, 1.0f); });
    ASSERT_NE(0u, texture);
    const gpu::cpu::FrameTexels texels = gpu::cpu::frameTexels(gpu::frameTexture(texture, width, 1), width, 1);
    ASSERT_FALSE(texels.empty());
    ASSERT_FALSE(texels.proven);

    const float step = 1.0f / static_cast<float>(width);
    const auto coordinate = [&](int i, int k) { return gpu::pixelCentre(i, width) + step * static_cast<float>(k); };
    const auto inFrame = [&](int i, int k) { return i + k >= 0 && i + k < width; };
    const std::vector<unsigned char> exact =
        gpu::cpu::centredPixels(width, false, texels.fixedScaleX, [&](int i, auto centred) {
          for (int k = -1; k <= 1; ++k) {
            if (inFrame(i, k) && !centred(coordinate(i, k), i + k)) return false;
          }
          return true;
        });
    ASSERT_EQ(static_cast<size_t>(width), exact.size());
    for (int i = 0; i < width; ++i) {
      bool texelsThemselves = true;
      for (int k = -1; k <= 1; ++k) {
        if (inFrame(i, k)) {
          texelsThemselves =
              texelsThemselves && gpu::sampleTexture(texture, coordinate(i, k), 0.5f).x == static_cast<float>(i + k);
        }
      }
      // At the first and last texel a blend with the clamped texel beyond is the texel too.
      if (i > 1 && i < width - 2) {
        ASSERT_EQ(texelsThemselves, exact[static_cast<size_t>(i)] != 0) << "pixel " << i;
      } else if (exact[static_cast<size_t>(i)] != 0) {
        ASSERT_TRUE(texelsThemselves) << "pixel " << i;
      }
      offCentre += exact[static_cast<size_t>(i)] == 0 ? 1 : 0;
    }
    EXPECT_EQ(std::vector<unsigned char>(static_cast<size_t>(width), 1),
              gpu::cpu::centredPixels(width, true, texels.fixedScaleX, [](int, auto) { return false; }))
        << "a proven frame is exact without checking";
  }
  EXPECT_GT(offCentre, 0) << "some reads in these frames blend";
}

}  // namespace
