// Renders that resume (--skip-existing) and frame lists, through the renderer command: a frame
// whose output decodes whole at the frame's size is left as it is; one cut short, of another
// size or unreadable is rendered again, and the summary counts both.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/ImageFile.h"
#include "tests/render/support/RenderHarness.h"
#include "tests/render/support/TestPictures.h"
#include "tests/support/CaseNames.h"
#include "tests/support/Command.h"
#include "tests/support/Files.h"
#include "tests/support/Text.h"

namespace render_test {
namespace {

using testsupport::CommandResult;
using testsupport::contains;

const OfxRectI kBounds{0, 0, 24, 16};

CommandResult runTool(const std::string& arguments) {
  return testsupport::runCommand(std::string("timeout 60 '") + RENDER_TOOL + "' " + arguments);
}

std::string pad4(int frame) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", frame);
  return text;
}

ino_t inodeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

struct FormatCase {
  const char* name;
  const char* extension;
};

class ResumedRender : public ::testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override {
    // A matte that moves from frame to frame, so that every frame's picture is its own.
    ofxhost::writeImageFile(scratch_.file("src.exr"), rampPicture(kBounds));
    for (int frame = 1; frame <= 5; ++frame) {
      ofxhost::writeImageFile(scratch_.file("matte." + pad4(frame) + ".png"), discMatte(kBounds, 6 + 3 * frame, 8, 5));
    }
    ASSERT_EQ(mkdir(scratch_.file("out").c_str(), 0755), 0);
    command_ = "'" + bundlePath("edge_bleed") + "' --input Source=" + scratch_.file("src.exr") +
               " --input Matte=" + scratch_.file("matte.%04d.png") + " --output " + output("%04d");
  }

  std::string output(const std::string& frame) const { return scratch_.file("out/f." + frame + GetParam().extension); }

  const testsupport::TempFolder scratch_{"eb_resume"};
  std::string command_;
};

TEST_P(ResumedRender, RendersAgainOnlyWhatIsNotComplete) {
  const CommandResult first = runTool(command_ + " --frames 1-5");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_TRUE(contains(first.output, "done: 5 frames rendered, 0 skipped, 0 failed in ")) << first.output;
  // Pixels, not bytes: a file's metadata may hold the time it was written.
  std::map<int, std::vector<float>> rendered;
  for (int frame = 1; frame <= 5; ++frame) rendered[frame] = pixelsOf(*ofxhost::readImageFile(output(pad4(frame))));
  ASSERT_NE(rendered[2], rendered[3]) << "frames must differ for this test to tell them apart";
  const std::string second = testsupport::readFile(output("0002"));

  // Frame 1 stays complete; 2 is cut short, 3 is a complete picture of another size, 4 is not a
  // picture, 5 is missing.
  const ino_t kept = inodeOf(output("0001"));
  ASSERT_TRUE(testsupport::writeFile(output("0002"), second.substr(0, second.size() * 2 / 3)));
  ofxhost::writeImageFile(output("0003"), rampPicture(OfxRectI{0, 0, 12, 8}));
  ASSERT_TRUE(testsupport::writeFile(output("0004"), "not a picture"));
  ASSERT_EQ(std::remove(output("0005").c_str()), 0);

  const CommandResult resumed = runTool(command_ + " --frames 1-5 --skip-existing");
  ASSERT_EQ(resumed.exitCode, 0) << resumed.output;
  EXPECT_TRUE(contains(resumed.output, "[1/5] frame 1: " + output("0001") + " is complete, skipped\n"))
      << resumed.output;
  EXPECT_TRUE(contains(resumed.output, "done: 4 frames rendered, 1 skipped (complete already), 0 failed in "))
      << resumed.output;
  EXPECT_EQ(inodeOf(output("0001")), kept) << "a complete frame was written again";
  for (int frame = 1; frame <= 5; ++frame) {
    EXPECT_EQ(pixelsOf(*ofxhost::readImageFile(output(pad4(frame)))), rendered[frame]) << "frame " << frame;
  }
  EXPECT_EQ(testsupport::folderEntries(scratch_.file("out")).size(), 5u);

  const CommandResult again = runTool(command_ + " --frames 1-5 --skip-existing --quiet");
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_TRUE(contains(again.output, "done: 0 frames rendered, 5 skipped (complete already), 0 failed in "))
      << again.output;
  EXPECT_EQ(inodeOf(output("0001")), kept);

  // Without --skip-existing every frame is rendered.
  const CommandResult all = runTool(command_ + " --frames 1-5 --quiet");
  ASSERT_EQ(all.exitCode, 0) << all.output;
  EXPECT_TRUE(contains(all.output, "done: 5 frames rendered, 0 skipped, 0 failed in ")) << all.output;
  EXPECT_NE(inodeOf(output("0001")), kept);
}

INSTANTIATE_TEST_SUITE_P(Formats, ResumedRender,
                         ::testing::Values(FormatCase{"exr", ".exr"}, FormatCase{"png", ".png"}),
                         testsupport::NameField());

// A frame list renders exactly its frames, each once, in increasing order.
TEST(FrameListRender, WritesEachFrameOfTheListOnce) {
  const testsupport::TempFolder scratch("eb_frame_list");
  ofxhost::writeImageFile(scratch.file("src.exr"), rampPicture(kBounds));
  const CommandResult r = runTool("'" + bundlePath("edge_bleed") + "' --input Source=" + scratch.file("src.exr") +
                                  " --frames 9,1-5x2,-2,5 --quiet --output " + scratch.file("f.%d.png"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "done: 5 frames rendered, 0 skipped, 0 failed in ")) << r.output;
  EXPECT_EQ(testsupport::folderEntries(scratch.path()),
            (std::vector<std::string>{"f.-2.png", "f.1.png", "f.3.png", "f.5.png", "f.9.png", "src.exr"}));
}

// --print-frames names each frame's file and renders nothing (the bundle is not even opened).
TEST(PrintFrames, ListsEachFrameWithItsFile) {
  const CommandResult r = runTool("/nonexistent.ofx.bundle --frames 3,-1,1-2 --print-frames --output o.%02d.exr");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "-1\to.-01.exr\n1\to.01.exr\n2\to.02.exr\n3\to.03.exr\n");
}

}  // namespace
}  // namespace render_test
