// The renderer command with its frames overlapped (the next frame's inputs read and the last
// frame's file written while a frame renders), run as a process: every frame's file holds that
// frame's own render and is written once; a run stops at its first failing frame, whether an
// input read ahead cannot be read, the disk refuses a file or the output folder disappears,
// with the frames before it complete, nothing half-written and a non-zero status.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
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

const OfxRectI kBounds{0, 0, 48, 32};
constexpr int kFrames = 5;

std::string pad4(int frame) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", frame);
  return text;
}

// A Source of its own for each frame: the ramp, brighter frame by frame.
ofxhost::Image sourceOfFrame(int frame) {
  ofxhost::Image picture = rampPicture(kBounds);
  for (int y = kBounds.y1; y < kBounds.y2; ++y) {
    for (int x = kBounds.x1; x < kBounds.x2; ++x) picture.pixel(x, y)[0] += 0.1f * static_cast<float>(frame);
  }
  return picture;
}

// Values no compression shrinks much: a file of it is some 24 kB where a ramp's is 2 kB.
ofxhost::Image noise() {
  ofxhost::Image picture(kBounds);
  uint32_t state = 12345;
  for (int y = kBounds.y1; y < kBounds.y2; ++y) {
    for (int x = kBounds.x1; x < kBounds.x2; ++x) {
      for (int c = 0; c < 4; ++c) {
        state = state * 1664525u + 1013904223u;
        picture.pixel(x, y)[c] = static_cast<float>(state >> 8) / 16777216.0f;
      }
    }
  }
  return picture;
}

class OverlappedFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int frame = 1; frame <= kFrames; ++frame) {
      ofxhost::writeImageFile(input("src", frame), sourceOfFrame(frame));
      ofxhost::writeImageFile(input("matte", frame), discMatte(kBounds, 8 + 6 * frame, 16, 10));
    }
    ASSERT_EQ(mkdir(out().c_str(), 0755), 0);
  }

  std::string input(const std::string &name, int frame) const {
    return scratch_.file(name + "." + pad4(frame) + ".exr");
  }
  std::string out() const { return scratch_.file("out"); }
  std::string output(int frame) const { return out() + "/f." + pad4(frame) + ".exr"; }
  std::string arguments() const {
    return "'" + bundlePath("edge_bleed") + "' --input Source=" + scratch_.file("src.%04d.exr") +
           " --input Matte=" + scratch_.file("matte.%04d.exr") + " --frames 1-" + std::to_string(kFrames) +
           " --output " + out() + "/f.%04d.exr";
  }

  // The frame rendered alone through the host library, from its own input files.
  std::vector<float> renderedAlone(int frame) {
    Session session("edge_bleed");
    session.setInput("Source", *ofxhost::readImageFile(input("src", frame)));
    session.setInput("Matte", *ofxhost::readImageFile(input("matte", frame)));
    EXPECT_EQ(session.render(kBounds, frame), kOfxStatOK);
    return pixelsOf(*session.output());
  }

  const testsupport::TempFolder scratch_{"eb_overlap"};
};

CommandResult runTool(const std::string &arguments, const std::string &wrapper = "") {
  return testsupport::runCommand(wrapper + "timeout 60 '" + RENDER_TOOL + "' " + arguments);
}

// Names of the files renamed into the folder, each with how often, and the files written in
// place (not through a temporary file), from the folder's inotify events.
struct FolderEvents {
  std::map<std::string, int> renamedInto;
  std::vector<std::string> writtenInPlace;
};

FolderEvents readEvents(int watch) {
  FolderEvents events;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(watch, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
      const std::string name = event->len > 0 ? event->name : "";
      if (event->mask & IN_MOVED_TO) ++events.renamedInto[name];
      if ((event->mask & IN_CLOSE_WRITE) && !contains(name, ".tmp-")) events.writtenInPlace.push_back(name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return events;
}

TEST_F(OverlappedFrames, EachFrameIsWrittenOnceWithItsOwnRender) {
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, out().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  const CommandResult r = runTool(arguments());
  const FolderEvents events = readEvents(watch);
  close(watch);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "done: 5 frames rendered, 0 skipped, 0 failed in ")) << r.output;
  std::map<std::string, int> once;
  for (int frame = 1; frame <= kFrames; ++frame) once["f." + pad4(frame) + ".exr"] = 1;
  EXPECT_EQ(events.renamedInto, once);
  EXPECT_TRUE(events.writtenInPlace.empty());
  std::vector<float> before;
  for (int frame = 1; frame <= kFrames; ++frame) {
    const std::vector<float> written = pixelsOf(*ofxhost::readImageFile(output(frame)));
    EXPECT_EQ(written, renderedAlone(frame)) << "frame " << frame;
    EXPECT_NE(written, before) << "frames must differ for the test to tell them apart";
    before = written;
  }
}

// What a frame's file holds does not depend on the frames around it: the files of the frames
// that overlapped others (the second read ahead while the first rendered, the third read while
// the second's file was written) are, byte for byte, the files runs of those frames alone write,
// for each output pixel type and compression.
struct OutputCase {
  const char *name;
  const char *arguments;  // after the run's own
  const char *extension;
};

class OutputOfARun : public OverlappedFrames, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputOfARun, IsTheFileOfTheFrameRenderedAlone) {
  const OutputCase &c = GetParam();
  const std::string sources = "'" + bundlePath("edge_bleed") + "' --input Source=" + scratch_.file("src.%04d.exr") +
                              " --input Matte=" + scratch_.file("matte.%04d.exr") + " --quiet " + c.arguments;
  const std::string pattern = std::string("/f.%04d.") + c.extension;
  const CommandResult run = runTool(sources + " --frames 1-3 --output " + out() + pattern);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string alone = scratch_.file("alone");
  ASSERT_EQ(mkdir(alone.c_str(), 0755), 0);
  std::string before;
  for (int frame = 2; frame <= 3; ++frame) {
    const CommandResult single =
        runTool(sources + " --frames " + std::to_string(frame) + " --output " + alone + pattern);
    ASSERT_EQ(single.exitCode, 0) << single.output;
    const std::string name = "/f." + pad4(frame) + "." + c.extension;
    const std::string written = testsupport::readFile(out() + name);
    EXPECT_EQ(written, testsupport::readFile(alone + name)) << "frame " << frame;
    EXPECT_NE(written, before) << "frames must differ for the test to tell them apart";
    before = written;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputOfARun,
                         ::testing::Values(OutputCase{"FloatZip", "", "exr"},
                                           OutputCase{"HalfPiz", "--exr-type half --exr-compression piz", "exr"},
                                           OutputCase{"FloatUncompressed", "--exr-compression none", "exr"},
                                           OutputCase{"Tiff", "", "tif"}),
                         testsupport::NameField());

struct FailureCase {
  const char *name;
  // What goes wrong at frame 3: its Source file is no picture, or its output is larger than
  // the file size the disk allows (a full disk, as far as the renderer can tell).
  bool unreadableInput;
  const char *error;  // the error line's start, "$OUT" for the output folder, "$IN" for the inputs'
};

class FirstFailingFrame : public OverlappedFrames, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FirstFailingFrame, StopsTheRunWithTheFramesBeforeComplete) {
  const FailureCase &c = GetParam();
  std::string wrapper;
  if (c.unreadableInput) {
    std::ofstream(input("src", 3)) << "not a picture";
  } else {
    // Every other frame's file is some 2 kB; the noise frame's (its Matte opaque, so the
    // output is the Source) 24 kB. SIGXFSZ ignored: a write past the limit fails instead.
    ofxhost::writeImageFile(input("src", 3), noise());
    ofxhost::writeImageFile(input("matte", 3), flatPicture(kBounds, 1, 1, 1, 1));
    wrapper = "trap '' XFSZ; prlimit --fsize=12000 -- ";
  }
  const CommandResult r = runTool(arguments(), wrapper);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  std::string error = c.error;
  error.replace(error.find('$'), 4, c.unreadableInput ? input("src", 3) : output(3));
  EXPECT_TRUE(contains(r.output, "stopped at frame 3: 2 frames rendered, 0 skipped, 1 failed in ")) << r.output;
  EXPECT_TRUE(contains(r.output, "\n" + error)) << r.output;
  // The error is the last line: the farm's status shows it.
  EXPECT_EQ(r.output.rfind("error: "), r.output.rfind('\n', r.output.size() - 2) + 1) << r.output;
  EXPECT_EQ(testsupport::folderEntries(out()), (std::vector<std::string>{"f.0001.exr", "f.0002.exr"}));
  for (int frame = 1; frame <= 2; ++frame) {
    EXPECT_EQ(pixelsOf(*ofxhost::readImageFile(output(frame))), renderedAlone(frame)) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstFailingFrame,
                         ::testing::Values(FailureCase{"UnreadableInputReadAhead", true,
                                                       "error: cannot read image $IN"},
                                           FailureCase{"DiskRefusesTheFile", false, "error: cannot write image $OUT"}),
                         testsupport::NameField());

struct StartCase {
  const char *name;
  const char *threads;  // --threads: "1" reads the inputs after the bundle, "2" beside it
  bool brokenBundle;    // the bundle's binary is no shared object
  bool brokenMatte;     // the first frame's Matte file is no picture (its header too)
  bool unknownClip;     // an input clip the effect does not have, whose file is no picture
  // The error line's start: "$BUNDLE" for the broken bundle's binary, "$IN" for the Matte file.
  const char *error;
};

// The first frame's files are decoded while the bundle loads: whatever fails first in time,
// the run reports what it reports with the inputs read after the bundle (the bundle's error,
// then the clips', then the first frame's), writes nothing and ends with a failure status.
class OverlappedStart : public OverlappedFrames, public ::testing::WithParamInterface<StartCase> {};

TEST_P(OverlappedStart, ReportsTheFirstFailureAsWithoutTheOverlapAndWritesNothing) {
  const StartCase &c = GetParam();
  std::string bundle = bundlePath("edge_bleed");
  const std::string binary = scratch_.file("broken.ofx.bundle/Contents/Linux-x86-64/broken.ofx");
  if (c.brokenBundle) {
    bundle = scratch_.file("broken.ofx.bundle");
    ASSERT_EQ(mkdir(bundle.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((bundle + "/Contents").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((bundle + "/Contents/Linux-x86-64").c_str(), 0755), 0);
    ASSERT_TRUE(testsupport::writeFile(binary, "not a shared object"));
  }
  if (c.brokenMatte) {
    ASSERT_TRUE(testsupport::writeFile(input("matte", 1), "not a picture"));
  }
  std::string arguments = "'" + bundle + "' --input Source=" + scratch_.file("src.%04d.exr") +
                          " --input Matte=" + scratch_.file("matte.%04d.exr") + " --frames 1-" +
                          std::to_string(kFrames) + " --output " + out() + "/f.%04d.exr --threads " + c.threads;
  if (c.unknownClip) {
    ASSERT_TRUE(testsupport::writeFile(scratch_.file("junk.exr"), "not a picture"));
    arguments += " --input Junk=" + scratch_.file("junk.exr");
  }
  const CommandResult r = runTool(arguments);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  std::string error = c.error;
  const size_t at = error.find('$');
  if (at != std::string::npos) {
    const bool isBundle = error.compare(at, 7, "$BUNDLE") == 0;
    error.replace(at, isBundle ? 7 : 3, isBundle ? binary : input("matte", 1));
  }
  EXPECT_TRUE(contains(r.output, "error: " + error)) << r.output;
  // A picture that cannot be read fails the first frame; the other errors come before any frame.
  EXPECT_EQ(contains(r.output, "stopped at frame 1: 0 frames rendered, 0 skipped, 1 failed in "),
            c.brokenMatte && !c.brokenBundle && !c.unknownClip)
      << r.output;
  EXPECT_EQ(testsupport::folderEntries(out()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlappedStart,
    ::testing::Values(StartCase{"BundleFailsWhileInputsDecode", "2", true, false, false, "Cannot load $BUNDLE: "},
                      StartCase{"InputFailsWhileBundleLoads", "2", false, true, false, "cannot read image $IN"},
                      StartCase{"InputFailsOnOneThread", "1", false, true, false, "cannot read image $IN"},
                      StartCase{"BundleErrorBeforeInputError", "2", true, true, false, "Cannot load $BUNDLE: "},
                      StartCase{"UnknownClipBeforeItsFile", "2", false, false, true, "unknown input clip 'Junk'"}),
    testsupport::NameField());

// The output folder taken away once the first frame's file is in it, in the middle of a long
// run: the next frame written fails with the folder's error, and the run stops there.
TEST_F(OverlappedFrames, AnOutputFolderThatDisappearsStopsTheRun) {
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, out().c_str(), IN_MOVED_TO), 0);
  const std::string log = scratch_.file("log.txt");
  constexpr int kLongRun = 400;
  const std::string stills = "'" + bundlePath("edge_bleed") + "' --input Source=" + input("src", 1) +
                             " --input Matte=" + input("matte", 1) + " --frames 1-" + std::to_string(kLongRun) +
                             " --output " + out() + "/f.%04d.exr";
  const std::vector<std::string> command = {
      "/bin/sh", "-c", "exec " + std::string("timeout 60 '") + RENDER_TOOL + "' " + stills + " > '" + log + "' 2>&1"};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<char *> argv;
    for (const std::string &a : command) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Blocks until the first file is renamed into the folder (the run's time limit ends it
  // otherwise), then takes the folder away at once (a rename) and removes it.
  alignas(inotify_event) char buffer[4096];
  const bool landed = read(watch, buffer, sizeof buffer) > 0;
  const std::string gone = scratch_.file("gone");
  EXPECT_EQ(rename(out().c_str(), gone.c_str()), 0);
  testsupport::removeTree(gone);
  close(watch);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(landed);
  const std::string output = testsupport::readFile(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
  const size_t stopped = output.find("stopped at frame ");
  ASSERT_NE(stopped, std::string::npos) << output;
  const int failed = std::atoi(output.c_str() + stopped + 17);
  EXPECT_GE(failed, 2) << output;
  EXPECT_TRUE(contains(output, "error: cannot write image " + out() + "/f." + pad4(failed) + ".exr: ")) << output;
  EXPECT_LT(failed, kLongRun) << output;
  // The frames reported written are those before the failing one.
  for (int frame = 1; frame <= std::min(failed + 2, kLongRun); ++frame) {
    EXPECT_EQ(contains(output, "] frame " + std::to_string(frame) + " -> "), frame < failed) << output;
  }
  EXPECT_FALSE(testsupport::pathExists(out())) << "the renderer made the folder again";
}

}  // namespace
}  // namespace render_test
