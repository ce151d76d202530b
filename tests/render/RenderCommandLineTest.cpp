// The renderer's command line on its own: frame ranges are counted in 64 bits (a range may
// span every int), and frame numbers at the ends of the int range name their files.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "host/RenderCommandLine.h"

namespace {

struct RangeCase {
  const char *name;
  const char *frames;
  long long first;
  long long last;
  long long count;
};

const RangeCase kRanges[] = {
    {"OneFrame", "7-7", 7, 7, 1},
    {"NegativeStart", "-3-2", -3, 2, 6},
    {"EndsAtTheLargestInt", "2147483646-2147483647", INT_MAX - 1, INT_MAX, 2},
    {"EveryInt", "-2147483648-2147483647", INT_MIN, INT_MAX, 4294967296LL},
};

class FrameRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FrameRanges, AreCountedIn64Bits) {
  const RangeCase &c = GetParam();
  const ofxhost::RenderRequest request =
      ofxhost::parseRenderCommandLine({"bundle", "--frames", c.frames, "--output", "out.%04d.exr"});
  EXPECT_EQ(request.firstFrame, c.first);
  EXPECT_EQ(request.lastFrame, c.last);
  EXPECT_EQ(ofxhost::frameCount(request), c.count);
}

INSTANTIATE_TEST_SUITE_P(Ranges, FrameRanges, ::testing::ValuesIn(kRanges),
                         [](const ::testing::TestParamInfo<RangeCase> &info) { return std::string(info.param.name); });

TEST(FramePaths, NameTheEndsOfTheIntRange) {
  EXPECT_EQ(ofxhost::pathForFrame("f.%04d.exr", INT_MAX), "f.2147483647.exr");
  EXPECT_EQ(ofxhost::pathForFrame("f.%04d.exr", INT_MIN), "f.-2147483648.exr");
  EXPECT_EQ(ofxhost::pathForFrame("f.%04d.exr", -5), "f.-0005.exr");
  EXPECT_EQ(ofxhost::pathForFrame("f.%d.exr", 0), "f.0.exr");
}

}  // namespace
