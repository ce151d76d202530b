// A frame the CPU backend has no memory for fails with kOfxStatErrMemory and a log line that
// says so; the host goes on, and once memory is there again the frame renders with the pixels
// it always had. Memory is taken away by the CPU backend's allocation limit, or by an
// allocation inside a pass that throws std::bad_alloc on a worker thread (fault injection),
// never by exhausting the machine.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gpu/runtime/CpuRuntime.h"
#include "host/HostError.h"
#include "tests/render/support/RenderHarness.h"
#include "tests/render/support/TestPictures.h"
#include "tests/support/CaseNames.h"

namespace render_test {
namespace {

const OfxRectI kBounds{0, 0, 61, 47};
constexpr char kBundle[] = "edge_bleed";

std::string effectLog(Session& session) {
  session.hooks().flushLog();
  return readFile(logPathForEffect("Edge Bleed"));
}

void prepare(Session& session) {
  session.setInput("Source", rampPicture(kBounds));
  session.setInput("Matte", discMatte(kBounds, 30.0, 20.0, 12.5));
  // Below 1 the final blend pass runs too, with frame-sized temporaries of its own.
  ASSERT_EQ(session.instance().setDouble("Blend", 0.5), kOfxStatOK);
}

// The frame rendered by an instance that never lacked memory.
std::vector<float> referencePixels() {
  Session session(kBundle);
  prepare(session);
  EXPECT_EQ(session.render(kBounds), kOfxStatOK);
  return pixelsOf(*session.output());
}

struct StarvedCase {
  const char* name;
  bool limit;                // the allocation limit (else an allocation inside a pass throws)
  const char* specificLine;  // what the log says about the allocation itself
};

class MemoryFailureTest : public ::testing::TestWithParam<StarvedCase> {};

TEST_P(MemoryFailureTest, FailsTheFrameWithErrMemoryAndTheNextFrameRendersTheSamePixels) {
  const StarvedCase& c = GetParam();
  const std::vector<float> reference = referencePixels();
  ASSERT_FALSE(reference.empty());

  // A new instance: its frame buffers do not exist yet.
  Session session(kBundle);
  prepare(session);
  const size_t logBefore = effectLog(session).size();
  if (c.limit) {
    // A little more than is held now: the first frame-sized block does not fit.
    session.hooks().setCpuMemoryLimit(session.hooks().cpuHeldBytes() + 65536);
  } else {
    session.hooks().injectFault(static_cast<int>(gpu::CpuRuntime::FaultSite::PassAllocation), 1, 0);
  }
  const OfxStatus status = session.render(kBounds);
  session.hooks().setCpuMemoryLimit(0);
  session.hooks().clearFaults();
  EXPECT_EQ(status, kOfxStatErrMemory) << ofxhost::statusName(status);

  const std::string log = effectLog(session).substr(logBefore);
  EXPECT_NE(log.find(c.specificLine), std::string::npos) << log;
  EXPECT_NE(log.find("Frame 61x47 not rendered: not enough memory for it on the cpu backend"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("Render time:"), std::string::npos) << "the frame was reported as rendered\n" << log;

  ASSERT_EQ(session.render(kBounds), kOfxStatOK);
  const std::vector<float> pixels = pixelsOf(*session.output());
  ASSERT_EQ(pixels.size(), reference.size());
  EXPECT_EQ(std::memcmp(pixels.data(), reference.data(), pixels.size() * sizeof(float)), 0);
}

INSTANTIATE_TEST_SUITE_P(Starved, MemoryFailureTest,
                         ::testing::Values(StarvedCase{"AllocationLimit", true, "does not fit in its memory limit"},
                                           StarvedCase{"AllocationInsideAPass", false,
                                                       "Exception in CUDA kernel pass: std::bad_alloc"}),
                         testsupport::NameField());

}  // namespace
}  // namespace render_test
