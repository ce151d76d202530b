// The renderer as a host that delivers images with regions: an OpenEXR data window becomes the
// picture's bounds inside the display window, the output file holds the effect's region with
// the Source's display window, and files whose display windows differ stop the renderer unless
// it is asked to resize them.
#include <OpenImageIO/imageio.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/ImageFile.h"
#include "tests/render/support/TestPictures.h"
#include "tests/support/Command.h"
#include "tests/support/ExrParts.h"
#include "tests/support/Files.h"
#include "tests/support/Text.h"

namespace render_test {
namespace {

using testsupport::CommandResult;

CommandResult runTool(const std::string& arguments) {
  return testsupport::runCommand(std::string("timeout 60 '") + RENDER_TOOL + "' " + std::string(EDGE_BLEED_BUNDLE) +
                                 " " + arguments);
}

// Writes float RGBA `values` (rows top first) as an OpenEXR file with a data window of
// width x height at (x, y) in a display window of fullWidth x fullHeight at the origin.
void writeExr(const std::string& path, int x, int y, int width, int height, int fullWidth, int fullHeight,
              const std::vector<float>& values) {
  OIIO::ImageSpec spec(width, height, 4, OIIO::TypeDesc::FLOAT);
  spec.x = x;
  spec.y = y;
  spec.full_x = 0;
  spec.full_y = 0;
  spec.full_width = fullWidth;
  spec.full_height = fullHeight;
  spec.channelnames = {"R", "G", "B", "A"};
  spec.alpha_channel = 3;
  ASSERT_EQ(testsupport::writeExrParts(path, {spec}, {values}), "");
}

// A soft disc matte as file rows (top first) of the window (x, y, width, height) of the file's
// coordinates: the disc's centre (cx, cy) and radius are in those coordinates too.
std::vector<float> discRows(int x, int y, int width, int height, double cx, double cy, double radius) {
  std::vector<float> values;
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const double d = std::hypot(x + col + 0.5 - cx, y + row + 0.5 - cy);
      const float a = static_cast<float>(std::min(1.0, std::max(0.0, (radius - d) / 4.0 + 0.5)));
      values.insert(values.end(), {1.0f, 1.0f, 1.0f, a});
    }
  }
  return values;
}

// A colour ramp as file rows, opaque.
std::vector<float> rampRows(int width, int height) {
  std::vector<float> values;
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      values.insert(values.end(), {(col + 0.5f) / width, (row + 0.5f) / height, 0.25f, 1.0f});
    }
  }
  return values;
}

struct Difference {
  long long pixels = 0;  // pixels with any channel apart
  double largest = 0.0;
};

Difference compare(const ofxhost::Image& a, const ofxhost::Image& b) {
  Difference d;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      bool differs = false;
      for (int c = 0; c < 4; ++c) {
        const double delta = std::fabs(double(a.pixel(x, y)[c]) - b.pixel(x, y)[c]);
        d.largest = std::max(d.largest, delta);
        differs = differs || delta != 0.0;
      }
      d.pixels += differs ? 1 : 0;
    }
  }
  return d;
}

class DataWindowCommand : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = scratch_.path(); }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  const testsupport::TempFolder scratch_{"eb_data_window"};
  std::string folder_;
};

// A Source of 640 x 360 and a soft disc matte, written once as a full-frame file and once as
// a file whose data window is the 200 x 200 box around the disc: the same output, pixel for
// pixel, in a file with the Source's windows.
TEST_F(DataWindowCommand, AMatteStoredInABoxRendersAsTheFullFrameMatte) {
  writeExr(path("source.exr"), 0, 0, 640, 360, 640, 360, rampRows(640, 360));
  const double cx = 300.0, cy = 170.0, radius = 90.0;
  writeExr(path("matte_full.exr"), 0, 0, 640, 360, 640, 360, discRows(0, 0, 640, 360, cx, cy, radius));
  writeExr(path("matte_box.exr"), 200, 70, 200, 200, 640, 360, discRows(200, 70, 200, 200, cx, cy, radius));

  for (const char* matte : {"matte_full", "matte_box"}) {
    const CommandResult r = runTool("--input Source=" + path("source.exr") + " --input Matte=" + path(matte) +
                                    ".exr --output " + path(std::string("out_") + matte + ".exr") + " --quiet");
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }
  const auto full = ofxhost::readImageFile(path("out_matte_full.exr"));
  const auto box = ofxhost::readImageFile(path("out_matte_box.exr"));
  ASSERT_EQ(full->width(), 640);
  ASSERT_EQ(box->width(), 640);
  ASSERT_EQ(box->height(), 360);
  const Difference d = compare(*full, *box);
  EXPECT_EQ(d.pixels, 0) << "largest difference " << d.largest;
  // Not a trivial picture: the disc's colours run out over most of the frame.
  const Difference fromSource = compare(*full, *ofxhost::readImageFile(path("source.exr")));
  EXPECT_GT(fromSource.pixels, 100000);
}

// A Source stored in a box inside its display window (a CG element): the output is that box,
// written at the same place in the same display window.
TEST_F(DataWindowCommand, TheOutputHoldsTheSourcesBoxInItsDisplayWindow) {
  writeExr(path("element.exr"), 20, 10, 40, 30, 96, 64, rampRows(40, 30));
  writeExr(path("matte.exr"), 30, 16, 20, 20, 96, 64, discRows(30, 16, 20, 20, 40.0, 26.0, 6.0));
  const CommandResult r = runTool("--input Source=" + path("element.exr") + " --input Matte=" + path("matte.exr") +
                                  " --output " + path("out.exr") + " --quiet");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(path("out.exr"));
  ASSERT_TRUE(in);
  const OIIO::ImageSpec& spec = in->spec();
  EXPECT_EQ(spec.x, 20);
  EXPECT_EQ(spec.y, 10);
  EXPECT_EQ(spec.width, 40);
  EXPECT_EQ(spec.height, 30);
  EXPECT_EQ(spec.full_width, 96);
  EXPECT_EQ(spec.full_height, 64);
}

// Files of different display windows stop the renderer with both sizes named; asked to, it
// resizes the input to the project's display window as a Reformat does.
TEST_F(DataWindowCommand, DisplayWindowsThatDifferStopTheRendererUnlessResized) {
  writeExr(path("source.exr"), 0, 0, 64, 48, 64, 48, rampRows(64, 48));
  writeExr(path("matte_full.exr"), 0, 0, 64, 48, 64, 48, discRows(0, 0, 64, 48, 30.0, 22.0, 12.0));
  writeExr(path("matte_half.exr"), 0, 0, 32, 24, 32, 24, discRows(0, 0, 32, 24, 15.0, 11.0, 6.0));
  const std::string inputs = "--input Source=" + path("source.exr") + " --input Matte=";

  const CommandResult refused = runTool(inputs + path("matte_half.exr") + " --output " + path("refused.exr"));
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_TRUE(testsupport::contains(refused.output, "has a display window of 32x24, the project's is 64x48"))
      << refused.output;
  struct stat info;
  EXPECT_NE(stat(path("refused.exr").c_str(), &info), 0) << "no output is written";

  const CommandResult resized =
      runTool(inputs + path("matte_half.exr") + " --resize-inputs --quiet --output " + path("resized.exr"));
  ASSERT_EQ(resized.exitCode, 0) << resized.output;
  const CommandResult full = runTool(inputs + path("matte_full.exr") + " --quiet --output " + path("full.exr"));
  ASSERT_EQ(full.exitCode, 0) << full.output;
  const auto a = ofxhost::readImageFile(path("resized.exr"));
  const auto b = ofxhost::readImageFile(path("full.exr"));
  ASSERT_EQ(a->width(), 64);
  ASSERT_EQ(a->height(), 48);
  // The half-size disc resized is the full-size disc up to its resampled soft edge: the
  // boundary moves by a fraction of a pixel, and the colours run out from about the same places.
  const Difference d = compare(*a, *b);
  EXPECT_LT(d.largest, 0.05) << d.pixels << " pixels differ";
}

// --render-scale renders a proxy: the inputs resized, the output at the scaled size in the
// scaled display window; an anamorphic --pixel-aspect renders too.
TEST_F(DataWindowCommand, AProxyRenderWritesTheScaledFrame) {
  writeExr(path("source.exr"), 8, 4, 48, 40, 64, 48, rampRows(48, 40));
  writeExr(path("matte.exr"), 0, 0, 64, 48, 64, 48, discRows(0, 0, 64, 48, 30.0, 22.0, 12.0));
  const std::string inputs = "--input Source=" + path("source.exr") + " --input Matte=" + path("matte.exr");
  const CommandResult r =
      runTool(inputs + " --render-scale 0.5 --pixel-aspect 2 --quiet --output " + path("proxy.exr"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(path("proxy.exr"));
  ASSERT_TRUE(in);
  const OIIO::ImageSpec& spec = in->spec();
  EXPECT_EQ(spec.full_width, 32);
  EXPECT_EQ(spec.full_height, 24);
  EXPECT_EQ(spec.x, 4);
  EXPECT_EQ(spec.y, 2);
  EXPECT_EQ(spec.width, 24);
  EXPECT_EQ(spec.height, 20);
}

}  // namespace
}  // namespace render_test
