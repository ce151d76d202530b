// The renderer keeps to the threads it is given: --threads N, else Slurm's SLURM_CPUS_PER_TASK
// (a farm task's CPUs), else the machine's. A probe plug-in reports the count the host's
// multi-thread suite gave it, and the threads a call for every CPU ran on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "host/Image.h"
#include "host/ImageFile.h"
#include "tests/host/FormatProbe.h"
#include "tests/support/CaseNames.h"
#include "tests/support/Command.h"
#include "tests/support/Files.h"

namespace {

using ofxhost::Image;

struct ThreadsCase {
  const char *name;
  std::string environment;  // put before the command
  std::string option;
  unsigned int expected;  // 0: the machine's count
  bool warns;
};

class RendererThreads : public ::testing::TestWithParam<ThreadsCase> {};

TEST_P(RendererThreads, FollowTheOptionThenSlurm) {
  const ThreadsCase &c = GetParam();
  const testsupport::TempFolder folder("eb_threads");
  ofxhost::writeImageFile(folder.file("in.exr"), Image::filled({0, 0, 4, 3}, 0.5f, 0.5f, 0.5f, 1.0f));
  const testsupport::CommandResult run =
      testsupport::runCommand("env -u SLURM_CPUS_PER_TASK " + c.environment + " '" + RENDER_TOOL + "' '" +
                              formatprobe::bundlePath("threads_probe") + "' --input Source=" + folder.file("in.exr") +
                              " " + c.option + " --frame 1 --output " + folder.file("out.exr"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const unsigned int machine = std::thread::hardware_concurrency();
  const float expected = static_cast<float>(c.expected ? c.expected : (machine ? machine : 1));
  const std::unique_ptr<Image> out = ofxhost::readImageFile(folder.file("out.exr"));
  EXPECT_EQ(out->pixel(0, 0)[0], expected) << "the suite's CPU count";
  EXPECT_EQ(out->pixel(0, 0)[1], expected) << "the threads of a call for every CPU";
  EXPECT_EQ(run.output.find("warning: SLURM_CPUS_PER_TASK='") != std::string::npos, c.warns) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RendererThreads,
    ::testing::Values(ThreadsCase{"machine", "", "", 0, false}, ThreadsCase{"option", "", "--threads 7", 7, false},
                      ThreadsCase{"slurm", "SLURM_CPUS_PER_TASK=5", "", 5, false},
                      ThreadsCase{"option over slurm", "SLURM_CPUS_PER_TASK=5", "--threads 3", 3, false},
                      ThreadsCase{"slurm not a count", "SLURM_CPUS_PER_TASK=lots", "", 0, true}),
    testsupport::NameField());

}  // namespace
