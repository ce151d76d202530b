// The matte value of a texel (gpu/MatteValue.h) for each matte channel, and its per-lane form,
// which the fast CPU variants use where the bodies call the scalar one: the two must agree bit
// for bit on every texel, including negative zeros, infinities, NaNs and tiny values.

#include <hwy/highway.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gpu/Luminance.h"
#include "gpu/MatteValue.h"
#include "tests/support/CaseNames.h"

namespace {

namespace hn = hwy::HWY_NAMESPACE;
namespace gn = gpu::HWY_NAMESPACE;

// Each special value appears both as a texel channel and, through the alpha rule in the loop
// below, as an alpha.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// One table row: the channel passed to matteValue, the texel, and the value expected from them
// with exact equality. None holds a NaN, since a NaN never compares equal.
struct MatteCase {
  const char* name;
  int channel;
  float4 texel;
  float value;
};

// Values exact in float: the weights themselves, and 1 minus an alpha.
const MatteCase kMatteCases[] = {
    {"Alpha", gpu::MATTE_CHANNEL_ALPHA, make_float4(0.1f, 0.2f, 0.3f, 0.75f), 0.75f},
    {"InvertedAlpha", gpu::MATTE_CHANNEL_INVERTED_ALPHA, make_float4(0.1f, 0.2f, 0.3f, 0.75f), 0.25f},
    {"LuminanceOfRed", gpu::MATTE_CHANNEL_LUMINANCE, make_float4(1.0f, 0.0f, 0.0f, 0.5f), 0.2126f},
    {"LuminanceOfGreen", gpu::MATTE_CHANNEL_LUMINANCE, make_float4(0.0f, 1.0f, 0.0f, 0.5f), 0.7152f},
    {"LuminanceOfBlue", gpu::MATTE_CHANNEL_LUMINANCE, make_float4(0.0f, 0.0f, 1.0f, 0.5f), 0.0722f},
    {"InvertedLuminanceOfBlack", gpu::MATTE_CHANNEL_INVERTED_LUMINANCE, make_float4(0.0f, 0.0f, 0.0f, 0.5f), 1.0f},
    {"UnknownChannelReadsAlpha", 7, make_float4(0.1f, 0.2f, 0.3f, 0.375f), 0.375f},
};

// Runs matteValue once per row of kMatteCases; the row names come from the name field.
class MatteValueOfChannel : public ::testing::TestWithParam<MatteCase> {};

TEST_P(MatteValueOfChannel, ReadsTheChannelsValue) {
  const MatteCase& c = GetParam();
  EXPECT_EQ(c.value, gpu::matteValue(c.channel, c.texel));
}

// The per-lane form is checked further down against the scalar one rather than against this table.
INSTANTIATE_TEST_SUITE_P(Channels, MatteValueOfChannel, ::testing::ValuesIn(kMatteCases), testsupport::NameField());

// Compares bits, so 0.0f and -0.0f count as different; any two NaNs match, whatever their payloads
// and signs.
bool sameValue(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

TEST(MatteValue, PerLaneFormMatchesTheScalarFormBitForBit) {
  using D = hn::ScalableTag<float>;
  const D d;
  const size_t lanes = hn::Lanes(d);
  // Negative zero, a denormal (1e-40), a value near the float maximum, both infinities and NaN are
  // all here, so each special case reaches every channel arithmetic.
  const float values[] = {0.0f, -0.0f, 1.0f, 0.5f, 0.2126f, 1.0e-40f, -3.0f, 3.0e38f, kInfinity, -kInfinity, kNaN};
  std::vector<float4> texels;
  for (float r : values) {
    for (float g : {0.25f, -0.0f, kInfinity}) {
      for (float b : values) {
        // Alpha is r where b compares equal to zero (that includes -0.0f), otherwise 1 - b. That
        // gives 11 x 3 x 11 = 363 texels, with special alphas too.
        texels.push_back(make_float4(r, g, b, b == 0.0f ? r : 1.0f - b));
      }
    }
  }
  // Channel 7 is outside the named constants; the table shows the scalar form reads alpha for it,
  // and the lanes must do the same.
  for (int channel : {gpu::MATTE_CHANNEL_ALPHA, gpu::MATTE_CHANNEL_INVERTED_ALPHA, gpu::MATTE_CHANNEL_LUMINANCE,
                      gpu::MATTE_CHANNEL_INVERTED_LUMINANCE, 7}) {
    // The last group is partial unless 363 is a multiple of the lane count.
    for (size_t first = 0; first < texels.size(); first += lanes) {
      std::vector<float> r(lanes), g(lanes), b(lanes), a(lanes), got(lanes);
      for (size_t l = 0; l < lanes; ++l) {
        // Lanes past the end repeat the last texel, so every lane holds a real texel and no lane
        // is left uninitialised.
        const float4 t = texels[std::min(first + l, texels.size() - 1)];
        r[l] = t.x;
        g[l] = t.y;
        b[l] = t.z;
        a[l] = t.w;
      }
      hn::StoreU(gn::matteValueLanes(d, channel, hn::LoadU(d, r.data()), hn::LoadU(d, g.data()), hn::LoadU(d, b.data()),
                                     hn::LoadU(d, a.data())),
                 d, got.data());
      for (size_t l = 0; l < lanes; ++l) {
        // The expected value is rebuilt from the lane arrays, so padded lanes are checked against
        // the same repeated texel they were loaded with.
        const float4 t = make_float4(r[l], g[l], b[l], a[l]);
        const float want = gpu::matteValue(channel, t);
        EXPECT_TRUE(sameValue(want, got[l])) << "channel " << channel << " texel (" << t.x << ", " << t.y << ", " << t.z
                                             << ", " << t.w << "): " << want << " against " << got[l];
        // For luminance the lane result must also equal rec709Luminance itself, bit for bit.
        if (channel == gpu::MATTE_CHANNEL_LUMINANCE) {
          EXPECT_TRUE(sameValue(gpu::rec709Luminance(t.x, t.y, t.z), got[l]));
        }
      }
    }
  }
}

}  // namespace
