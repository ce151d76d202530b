// The renderer's frames in one process, with real files: a background job hands back what it
// threw; pictures come round from frame to frame; every frame gets its own inputs, fetched ahead
// or not, and a file that cannot be read fails only its frame; a file that fails to go in place
// stops every later write; a file that the frame before writes is read once in place; the files
// of a frame decoded at once; the first frame's inputs read before the pipeline; and the
// progress and summary lines.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/BackgroundJob.h"
#include "host/FrameInputs.h"
#include "host/FramePipeline.h"
#include "host/HostError.h"
#include "host/ImageFile.h"
#include "host/PicturePool.h"
#include "host/RenderProgress.h"
#include "host/RenderSummary.h"
#include "tests/support/Files.h"

namespace {

using ofxhost::FrameFailure;
using ofxhost::FrameInputReader;
using ofxhost::FrameInputs;
using ofxhost::FrameOutput;
using ofxhost::FramePipeline;
using ofxhost::Image;
using ofxhost::PicturePool;

// A picture whose every value is `value`.
Image flat(int width, int height, float value) {
  return Image::filled(OfxRectI{0, 0, width, height}, value, value, value, value);
}

float firstValue(const Image &picture) { return picture.pixel(0, 0)[0]; }

TEST(BackgroundJob, RunsBesideTheCallerAndHandsBackWhatTheJobThrew) {
  ofxhost::BackgroundJob job;
  std::atomic<bool> ran{false};
  job.start([&] { ran = true; });
  job.wait();
  EXPECT_TRUE(ran);
  job.start([] { throw std::runtime_error("the job failed"); });
  EXPECT_TRUE(job.started());
  try {
    job.wait();
    ADD_FAILURE() << "the job's error was not handed back";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "the job failed");
  }
  EXPECT_FALSE(job.started());
  job.wait();  // nothing started: returns at once
  EXPECT_THROW(
      {
        job.start([] {});
        job.start([] {});
      },
      std::logic_error);
}

TEST(BackgroundJob, EndingWaitsForTheJob) {
  std::atomic<bool> finished{false};
  {
    ofxhost::BackgroundJob job;
    job.start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    });
  }
  EXPECT_TRUE(finished);
}

TEST(PicturePool, APictureLetGoServesTheNextRequestOfItsSize) {
  const std::shared_ptr<PicturePool> pool = PicturePool::create(2);
  std::shared_ptr<Image> first = pool->take(OfxRectI{0, 0, 8, 4});
  const void *memory = first->data();
  first->pixel(1, 1)[0] = 7.0f;
  first.reset();
  EXPECT_EQ(pool->keptBytes(), 8u * 4u * 16u);
  std::shared_ptr<Image> again = pool->take(OfxRectI{0, 0, 8, 4});
  EXPECT_EQ(again->data(), memory);
  EXPECT_EQ(again->pixel(1, 1)[0], 7.0f) << "a kept picture keeps its pixels (it is written whole before use)";
  // The same size elsewhere: the same picture, moved.
  again.reset();
  again = pool->take(OfxRectI{10, 20, 18, 24});
  EXPECT_EQ(again->data(), memory);
  EXPECT_EQ(again->bounds().x1, 10);
  EXPECT_EQ(again->bounds().y2, 24);
  // Another size or pixel size is a new picture, zero.
  const std::shared_ptr<Image> other = pool->take(OfxRectI{0, 0, 4, 8});
  EXPECT_NE(other->data(), memory);
  EXPECT_EQ(other->pixel(1, 1)[0], 0.0f);
  EXPECT_EQ(pool->take(OfxRectI{0, 0, 8, 4}, 4)->bytesPerPixel(), 4);
}

TEST(PicturePool, KeepsAtMostItsCountAndLetsPicturesOutliveIt) {
  std::shared_ptr<PicturePool> pool = PicturePool::create(1);
  std::shared_ptr<Image> a = pool->take(OfxRectI{0, 0, 2, 2});
  std::shared_ptr<Image> b = pool->take(OfxRectI{0, 0, 2, 2});
  a.reset();
  b.reset();
  EXPECT_EQ(pool->keptBytes(), 2u * 2u * 16u);
  pool.reset();
  std::shared_ptr<Image> survivor = PicturePool::create(1)->take(OfxRectI{0, 0, 2, 2});
  survivor.reset();  // its pool is gone: freed, nothing to crash on
}

class FramePipelineFiles : public ::testing::Test {
 protected:
  // Input frames 1-4 of 16 x 8 pixels, each of the value of its frame number.
  void SetUp() override {
    for (int frame = 1; frame <= 4; ++frame) {
      ofxhost::writeImageFile(scratch_.file("in." + std::to_string(frame) + ".exr"), flat(16, 8, float(frame)));
    }
  }

  FramePipeline pipeline(const std::string &pattern = "in.%d.exr") {
    const auto pool = PicturePool::create(4);
    return FramePipeline(FrameInputReader({{"Source", scratch_.file(pattern)}}, "Source", {}, {}, pool), pool);
  }

  const testsupport::TempFolder scratch_{"eb_pipeline"};
};

TEST_F(FramePipelineFiles, EachFrameGetsItsOwnInputsWhetherFetchedAheadOrNot) {
  FramePipeline frames = pipeline();
  // 1 read when asked, 2 fetched ahead, 3 fetched ahead but 4 asked for instead.
  FrameInputs one = frames.takeInputs(1);
  frames.prefetch(2, "");
  FrameInputs two = frames.takeInputs(2);
  frames.prefetch(3, "");
  FrameInputs four = frames.takeInputs(4);
  for (const auto &check : {std::make_pair(&one, 1), std::make_pair(&two, 2), std::make_pair(&four, 4)}) {
    EXPECT_EQ(check.first->frame, check.second);
    ASSERT_EQ(check.first->pictures.size(), 1u);
    EXPECT_EQ(firstValue(*check.first->pictures[0].second.picture), float(check.second));
    EXPECT_TRUE(check.first->layoutHeader);
  }
}

TEST_F(FramePipelineFiles, AFrameWhoseFileCannotBeReadFailsAlone) {
  std::ofstream(scratch_.file("in.3.exr")) << "not a picture";
  FramePipeline frames = pipeline();
  frames.prefetch(3, "");
  EXPECT_EQ(firstValue(*frames.takeInputs(2).pictures[0].second.picture), 2.0f);
  frames.prefetch(3, "");
  try {
    frames.takeInputs(3);
    ADD_FAILURE() << "frame 3 read";
  } catch (const FrameFailure &e) {
    EXPECT_EQ(e.frame(), 3);
    EXPECT_NE(std::string(e.what()).find("cannot read image " + scratch_.file("in.3.exr")), std::string::npos)
        << e.what();
  }
}

// Frame 2's file cannot be renamed into place (a folder has its name): frame 3 is not written,
// and no temporary file is left.
TEST_F(FramePipelineFiles, AFileThatFailsToGoInPlaceStopsEveryLaterWrite) {
  ASSERT_EQ(mkdir(scratch_.file("taken.exr").c_str(), 0755), 0);
  FramePipeline frames = pipeline();
  std::vector<long long> written;
  const auto record = [&](const FrameOutput &output) { written.push_back(output.frame); };
  const auto picture = std::make_shared<Image>(flat(16, 8, 0.5f));
  frames.write(FrameOutput{1, scratch_.file("out.1.exr"), picture, {}}, record);
  frames.write(FrameOutput{2, scratch_.file("taken.exr"), picture, {}}, record);
  try {
    frames.write(FrameOutput{3, scratch_.file("out.3.exr"), picture, {}}, record);
    ADD_FAILURE() << "the write after a failed one started";
  } catch (const FrameFailure &e) {
    EXPECT_EQ(e.frame(), 2);
    EXPECT_NE(std::string(e.what()).find("cannot write image " + scratch_.file("taken.exr")), std::string::npos)
        << e.what();
  }
  frames.finishWriting();
  EXPECT_EQ(written, std::vector<long long>{1});
  std::vector<std::string> files = testsupport::folderEntries(scratch_.path());
  EXPECT_EQ(files,
            (std::vector<std::string>{"in.1.exr", "in.2.exr", "in.3.exr", "in.4.exr", "out.1.exr", "taken.exr"}));
}

// Frame 1 writes the file frame 2 reads: frame 2 sees what frame 1 wrote, never the file before.
TEST_F(FramePipelineFiles, AFileTheFrameBeforeWritesIsReadOnceInPlace) {
  FramePipeline frames = pipeline();
  frames.takeInputs(1);
  const std::string second = scratch_.file("in.2.exr");
  frames.prefetch(2, second);
  const auto written = std::make_shared<Image>(flat(2048, 1024, 9.0f));
  frames.write(FrameOutput{1, second, written, {}}, nullptr);
  const FrameInputs two = frames.takeInputs(2);
  EXPECT_EQ(firstValue(*two.pictures[0].second.picture), 9.0f);
  EXPECT_EQ(two.pictures[0].second.picture->width(), 2048);
}

// The files of a frame decoded one after the other or each on a thread of its own: the same
// pictures, the stills read once, and the failure reported the first failing input's in the
// order the inputs were given, whichever thread fails first.
TEST_F(FramePipelineFiles, FilesDecodedAtOnceGiveWhatFilesDecodedInTurnGive) {
  ofxhost::writeImageFile(scratch_.file("still.exr"), flat(16, 8, 7.0f));
  const std::vector<std::pair<std::string, std::string>> inputs = {{"Source", scratch_.file("in.%d.exr")},
                                                                   {"Matte", scratch_.file("still.exr")},
                                                                   {"Mask", scratch_.file("in.%d.exr")}};
  for (const bool concurrent : {false, true}) {
    SCOPED_TRACE(concurrent ? "at once" : "in turn");
    FrameInputReader reader(inputs, "Source", {}, {}, PicturePool::create(4), concurrent);
    for (const long long frame : {2, 3}) {
      const FrameInputs read = reader.read(frame);
      ASSERT_EQ(read.pictures.size(), 3u);
      EXPECT_EQ(read.pictures[0].first, "Source");
      EXPECT_EQ(firstValue(*read.pictures[0].second.picture), float(frame));
      EXPECT_EQ(firstValue(*read.pictures[1].second.picture), 7.0f);
      EXPECT_EQ(firstValue(*read.pictures[2].second.picture), float(frame));
      EXPECT_EQ(read.layoutHeader, read.pictures[0].second.header);
    }
    // The still was read once: a file put in its place later is not read.
    std::ofstream(scratch_.file("still.exr")) << "not a picture";
    EXPECT_EQ(firstValue(*reader.read(4).pictures[1].second.picture), 7.0f);
    ofxhost::writeImageFile(scratch_.file("still.exr"), flat(16, 8, 7.0f));
  }
  std::ofstream(scratch_.file("bad.exr")) << "not a picture";
  const std::vector<std::pair<std::string, std::string>> failing = {{"Source", scratch_.file("in.%d.exr")},
                                                                    {"Matte", scratch_.file("bad.exr")},
                                                                    {"Mask", scratch_.file("missing.%d.exr")}};
  for (const bool concurrent : {false, true}) {
    SCOPED_TRACE(concurrent ? "at once" : "in turn");
    FrameInputReader reader(failing, "Source", {}, {}, nullptr, concurrent);
    try {
      reader.read(1);
      ADD_FAILURE() << "the frame read";
    } catch (const ofxhost::HostError &e) {
      EXPECT_NE(std::string(e.what()).find("cannot read image " + scratch_.file("bad.exr")), std::string::npos)
          << e.what();
    }
  }
}

// The first frame's inputs read before the pipeline existed are handed out for their frame
// (for any frame when every input is a still); what reading them threw fails that frame.
TEST_F(FramePipelineFiles, InputsReadBeforeServeTheirFrameOnce) {
  const auto pool = PicturePool::create(4);
  // A pipeline whose reader of `file` read `frame` before it existed.
  const auto readBefore = [&](const std::string &file, long long frame) {
    FrameInputReader reader({{"Source", scratch_.file(file)}}, "Source", {}, {}, pool);
    ofxhost::InputsReadBefore before;
    before.frame = frame;
    before.inputs = reader.read(frame);
    return std::make_unique<FramePipeline>(std::move(reader), pool, std::move(before));
  };
  const std::unique_ptr<FramePipeline> frames = readBefore("in.%d.exr", 2);
  // The file changes after it was read: the picture read before is what frame 2 gets, once.
  ofxhost::writeImageFile(scratch_.file("in.2.exr"), flat(16, 8, 5.0f));
  EXPECT_EQ(firstValue(*frames->takeInputs(2).pictures[0].second.picture), 2.0f);
  EXPECT_EQ(firstValue(*frames->takeInputs(2).pictures[0].second.picture), 5.0f);

  // Read for frame 1 but frame 3 comes first: frame 3 is read from its own file.
  EXPECT_EQ(firstValue(*readBefore("in.%d.exr", 1)->takeInputs(3).pictures[0].second.picture), 3.0f);

  // A still read for frame 1 serves frame 7 (the time domain chose it).
  ofxhost::writeImageFile(scratch_.file("still.exr"), flat(16, 8, 7.0f));
  const std::unique_ptr<FramePipeline> stills = readBefore("still.exr", 1);
  ofxhost::writeImageFile(scratch_.file("still.exr"), flat(16, 8, 9.0f));
  const FrameInputs seven = stills->takeInputs(7);
  EXPECT_EQ(seven.frame, 7);
  EXPECT_EQ(firstValue(*seven.pictures[0].second.picture), 7.0f);

  ofxhost::InputsReadBefore failed;
  failed.frame = 4;
  failed.failure = std::make_exception_ptr(ofxhost::HostError("cannot read image in.4.exr: broken"));
  FramePipeline fourth(FrameInputReader({{"Source", scratch_.file("in.%d.exr")}}, "Source", {}, {}, pool), pool,
                       std::move(failed));
  try {
    fourth.takeInputs(4);
    ADD_FAILURE() << "frame 4 read";
  } catch (const FrameFailure &e) {
    EXPECT_EQ(e.frame(), 4);
    EXPECT_STREQ(e.what(), "cannot read image in.4.exr: broken");
  }
}

TEST(RenderProgressLine, PlainLinesForEachFrameWithTheRate) {
  std::ostringstream out, err;
  ofxhost::RenderProgressLine progress(out);
  progress.start(3);
  progress.frameWritten(1, 11, "out.0011.exr", "64x48", "CPU");
  progress.frameSkipped(2, 12, "out.0012.exr");
  progress.warn(err, "something odd");
  progress.finish();
  const std::string text = out.str();
  EXPECT_EQ(text.find("[1/3] frame 11 -> out.0011.exr (64x48, "), 0u) << text;
  EXPECT_NE(text.find(" ms, CPU), "), std::string::npos) << text;
  EXPECT_NE(text.find(" frames/s, "), std::string::npos) << text;
  EXPECT_NE(text.find("\n[2/3] frame 12: out.0012.exr is complete, skipped\n"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  EXPECT_EQ(err.str(), "warning: something odd\n");
}

TEST(RenderProgressLine, OneLineRewrittenInPlaceOnATerminal) {
  std::ostringstream out, err;
  ofxhost::RenderProgressLine progress(out, true);
  progress.start(2);
  progress.frameWritten(1, 1, "out.0001.exr", "64x48", "CPU");
  const std::string shown = out.str();
  EXPECT_EQ(shown.find("\r[1/2] frame 1 done ("), 0u) << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 3), "\x1b[K");
  // A warning clears the line, goes to its stream, and the line comes back.
  progress.warn(err, "odd");
  EXPECT_EQ(out.str().substr(shown.size()), "\r\x1b[K" + shown);
  progress.setFrame("[2/2] frame 2");
  progress.progressStarted("Tracking", "");
  progress.progressUpdated(0.4);
  EXPECT_NE(out.str().find("\r[2/2] frame 2: Tracking 40%, "), std::string::npos) << out.str();
  const size_t before = out.str().size();
  progress.finish();
  EXPECT_EQ(out.str().substr(before), "\r\x1b[K");
}

TEST(RenderText, DurationsAndRates) {
  struct Case {
    double seconds;
    const char *text;
  };
  for (const Case &c : {Case{0.2744, "274 ms"}, Case{7.25, "7.2 s"}, Case{27.9, "27 s"}, Case{245.0, "4 min 05 s"},
                        Case{7620.0, "2 h 07 min"}}) {
    EXPECT_EQ(ofxhost::durationText(c.seconds), c.text) << c.seconds;
  }
  EXPECT_EQ(ofxhost::rateText(10, 4.0, 5), "2.5 frames/s, 2.0 s left");
  EXPECT_EQ(ofxhost::rateText(1, 4.0, 0), "0.25 frames/s");
  EXPECT_EQ(ofxhost::rateText(0, 4.0, 5), "");
}

TEST(RenderText, SummaryLines) {
  ofxhost::RenderSummary done;
  done.rendered = 24;
  done.seconds = 7.2;
  done.peakKilobytes = 402344;
  EXPECT_EQ(ofxhost::summaryLine(done),
            "done: 24 frames rendered, 0 skipped, 0 failed in 7.2 s (300 ms per frame), peak memory 412 MB");
  ofxhost::RenderSummary stopped = done;
  stopped.rendered = 1;
  stopped.skipped = 2;
  stopped.failed = 1;
  stopped.skipExisting = true;
  stopped.stoppedAt = 7;
  stopped.seconds = 0.5;
  EXPECT_EQ(ofxhost::summaryLine(stopped),
            "stopped at frame 7: 1 frame rendered, 2 skipped (complete already), 1 failed in 500 ms "
            "(500 ms per frame), peak memory 412 MB");
}

}  // namespace
