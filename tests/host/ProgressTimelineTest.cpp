// The progress suite (versions 1 and 2) and the timeline suite, through probes that report
// progress while rendering and write the timeline's answers into their output pixels.
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FormatProbe.h"
#include "host/ClipPreferences.h"
#include "host/ImageFile.h"
#include "tests/support/CaseNames.h"
#include "tests/support/Command.h"
#include "tests/support/Files.h"

namespace {

using ofxhost::Image;

// Turns each listener callback into one line of text in call order, so a whole session compares
// with a single vector equality. Fractions go through std::to_string, so the expected lines build
// their numbers the same way (0.25 becomes "0.250000").
struct Recorder : ofxhost::ProgressListener {
  void progressStarted(const std::string &message, const std::string &messageId) override {
    events.push_back("start " + message + " [" + messageId + "]");
  }
  void progressUpdated(double fraction) override { events.push_back("update " + std::to_string(fraction)); }
  void progressEnded() override { events.push_back("end"); }
  std::vector<std::string> events;
};

// messageId is the id expected inside the brackets of the start line; the version 1 case expects
// an empty one, giving "[]".
struct VersionCase {
  std::string name;  // the probe
  std::string messageId;
};

class ProgressVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ProgressVersions, ProgressReachesTheHostAndTimeFollowsTheRender) {
  const VersionCase &c = GetParam();
  formatprobe::Loaded probe = formatprobe::load(c.name);
  ASSERT_TRUE(probe.instance);
  ofxhost::EffectInstance &instance = *probe.instance;
  Recorder recorder;
  // The listener is a pointer to a local, which outlives every render in this test.
  instance.progress().setListener(&recorder);
  // With bounds 3 to 9 and a render at time 5, the probe's output pixel should read (5, 3, 9, 3):
  // the time, the first and last bounds, then the time after going to the first bound.
  instance.timeline().setBounds(3.0, 9.0);
  // A 3 x 2 source, so the pixel read at (2, 1) is the last one of the output.
  instance.setClipSourcePicture("Source", std::make_shared<Image>(Image::filled({0, 0, 3, 2}, 0, 0, 0, 1)));
  ofxhost::applyClipPreferences(instance);
  ofxhost::RenderOptions options;
  options.time = 5.0;
  ASSERT_EQ(instance.render(options), kOfxStatOK);

  // One start naming frame 5 (from options.time), four updates in quarters up to 1.0, then one
  // end.
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"start Probing frame 5 [" + c.messageId + "]", "update " + std::to_string(0.25),
                                      "update " + std::to_string(0.5), "update " + std::to_string(0.75),
                                      "update " + std::to_string(1.0), "end"}));
  // The probe exports a pointer to its own array of the statuses its updates got back. The pointer
  // is read again at the abort check, after the second render has overwritten the array.
  const OfxStatus *statuses =
      formatprobe::exported<const OfxStatus *(*)()>(*probe.bundle, "progressprobe_update_statuses")();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(statuses[i], kOfxStatOK);
  // (time, first, last, time after going to the first)
  const float *pixel = instance.clipImage("Output")->pixel(2, 1);
  EXPECT_EQ(pixel[0], 5.0f);
  EXPECT_EQ(pixel[1], 3.0f);
  EXPECT_EQ(pixel[2], 9.0f);
  EXPECT_EQ(pixel[3], 3.0f);
  // No progress session is left open once the render has returned.
  EXPECT_FALSE(instance.progress().active());

  // A stop request reaches the plug-in through its first update.
  instance.requestAbort(true);
  // With an abort requested, the first update is answered kOfxStatReplyNo, the probe sends no more
  // updates, and the render fails. The progress session is still closed afterwards.
  EXPECT_EQ(instance.render(options), kOfxStatFailed);
  EXPECT_EQ(statuses[0], kOfxStatReplyNo);
  EXPECT_EQ(formatprobe::exported<int (*)()>(*probe.bundle, "progressprobe_updates_sent")(), 1);
  EXPECT_FALSE(instance.progress().active());
}

// The renderer shows the plug-in's progress in its own lines, frame by frame, and the timeline
// spans the frames it renders.
TEST_P(ProgressVersions, RendererShowsProgressAndTheRange) {
  const VersionCase &c = GetParam();
  const testsupport::TempFolder folder("eb_progress");
  ofxhost::writeImageFile(folder.file("in.exr"), Image::filled({0, 0, 4, 3}, 0.5f, 0.5f, 0.5f, 1.0f));
  // Tool and bundle paths are single-quoted for the shell; frames 2-4 and a %04d pattern give one
  // output file per frame.
  const std::string command = std::string("'") + RENDER_TOOL + "' '" + formatprobe::bundlePath(c.name) +
                              "' --input Source=" + folder.file("in.exr") + " --frames 2-4 --output " +
                              folder.file("out.%04d.exr");
  const testsupport::CommandResult run = testsupport::runCommand(command);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Each line reads "[position/count] frame N: message percent". Frame 3 is the second of three,
  // hence [2/3]; a fraction of 0.25 shows as 25%.
  for (const char *line : {"[2/3] frame 3: Probing frame 3 0%\n", "[2/3] frame 3: Probing frame 3 50%\n",
                           "[2/3] frame 3: Probing frame 3 100%\n", "[3/3] frame 4: Probing frame 4 25%\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "in:\n" << run.output;
  }
  // Each frame's progress comes before the frame's own line.
  EXPECT_LT(run.output.find("[2/3] frame 3: Probing frame 3 100%"), run.output.find("[2/3] frame 3 -> "));
  // In each output frame the probe's pixel holds the frame number as its time. The bounds are 2
  // and 4, the --frames range, and the time after going to the first bound is 2.
  for (int frame = 2; frame <= 4; ++frame) {
    char name[32];
    // The name is rebuilt with the same %04d pattern the renderer was given.
    snprintf(name, sizeof name, "out.%04d.exr", frame);
    const std::unique_ptr<Image> out = ofxhost::readImageFile(folder.file(name));
    const float *pixel = out->pixel(1, 1);
    EXPECT_EQ(pixel[0], float(frame)) << name;
    EXPECT_EQ(pixel[1], 2.0f) << name;
    EXPECT_EQ(pixel[2], 4.0f) << name;
    EXPECT_EQ(pixel[3], 2.0f) << name;
  }
  // --quiet drops the progress lines entirely.
  const testsupport::CommandResult quiet = testsupport::runCommand(command + " --quiet");
  ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
  EXPECT_EQ(quiet.output.find("Probing"), std::string::npos) << quiet.output;
}

INSTANTIATE_TEST_SUITE_P(Probes, ProgressVersions,
                         ::testing::Values(VersionCase{"progress_v1_probe", ""},
                                           VersionCase{"progress_v2_probe", "probe.progress"}),
                         testsupport::NameField());

// The suites refuse what the standard calls bad handles and values.
TEST(ProgressAndTimelineSuites, RefuseBadHandlesAndCallsOutOfOrder) {
  formatprobe::Loaded probe = formatprobe::load("progress_v2_probe");
  ASSERT_TRUE(probe.instance);
  void *effect = probe.instance->handle();
  void *descriptor = probe.plugin->descriptor()->handle();
  const OfxProgressSuiteV2 *progress = ofxhost::progressSuiteV2();
  // Update and end before any start are refused as bad handles. Starting on a descriptor handle or
  // a null handle is refused the same way.
  EXPECT_EQ(progress->progressUpdate(effect, 0.5), kOfxStatErrBadHandle);  // not started
  EXPECT_EQ(progress->progressEnd(effect), kOfxStatErrBadHandle);
  EXPECT_EQ(progress->progressStart(descriptor, "x", "y"), kOfxStatErrBadHandle);
  EXPECT_EQ(progress->progressStart(nullptr, "x", "y"), kOfxStatErrBadHandle);
  // A start through version 1 with a null message succeeds. The version 2 update and end that
  // follow work on the same session, and a fraction of 2.0 is accepted.
  EXPECT_EQ(ofxhost::progressSuiteV1()->progressStart(effect, nullptr), kOfxStatOK);
  EXPECT_EQ(progress->progressUpdate(effect, 2.0), kOfxStatOK);
  EXPECT_EQ(progress->progressEnd(effect), kOfxStatOK);

  const OfxTimeLineSuiteV1 *timeline = ofxhost::timelineSuite();
  // Set to -1 so that any value the suite writes shows.
  double time = -1.0, first = -1.0, last = -1.0;
  EXPECT_EQ(timeline->getTime(descriptor, &time), kOfxStatErrBadHandle);
  // A null output pointer gives kOfxStatErrValue rather than a bad handle.
  EXPECT_EQ(timeline->getTime(effect, nullptr), kOfxStatErrValue);
  EXPECT_EQ(timeline->getTimeBounds(effect, &first, nullptr), kOfxStatErrValue);
  // Without a range the timeline spans the current time.
  EXPECT_EQ(timeline->gotoTime(effect, 7.5), kOfxStatOK);
  EXPECT_EQ(timeline->getTime(effect, &time), kOfxStatOK);
  EXPECT_EQ(timeline->getTimeBounds(effect, &first, &last), kOfxStatOK);
  EXPECT_EQ(time, 7.5);
  EXPECT_EQ(first, 7.5);
  EXPECT_EQ(last, 7.5);
  // The bundle records each suite name and version the probe fetched; both suites used here must
  // be among them.
  const std::vector<std::string> fetched = probe.bundle->fetchedSuites();
  for (const char *suite : {"OfxProgressSuite/2", "OfxTimeLineSuite/1"})
    EXPECT_NE(std::find(fetched.begin(), fetched.end(), suite), fetched.end()) << suite;
}

}  // namespace
