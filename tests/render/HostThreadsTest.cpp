// On a host that offers the multi-thread suite, the CPU backend runs its passes on the host's
// threads, as many as the host's CPU count (a render farm caps a job's threads there), and
// the frame's pixels do not depend on that count. Where the work went is read from the host's
// own record of multiThread calls and from the bundle's thread pool, never from timing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/MultiThreadSuite.h"
#include "tests/render/support/RenderHarness.h"
#include "tests/render/support/TestPictures.h"
#include "tests/support/CaseNames.h"

namespace render_test {
namespace {

const OfxRectI kBounds{0, 0, 37, 29};

struct ThreadCase {
  const char* name;
  unsigned int hostCpus;  // what the host's multiThreadNumCPUs reports
  int poolCap;            // the pool's own thread setting (0: none)
  unsigned int expectedThreads;
};

class HostThreadsTest : public ::testing::TestWithParam<ThreadCase> {
 protected:
  void TearDown() override {
    ofxhost::setReportedCpuCount(0);
    ofxhost::resetMultiThreadUse();
  }
};

// Renders the frame (a blend below 1, so the final pass runs too) with the host reporting
// `cpus` and the pool capped at `cap`.
std::vector<float> renderWith(Session& session, unsigned int cpus, int cap) {
  ofxhost::setReportedCpuCount(cpus);
  session.hooks().setCpuThreads(cap);
  const OfxStatus status = session.render(kBounds);
  session.hooks().setCpuThreads(0);
  EXPECT_EQ(status, kOfxStatOK);
  return status == kOfxStatOK ? pixelsOf(*session.output()) : std::vector<float>();
}

void prepare(Session& session) {
  session.setInput("Source", rampPicture(kBounds));
  session.setInput("Matte", discMatte(kBounds, 17.0, 13.0, 8.5));
  ASSERT_EQ(session.instance().setDouble("Blend", 0.75), kOfxStatOK);
  ASSERT_EQ(session.instance().setDouble("blur_radius", 1.5), kOfxStatOK);
}

TEST_P(HostThreadsTest, PassesRunOnTheHostsThreadsWithTheSamePixels) {
  const ThreadCase& c = GetParam();
  Session session("edge_bleed");
  prepare(session);
  // The reference: the frame rendered on one host thread.
  const std::vector<float> reference = renderWith(session, 1, 0);
  ASSERT_FALSE(reference.empty());

  ofxhost::resetMultiThreadUse();
  const unsigned long long hostRunsBefore = session.hooks().poolRunsOnHostThreads();
  const unsigned long long ownRunsBefore = session.hooks().poolRunsOnOwnWorkers();
  const std::vector<float> pixels = renderWith(session, c.hostCpus, c.poolCap);
  const ofxhost::MultiThreadUse use = ofxhost::multiThreadUse();

  EXPECT_GT(use.calls, 0u);
  EXPECT_GT(session.hooks().poolRunsOnHostThreads(), hostRunsBefore);
  EXPECT_EQ(session.hooks().poolRunsOnOwnWorkers(), ownRunsBefore) << "the pool's own threads ran work";
  EXPECT_EQ(use.largestThreadCount, c.expectedThreads);
  if (c.expectedThreads > 1) {
    EXPECT_GT(use.spawnedRuns, 0u);
  } else {
    EXPECT_EQ(use.spawnedRuns, 0u) << "a host with one CPU runs the work on the render thread";
  }
  ASSERT_EQ(pixels.size(), reference.size());
  EXPECT_EQ(std::memcmp(pixels.data(), reference.data(), pixels.size() * sizeof(float)), 0)
      << "the pixels depend on the thread count";
}

const ThreadCase kThreadCases[] = {
    {"OneHostCpu", 1, 0, 1},
    {"TwoHostCpus", 2, 0, 2},
    {"FiveHostCpus", 5, 0, 5},
    {"PoolSettingCapsTheHostsCount", 5, 2, 2},
};

INSTANTIATE_TEST_SUITE_P(Threads, HostThreadsTest, ::testing::ValuesIn(kThreadCases), testsupport::NameField());

}  // namespace
}  // namespace render_test
